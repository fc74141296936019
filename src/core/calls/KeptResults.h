#pragma once

#include "core/calls/ResultEntry.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QJsonArray;
class QJsonObject;
class QLockFile;

namespace orvane {

// A result whose write has not landed, as it is kept until it does.
struct KeptResult {
    ResultEntry entry;
    // The call's note just before the write: it landed when the stored note
    // holds "/" and the entry's note after this. Nothing when it could not be
    // read: such an entry is never taken to have landed.
    std::optional<QString> noteBefore;

    friend bool operator==(const KeptResult&, const KeptResult&) = default;
};

// Why a file of kept results or recovered notes took no change.
struct KeptFileError {
    enum class Cause { Permission, DiskFull, Locked, Other };
    Cause cause = Cause::Other;
    QString path;
    QString detail; // the system's own words

    // For the counsellor: which file and why, in Korean.
    [[nodiscard]] QString text() const;
};

// Results whose write did not land, kept in a file so that neither a close,
// a crash nor a power cut loses them, and read from it whenever they are
// used: two copies of the program may share it. The file lies beside the
// settings file; where that folder takes no new file (or the disk is full),
// in the user's own state folder; entries are looked up in both. Entries
// are keyed by counselling server, counsellor and call, and this store acts
// only on those of the signed-in counsellor on their server. Every change is
// merged into the file under its lock and written atomically; the file goes
// when its last entry does. It holds counselling notes in plain text, so it
// is for its owner only.
class KeptResults final {
public:
    // The lock of the file that new entries go to, held for a check and the
    // write it guards so that another copy's are not interleaved.
    class Hold;

    // `fileName` (the kept file, e.g. "OrvaneViewer.kept") in `workingFolder`,
    // or in `stateFolder` where the working folder takes none.
    KeptResults(QString workingFolder, QString stateFolder, QString fileName, QString server, QString counsellor);
    ~KeptResults();
    KeptResults(const KeptResults&) = delete;
    KeptResults& operator=(const KeptResults&) = delete;

    // Reads the files once, at the start: a damaged file is moved aside
    // (takeMovedAside); an entry of this counsellor that cannot be read is
    // written to the recovered notes and leaves the file (takeRecovered).
    void load();

    // The call's entry as the files hold it now (the newest where both do),
    // or one held in memory because no file would take it.
    [[nodiscard]] std::optional<KeptResult> find(qint64 id);
    [[nodiscard]] QList<qint64> ids();

    // Null when the lock could not be had: takeFileError() says why. A lock
    // another running copy holds is waited for, then not gone round: that
    // copy may be checking the same entry.
    [[nodiscard]] std::unique_ptr<Hold> hold();

    // Keeps the entry in place of the call's. False when no file took it: it
    // is then held in memory until dropped, and takeFileError() says why.
    bool keep(qint64 id, const KeptResult& result);
    // Drops the call's entry if it is `result`; a newer one (another copy's)
    // stays.
    void drop(qint64 id, const KeptResult& result);

    // Appends the entry to the recovered notes, a plain text file beside the
    // kept file that a person reads (UTF-8 with a byte order mark, for the
    // owner only), and returns its path; nothing when no file took it
    // (takeFileError()).
    [[nodiscard]] std::optional<QString> recover(qint64 id, const KeptResult& result);

    // Where a damaged file was moved, once.
    [[nodiscard]] std::optional<QString> takeMovedAside();
    // Entries load() could not read and wrote to the recovered notes, once.
    struct Recovered {
        QString path;
        int count = 0;
    };
    [[nodiscard]] std::optional<Recovered> takeRecovered();
    // Why the last change took no file (each place's reason, a line each), once.
    [[nodiscard]] std::optional<QString> takeFileError();

private:
    // A folder that may hold the kept file, its lock and the recovered notes.
    struct Place {
        QString folder;
        QString keptPath;
        QString recoveredPath;
    };
    using Edit = std::function<void(QJsonArray&)>;

    [[nodiscard]] std::unique_ptr<QLockFile> lock(const Place& place, std::optional<KeptFileError>& error);
    // Under the place's lock (taken here unless a Hold has it): reads its
    // entries, lets `edit` change them, and writes them back.
    bool change(const Place& place, const Edit& edit, std::optional<KeptFileError>& error);
    // Every entry of the place's file, none where there is none; nothing when
    // it cannot be opened now. A damaged one reads as none, and under the
    // place's lock it is moved aside.
    [[nodiscard]] std::optional<QJsonArray> readAll(const Place& place, bool underLock);
    bool writeAll(const Place& place, const QJsonArray& all, std::optional<KeptFileError>& error);
    bool appendRecovered(const Place& place, const QString& text, std::optional<KeptFileError>& error);
    [[nodiscard]] QString recoveredText(qint64 id, const KeptResult& result) const;
    [[nodiscard]] bool isMine(const QJsonObject& entry) const;
    // This counsellor's readable entries in both places, read now.
    [[nodiscard]] QList<QJsonObject> myEntries();
    [[nodiscard]] QJsonObject toJson(qint64 id, const KeptResult& result) const;
    // In the order new entries go to them.
    [[nodiscard]] std::array<const Place*, 2> places() const { return {&m_working, &m_state}; }

    Place m_working;
    Place m_state;
    QString m_server;
    QString m_counsellor;
    // Entries no file would take.
    QHash<qint64, KeptResult> m_inMemory;
    // The place whose lock a Hold has.
    const Place* m_held = nullptr;
    std::optional<QString> m_movedAside;
    std::optional<Recovered> m_recovered;
    std::optional<QString> m_fileError;
};

class KeptResults::Hold final {
public:
    Hold(KeptResults& owner, const Place& place, std::unique_ptr<QLockFile> lock);
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

private:
    KeptResults& m_owner;
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace orvane
