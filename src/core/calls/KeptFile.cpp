#include "core/calls/KeptFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QSaveFile>
#include <QStorageInfo>

namespace orvane {
namespace {

constexpr int kLockWaitMs = 5000;
// A lock file younger than this that holds no lock's details may be one that
// another copy is still writing them into.
constexpr qint64 kHalfMadeLockMs = 2000;

const QString kKept = QStringLiteral("kept");
const QString kDropped = QStringLiteral("dropped");

// A lock file that cannot be a lock (empty, garbage, a link to nowhere) is
// removed, so that it does not hold every change back; a live copy's lock,
// or one of a copy that died, QLockFile tells apart itself. Two copies never
// remove at once (a lock of its own guards the removal), and a lock younger
// than a copy needs to write its details in is never taken for garbage.
void removeInvalidLock(const QString& path)
{
    if (!QFileInfo(path).isSymLink() && !QFileInfo::exists(path))
        return;
    QLockFile guard(path + QStringLiteral(".rmlock"));
    guard.setStaleLockTime(0);
    if (!guard.tryLock(0))
        return;
    const QFileInfo info(path); // looked at afresh, under the guard
    if (info.isSymLink() && !info.exists()) {
        QFile::remove(path);
        return;
    }
    if (!info.exists())
        return;
    QLockFile probe(path);
    qint64 pid = 0;
    QString host;
    QString application;
    if (!probe.getLockInfo(&pid, &host, &application)
        && info.lastModified().msecsTo(QDateTime::currentDateTime()) > kHalfMadeLockMs)
        QFile::remove(path);
}

// Writes `data` in place of the file at `path`, on the disk before the old
// file is replaced; for its owner only from the first byte written.
std::optional<KeptFileError> writeWhole(const QString& path, const QString& folder, const QByteArray& data)
{
    QSaveFile file(path);
    // Unbuffered, so that a full disk fails the write itself: a buffered
    // write of a small file succeeds, and the flush at commit, which fails,
    // is not looked at. A short write cancels the save: the file before stays.
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)
                         && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
                         && file.write(data) == data.size() && file.flush();
    if (!written)
        file.cancelWriting();
    // Commit syncs the new file to the disk, then renames it over the old one.
    if (!written || !file.commit())
        return KeptFile::writeError(path, folder, data.size(), file.errorString());
    return std::nullopt;
}

} // namespace

KeptFile::KeptFile(const QString& folder, const QString& fileName)
    : m_folder(folder), m_path(QDir(folder).filePath(fileName))
{
}

bool KeptFile::exists() const
{
    return QFileInfo::exists(m_path);
}

KeptFile::Parsed KeptFile::parse(Content& content) const
{
    QFile file(m_path);
    if (!file.exists())
        return Parsed::Missing;
    if (!file.open(QIODevice::ReadOnly))
        return Parsed::Unopened;
    QJsonParseError error{};
    const QJsonObject all = QJsonDocument::fromJson(file.readAll(), &error).object();
    const QJsonValue kept = all.value(kKept);
    const QJsonValue dropped = all.value(kDropped);
    if (error.error != QJsonParseError::NoError || !kept.isArray() || !(dropped.isArray() || dropped.isUndefined()))
        return Parsed::Damaged;
    content.kept = kept.toArray();
    for (const QJsonValue& key : dropped.toArray())
        content.dropped.append(key.toString());
    return Parsed::Good;
}

std::optional<KeptFile::Content> KeptFile::read() const
{
    Content content;
    if (parse(content) == Parsed::Unopened)
        return std::nullopt;
    return content;
}

std::optional<KeptFileError> KeptFile::change(const Edit& edit)
{
    std::optional<KeptFileError> error;
    const std::unique_ptr<QLockFile> held = lock(m_path + QStringLiteral(".lock"), m_folder, error);
    if (!held)
        return error;
    Content content;
    switch (parse(content)) {
    case Parsed::Unopened:
        // Written over, its entries would be lost.
        return KeptFileError{QFileInfo(m_path).isReadable() ? KeptFileError::Cause::Other
                                                            : KeptFileError::Cause::Permission,
                             m_path, QStringLiteral("cannot be read")};
    case Parsed::Damaged:
        return KeptFileError{KeptFileError::Cause::Damaged, m_path, {}};
    case Parsed::Missing:
    case Parsed::Good:
        break;
    }
    edit(content);
    if (content.kept.isEmpty() && content.dropped.isEmpty()) {
        if (QFile::exists(m_path) && !QFile::remove(m_path))
            return writeError(m_path, m_folder, 0, QStringLiteral("remove"));
        return std::nullopt;
    }
    QJsonObject all{{kKept, content.kept}};
    if (!content.dropped.isEmpty())
        all.insert(kDropped, QJsonArray::fromStringList(content.dropped));
    return writeWhole(m_path, m_folder, QJsonDocument(all).toJson());
}

std::optional<QString> KeptFile::moveAsideIfDamaged()
{
    if (!exists())
        return std::nullopt;
    // Only under the lock, so that a copy replacing the file this moment is
    // never taken for damage.
    std::optional<KeptFileError> error;
    const std::unique_ptr<QLockFile> held = lock(m_path + QStringLiteral(".lock"), m_folder, error);
    Content content;
    if (!held || parse(content) != Parsed::Damaged)
        return std::nullopt;
    const QString aside =
        m_path + QStringLiteral(".damaged-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    if (!QFile::rename(m_path, aside))
        return std::nullopt;
    return aside;
}

std::unique_ptr<QLockFile> KeptFile::lock(const QString& lockPath, const QString& folder,
                                          std::optional<KeptFileError>& error)
{
    // The state folder is made on first need, for its owner only.
    if (!QFileInfo::exists(folder)) {
        if (!QDir().mkpath(folder)) {
            error = writeError(lockPath, QFileInfo(folder).absolutePath(), 0, QString());
            return nullptr;
        }
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    removeInvalidLock(lockPath);
    auto held = std::make_unique<QLockFile>(lockPath);
    // Only a copy that died leaves a stale lock, however old.
    held->setStaleLockTime(0);
    if (held->tryLock(kLockWaitMs))
        return held;
    const QString path = lockPath.chopped(5); // the file the lock is for
    if (held->error() == QLockFile::LockFailedError)
        error = KeptFileError{KeptFileError::Cause::Locked, path, {}};
    else
        error = writeError(path, folder, 0, QStringLiteral("lock"));
    return nullptr;
}

KeptFileError KeptFile::writeError(const QString& path, const QString& folder, qint64 needed, const QString& detail)
{
    const QStorageInfo storage(folder);
    KeptFileError::Cause cause = KeptFileError::Cause::Other;
    if (storage.isReadOnly() || !QFileInfo(folder).isWritable())
        cause = KeptFileError::Cause::Permission;
    else if (storage.isValid() && storage.bytesAvailable() < needed + 4096)
        cause = KeptFileError::Cause::DiskFull;
    return {cause, path, detail};
}

RecoveredNotes::RecoveredNotes(const QString& folder, const QString& fileName)
    : m_folder(folder), m_path(QDir(folder).filePath(fileName))
{
}

std::optional<KeptFileError> RecoveredNotes::append(const QString& text)
{
    std::optional<KeptFileError> error;
    const std::unique_ptr<QLockFile> held = KeptFile::lock(m_path + QStringLiteral(".lock"), m_folder, error);
    if (!held)
        return error;
    QByteArray data;
    QFile before(m_path);
    if (before.exists()) {
        if (!before.open(QIODevice::ReadOnly))
            return KeptFileError{KeptFileError::Cause::Permission, m_path, before.errorString()};
        data = before.readAll();
        before.close();
    }
    // Notepad tells UTF-8 by its byte order mark.
    if (data.isEmpty())
        data = QByteArray("\xEF\xBB\xBF");
    data += text.toUtf8();
    // Written whole beside the old file and renamed over it: a full disk
    // leaves the notes before as they were, never cut off.
    return writeWhole(m_path, m_folder, data);
}

} // namespace orvane
