#include "app/Startup.h"

#include "core/settings/LoginSettings.h"
#include "gui/Messages.h"
#include "gui/login/login.h"
#include "gui/main/Main.h"
#include "gui/main/SignInContext.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

namespace orvane {
namespace {

int startUp(const QString& programPath)
{
    SignInContext context;
    context.CurDir = QDir::currentPath();
    // A plain join with the system's separator.
    const QString FileName = context.CurDir + QDir::separator() + settingsFileNameFor(programPath);

    TfmLogin MyLogin(context);
    MyLogin.setValues(readLoginSettings(FileName));
    if (MyLogin.showModal() != ModalForm::mrOk)
        return 0;
    writeLoginSettings(FileName, MyLogin.values());

    TfmMain fmMain(context);
    fmMain.show();
    return QApplication::exec();
}

} // namespace
QString settingsFileNameFor(const QString& programPath)
{
    const QFileInfo info(programPath);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return (dot > 0 ? name.left(dot) : name) + QStringLiteral(".ini");
}

int runProgram(const QString& programPath)
{
    try {
        return startUp(programPath);
    } catch (const std::exception& error) {
        showErrorBox(errorText(error));
    }
    return 1;
}

} // namespace orvane
