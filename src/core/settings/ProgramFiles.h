#pragma once

#include <QString>

namespace orvane {

// The program's files in its working folder are named after the program file:
// its name with the extension replaced.

// The settings file: "OrvaneViewer.ini" for /opt/orvane/OrvaneViewer.
[[nodiscard]] QString settingsFileNameFor(const QString& programPath);
// The kept results (notes whose write failed): "OrvaneViewer.kept".
[[nodiscard]] QString keptFileNameFor(const QString& programPath);

// The folder of the settings file and the kept results: the working folder,
// unless it is the program's own (an installed program's, which its
// uninstaller removes and a person may not write) or takes no new file (a
// read-only folder); then `userFolder`, made for its owner when missing,
// whose settings file starts as a copy of one placed in the working folder.
[[nodiscard]] QString filesFolderFor(const QString& workingFolder, const QString& programFolder,
                                     const QString& userFolder, const QString& settingsName);

} // namespace orvane
