#pragma once

#include "core/AppError.h"
#include "core/calls/KeptResults.h"
#include "core/calls/ResultEntry.h"
#include "core/data/Command.h"

#include <functional>
#include <optional>

namespace orvane {

class CallListQuery;
class Connection;
class DbError;

// A write that did not end written and re-read: whether it landed, and why.
// Its text is the server's or client's own; the kept entry, if any, waits
// in the kept results (or in memory when no file took it: keptInFile()).
class WriteNotConfirmed final : public AppError {
public:
    enum class Landed {
        No,      // refused, or found not to have landed: the entry is kept
        Unknown, // the connection went with the answer and the list could not be read again: kept
        Yes,     // it landed; only the re-read after it failed: nothing is kept
    };

    WriteNotConfirmed(Landed landed, const QString& reason, std::optional<QString> keepFailure = std::nullopt)
        : AppError(reason), m_landed(landed), m_keepFailure(std::move(keepFailure))
    {
    }

    [[nodiscard]] Landed landed() const noexcept { return m_landed; }
    // Why no file took the entry, when none did.
    [[nodiscard]] const std::optional<QString>& keepFailure() const noexcept { return m_keepFailure; }

private:
    Landed m_landed;
    std::optional<QString> m_keepFailure;
};

// The main window's record updates and what surrounds them: every write is
// followed by a re-read of the list, whatever happened, and only then is it
// reported, truly: a write whose answer was lost is decided from the list
// read again, never sent a second time on the program's own account. A
// result is kept (see KeptResults) from just before its write until it is
// known to have landed, or is cancelled.
class CallUpdates final {
public:
    enum class Outcome {
        Written,
        CallGone, // the update matched no row: the call no longer exists
    };

    // What to offer when the dialog opens for a call.
    struct Recall {
        bool callStillCurrent = true; // false: the call left the list on the re-read
        std::optional<KeptResult> kept;
        // The kept result had landed after all (a write whose answer was
        // lost, another copy): it is dropped, and here to be told.
        std::optional<KeptResult> landed;
    };

    // `counsellor` is the signed-in counsellor's code, whose calls the list holds.
    CallUpdates(Connection& connection, CallListQuery& list, KeptResults& kept, QString counsellor);

    // The kept result of call `id`, if a write of it did not land. The list
    // is read again first: one that landed after all is dropped, not offered.
    [[nodiscard]] Recall recall(qint64 id);
    // The counsellor cancelled the dialog that offered `offered`: it goes
    // (not a newer entry another copy kept meanwhile).
    void cancel(qint64 id, const KeptResult& offered) { m_kept.drop(id, offered); }
    // Keeps an entry that was never sent (the program is closing). False when
    // no file took it.
    bool keep(qint64 id, const ResultEntry& entry);

    // The result update. `offered` is the kept result the dialog offered, if
    // any: when the counsellor confirms it unchanged and it has landed
    // meanwhile (another copy, a lost answer), it is not sent again. Throws
    // WriteNotConfirmed after the re-read. On CallGone the result stays
    // kept: the caller shows it and drops it.
    [[nodiscard]] Outcome writeResult(qint64 id, const ResultEntry& entry,
                                      const std::optional<KeptResult>& offered = std::nullopt);
    // The done update. Throws as writeResult does; keeps nothing.
    [[nodiscard]] Outcome markDone(qint64 id);

    [[nodiscard]] KeptResults& kept() noexcept { return m_kept; }

private:
    // The stored row of a call as a list read now shows it.
    struct StoredCall {
        QString note;
        qint64 done = 0;
    };
    using LandedCheck = std::function<bool(const StoredCall&)>;

    // Sends the update (once more at once when a cluster's certification or a
    // lock wait rolled it back), then re-reads the list and decides.
    Outcome writeThenReread(const std::function<Statement()>& compose, qint64 id, const LandedCheck& landed,
                            const std::optional<KeptResult>& kept, const std::optional<QString>& keepFailure);
    // After a lost answer: the list read again, and the call's row in it.
    [[nodiscard]] std::optional<StoredCall> rereadAndFind(qint64 id);
    // The call's row in the list of all the counsellor's calls, read now.
    [[nodiscard]] std::optional<StoredCall> findInAllCalls(qint64 id);
    [[nodiscard]] static std::optional<StoredCall> rowOf(const ResultSet& answer, qint64 id);
    // The call's note just before its write: the list's, or the server's
    // when the list no longer holds the call; nothing when it cannot be read.
    [[nodiscard]] std::optional<QString> noteBeforeWrite(qint64 id);

    Connection& m_connection;
    CallListQuery& m_list;
    KeptResults& m_kept;
    QString m_counsellor;
    Command MyCmd1;
};

// Whether an entry written on `kept.noteBefore` is in the stored note: after
// that note, "/" and the entry's note, whatever other writers appended before
// or after it.
[[nodiscard]] bool noteHoldsEntry(const QString& stored, const KeptResult& kept);

} // namespace orvane
