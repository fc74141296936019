#pragma once

#include <QString>

namespace orvane::platform {

// The folder of this user's own where the program may keep state that must
// outlive it when its working folder takes no new file: on Linux
// $XDG_STATE_HOME/orvane-viewer (~/.local/state/orvane-viewer), on Windows
// %LOCALAPPDATA%\Orvane Viewer. Not made here.
[[nodiscard]] QString userStateFolder();

} // namespace orvane::platform
