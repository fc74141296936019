#include "core/calls/CallWriter.h"

#include "core/calls/CallListQuery.h"
#include "core/data/DbError.h"
#include "core/data/Statements.h"

#include <QSet>
#include <QThread>

#include <mysqld_error.h>

namespace orvane {
namespace {

using Kind = WriteOutcome::Kind;

// How many times one write is sent, at most: again after a lost answer (for
// a result, the locked read before it decides whether a COMMIT of it
// landed), or after a certification conflict or a lock wait that rolled it
// back.
constexpr int kMaxSends = 3;

// A cluster's certification conflict, or a lock wait that timed out: the
// statement was rolled back whole.
bool rolledBack(const DbError& error)
{
    return error.code() == ER_LOCK_DEADLOCK || error.code() == ER_LOCK_WAIT_TIMEOUT;
}

WriteOutcome outcomeOf(Kind kind, qint64 id, const ResultEntry& entry = {}, const QString& reason = {})
{
    WriteOutcome outcome;
    outcome.kind = kind;
    outcome.id = id;
    outcome.entry = entry;
    outcome.reason = reason;
    return outcome;
}

} // namespace

CallWriter::CallWriter(Connection& connection, CallListQuery& list, KeptEntries& kept)
    : m_connection(connection), m_list(list), m_kept(kept), m_command(connection)
{
}

WriteOutcome CallWriter::enterResult(qint64 id, const Dialog& dialog)
{
    std::optional<KeptEntry> offered = m_kept.find(id);
    bool maybeSaved = false;
    if (offered) {
        // The list read again first, so that what is offered is for the call
        // as it stands, and not for one that left the list; and one that may
        // have landed unseen is looked for in the call's row.
        try {
            m_list.refresh();
            if (m_list.integer(u"Id") != id)
                return outcomeOf(Kind::NotListed, id, offered->entry);
            switch (settle(id, *offered)) {
            case Settled::Landed:
                return outcomeOf(Kind::AlreadyWritten, id, offered->entry);
            case Settled::CallGone:
                // The list was read just now.
                return callGone(id, *offered);
            case Settled::HandledElsewhere:
                return outcomeOf(Kind::HandledElsewhere, id, offered->entry);
            case Settled::Unknown:
                maybeSaved = true;
                break;
            case Settled::NotLanded:
                break;
            }
        } catch (const std::exception& error) {
            return outcomeOf(Kind::NotOpened, id, offered->entry, errorText(error));
        }
    }

    const Answer answer = dialog(offered ? std::optional(Offer{offered->entry, maybeSaved}) : std::nullopt);
    const bool asOffered = offered && answer.entry == offered->entry;
    switch (answer.ending) {
    case Answer::Ending::Closing: {
        // What was typed waits for the next start; where no file takes it,
        // it is written down in the recovered notes.
        WriteOutcome closing = outcomeOf(Kind::KeptForLater, id, answer.entry);
        if (asOffered || (answer.entry.note.isEmpty() && answer.entry.choice == 0))
            return closing;
        closing.kept = m_kept.keep(id, {KeptEntries::newKey(), answer.entry, std::nullopt, {}},
                                   offered ? std::optional(offered->key) : std::nullopt);
        if (!closing.kept.path)
            closing.recovered = m_kept.recover(id, answer.entry);
        return closing;
    }
    case Answer::Ending::Cancelled:
        if (!offered)
            return outcomeOf(Kind::Cancelled, id);
        switch (const Replacing replacing = replaceOffered(id, *offered, [&] { m_kept.drop(id, offered->key); });
                replacing.decision) {
        case Replacing::Decision::Replaced:
            return outcomeOf(Kind::Cancelled, id);
        case Replacing::Decision::LandedMeanwhile:
            m_kept.drop(id, offered->key);
            return outcomeOf(Kind::AlreadyWritten, id, offered->entry);
        case Replacing::Decision::HandledElsewhere:
            return outcomeOf(Kind::HandledElsewhere, id, offered->entry);
        case Replacing::Decision::Unreadable:
            // Not dropped: it is decided at the next 결과입력.
            return outcomeOf(Kind::NotOpened, id, offered->entry, replacing.reason);
        }
        return outcomeOf(Kind::Cancelled, id);
    case Answer::Ending::Confirmed:
        break;
    }
    // Kept before anything is sent: whatever happens to the program from here
    // on, the entry survives until it is known to have landed. An offered
    // entry confirmed had not landed, as its row told or, where the row could
    // not tell, as the counsellor did from the note.
    if (asOffered)
        return sendResult(id, *offered, m_kept.placeOf(offered->key));
    const KeptEntry entry{KeptEntries::newKey(), answer.entry, std::nullopt, {}};
    if (!offered)
        return sendResult(id, entry, m_kept.keep(id, entry));
    KeptEntries::Placed placed;
    switch (const Replacing replacing =
                replaceOffered(id, *offered, [&] { placed = m_kept.keep(id, entry, offered->key); });
            replacing.decision) {
    case Replacing::Decision::Replaced:
        return sendResult(id, entry, placed);
    case Replacing::Decision::LandedMeanwhile:
        // The entry it replaces landed meanwhile: said so, and the new one
        // waits, kept, for the next 결과입력 rather than being added to it.
        m_kept.drop(id, offered->key);
        (void)m_kept.keep(id, entry);
        return reread(outcomeOf(Kind::AlreadyWritten, id, offered->entry));
    case Replacing::Decision::HandledElsewhere:
        // Another copy has the entry it corrects in hand: the correction
        // waits, kept, for the next 결과입력.
        (void)m_kept.keep(id, entry);
        return reread(outcomeOf(Kind::HandledElsewhere, id, offered->entry));
    case Replacing::Decision::Unreadable: {
        // Whether the offered entry landed cannot be told now: it stays kept,
        // to be decided at the next 결과입력, and the correction is written
        // down where a person reads it, rather than sent beside an entry
        // that may have landed.
        WriteOutcome unread = outcomeOf(Kind::NotOpened, id, entry.entry, replacing.reason);
        unread.recovered = m_kept.recover(id, entry.entry);
        if (!unread.recovered.path)
            unread.kept = m_kept.keep(id, entry); // nowhere else: kept, never lost
        return unread;
    }
    }
    return sendResult(id, entry, placed);
}

CallWriter::Replacing CallWriter::replaceOffered(qint64 id, const KeptEntry& offered,
                                                 const std::function<void()>& change)
{
    std::optional<CallRow> row;
    try {
        row = lockRow(id, false);
    } catch (const std::exception& error) {
        // Not readable (the server gone, a lock held past the wait): nothing
        // is decided, and nothing changed.
        return {Replacing::Decision::Unreadable, errorText(error)};
    }
    // Before the dialog the row showed that the offered entry had not landed
    // (or could not tell, and the counsellor saw the note): only a send by
    // another copy since can have landed it. A copy keeps the note it sends
    // on before it sends.
    const KeptEntries::Found current = m_kept.lookUp(id, offered.key);
    using Decision = Replacing::Decision;
    Decision decision = Decision::Replaced;
    if (!current.complete) {
        decision = Decision::Unreadable;
    } else if (!current.entry) {
        // Gone from the files: another copy landed, dropped or replaced it.
        const bool landed = row && offered.sentOn && landingOf(*row, offered.entry, *offered.sentOn) == Landing::Landed;
        decision = landed ? Decision::LandedMeanwhile : Decision::HandledElsewhere;
    } else if (current.entry->sendKey != offered.sendKey && current.entry->sentOn && row) {
        switch (landingOf(*row, offered.entry, *current.entry->sentOn)) {
        case Landing::Landed:
            decision = Decision::LandedMeanwhile;
            break;
        case Landing::NotLanded:
            break;
        case Landing::Unknown:
            // That copy's send is in doubt: its counsellor decides.
            decision = Decision::HandledElsewhere;
            break;
        }
    }
    if (decision == Decision::Replaced)
        change();
    rollback();
    return {decision, {}};
}

WriteOutcome CallWriter::sendResult(qint64 id, KeptEntry entry, KeptEntries::Placed placed)
{
    // Sends of this entry known not to have landed: the one it was offered
    // with (see enterResult), and each of this press's that was refused,
    // rolled back, cut off before its COMMIT or found not landed.
    QSet<QString> failedSends;
    if (entry.sentOn)
        failedSends.insert(entry.sendKey);
    // It may have landed unseen: a COMMIT of it went without an answer.
    bool mayHaveLanded = false;
    const auto failed = [&](Kind kind, const QString& reason) {
        WriteOutcome outcome = outcomeOf(kind, id, entry.entry, reason);
        outcome.kept = placed;
        // When not even the row could be read, the list cannot be either.
        return kind == Kind::NotKnown ? outcome : reread(outcome);
    };
    // An answer lost since the row was last read.
    bool lost = false;
    QString reason;
    for (int sends = 0;; ++sends) {
        std::optional<CallRow> row;
        try {
            row = lockRow(id, lost);
        } catch (const std::exception& error) {
            return failed(mayHaveLanded ? Kind::NotKnown : Kind::NotWritten, errorText(error));
        }
        lost = false;
        if (!row) {
            rollback();
            return reread(callGone(id, entry));
        }
        // Another copy of the program may have sent, landed, dropped or
        // replaced this entry meanwhile: the files tell, read now that the
        // row is locked (a copy keeps the note it sends on before it sends).
        // An entry no file took is held in memory, and found there.
        const KeptEntries::Found current = m_kept.lookUp(id, entry.key);
        // A file that cannot be read this moment proves nothing.
        if (current.complete && !current.entry) {
            rollback();
            const bool landed = entry.sentOn && !failedSends.contains(entry.sendKey)
                                && landingOf(*row, entry.entry, *entry.sentOn) == Landing::Landed;
            return reread(outcomeOf(landed ? Kind::Written : Kind::HandledElsewhere, id, entry.entry));
        }
        if (current.entry) {
            entry.sentOn = current.entry->sentOn;
            entry.sendKey = current.entry->sendKey;
        }
        if (entry.sentOn && !failedSends.contains(entry.sendKey)) {
            switch (landingOf(*row, entry.entry, *entry.sentOn)) {
            case Landing::Landed:
                rollback();
                m_kept.drop(id, entry.key);
                return reread(outcomeOf(Kind::Written, id, entry.entry));
            case Landing::NotLanded:
                failedSends.insert(entry.sendKey);
                mayHaveLanded = false;
                break;
            case Landing::Unknown: {
                // Never taken as landed, nor sent again by itself.
                rollback();
                WriteOutcome undecided = outcomeOf(Kind::Undecided, id, entry.entry, reason);
                undecided.kept = placed;
                return reread(undecided);
            }
            }
        }
        if (sends == kMaxSends) {
            rollback();
            if (entry.sentOn)
                m_kept.markUnsent(id, entry.key, entry.sendKey);
            WriteOutcome outcome = failed(Kind::NotWritten, reason);
            outcome.contended = reason.isEmpty();
            return outcome;
        }
        // The note this send goes on, kept before it is sent. Where the file
        // that holds the entry takes no change, a later start would decide
        // against what the file holds: not sent now.
        entry.sentOn = row->note;
        entry.sendKey = KeptEntries::newKey();
        const bool inFile = placed.path.has_value();
        placed = m_kept.update(id, entry);
        if (inFile && !placed.path) {
            rollback();
            return failed(Kind::NotWritten, QString());
        }
        const Sent appended = send([&] {
            return statements::resultUpdate(m_connection, entry.entry.choice, entry.entry.done ? 1 : 0,
                                            entry.entry.note, id, row->noteVersion);
        });
        if (appended.result != Sent::Result::Matched) {
            // Never committed: the server rolls the transaction back (a lost
            // answer on a table without transactions excepted).
            rollback();
            if (appended.result != Sent::Result::AnswerLost || m_transactional.value_or(false))
                failedSends.insert(entry.sendKey);
            else
                mayHaveLanded = true;
        }
        switch (appended.result) {
        case Sent::Result::Matched:
            break;
        case Sent::Result::NothingMatched:
            // The note changed after all (a table without row locks): read
            // it again and append to the new one.
            reason.clear();
            continue;
        case Sent::Result::AnswerLost:
            lost = true;
            [[fallthrough]];
        case Sent::Result::RolledBack:
            reason = appended.reason;
            continue;
        case Sent::Result::Refused:
            m_kept.markUnsent(id, entry.key, entry.sendKey);
            return failed(Kind::NotWritten, appended.reason);
        }
        const Sent committed = send(statements::commit);
        switch (committed.result) {
        case Sent::Result::Matched:
        case Sent::Result::NothingMatched:
            m_kept.drop(id, entry.key);
            return reread(outcomeOf(Kind::Written, id, entry.entry));
        case Sent::Result::AnswerLost:
            // It may have landed: the next locked read waits until the
            // transaction has ended, and the row decides.
            lost = true;
            [[fallthrough]];
        case Sent::Result::Refused:
            // A COMMIT the server answered with an error may have landed all
            // the same: the row decides.
            mayHaveLanded = true;
            rollback();
            reason = committed.reason;
            continue;
        case Sent::Result::RolledBack:
            // A certification conflict at the COMMIT: nothing landed.
            failedSends.insert(entry.sendKey);
            reason = committed.reason;
            continue;
        }
    }
}

WriteOutcome CallWriter::markDone(qint64 id)
{
    // The mark goes in a transaction of its own on the row read and locked,
    // as a result does: a statement cut off or late never commits. After a
    // COMMIT whose answer was lost the row decides once no transaction holds
    // it: done, it landed (or another writer marked it); as it was read, it
    // did not, and is sent again; changed by another writer (reopened, say),
    // the row cannot tell whether that came after the mark, and it is not
    // sent again, or it would undo theirs.
    std::optional<CallRow> inDoubt; // the row as the mark in doubt was sent on
    bool lost = false;
    QString reason;
    for (int sends = 0;; ++sends) {
        std::optional<CallRow> row;
        try {
            row = lockRow(id, lost);
        } catch (const std::exception& error) {
            // When not even the row could be read, the list cannot be either;
            // where nothing may have landed, the re-read tells why.
            if (inDoubt)
                return outcomeOf(Kind::NotKnown, id, {}, errorText(error));
            return reread(outcomeOf(Kind::NotWritten, id, {}, errorText(error)));
        }
        lost = false;
        if (!row) {
            rollback();
            return reread(outcomeOf(Kind::CallGone, id));
        }
        if (row->done == 1) {
            rollback();
            return reread(outcomeOf(Kind::Written, id));
        }
        if (inDoubt && (row->noteVersion != inDoubt->noteVersion || row->result2 != inDoubt->result2)) {
            rollback();
            return reread(outcomeOf(Kind::Undecided, id, {}, reason));
        }
        inDoubt.reset();
        if (sends == kMaxSends) {
            rollback();
            return reread(outcomeOf(Kind::NotWritten, id, {}, reason));
        }
        const Sent marked = send([&] { return statements::doneUpdate(m_connection, id, row->noteVersion); });
        if (marked.result != Sent::Result::Matched)
            rollback();
        // On a table without transactions a mark whose answer was lost may
        // have landed.
        if (marked.result == Sent::Result::AnswerLost && !m_transactional.value_or(false))
            inDoubt = row;
        switch (marked.result) {
        case Sent::Result::Matched:
            break;
        case Sent::Result::NothingMatched:
            // The note changed after all (a table without row locks).
            reason.clear();
            continue;
        case Sent::Result::AnswerLost:
            lost = true;
            [[fallthrough]];
        case Sent::Result::RolledBack:
            reason = marked.reason;
            continue;
        case Sent::Result::Refused:
            return reread(outcomeOf(Kind::NotWritten, id, {}, marked.reason));
        }
        const Sent committed = send(statements::commit);
        switch (committed.result) {
        case Sent::Result::Matched:
        case Sent::Result::NothingMatched:
            return reread(outcomeOf(Kind::Written, id));
        case Sent::Result::AnswerLost:
            lost = true;
            [[fallthrough]];
        case Sent::Result::Refused:
            inDoubt = row;
            rollback();
            reason = committed.reason;
            continue;
        case Sent::Result::RolledBack:
            reason = committed.reason;
            continue;
        }
    }
}

CallWriter::Sent CallWriter::send(const std::function<Statement()>& compose)
{
    try {
        m_command.setStatement(compose());
        return {m_command.execute() > 0 ? Sent::Result::Matched : Sent::Result::NothingMatched, {}};
    } catch (const DbError& error) {
        if (error.connectionLost())
            return {Sent::Result::AnswerLost, error.text()};
        return {rolledBack(error) ? Sent::Result::RolledBack : Sent::Result::Refused, error.text()};
    } catch (const std::exception& error) {
        // Not sent: a note the server cannot hold, say.
        return {Sent::Result::Refused, errorText(error)};
    }
}

QList<WriteOutcome> CallWriter::settleUnlisted(const CallListQuery& allCalls)
{
    QList<WriteOutcome> settled;
    if (!allCalls.isOpen())
        return settled;
    for (const qint64 id : m_kept.ids()) {
        std::optional<KeptEntry> entry = m_kept.find(id);
        if (allCalls.lists(id) || !entry)
            continue;
        try {
            switch (settle(id, *entry)) {
            case Settled::Landed:
                settled.append(outcomeOf(Kind::AlreadyWritten, id, entry->entry));
                continue;
            case Settled::HandledElsewhere:
                continue;
            case Settled::NotLanded:
            case Settled::Unknown:
            case Settled::CallGone:
                break;
            }
        } catch (const std::exception&) {
            continue; // asked again with the next list
        }
        // Gone, or another counsellor's call now: the counsellor can no
        // longer reach it, so it is handed over as a gone call's is (where
        // the row could not tell whether it landed, a person reads the note).
        settled.append(callGone(id, *entry));
    }
    return settled;
}

CallWriter::Settled CallWriter::settle(qint64 id, KeptEntry& entry)
{
    // Never sent: it cannot have landed.
    if (!entry.sentOn)
        return Settled::NotLanded;
    const std::optional<CallRow> row = lockRow(id, false);
    // Another copy may have sent it since it was read: the files tell, read
    // now that the row is locked.
    const KeptEntries::Found current = m_kept.lookUp(id, entry.key);
    rollback();
    if (current.entry)
        entry = *current.entry;
    else if (current.complete)
        return Settled::HandledElsewhere;
    if (!row)
        return Settled::CallGone;
    if (!entry.sentOn)
        return Settled::NotLanded;
    switch (landingOf(*row, entry.entry, *entry.sentOn)) {
    case Landing::Landed:
        m_kept.drop(id, entry.key);
        return Settled::Landed;
    case Landing::NotLanded:
        return Settled::NotLanded;
    case Landing::Unknown:
        break;
    }
    return Settled::Unknown;
}

std::optional<CallRow> CallWriter::lockRow(qint64 id, bool afterLostAnswer)
{
    for (int attempt = 1;; ++attempt) {
        try {
            m_connection.execute(statements::beginTransaction().text);
            (void)transactional();
            const ResultSet answer = m_connection.query(statements::callRow(id).text);
            if (answer.rowCount() == 0)
                return std::nullopt;
            return CallRow{answer.text(0, answer.column(u"note")), answer.text(0, answer.column(u"noteVersion")),
                           answer.integer(0, answer.column(u"result2")), answer.integer(0, answer.column(u"done"))};
        } catch (const DbError& error) {
            rollback();
            if (attempt == 3)
                throw;
            // A connection the server dropped: the next statement connects again.
            if (error.connectionLost()) {
                afterLostAnswer = true;
                continue;
            }
            // A cluster node dying under the write may still take the connect
            // right after it: a moment later the proxy has another node.
            if (error.stage() != DbError::Stage::Connect || !afterLostAnswer)
                throw;
            QThread::sleep(1);
        }
    }
}

bool CallWriter::transactional()
{
    if (!m_transactional) {
        try {
            const ResultSet engine = m_connection.query(statements::callsEngine().text);
            m_transactional = engine.rowCount() == 1 && engine.text(0, 0).compare(u"InnoDB", Qt::CaseInsensitive) == 0;
        } catch (const DbError& error) {
            if (error.connectionLost())
                throw;
            // Not told: a lost answer is taken as one that may have landed.
            m_transactional = false;
        }
    }
    return *m_transactional;
}

void CallWriter::rollback() noexcept
{
    if (!m_connection.isConnected() || m_connection.isLost())
        return;
    try {
        m_connection.execute(statements::rollback().text);
    } catch (const std::exception&) {
        // The session went with it, and its transaction with the session.
    }
}

WriteOutcome CallWriter::reread(WriteOutcome outcome)
{
    try {
        m_list.refresh();
    } catch (const std::exception& error) {
        if (outcome.kind == Kind::Written) {
            outcome.kind = Kind::WrittenListNotRead;
            outcome.reason = errorText(error);
        } else if (outcome.kind == Kind::NotWritten) {
            // The re-read's failure is what is shown when both fail.
            outcome.reason = errorText(error);
            outcome.contended = false;
        }
    }
    return outcome;
}

WriteOutcome CallWriter::callGone(qint64 id, const KeptEntry& entry)
{
    // Written down where it outlives the clipboard, on the disk, before it
    // leaves the kept file; kept as it is when no file takes it.
    WriteOutcome gone = outcomeOf(Kind::CallGone, id, entry.entry);
    gone.recovered = m_kept.recover(id, entry.entry);
    if (gone.recovered.path)
        m_kept.drop(id, entry.key);
    return gone;
}

} // namespace orvane
