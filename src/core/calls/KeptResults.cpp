#include "core/calls/KeptResults.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QSaveFile>
#include <QStorageInfo>

#include <algorithm>

namespace orvane {
namespace {

constexpr int kLockWaitMs = 5000;
// A lock file younger than this that holds no lock's details may be one that
// another copy is still writing them into.
constexpr qint64 kHalfMadeLockMs = 2000;

const QString kServer = QStringLiteral("server");
const QString kCounsellor = QStringLiteral("counsellor");
const QString kId = QStringLiteral("id");
const QString kNote = QStringLiteral("note");
const QString kChoice = QStringLiteral("choice");
const QString kDone = QStringLiteral("done");
const QString kNoteBefore = QStringLiteral("noteBefore");
const QString kKeptAt = QStringLiteral("keptAt");

// The call an entry is for: its Id written as digits; 0 when it is not.
qint64 idOf(const QJsonObject& entry)
{
    const QJsonValue value = entry.value(kId);
    if (!value.isString())
        return 0;
    bool ok = false;
    const qint64 id = value.toString().toLongLong(&ok);
    return ok && id > 0 ? id : 0;
}

bool readable(const QJsonObject& entry)
{
    const QJsonValue before = entry.value(kNoteBefore);
    return idOf(entry) > 0 && entry.value(kNote).isString() && entry.value(kChoice).isDouble()
           && entry.value(kDone).isBool() && (before.isString() || before.isNull());
}

KeptResult fromJson(const QJsonObject& entry)
{
    const QJsonValue before = entry.value(kNoteBefore);
    return {{entry.value(kNote).toString(), entry.value(kChoice).toInt(), entry.value(kDone).toBool()},
            before.isString() ? std::optional(before.toString()) : std::nullopt};
}

// Removes every entry `match` picks.
void removeEntries(QJsonArray& all, const std::function<bool(const QJsonObject&)>& match)
{
    for (qsizetype i = all.size() - 1; i >= 0; --i) {
        if (match(all.at(i).toObject()))
            all.removeAt(i);
    }
}

// What is left of an entry that cannot be read whole, for a person to read.
KeptResult bestEffort(const QJsonObject& entry)
{
    const QJsonValue note = entry.value(kNote);
    return {{note.isString() ? note.toString() : QString::fromUtf8(QJsonDocument(entry).toJson(QJsonDocument::Compact)),
             entry.value(kChoice).toInt(), entry.value(kDone).toBool()},
            std::nullopt};
}

// Why a file in `folder` could not be written, as far as the system tells.
KeptFileError writeError(const QString& path, const QString& folder, qint64 needed, const QString& detail)
{
    const QStorageInfo storage(folder);
    KeptFileError::Cause cause = KeptFileError::Cause::Other;
    if (storage.isReadOnly() || !QFileInfo(folder).isWritable())
        cause = KeptFileError::Cause::Permission;
    else if (storage.isValid() && storage.bytesAvailable() < needed + 4096)
        cause = KeptFileError::Cause::DiskFull;
    return {cause, path, detail};
}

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

} // namespace

QString KeptFileError::text() const
{
    switch (cause) {
    case Cause::Permission:
        return QStringLiteral("%1: 파일을 만들거나 고칠 권한이 없습니다.").arg(path);
    case Cause::DiskFull:
        return QStringLiteral("%1: 디스크에 남은 공간이 없습니다.").arg(path);
    case Cause::Locked:
        return QStringLiteral("%1: 이 컴퓨터에서 실행 중인 다른 Orvane Viewer가 쓰고 있습니다.").arg(path);
    case Cause::Other:
        break;
    }
    return QStringLiteral("%1: %2").arg(path, detail);
}

KeptResults::KeptResults(QString workingFolder, QString stateFolder, QString fileName, QString server,
                         QString counsellor)
    : m_server(std::move(server)), m_counsellor(std::move(counsellor))
{
    const QString recovered = QFileInfo(fileName).completeBaseName() + QStringLiteral(".recovered.txt");
    for (auto [place, folder] : {std::pair{&m_working, workingFolder}, std::pair{&m_state, stateFolder}})
        *place = {folder, QDir(folder).filePath(fileName), QDir(folder).filePath(recovered)};
}

KeptResults::~KeptResults() = default;

bool KeptResults::isMine(const QJsonObject& entry) const
{
    return entry.value(kServer).toString() == m_server && entry.value(kCounsellor).toString() == m_counsellor;
}

QJsonObject KeptResults::toJson(qint64 id, const KeptResult& result) const
{
    return {{kServer, m_server},
            {kCounsellor, m_counsellor},
            {kId, QString::number(id)},
            {kNote, result.entry.note},
            {kChoice, result.entry.choice},
            {kDone, result.entry.done},
            {kNoteBefore, result.noteBefore ? QJsonValue(*result.noteBefore) : QJsonValue(QJsonValue::Null)},
            {kKeptAt, QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)}};
}

void KeptResults::load()
{
    for (const Place* place : places()) {
        if (!QFileInfo::exists(place->keptPath))
            continue;
        // A damaged file is moved aside only under its lock, so that a copy
        // replacing it this moment is never taken for damage.
        std::optional<KeptFileError> ignored;
        std::optional<QJsonArray> all;
        {
            const std::unique_ptr<QLockFile> lock = this->lock(*place, ignored);
            all = readAll(*place, lock != nullptr);
        }
        QJsonArray unreadable;
        QString text;
        for (const QJsonValue& value : all.value_or(QJsonArray())) {
            const QJsonObject entry = value.toObject();
            if (isMine(entry) && !readable(entry)) {
                unreadable.append(entry);
                text += recoveredText(idOf(entry), bestEffort(entry));
            }
        }
        if (unreadable.isEmpty())
            continue;
        // Handed over once: written where a person reads them, then gone
        // from the file, so they are not reported at every start.
        std::optional<KeptFileError> error;
        for (const Place* target : places()) {
            if (!appendRecovered(*target, text, error))
                continue;
            const auto removeThem = [&](QJsonArray& all) {
                removeEntries(all, [&](const QJsonObject& entry) { return unreadable.contains(entry); });
            };
            if (change(*place, removeThem, error)) {
                const int before = m_recovered ? m_recovered->count : 0;
                m_recovered = Recovered{target->recoveredPath, before + int(unreadable.size())};
            }
            break;
        }
        if (error)
            m_fileError = error->text();
    }
}

QList<QJsonObject> KeptResults::myEntries()
{
    QList<QJsonObject> mine;
    for (const Place* place : places()) {
        for (const QJsonValue& value : readAll(*place, false).value_or(QJsonArray())) {
            const QJsonObject entry = value.toObject();
            if (isMine(entry) && readable(entry))
                mine.append(entry);
        }
    }
    return mine;
}

std::optional<KeptResult> KeptResults::find(qint64 id)
{
    if (const auto held = m_inMemory.constFind(id); held != m_inMemory.cend())
        return *held;
    std::optional<KeptResult> newest;
    QString newestAt;
    for (const QJsonObject& entry : myEntries()) {
        // ISO times in UTC sort as text.
        const QString at = entry.value(kKeptAt).toString();
        if (idOf(entry) == id && (!newest || at > newestAt)) {
            newest = fromJson(entry);
            newestAt = at;
        }
    }
    return newest;
}

QList<qint64> KeptResults::ids()
{
    QList<qint64> ids = m_inMemory.keys();
    for (const QJsonObject& entry : myEntries())
        ids.append(idOf(entry));
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

std::unique_ptr<KeptResults::Hold> KeptResults::hold()
{
    QStringList errors;
    for (const Place* place : places()) {
        std::optional<KeptFileError> error;
        if (std::unique_ptr<QLockFile> lock = this->lock(*place, error))
            return std::make_unique<Hold>(*this, *place, std::move(lock));
        errors << error->text();
        if (error->cause == KeptFileError::Cause::Locked)
            break;
    }
    m_fileError = errors.join(u'\n');
    return nullptr;
}

bool KeptResults::keep(qint64 id, const KeptResult& result)
{
    const auto removeTheCall = [&](QJsonArray& all) {
        removeEntries(all, [&](const QJsonObject& entry) { return isMine(entry) && idOf(entry) == id; });
    };
    QStringList errors;
    for (const Place* place : places()) {
        std::optional<KeptFileError> error;
        const bool kept = change(
            *place,
            [&](QJsonArray& all) {
                removeTheCall(all);
                all.append(toJson(id, result));
            },
            error);
        if (!kept) {
            errors << error->text();
            continue;
        }
        // The call's entry in the other place is older now: once this one
        // lands and goes, that one must not come back.
        for (const Place* other : places()) {
            std::optional<KeptFileError> ignored;
            if (other != place && QFileInfo::exists(other->keptPath))
                change(*other, removeTheCall, ignored);
        }
        m_inMemory.remove(id);
        return true;
    }
    m_inMemory.insert(id, result);
    m_fileError = errors.join(u'\n');
    return false;
}

void KeptResults::drop(qint64 id, const KeptResult& result)
{
    if (const auto held = m_inMemory.constFind(id); held != m_inMemory.cend() && *held == result)
        m_inMemory.erase(held);
    const auto removeIt = [&](QJsonArray& all) {
        removeEntries(all, [&](const QJsonObject& entry) {
            return isMine(entry) && readable(entry) && idOf(entry) == id && fromJson(entry) == result;
        });
    };
    for (const Place* place : places()) {
        // A drop that cannot be written leaves the entry, which is offered
        // again and found to have landed: nothing to tell the counsellor.
        std::optional<KeptFileError> ignored;
        if (QFileInfo::exists(place->keptPath))
            change(*place, removeIt, ignored);
    }
}

std::optional<QString> KeptResults::recover(qint64 id, const KeptResult& result)
{
    QStringList errors;
    for (const Place* place : places()) {
        std::optional<KeptFileError> error;
        if (appendRecovered(*place, recoveredText(id, result), error))
            return place->recoveredPath;
        errors << error->text();
    }
    m_fileError = errors.join(u'\n');
    return std::nullopt;
}

QString KeptResults::recoveredText(qint64 id, const KeptResult& result) const
{
    // CR LF, so that every editor shows the lines, Notepad included.
    const QString done = result.entry.done ? QStringLiteral(" (완료처리)") : QString();
    return QStringLiteral("[%1] 서버 %2, 상담원 %3, 상담자료 %4, 상담결과 %5%6\r\n%7\r\n\r\n")
        .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), m_server, m_counsellor,
             id > 0 ? QString::number(id) : QStringLiteral("?"), QString::number(result.entry.choice), done,
             result.entry.note);
}

std::optional<QString> KeptResults::takeMovedAside()
{
    return std::exchange(m_movedAside, std::nullopt);
}

std::optional<KeptResults::Recovered> KeptResults::takeRecovered()
{
    return std::exchange(m_recovered, std::nullopt);
}

std::optional<QString> KeptResults::takeFileError()
{
    return std::exchange(m_fileError, std::nullopt);
}

std::unique_ptr<QLockFile> KeptResults::lock(const Place& place, std::optional<KeptFileError>& error)
{
    // The state folder is made on first need, for its owner only.
    if (!QFileInfo::exists(place.folder)) {
        if (!QDir().mkpath(place.folder)) {
            error = writeError(place.keptPath, QFileInfo(place.folder).absolutePath(), 0, QString());
            return nullptr;
        }
        QFile::setPermissions(place.folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    const QString lockPath = place.keptPath + QStringLiteral(".lock");
    removeInvalidLock(lockPath);
    auto lock = std::make_unique<QLockFile>(lockPath);
    // A copy may hold it across a write that waits on the server: only a
    // copy that died leaves a stale lock, however old.
    lock->setStaleLockTime(0);
    if (lock->tryLock(kLockWaitMs))
        return lock;
    if (lock->error() == QLockFile::LockFailedError)
        error = KeptFileError{KeptFileError::Cause::Locked, place.keptPath, {}};
    else
        error = writeError(place.keptPath, place.folder, 0, QStringLiteral("lock"));
    return nullptr;
}

bool KeptResults::change(const Place& place, const Edit& edit, std::optional<KeptFileError>& error)
{
    std::unique_ptr<QLockFile> own;
    if (m_held != &place && !(own = lock(place, error)))
        return false;
    std::optional<QJsonArray> all = readAll(place, true);
    if (!all) {
        // Written over, its entries would be lost.
        error = KeptFileError{QFileInfo(place.keptPath).isReadable() ? KeptFileError::Cause::Other
                                                                     : KeptFileError::Cause::Permission,
                              place.keptPath, QStringLiteral("cannot be read")};
        return false;
    }
    edit(*all);
    return writeAll(place, *all, error);
}

std::optional<QJsonArray> KeptResults::readAll(const Place& place, bool underLock)
{
    QFile file(place.keptPath);
    if (!file.exists())
        return QJsonArray();
    // Another person's file in a shared folder, or one a copy is replacing
    // this moment: not read now, and never taken for damaged.
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QJsonParseError parse{};
    const QJsonValue kept = QJsonDocument::fromJson(file.readAll(), &parse).object().value(QStringLiteral("kept"));
    file.close();
    if (parse.error == QJsonParseError::NoError && kept.isArray())
        return kept.toArray();
    if (!underLock)
        return QJsonArray();
    // Never thrown away: moved aside for whoever looks after the computer.
    const QString aside = place.keptPath + QStringLiteral(".damaged-")
                          + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    if (QFile::rename(place.keptPath, aside))
        m_movedAside = aside;
    else
        m_fileError = QStringLiteral("%1: 읽을 수도 옮길 수도 없습니다.").arg(place.keptPath);
    return QJsonArray();
}

bool KeptResults::writeAll(const Place& place, const QJsonArray& all, std::optional<KeptFileError>& error)
{
    if (all.isEmpty()) {
        if (QFile::exists(place.keptPath) && !QFile::remove(place.keptPath)) {
            error = writeError(place.keptPath, place.folder, 0, QStringLiteral("remove"));
            return false;
        }
        return true;
    }
    const QByteArray data = QJsonDocument(QJsonObject{{QStringLiteral("kept"), all}}).toJson();
    QSaveFile file(place.keptPath);
    // Notes of callers: for the owner only, from the first byte written. A
    // short write (a full disk) cancels the save, so the file before stays.
    // Unbuffered, so that a full disk fails the write itself: a buffered
    // write of a small file succeeds, and the flush at commit, which fails,
    // is not looked at.
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)
                         && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
                         && file.write(data) == data.size() && file.flush();
    if (!written)
        file.cancelWriting();
    // The temporary file is flushed to disk and renamed over the old one.
    if (!written || !file.commit()) {
        error = writeError(place.keptPath, place.folder, data.size(), file.errorString());
        return false;
    }
    return true;
}

bool KeptResults::appendRecovered(const Place& place, const QString& text, std::optional<KeptFileError>& error)
{
    std::unique_ptr<QLockFile> own;
    if (m_held != &place && !(own = lock(place, error)))
        return false;
    QFile file(place.recoveredPath);
    const qint64 before = file.exists() ? file.size() : 0;
    // Notepad tells UTF-8 by its byte order mark.
    const QByteArray data = (before > 0 ? QByteArray() : QByteArray("\xEF\xBB\xBF")) + text.toUtf8();
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered,
                                   QFileDevice::ReadOwner | QFileDevice::WriteOwner)
                         && file.write(data) == data.size() && file.flush();
    if (!written) {
        error = writeError(place.recoveredPath, place.folder, data.size(), file.errorString());
        // What a short write left is cut off again, so the entries before stay whole.
        if (file.isOpen())
            file.resize(before);
        return false;
    }
    return true;
}

KeptResults::Hold::Hold(KeptResults& owner, const Place& place, std::unique_ptr<QLockFile> lock)
    : m_owner(owner), m_lock(std::move(lock))
{
    m_owner.m_held = &place;
}

KeptResults::Hold::~Hold()
{
    m_owner.m_held = nullptr;
}

} // namespace orvane
