#include "core/calls/CallUpdates.h"

#include "core/calls/CallListQuery.h"
#include "core/data/DbError.h"
#include "core/data/SqlQuery.h"
#include "core/data/Statements.h"

#include <QThread>

#include <mysqld_error.h>

namespace orvane {

bool noteHoldsEntry(const QString& stored, const KeptResult& kept)
{
    return kept.noteBefore && stored.startsWith(*kept.noteBefore)
           && QStringView(stored).mid(kept.noteBefore->size()).contains(QString(u'/' + kept.entry.note));
}

CallUpdates::CallUpdates(Connection& connection, CallListQuery& list, KeptResults& kept, QString counsellor)
    : m_connection(connection), m_list(list), m_kept(kept), m_counsellor(std::move(counsellor)), MyCmd1(connection)
{
}

CallUpdates::Recall CallUpdates::recall(qint64 id)
{
    const std::optional<KeptResult> kept = m_kept.find(id);
    if (!kept)
        return {};
    m_list.refresh();
    if (m_list.integer(u"Id") != id)
        return {.callStillCurrent = false, .kept = std::nullopt, .landed = std::nullopt};
    // An earlier entry with the same words, before the note it was written
    // on, is not this one.
    if (noteHoldsEntry(m_list.text(u"note"), *kept)) {
        m_kept.drop(id, *kept);
        return {.callStillCurrent = true, .kept = std::nullopt, .landed = kept};
    }
    return {.callStillCurrent = true, .kept = kept, .landed = std::nullopt};
}

bool CallUpdates::keep(qint64 id, const ResultEntry& entry)
{
    return m_kept.keep(id, {entry, noteBeforeWrite(id)});
}

CallUpdates::Outcome CallUpdates::writeResult(qint64 id, const ResultEntry& entry,
                                              const std::optional<KeptResult>& offered)
{
    // Under the kept file's lock, so that whether an offered entry landed and
    // sending it again are not interleaved with another copy's.
    const std::unique_ptr<KeptResults::Hold> hold = m_kept.hold();
    const std::optional<QString> lockFailure = m_kept.takeFileError();
    const bool resend = offered && offered->entry == entry;
    if (resend && !hold) {
        // Another copy may be sending this very entry: not sent now, still kept.
        return writeThenReread([&]() -> Statement { throw AppError(lockFailure.value_or(QString())); }, id,
                               [](const StoredCall&) { return false; }, std::nullopt, std::nullopt);
    }
    if (resend) {
        std::optional<StoredCall> stored;
        try {
            stored = rereadAndFind(id);
        } catch (const std::exception& error) {
            // Nothing was sent; the offered entry is still kept.
            throw WriteNotConfirmed(WriteNotConfirmed::Landed::No, errorText(error));
        }
        if (stored && noteHoldsEntry(stored->note, *offered)) {
            m_kept.drop(id, *offered);
            return Outcome::Written;
        }
    }
    // Kept before it is sent: whatever happens to the program from here on,
    // the entry survives until it is known to have landed.
    const KeptResult kept{entry, noteBeforeWrite(id)};
    std::optional<QString> keepFailure;
    if (!m_kept.keep(id, kept))
        keepFailure = m_kept.takeFileError();
    const auto compose = [&] {
        return statements::resultUpdate(m_connection, entry.choice, entry.done ? 1 : 0, entry.note, id);
    };
    return writeThenReread(
        compose, id, [&](const StoredCall& call) { return noteHoldsEntry(call.note, kept); }, kept, keepFailure);
}

CallUpdates::Outcome CallUpdates::markDone(qint64 id)
{
    return writeThenReread([id] { return statements::doneUpdate(id); }, id,
                           [](const StoredCall& call) { return call.done == 1; }, std::nullopt, std::nullopt);
}

CallUpdates::Outcome CallUpdates::writeThenReread(const std::function<Statement()>& compose, qint64 id,
                                                  const LandedCheck& landed, const std::optional<KeptResult>& kept,
                                                  const std::optional<QString>& keepFailure)
{
    using Landed = WriteNotConfirmed::Landed;
    quint64 matched = 0;
    std::optional<QString> failure;
    bool answerLost = false;
    quint64 session = 0;
    try {
        MyCmd1.setStatement(compose());
        try {
            matched = MyCmd1.execute();
        } catch (const DbError& error) {
            // A cluster's certification conflict, or a lock wait that timed
            // out, rolled the statement back whole: sent once more, at once.
            if (error.code() != ER_LOCK_DEADLOCK && error.code() != ER_LOCK_WAIT_TIMEOUT)
                throw;
            matched = MyCmd1.execute();
        }
    } catch (const DbError& error) {
        failure = error.text();
        answerLost = error.connectionLost();
        session = m_connection.lastSession();
    } catch (const std::exception& error) {
        failure = errorText(error);
    }

    if (!failure) {
        if (matched > 0 && kept)
            m_kept.drop(id, *kept);
        try {
            m_list.refresh();
        } catch (const std::exception& error) {
            throw WriteNotConfirmed(matched > 0 ? Landed::Yes : Landed::No, errorText(error), keepFailure);
        }
        return matched > 0 ? Outcome::Written : Outcome::CallGone;
    }
    if (answerLost) {
        // The server may have committed it before the connection went, or
        // may still be running it (waiting on a row lock, it would land
        // later): it is stopped where it runs, then the list read again
        // decides. It is never sent again on a guess.
        const auto decide = [&] {
            m_connection.stopAbandoned(session, MyCmd1.statement().text);
            return rereadAndFind(id);
        };
        std::optional<StoredCall> stored;
        try {
            stored = decide();
        } catch (const DbError& error) {
            // A cluster node dying under the write may still take the connect
            // right after it: a moment later the proxy has another node.
            if (!error.connectionLost() && error.stage() != DbError::Stage::Connect)
                throw WriteNotConfirmed(Landed::Unknown, error.text(), keepFailure);
            QThread::sleep(1);
            try {
                stored = decide();
            } catch (const std::exception& again) {
                throw WriteNotConfirmed(Landed::Unknown, errorText(again), keepFailure);
            }
        } catch (const std::exception& error) {
            throw WriteNotConfirmed(Landed::Unknown, errorText(error), keepFailure);
        }
        if (!stored)
            return Outcome::CallGone;
        if (landed(*stored)) {
            if (kept)
                m_kept.drop(id, *kept);
            return Outcome::Written;
        }
        throw WriteNotConfirmed(Landed::No, *failure, keepFailure);
    }
    // Refused: the statement did not land. The re-read's failure, if it
    // fails too, is what is shown.
    try {
        m_list.refresh();
    } catch (const std::exception& error) {
        throw WriteNotConfirmed(Landed::No, errorText(error), keepFailure);
    }
    throw WriteNotConfirmed(Landed::No, *failure, keepFailure);
}

std::optional<CallUpdates::StoredCall> CallUpdates::rereadAndFind(qint64 id)
{
    m_list.refresh();
    if (m_list.lists(id))
        return rowOf(*m_list.result(), id);
    // Not listed: it may have left the unfinished calls (a done mark that
    // landed does that), so the list of all the counsellor's calls tells.
    return findInAllCalls(id);
}

std::optional<CallUpdates::StoredCall> CallUpdates::findInAllCalls(qint64 id)
{
    // Asked when the open list lacks the call: already the list of all calls,
    // it has said so.
    const Statement all = statements::list(m_connection, m_counsellor, false);
    if (m_list.isOpen() && all.text == m_list.statement().text)
        return std::nullopt;
    SqlQuery query(m_connection);
    query.setStatement(all);
    query.open();
    return rowOf(*query.result(), id);
}

std::optional<CallUpdates::StoredCall> CallUpdates::rowOf(const ResultSet& answer, qint64 id)
{
    const int idColumn = answer.column(u"Id");
    for (int row = 0; row < answer.rowCount(); ++row) {
        if (answer.integer(row, idColumn) == id)
            return StoredCall{answer.text(row, answer.column(u"note")), answer.integer(row, answer.column(u"done"))};
    }
    return std::nullopt;
}

std::optional<QString> CallUpdates::noteBeforeWrite(qint64 id)
{
    // Mostly the current call, whose note the list holds.
    if (m_list.integer(u"Id") == id)
        return m_list.text(u"note");
    if (m_list.lists(id))
        return rowOf(*m_list.result(), id)->note;
    // Not listed (a re-read under the dialog dropped it): as the server holds
    // it, so that an older entry with the same words is never taken for this
    // one. A call gone from the server has no note; its write matches nothing.
    // Not readable: the write goes on (it will likely fail as the read did),
    // and the entry is never taken to have landed.
    try {
        const std::optional<StoredCall> stored = findInAllCalls(id);
        return stored ? stored->note : QString();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace orvane
