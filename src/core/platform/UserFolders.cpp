#include "core/platform/UserFolders.h"

#include <QDir>
#include <QStandardPaths>

namespace orvane::platform {

QString userStateFolder()
{
#ifdef _WIN32
    // GenericDataLocation is %LOCALAPPDATA% on Windows.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Orvane Viewer");
#else
    // XDG: a state home that is not absolute is to be ignored.
    QString home = qEnvironmentVariable("XDG_STATE_HOME");
    if (!QDir::isAbsolutePath(home))
        home = QDir::homePath() + QStringLiteral("/.local/state");
    return home + QStringLiteral("/orvane-viewer");
#endif
}

QString userSettingsFolder()
{
#ifdef _WIN32
    // The roaming profile's, as Windows keeps a person's settings.
    QString appData = qEnvironmentVariable("APPDATA");
    if (appData.isEmpty())
        appData = QDir::homePath() + QStringLiteral("/AppData/Roaming");
    return QDir::fromNativeSeparators(appData) + QStringLiteral("/Orvane Viewer");
#else
    QString home = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!QDir::isAbsolutePath(home))
        home = QDir::homePath() + QStringLiteral("/.config");
    return home + QStringLiteral("/orvane-viewer");
#endif
}

} // namespace orvane::platform
