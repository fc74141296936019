/*
 * File helpers for tests: reading is lenient, writing is checked by QTest, and modeOf reads the
 * raw POSIX mode.
 */
#include "support/Files.h"

#include <QFile>
#include <QTest>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace orvane::test {

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

#ifndef _WIN32
int modeOf(const QString& path)
{
    struct stat st {};
    // Masking with 07777 drops the file-type bits, so a regular file's 0100644 gives 0644.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

#endif

} // namespace orvane::test
