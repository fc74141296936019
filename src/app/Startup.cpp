#include "app/Startup.h"

#include "app/IniFile.h"
#include "app/Messages.h"
#include "editresult/EditResult.h"
#include "login/login.h"
#include "main/Main.h"
#include "main/SignInContext.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

namespace orvane {
namespace {

const QString kSection = QStringLiteral("login");

void readSettings(const QString& fileName, TfmLogin& login)
{
    const IniFile Ini(fileName);
    login.cbSaveLogin->setChecked(Ini.ReadBool(kSection, QStringLiteral("save"), false));
    if (login.cbSaveLogin->isChecked()) {
        login.etId->setText(Ini.ReadString(kSection, QStringLiteral("user"), QString()));
        login.etPassword->setText(Ini.ReadString(kSection, QStringLiteral("password"), QString()));
        login.etPhone->setText(Ini.ReadString(kSection, QStringLiteral("phone"), QString()));
    }
}

// Each key is written on its own, so keys written before a refused one stay.
void writeSettings(const QString& fileName, const TfmLogin& login)
{
    IniFile Ini(fileName);
    const bool save = login.cbSaveLogin->isChecked();
    Ini.WriteBool(kSection, QStringLiteral("save"), save);
    Ini.WriteString(kSection, QStringLiteral("user"), save ? login.etId->text() : QString());
    Ini.WriteString(kSection, QStringLiteral("password"), save ? login.etPassword->text() : QString());
    Ini.WriteString(kSection, QStringLiteral("phone"), save ? login.etPhone->text() : QString());
}

int startUp(const QString& programPath)
{
    SignInContext context;
    context.CurDir = QDir::currentPath();
    // A plain join with the system's separator.
    const QString FileName = context.CurDir + QDir::separator() + settingsFileNameFor(programPath);

    TfmLogin MyLogin(context);
    readSettings(FileName, MyLogin);
    if (MyLogin.showModal() != ModalForm::mrOk)
        return 0;
    writeSettings(FileName, MyLogin);

    TfmMain fmMain(context);
    TfmEditResult fmEditResult(&fmMain);
    fmMain.setEditResult(&fmEditResult);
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
