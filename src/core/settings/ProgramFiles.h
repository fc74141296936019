#pragma once

#include <QString>

namespace orvane {

// The program's files in its working folder are named after the program file:
// its name with the extension replaced.

// The settings file: "OrvaneViewer.ini" for /opt/orvane/OrvaneViewer.
[[nodiscard]] QString settingsFileNameFor(const QString& programPath);
// The kept results (notes whose write failed): "OrvaneViewer.kept".
[[nodiscard]] QString keptFileNameFor(const QString& programPath);

} // namespace orvane
