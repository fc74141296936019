#pragma once

#include <QString>

namespace orvane {

// The start-up sequence, in an application object already made: sign-in,
// settings file, then the main window until it closes. Returns the exit code:
// 0 normally, 1 when an error escapes it (shown in the standard error box).
[[nodiscard]] int runProgram(const QString& programPath);

} // namespace orvane
