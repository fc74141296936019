#pragma once

#include "core/calls/KeptFile.h"
#include "core/calls/ResultEntry.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <array>
#include <optional>

class QJsonObject;

namespace orvane {

// Where results wait until they land: the kept file beside the settings file
// or, where that folder takes no change (read-only, full, locked by a running
// copy), the one in the user's own state folder; entries are looked up in
// both, and one that no file takes is held in memory while the program runs.
// Every change is merged into a file under its lock, so copies of the
// program may share them. Entries are keyed by server, counsellor and call,
// and this store acts only on those of the signed-in counsellor on their
// server. An entry that is done with but lies in a file that takes no change
// is listed as dropped in the other, and never offered again.
class KeptEntries final {
public:
    // Where something went: the file that took it, or why none did.
    struct Placed {
        std::optional<QString> path;
        QList<KeptFileError> failures;
    };
    // What the start found in the files.
    struct LoadReport {
        std::optional<QString> movedAside; // a damaged file, moved there
        // Entries that cannot be read, written to the recovered notes (path)
        // and taken out of the file.
        int unreadable = 0;
        Placed recovered;
    };

    KeptEntries(const QString& workingFolder, const QString& stateFolder, const QString& fileName, QString server,
                QString counsellor);

    // Reads the files once, at the start.
    [[nodiscard]] LoadReport load();

    // The call's entry as the files hold it now (the newest where the call
    // has more than one: another copy's kept meanwhile, say).
    [[nodiscard]] std::optional<KeptEntry> find(qint64 id);
    // The same, and whether every file that exists could be read: where one
    // could not, a missing entry may only be unseen.
    struct Found {
        std::optional<KeptEntry> entry;
        bool complete = true;
    };
    [[nodiscard]] Found lookUp(qint64 id);
    // The entry with this key, as the files hold it now.
    [[nodiscard]] Found lookUp(qint64 id, const QString& key);
    [[nodiscard]] QList<qint64> ids();

    // A new entry for the call; with `replacing`, in place of the entry with
    // that key (the one the counsellor corrected). The call's other entries
    // stay: another copy may have kept one since this one's dialog opened.
    Placed keep(qint64 id, const KeptEntry& entry, const std::optional<QString>& replacing = std::nullopt);
    // The same entry (by key) as it is now; the call's other entries stay.
    Placed update(qint64 id, const KeptEntry& entry);
    // The entry's send `sendKey` is known not to have landed: where the entry
    // still holds that send, it reads as never sent again (so that no later
    // press asks whether it may have landed).
    void markUnsent(qint64 id, const QString& key, const QString& sendKey);
    // Where the entry with this key lies now: the file, or none (held in
    // memory, or gone).
    [[nodiscard]] Placed placeOf(const QString& key);
    // The entry with this key is done with, wherever it lies.
    void drop(qint64 id, const QString& key);
    // Appends the entry to the recovered notes, where a person reads it.
    [[nodiscard]] Placed recover(qint64 id, const ResultEntry& entry);

    [[nodiscard]] static QString newKey();

private:
    struct Place {
        KeptFile kept;
        RecoveredNotes recovered;
    };

    Placed put(qint64 id, const KeptEntry& entry, const std::optional<QString>& replacing);
    [[nodiscard]] bool isMine(const QJsonObject& entry) const;
    [[nodiscard]] QJsonObject toJson(qint64 id, const KeptEntry& entry) const;
    [[nodiscard]] QString recoveredText(qint64 id, const ResultEntry& entry) const;
    // This counsellor's readable entries in both places, read now, less the
    // dropped ones.
    [[nodiscard]] QList<QJsonObject> myEntries(bool* complete = nullptr);
    [[nodiscard]] std::array<Place*, 2> places() { return {&m_working, &m_state}; }

    Place m_working;
    Place m_state;
    QString m_server;
    QString m_counsellor;
    // Entries no file would take, and keys no file would take as dropped.
    QHash<qint64, KeptEntry> m_inMemory;
    QSet<QString> m_droppedInMemory;
};

} // namespace orvane
