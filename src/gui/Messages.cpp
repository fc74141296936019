/*
 * Shows modal message boxes captioned with a title derived from the running program file's name.
 * showBox parents each box to the active window and shows the text as plain text, so markup in a
 * message is never interpreted.
 */
#include "gui/Messages.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>

namespace orvane {
namespace {

void showBox(QMessageBox::Icon icon, const QString& text)
{
    QMessageBox box(icon, applicationTitle(), text, QMessageBox::Ok, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace

QString applicationTitleFor(const QString& programPath)
{
    QString name = QFileInfo(programPath).fileName();
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0)
        name.truncate(dot);
    if (name.isEmpty())
        return name;
    // For "ORVANE.Viewer.exe" the name is cut to "ORVANE" and returned as "Orvane". A name such as
    // ".exe" cuts to empty and is returned empty.
    return name.left(1) + name.mid(1).toLower();
}

QString applicationTitle()
{
    return applicationTitleFor(QCoreApplication::applicationFilePath());
}

void showMessage(const QString& text)
{
    showBox(QMessageBox::NoIcon, text);
}

void showErrorBox(const QString& text)
{
    showBox(QMessageBox::Critical, text);
}

} // namespace orvane
