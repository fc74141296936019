/*
 * Runs sign-in, then the main window: startUp picks the files folder from the working folder, the
 * program's folder and the user settings folder, fills the modal sign-in dialog from the settings
 * file, and only after OK saves its values and enters the event loop. runProgram turns any
 * escaping std::exception into the error box and exit code 1.
 */
#include "app/Startup.h"

#include "core/platform/UserFolders.h"
#include "core/settings/LoginSettings.h"
#include "core/settings/ProgramFiles.h"
#include "gui/Messages.h"
#include "gui/login/login.h"
#include "gui/main/Main.h"
#include "gui/SignInContext.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

namespace orvane {
namespace {

int startUp(const QString& programPath)
{
    SignInContext context;
    context.CurDir = filesFolderFor(QDir::currentPath(), QFileInfo(programPath).absolutePath(),
                                    platform::userSettingsFolder(), settingsFileNameFor(programPath));
    // A plain join with the system's separator.
    const QString FileName = context.CurDir + QDir::separator() + settingsFileNameFor(programPath);

    TfmLogin MyLogin(context);
    MyLogin.setValues(readLoginSettings(FileName));
    // A cancelled sign-in exits with 0 and leaves the settings file unwritten.
    if (MyLogin.showModal() != ModalForm::mrOk)
        return 0;
    writeLoginSettings(FileName, MyLogin.values());

    TfmMain fmMain(context);
    fmMain.show();
    return QApplication::exec();
}

} // namespace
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
