#pragma once

#include "core/calls/KeptEntries.h"
#include "core/calls/LandedRule.h"
#include "core/calls/ResultEntry.h"
#include "core/data/Command.h"

#include <QList>

#include <functional>
#include <optional>

namespace orvane {

class CallListQuery;
class Connection;

// What became of a write, for the window to show; it decides nothing more.
struct WriteOutcome {
    enum class Kind {
        Written,            // it landed, and the list was read again
        WrittenListNotRead, // it landed; reading the list again failed (reason)
        NotWritten,         // refused, or found not to have landed: the entry is kept (kept)
        NotKnown,           // the answer was lost and the server cannot be read: the entry is kept
        Undecided,          // the answer was lost and another writer changed the call meanwhile, so
                            // its row cannot tell: a result is kept, and offered for the counsellor
                            // to decide from the note; a done mark is not sent again
        CallGone,           // the call is gone (or, found by a list of all calls, no longer the
                            // counsellor's): the entry went to the recovered notes (recovered)
        AlreadyWritten,     // the kept entry had landed meanwhile: dropped, no dialog
        NotListed,          // the call left the list before the dialog opened: its entry stays kept
        NotOpened,          // the list could not be read before the dialog: nothing sent (reason)
        Cancelled,          // the counsellor cancelled: nothing sent, the offered entry dropped
        HandledElsewhere,   // another running copy landed, dropped or replaced the kept entry first
        KeptForLater,       // the program closes under the dialog: what was typed is kept
    };
    Kind kind = Kind::Written;
    qint64 id = 0;
    QString reason;                // the server's or client's own words
    bool contended = false;        // NotWritten: another writer changed the note before each try
    ResultEntry entry;             // the result concerned
    KeptEntries::Placed kept;      // where the entry waits
    KeptEntries::Placed recovered; // CallGone: where its note was written down
};

// The write path of a result or a done mark, from the dialog to the server
// and back, in one place: compose, keep, send, decide, then drop or recover,
// and read the list again.
//
// A result lands at most once by construction. It is appended in a
// transaction of its own: the call's row is read by its Id and locked, the
// append is conditional on the note being byte for byte the one just read
// (statements::resultUpdate), and only the COMMIT makes it land. A statement
// cut off, arriving late or left waiting on a lock by a connection or a
// program that is gone never commits: the server rolls its transaction back.
// Only a COMMIT whose answer was lost may have landed unseen. Whenever an
// entry is sent again, the locked read waits until any transaction on the
// row has ended, and the row decides against the note the entry was first
// appended to (landingOf); where another writer changed the row meanwhile,
// the counsellor decides from the note. Until it is known to have landed the
// entry is kept (KeptEntries), so that any copy of the program may send it
// again.
class CallWriter final {
public:
    // How the result dialog ended, and what it holds.
    struct Answer {
        enum class Ending { Confirmed, Cancelled, Closing };
        Ending ending = Ending::Cancelled;
        ResultEntry entry;
    };
    // A kept entry offered again.
    struct Offer {
        ResultEntry entry;
        // Sent before, it may have landed: another writer changed the note
        // since, and only the counsellor can tell from it.
        bool maybeSaved = false;
    };
    // Shows the dialog, offering the kept entry if there is one.
    using Dialog = std::function<Answer(const std::optional<Offer>& offered)>;

    CallWriter(Connection& connection, CallListQuery& list, KeptEntries& kept);

    // 결과입력 for call `id`: the kept entry offered (once the list was read
    // again, and unless it has landed meanwhile), the dialog, the write.
    [[nodiscard]] WriteOutcome enterResult(qint64 id, const Dialog& dialog);
    // 완료처리 for call `id`.
    [[nodiscard]] WriteOutcome markDone(qint64 id);
    // Kept entries of calls that the open list of all the counsellor's calls
    // lacks: landed ones are dropped, the others go to the recovered notes.
    [[nodiscard]] QList<WriteOutcome> settleUnlisted(const CallListQuery& allCalls);

private:
    // What became of one statement sent.
    struct Sent {
        enum class Result {
            Matched,
            NothingMatched,
            AnswerLost, // it may or may not have landed
            RolledBack, // a certification conflict or a lock wait that timed out: it did not
            Refused,    // it did not land (or was never sent)
        };
        Result result;
        QString reason; // the server's or client's words
    };
    [[nodiscard]] Sent send(const std::function<Statement()>& compose);
    [[nodiscard]] WriteOutcome sendResult(qint64 id, KeptEntry entry, KeptEntries::Placed placed);
    // Opens a transaction and reads the call's row by its Id, locked; nothing
    // when the call is gone. Throws DbError when the server cannot be read,
    // the transaction then closed.
    [[nodiscard]] std::optional<CallRow> lockRow(qint64 id, bool afterLostAnswer);
    // Ends the open transaction without a change; a session that is gone has
    // none left to end.
    void rollback() noexcept;
    // The offered entry is about to be dropped or replaced (`change`): done
    // under the call's row lock, so that another copy landing it meanwhile
    // has finished and is seen. `change` is made only when it had not
    // landed; when the row cannot be read, nothing is.
    struct Replacing {
        enum class Decision {
            Replaced,         // `change` made
            LandedMeanwhile,  // another copy landed it
            HandledElsewhere, // another copy dropped or replaced it, or its send is in doubt
            Unreadable,       // the row or the kept files cannot be read now
        };
        Decision decision;
        QString reason; // Unreadable: the server's or client's words (none for the files)
    };
    [[nodiscard]] Replacing replaceOffered(qint64 id, const KeptEntry& offered, const std::function<void()>& change);
    // Whether a kept entry that was sent before has landed, decided from the
    // call's row once any transaction on it has ended; a landed one is
    // dropped. `entry` becomes the entry as the files hold it under the
    // row's lock. Throws as lockRow.
    enum class Settled { Landed, NotLanded, Unknown, CallGone, HandledElsewhere };
    [[nodiscard]] Settled settle(qint64 id, KeptEntry& entry);
    // The list read again after a write, as every write ends.
    [[nodiscard]] WriteOutcome reread(WriteOutcome outcome);
    [[nodiscard]] WriteOutcome callGone(qint64 id, const KeptEntry& entry);

    // Whether the calls' table commits a statement only with its transaction
    // (InnoDB). On one that does not (MyISAM, Aria), a statement whose answer
    // was lost may have landed as a COMMIT may. Read with the first row.
    [[nodiscard]] bool transactional();

    Connection& m_connection;
    CallListQuery& m_list;
    KeptEntries& m_kept;
    Command m_command;
    std::optional<bool> m_transactional;
};

} // namespace orvane
