#include "core/calls/CallUpdates.h"

#include "core/calls/CallListQuery.h"
#include "core/data/DbError.h"
#include "core/data/SqlQuery.h"
#include "core/data/Statements.h"

#include <QThread>

#include <mysqld_error.h>

namespace orvane {
namespace {

QString textOf(const std::exception& error)
{
    if (const auto* own = dynamic_cast<const AppError*>(&error))
        return own->text();
    return QString::fromLocal8Bit(error.what());
}

} // namespace

bool noteHoldsEntry(const QString& stored, const KeptResult& kept)
{
    return stored.startsWith(kept.noteBefore)
        && QStringView(stored).mid(kept.noteBefore.size()).contains(QString(u'/' + kept.entry.note));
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
        return {.callStillCurrent = false, .kept = std::nullopt};
    // An earlier entry with the same words, before the note it was written
    // on, is not this one.
    if (noteHoldsEntry(m_list.text(u"note"), *kept)) {
        m_kept.drop(id, *kept);
        return {};
    }
    return {.callStillCurrent = true, .kept = kept};
}

bool CallUpdates::keep(qint64 id, const ResultEntry& entry)
{
    return m_kept.keep(id, {entry, listedNote(id)});
}

CallUpdates::Outcome CallUpdates::writeResult(qint64 id, const ResultEntry& entry,
                                              const std::optional<KeptResult>& offered)
{
    // Under the kept file's lock, so that whether an offered entry landed and
    // sending it again are not interleaved with another copy's. A lock not
    // had holds nothing back: the entry is kept as well as it can be.
    const std::unique_ptr<KeptResults::Hold> hold = m_kept.hold();
    (void)m_kept.takeFileError();
    if (offered && offered->entry == entry) {
        std::optional<StoredCall> stored;
        try {
            stored = rereadAndFind(id);
        } catch (const std::exception& error) {
            // Nothing was sent; the offered entry is still kept.
            throw WriteNotConfirmed(WriteNotConfirmed::Landed::No, textOf(error));
        }
        if (stored && noteHoldsEntry(stored->note, *offered)) {
            m_kept.drop(id, *offered);
            return Outcome::Written;
        }
    }
    // Kept before it is sent: whatever happens to the program from here on,
    // the entry survives until it is known to have landed.
    const KeptResult kept{entry, listedNote(id)};
    std::optional<QString> keepFailure;
    if (!m_kept.keep(id, kept))
        keepFailure = m_kept.takeFileError();
    const auto compose = [&] {
        return statements::resultUpdate(m_connection, entry.choice, entry.done ? 1 : 0, entry.note, id);
    };
    return writeThenReread(compose, id, [&](const StoredCall& call) { return noteHoldsEntry(call.note, kept); }, kept,
                           keepFailure);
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
    } catch (const std::exception& error) {
        failure = textOf(error);
    }

    if (!failure) {
        if (matched > 0 && kept)
            m_kept.drop(id, *kept);
        try {
            m_list.refresh();
        } catch (const std::exception& error) {
            throw WriteNotConfirmed(matched > 0 ? Landed::Yes : Landed::No, textOf(error), keepFailure);
        }
        return matched > 0 ? Outcome::Written : Outcome::CallGone;
    }
    if (answerLost) {
        // The server may have committed it before the connection went: the
        // list read again decides; it is never sent again on a guess.
        std::optional<StoredCall> stored;
        try {
            stored = rereadAndFind(id);
        } catch (const DbError& error) {
            // A cluster node dying under the write may still take the connect
            // right after it: a moment later the proxy has another node.
            if (!error.connectionLost() && error.stage() != DbError::Stage::Connect)
                throw WriteNotConfirmed(Landed::Unknown, error.text(), keepFailure);
            QThread::sleep(1);
            try {
                stored = rereadAndFind(id);
            } catch (const std::exception& again) {
                throw WriteNotConfirmed(Landed::Unknown, textOf(again), keepFailure);
            }
        } catch (const std::exception& error) {
            throw WriteNotConfirmed(Landed::Unknown, textOf(error), keepFailure);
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
        throw WriteNotConfirmed(Landed::No, textOf(error), keepFailure);
    }
    throw WriteNotConfirmed(Landed::No, *failure, keepFailure);
}

std::optional<CallUpdates::StoredCall> CallUpdates::rereadAndFind(qint64 id)
{
    const auto find = [id](const ResultSet& answer) -> std::optional<StoredCall> {
        const int idColumn = answer.column(u"Id");
        for (int row = 0; row < answer.rowCount(); ++row) {
            if (answer.integer(row, idColumn) == id)
                return StoredCall{answer.text(row, answer.column(u"note")), answer.integer(row, answer.column(u"done"))};
        }
        return std::nullopt;
    };
    m_list.refresh();
    if (m_list.lists(id))
        return find(*m_list.result());
    // Not listed: it may have left the unfinished calls (a done mark that
    // landed does that), so the list of all the counsellor's calls tells.
    const Statement all = statements::list(m_connection, m_counsellor, false);
    if (all.text == m_list.statement().text)
        return std::nullopt;
    SqlQuery query(m_connection);
    query.setStatement(all);
    query.open();
    return find(*query.result());
}

QString CallUpdates::listedNote(qint64 id) const
{
    if (m_list.integer(u"Id") == id)
        return m_list.text(u"note");
    const ResultSet* answer = m_list.result();
    if (!answer)
        return {};
    const int idColumn = answer->column(u"Id");
    const int noteColumn = answer->column(u"note");
    for (int row = 0; row < answer->rowCount(); ++row) {
        if (answer->integer(row, idColumn) == id)
            return answer->text(row, noteColumn);
    }
    return {};
}

} // namespace orvane
