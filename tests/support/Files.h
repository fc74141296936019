#pragma once

#include <QByteArray>
#include <QString>

namespace orvane::test {

// A file's bytes; empty when it cannot be read.
[[nodiscard]] QByteArray readFile(const QString& path);
// Writes the bytes whole, failing the running test when it cannot.
void writeFile(const QString& path, const QByteArray& bytes);
#ifndef _WIN32
// The file's mode bits as the system keeps them (Qt's permission flags add
// "user" bits that merely mirror the owner's for the current user); -1 if absent.
[[nodiscard]] int modeOf(const QString& path);
#endif

} // namespace orvane::test
