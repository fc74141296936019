#include "core/settings/ProgramFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace orvane {
namespace {

QString withExtension(const QString& programPath, const QString& extension)
{
    const QString name = QFileInfo(programPath).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return (dot > 0 ? name.left(dot) : name) + extension;
}

} // namespace

QString settingsFileNameFor(const QString& programPath)
{
    return withExtension(programPath, QStringLiteral(".ini"));
}

QString keptFileNameFor(const QString& programPath)
{
    return withExtension(programPath, QStringLiteral(".kept"));
}

namespace {

bool sameFolder(const QString& a, const QString& b)
{
    const QString left = QFileInfo(a).canonicalFilePath();
    return !left.isEmpty() && left == QFileInfo(b).canonicalFilePath();
}

// Whether a new file can be made in the folder now (its mode, a read-only
// share, a full disk, a folder the system itself keeps).
bool takesNewFile(const QString& folder)
{
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".orvane-probe-XXXXXX")));
    return probe.open();
}

} // namespace

QString filesFolderFor(const QString& workingFolder, const QString& programFolder, const QString& userFolder,
                       const QString& settingsName)
{
    if (!sameFolder(workingFolder, programFolder) && takesNewFile(workingFolder))
        return workingFolder;
    // For its owner only: the settings file may hold the manager's password.
    if (!QFileInfo::exists(userFolder) && QDir().mkpath(userFolder))
        QFile::setPermissions(userFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString placed = QDir(workingFolder).filePath(settingsName);
    const QString own = QDir(userFolder).filePath(settingsName);
    if (QFileInfo::exists(placed) && !QFileInfo::exists(own) && QFile::copy(placed, own))
        QFile::setPermissions(own, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return userFolder;
}

} // namespace orvane
