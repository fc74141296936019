#pragma once

#include "core/calls/ResultEntry.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QJsonArray;
class QJsonObject;

namespace orvane {

// A result whose write failed, as it is kept until it lands.
struct KeptResult {
    ResultEntry entry;
    // The call's note just before the write: the write landed exactly when
    // the stored note became this, "/" and the entry's note.
    QString noteBefore;
};

// Results whose write failed, kept in a file so that neither a close, a crash
// nor a power cut loses them. The file lies beside the settings file and is
// shared: entries are keyed by counselling server, counsellor and call, and
// this store acts only on those of the signed-in counsellor on their server.
// Every change is merged into the file under a lock and written atomically;
// the file goes when its last entry does. It holds counselling notes in
// plain text, so it is for its owner only.
class KeptResults final {
public:
    KeptResults(QString path, QString server, QString counsellor);

    // Reads the counsellor's entries. A damaged or unreadable file is moved
    // aside, never thrown away: see takeMovedAside().
    void load();

    [[nodiscard]] std::optional<KeptResult> find(qint64 id) const;
    [[nodiscard]] bool contains(qint64 id) const { return m_entries.contains(id); }
    [[nodiscard]] QList<qint64> ids() const { return m_entries.keys(); }
    [[nodiscard]] qsizetype count() const { return m_entries.size(); }

    // Kept (replacing any earlier entry of the call) or dropped, in memory at
    // once and in the file as far as it can be written: see takeFileError().
    void keep(qint64 id, const KeptResult& result);
    void drop(qint64 id);

    // Where a damaged file was moved by the last load or change, once.
    [[nodiscard]] std::optional<QString> takeMovedAside();
    // Why the file could not be written by the last change, once.
    [[nodiscard]] std::optional<QString> takeFileError();

    [[nodiscard]] const QString& path() const noexcept { return m_path; }

private:
    // Under the lock: reads every entry of the file, lets `change` edit them,
    // writes them back (or removes the file when none is left).
    void update(const std::function<void(QJsonArray&)>& change);
    [[nodiscard]] std::optional<QJsonArray> readAll();
    void moveAside();
    // An entry of this counsellor on this server (of that call).
    [[nodiscard]] bool isMine(const QJsonObject& entry) const;
    [[nodiscard]] bool isMine(const QJsonObject& entry, qint64 id) const;

    QString m_path;
    QString m_server;
    QString m_counsellor;
    QHash<qint64, KeptResult> m_entries;
    std::optional<QString> m_movedAside;
    std::optional<QString> m_fileError;
};

} // namespace orvane
