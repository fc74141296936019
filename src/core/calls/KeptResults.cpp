#include "core/calls/KeptResults.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QSaveFile>

namespace orvane {
namespace {

constexpr int kLockWaitMs = 5000;

QJsonObject toJson(const QString& server, const QString& counsellor, qint64 id, const KeptResult& result)
{
    return {{QStringLiteral("server"), server},
            {QStringLiteral("counsellor"), counsellor},
            {QStringLiteral("id"), QString::number(id)},
            {QStringLiteral("note"), result.entry.note},
            {QStringLiteral("choice"), result.entry.choice},
            {QStringLiteral("done"), result.entry.done},
            {QStringLiteral("noteBefore"), result.noteBefore}};
}

} // namespace

bool KeptResults::isMine(const QJsonObject& entry) const
{
    return entry.value(QStringLiteral("server")).toString() == m_server
           && entry.value(QStringLiteral("counsellor")).toString() == m_counsellor;
}

bool KeptResults::isMine(const QJsonObject& entry, qint64 id) const
{
    return isMine(entry) && entry.value(QStringLiteral("id")).toString() == QString::number(id);
}

KeptResults::KeptResults(QString path, QString server, QString counsellor)
    : m_path(std::move(path)), m_server(std::move(server)), m_counsellor(std::move(counsellor))
{
}

void KeptResults::load()
{
    m_entries.clear();
    QLockFile lock(m_path + QStringLiteral(".lock"));
    if (!lock.tryLock(kLockWaitMs)) {
        m_fileError = QStringLiteral("%1 is locked").arg(m_path);
        return;
    }
    const std::optional<QJsonArray> all = readAll();
    if (!all)
        return;
    for (const QJsonValue& value : *all) {
        const QJsonObject o = value.toObject();
        if (!isMine(o))
            continue;
        const qint64 id = o.value(QStringLiteral("id")).toString().toLongLong();
        m_entries.insert(id, {{o.value(QStringLiteral("note")).toString(), o.value(QStringLiteral("choice")).toInt(),
                               o.value(QStringLiteral("done")).toBool()},
                              o.value(QStringLiteral("noteBefore")).toString()});
    }
}

std::optional<KeptResult> KeptResults::find(qint64 id) const
{
    const auto found = m_entries.constFind(id);
    return found != m_entries.cend() ? std::optional(*found) : std::nullopt;
}

void KeptResults::keep(qint64 id, const KeptResult& result)
{
    m_entries.insert(id, result);
    update([&](QJsonArray& all) {
        bool replaced = false;
        for (qsizetype i = 0; i < all.size(); ++i) {
            if (isMine(all.at(i).toObject(), id)) {
                all.replace(i, toJson(m_server, m_counsellor, id, result));
                replaced = true;
            }
        }
        if (!replaced)
            all.append(toJson(m_server, m_counsellor, id, result));
    });
}

void KeptResults::drop(qint64 id)
{
    if (!m_entries.remove(id))
        return;
    update([&](QJsonArray& all) {
        for (qsizetype i = all.size() - 1; i >= 0; --i) {
            if (isMine(all.at(i).toObject(), id))
                all.removeAt(i);
        }
    });
}

std::optional<QString> KeptResults::takeMovedAside()
{
    return std::exchange(m_movedAside, std::nullopt);
}

std::optional<QString> KeptResults::takeFileError()
{
    return std::exchange(m_fileError, std::nullopt);
}

void KeptResults::update(const std::function<void(QJsonArray&)>& change)
{
    QLockFile lock(m_path + QStringLiteral(".lock"));
    if (!lock.tryLock(kLockWaitMs)) {
        m_fileError = QStringLiteral("%1 is locked").arg(m_path);
        return;
    }
    QJsonArray all;
    if (const std::optional<QJsonArray> read = readAll()) {
        all = *read;
    } else {
        // Moved aside: start again from what this program holds.
        for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
            all.append(toJson(m_server, m_counsellor, it.key(), it.value()));
    }
    change(all);
    if (all.isEmpty()) {
        if (QFile::exists(m_path) && !QFile::remove(m_path))
            m_fileError = QStringLiteral("%1 cannot be removed").arg(m_path);
        return;
    }
    QSaveFile file(m_path);
    // Notes of callers: for the owner only, from the first byte written.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        m_fileError = file.errorString();
        return;
    }
    file.write(QJsonDocument(QJsonObject{{QStringLiteral("kept"), all}}).toJson());
    // The temporary file is flushed to disk and renamed over the old one.
    if (!file.commit())
        m_fileError = file.errorString();
}

std::optional<QJsonArray> KeptResults::readAll()
{
    QFile file(m_path);
    if (!file.exists())
        return QJsonArray();
    if (!file.open(QIODevice::ReadOnly)) {
        moveAside();
        return std::nullopt;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    const QJsonValue kept = document.object().value(QStringLiteral("kept"));
    if (error.error != QJsonParseError::NoError || !kept.isArray()) {
        file.close();
        moveAside();
        return std::nullopt;
    }
    return kept.toArray();
}

void KeptResults::moveAside()
{
    const QString aside =
        m_path + QStringLiteral(".damaged-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    if (QFile::rename(m_path, aside))
        m_movedAside = aside;
    else
        m_fileError = QStringLiteral("%1 cannot be read or moved").arg(m_path);
}

} // namespace orvane
