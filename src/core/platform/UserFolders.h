#pragma once

#include <QString>

namespace orvane::platform {

// The folder of this user's own where the program may keep state that must
// outlive it when its working folder takes no new file: on Linux
// $XDG_STATE_HOME/orvane-viewer (~/.local/state/orvane-viewer), on Windows
// %LOCALAPPDATA%\Orvane Viewer. Not made here.
[[nodiscard]] QString userStateFolder();

// The folder of this user's own for the settings file (and the results kept
// beside it) when the working folder cannot hold them: on Linux
// $XDG_CONFIG_HOME/orvane-viewer (~/.config/orvane-viewer, where the package's
// launcher starts the program), on Windows %APPDATA%\Orvane Viewer. Not made
// here.
[[nodiscard]] QString userSettingsFolder();

} // namespace orvane::platform
