#include "core/calls/KeptEntries.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <algorithm>

namespace orvane {
namespace {

const QString kServer = QStringLiteral("server");
const QString kCounsellor = QStringLiteral("counsellor");
const QString kId = QStringLiteral("id");
const QString kKey = QStringLiteral("key");
const QString kNote = QStringLiteral("note");
const QString kChoice = QStringLiteral("choice");
const QString kDone = QStringLiteral("done");
const QString kSentOn = QStringLiteral("sentOn");
const QString kSendKey = QStringLiteral("sendKey");
// Files of earlier versions: the note a write that may have been sent was
// first appended to, and before that the note before it.
const QString kComposedOn = QStringLiteral("composedOn");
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

bool textOrNull(const QJsonValue& value)
{
    return value.isString() || value.isNull() || value.isUndefined();
}

bool readable(const QJsonObject& entry)
{
    return idOf(entry) > 0 && entry.value(kNote).isString() && entry.value(kChoice).isDouble()
           && entry.value(kDone).isBool() && textOrNull(entry.value(kSentOn)) && textOrNull(entry.value(kComposedOn))
           && textOrNull(entry.value(kNoteBefore));
}

// An entry of an earlier version has no key: its content names it.
QString keyOf(const QJsonObject& entry)
{
    const QString key = entry.value(kKey).toString();
    if (!key.isEmpty())
        return key;
    return QString::fromLatin1(
        QCryptographicHash::hash(QJsonDocument(entry).toJson(QJsonDocument::Compact), QCryptographicHash::Sha1)
            .toHex());
}

KeptEntry fromJson(const QJsonObject& entry)
{
    // Earlier versions kept the note their first send appended to, or the
    // note before it: the row is decided against it as against the last
    // send's. One without it was never sent, or sent only right after the
    // server could not be read: taken as never sent.
    QJsonValue sentOn = entry.value(kSentOn);
    for (const QString& earlier : {kComposedOn, kNoteBefore}) {
        if (!entry.contains(kSentOn) && entry.contains(earlier)) {
            sentOn = entry.value(earlier);
            break;
        }
    }
    return {keyOf(entry),
            {entry.value(kNote).toString(), entry.value(kChoice).toInt(), entry.value(kDone).toBool()},
            sentOn.isString() ? std::optional(sentOn.toString()) : std::nullopt,
            entry.value(kSendKey).toString()};
}

// What is left of an entry that cannot be read whole, for a person to read.
ResultEntry bestEffort(const QJsonObject& entry)
{
    const QJsonValue note = entry.value(kNote);
    return {note.isString() ? note.toString() : QString::fromUtf8(QJsonDocument(entry).toJson(QJsonDocument::Compact)),
            entry.value(kChoice).toInt(), entry.value(kDone).toBool()};
}

// Removes every entry `match` picks; returns their keys.
QStringList removeEntries(QJsonArray& all, const std::function<bool(const QJsonObject&)>& match)
{
    QStringList removed;
    for (qsizetype i = all.size() - 1; i >= 0; --i) {
        const QJsonObject entry = all.at(i).toObject();
        if (match(entry)) {
            removed.append(keyOf(entry));
            all.removeAt(i);
        }
    }
    return removed;
}

void addDropped(KeptFile::Content& content, const QStringList& keys)
{
    for (const QString& key : keys) {
        if (!content.dropped.contains(key))
            content.dropped.append(key);
    }
}

} // namespace

KeptEntries::KeptEntries(const QString& workingFolder, const QString& stateFolder, const QString& fileName,
                         QString server, QString counsellor)
    : m_working{{workingFolder, fileName}, {workingFolder, QFileInfo(fileName).completeBaseName() + ".recovered.txt"}},
      m_state{{stateFolder, fileName}, {stateFolder, QFileInfo(fileName).completeBaseName() + ".recovered.txt"}},
      m_server(std::move(server)), m_counsellor(std::move(counsellor))
{
}

QString KeptEntries::newKey()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

bool KeptEntries::isMine(const QJsonObject& entry) const
{
    return entry.value(kServer).toString() == m_server && entry.value(kCounsellor).toString() == m_counsellor;
}

QJsonObject KeptEntries::toJson(qint64 id, const KeptEntry& entry) const
{
    return {
        {kServer, m_server},        {kCounsellor, m_counsellor},
        {kId, QString::number(id)}, {kKey, entry.key},
        {kNote, entry.entry.note},  {kChoice, entry.entry.choice},
        {kDone, entry.entry.done},  {kSentOn, entry.sentOn ? QJsonValue(*entry.sentOn) : QJsonValue(QJsonValue::Null)},
        {kSendKey, entry.sendKey},  {kKeptAt, QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)}};
}

KeptEntries::LoadReport KeptEntries::load()
{
    LoadReport report;
    for (Place* place : places()) {
        if (const std::optional<QString> aside = place->kept.moveAsideIfDamaged())
            report.movedAside = aside;
    }
    // Each file read once; its dropped keys are pruned only while every file
    // could be read, or an entry in one that could not would come back.
    QStringList liveKeys;
    bool allRead = true;
    std::array<std::optional<KeptFile::Content>, 2> contents;
    for (std::size_t i = 0; i < contents.size(); ++i) {
        Place* place = places()[i];
        contents[i] = place->kept.read();
        if (!contents[i]) {
            allRead = false;
            continue;
        }
        QStringList unreadable;
        QString text;
        for (const QJsonValue& value : contents[i]->kept) {
            const QJsonObject entry = value.toObject();
            liveKeys.append(keyOf(entry));
            if (isMine(entry) && !readable(entry)) {
                unreadable.append(keyOf(entry));
                text += recoveredText(idOf(entry), bestEffort(entry));
            }
        }
        if (unreadable.isEmpty())
            continue;
        // Handed over once: written where a person reads them, then gone
        // from the file, so they are not reported at every start.
        for (Place* target : places()) {
            const std::optional<KeptFileError> error = target->recovered.append(text);
            if (error) {
                report.recovered.failures.append(*error);
                continue;
            }
            report.recovered.path = target->recovered.path();
            const auto removeThem = [&](KeptFile::Content& c) {
                removeEntries(c.kept, [&](const QJsonObject& e) { return unreadable.contains(keyOf(e)); });
            };
            if (!place->kept.change(removeThem))
                report.unreadable += int(unreadable.size());
            break;
        }
    }
    // Keys listed as dropped whose entries no file holds any more.
    const auto gone = [&](const QString& key) { return !liveKeys.contains(key); };
    for (std::size_t i = 0; allRead && i < contents.size(); ++i) {
        if (std::any_of(contents[i]->dropped.cbegin(), contents[i]->dropped.cend(), gone))
            (void)places()[i]->kept.change([&](KeptFile::Content& c) { c.dropped.removeIf(gone); });
    }
    return report;
}

QList<QJsonObject> KeptEntries::myEntries(bool* complete)
{
    QList<QJsonObject> all;
    QSet<QString> dropped = m_droppedInMemory;
    for (Place* place : places()) {
        const std::optional<KeptFile::Content> read = place->kept.read();
        if (!read && complete)
            *complete = false;
        const KeptFile::Content content = read.value_or(KeptFile::Content{});
        for (const QJsonValue& value : content.kept)
            all.append(value.toObject());
        for (const QString& key : content.dropped)
            dropped.insert(key);
    }
    all.removeIf(
        [&](const QJsonObject& entry) { return !isMine(entry) || !readable(entry) || dropped.contains(keyOf(entry)); });
    return all;
}

std::optional<KeptEntry> KeptEntries::find(qint64 id)
{
    return lookUp(id).entry;
}

KeptEntries::Found KeptEntries::lookUp(qint64 id, const QString& key)
{
    if (const auto held = m_inMemory.constFind(id); held != m_inMemory.cend() && held->key == key)
        return {*held, true};
    // The newest form where a file that took no change still holds an older.
    Found found;
    QString newestAt;
    for (const QJsonObject& entry : myEntries(&found.complete)) {
        const QString at = entry.value(kKeptAt).toString();
        if (idOf(entry) == id && keyOf(entry) == key && (!found.entry || at > newestAt)) {
            found.entry = fromJson(entry);
            newestAt = at;
        }
    }
    return found;
}

void KeptEntries::markUnsent(qint64 id, const QString& key, const QString& sendKey)
{
    if (auto held = m_inMemory.find(id); held != m_inMemory.end() && held->key == key && held->sendKey == sendKey) {
        held->sentOn.reset();
        held->sendKey.clear();
    }
    const auto thatSend = [&](const QJsonObject& e) {
        return isMine(e) && idOf(e) == id && keyOf(e) == key && e.value(kSendKey).toString() == sendKey
               && !e.value(kSentOn).isNull();
    };
    for (Place* place : places()) {
        const std::optional<KeptFile::Content> content = place->kept.read();
        if (!content || std::none_of(content->kept.cbegin(), content->kept.cend(), [&](const QJsonValue& v) {
                return thatSend(v.toObject());
            }))
            continue;
        // A file that takes no change keeps it: the next press asks.
        (void)place->kept.change([&](KeptFile::Content& c) {
            for (qsizetype i = 0; i < c.kept.size(); ++i) {
                QJsonObject e = c.kept.at(i).toObject();
                if (!thatSend(e))
                    continue;
                e.insert(kSentOn, QJsonValue(QJsonValue::Null));
                e.insert(kSendKey, QString());
                c.kept.replace(i, e);
            }
        });
    }
}

KeptEntries::Found KeptEntries::lookUp(qint64 id)
{
    if (const auto held = m_inMemory.constFind(id); held != m_inMemory.cend())
        return {*held, true};
    Found found;
    std::optional<KeptEntry>& newest = found.entry;
    QString newestAt;
    for (const QJsonObject& entry : myEntries(&found.complete)) {
        // ISO times in UTC sort as text.
        const QString at = entry.value(kKeptAt).toString();
        if (idOf(entry) == id && (!newest || at > newestAt)) {
            newest = fromJson(entry);
            newestAt = at;
        }
    }
    return found;
}

QList<qint64> KeptEntries::ids()
{
    QList<qint64> ids = m_inMemory.keys();
    for (const QJsonObject& entry : myEntries())
        ids.append(idOf(entry));
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

KeptEntries::Placed KeptEntries::keep(qint64 id, const KeptEntry& entry, const std::optional<QString>& replacing)
{
    return put(id, entry, replacing);
}

KeptEntries::Placed KeptEntries::update(qint64 id, const KeptEntry& entry)
{
    return put(id, entry, std::nullopt);
}

KeptEntries::Placed KeptEntries::put(qint64 id, const KeptEntry& entry, const std::optional<QString>& replacing)
{
    // The entries this one replaces: its own earlier form, and the one it
    // corrects.
    const auto replaced = [&](const QJsonObject& e) {
        return isMine(e) && idOf(e) == id && (keyOf(e) == entry.key || (replacing && keyOf(e) == *replacing));
    };
    Placed placed;
    for (Place* place : places()) {
        const std::optional<KeptFileError> error = place->kept.change([&](KeptFile::Content& c) {
            removeEntries(c.kept, replaced);
            c.kept.append(toJson(id, entry));
        });
        if (error) {
            placed.failures.append(*error);
            continue;
        }
        placed.path = place->kept.path();
        // What it replaces in the other place must not come back once this
        // one goes: removed there, or where that file takes no change, listed
        // here as dropped (its own earlier form is older, and never offered).
        for (Place* other : places()) {
            if (other == place || !other->kept.exists())
                continue;
            QStringList stale;
            const std::optional<KeptFileError> otherError =
                other->kept.change([&](KeptFile::Content& c) { stale = removeEntries(c.kept, replaced); });
            if (!otherError)
                continue;
            stale.clear();
            for (const QJsonValue& value : other->kept.read().value_or(KeptFile::Content{}).kept) {
                const QJsonObject e = value.toObject();
                if (replaced(e) && keyOf(e) != entry.key)
                    stale.append(keyOf(e));
            }
            if (!stale.isEmpty() && place->kept.change([&](KeptFile::Content& c) { addDropped(c, stale); }))
                m_droppedInMemory.unite(QSet<QString>(stale.cbegin(), stale.cend()));
        }
        if (const auto held = m_inMemory.constFind(id);
            held != m_inMemory.cend() && (held->key == entry.key || (replacing && held->key == *replacing)))
            m_inMemory.erase(held);
        return placed;
    }
    m_inMemory.insert(id, entry);
    return placed;
}

KeptEntries::Placed KeptEntries::placeOf(const QString& key)
{
    for (Place* place : places()) {
        const KeptFile::Content content = place->kept.read().value_or(KeptFile::Content{});
        if (std::any_of(content.kept.cbegin(), content.kept.cend(),
                        [&](const QJsonValue& v) { return isMine(v.toObject()) && keyOf(v.toObject()) == key; }))
            return {place->kept.path(), {}};
    }
    return {};
}

void KeptEntries::drop(qint64 id, const QString& key)
{
    if (const auto held = m_inMemory.constFind(id); held != m_inMemory.cend() && held->key == key)
        m_inMemory.erase(held);
    const auto itsKey = [&](const QJsonObject& e) { return isMine(e) && keyOf(e) == key; };
    QList<Place*> unchanged;
    for (Place* place : places()) {
        const std::optional<KeptFile::Content> content = place->kept.read();
        const bool holds = !content
                           || std::any_of(content->kept.cbegin(), content->kept.cend(),
                                          [&](const QJsonValue& v) { return itsKey(v.toObject()); });
        if (holds && place->kept.exists()
            && place->kept.change([&](KeptFile::Content& c) { removeEntries(c.kept, itsKey); }))
            unchanged.append(place);
    }
    if (unchanged.isEmpty())
        return;
    // A file that takes no change (a folder turned read-only) still holds it:
    // listed as dropped where a file takes it, so it is never offered again.
    for (Place* place : places()) {
        if (!unchanged.contains(place) && !place->kept.change([&](KeptFile::Content& c) { addDropped(c, {key}); }))
            return;
    }
    m_droppedInMemory.insert(key);
}

KeptEntries::Placed KeptEntries::recover(qint64 id, const ResultEntry& entry)
{
    Placed placed;
    for (Place* place : places()) {
        const std::optional<KeptFileError> error = place->recovered.append(recoveredText(id, entry));
        if (!error) {
            placed.path = place->recovered.path();
            return placed;
        }
        placed.failures.append(*error);
    }
    return placed;
}

QString KeptEntries::recoveredText(qint64 id, const ResultEntry& entry) const
{
    // CR LF, so that every editor shows the lines, Notepad included.
    const QString done = entry.done ? QStringLiteral(" (완료처리)") : QString();
    return QStringLiteral("[%1] 서버 %2, 상담원 %3, 상담자료 %4, 상담결과 %5%6\r\n%7\r\n\r\n")
        .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), m_server, m_counsellor,
             id > 0 ? QString::number(id) : QStringLiteral("?"), QString::number(entry.choice), done, entry.note);
}

} // namespace orvane
