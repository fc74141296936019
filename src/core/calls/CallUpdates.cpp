#include "core/calls/CallUpdates.h"

#include "core/calls/CallListQuery.h"
#include "core/data/Statements.h"

namespace orvane {

CallUpdates::CallUpdates(Connection& connection, CallListQuery& list, const QString& keptPath, const QString& server,
                         const QString& counsellor)
    : m_connection(connection), m_list(list), MyCmd1(connection), m_kept(keptPath, server, counsellor)
{
}

CallUpdates::Recall CallUpdates::recall(qint64 id)
{
    const std::optional<KeptResult> kept = m_kept.find(id);
    if (!kept)
        return {};
    m_list.refresh();
    if (m_list.integer(u"Id") != id)
        return {.callStillCurrent = false, .entry = std::nullopt};
    // Landed only as exactly this entry after the note it was written on: an
    // earlier entry with the same words is not this one.
    if (m_list.text(u"note") == kept->noteBefore + u'/' + kept->entry.note) {
        m_kept.drop(id);
        return {};
    }
    return {.callStillCurrent = true, .entry = kept->entry};
}

void CallUpdates::keep(qint64 id, const ResultEntry& entry)
{
    m_kept.keep(id, {entry, listedNote(id)});
}

CallUpdates::Outcome CallUpdates::writeResult(qint64 id, const ResultEntry& entry)
{
    // Kept before it is sent: whatever happens to the program from here on,
    // the entry survives until it is known to have landed.
    keep(id, entry);
    return writeThenReread(
        [&] { return statements::resultUpdate(m_connection, entry.choice, entry.done ? 1 : 0, entry.note, id); }, id,
        true);
}

CallUpdates::Outcome CallUpdates::markDone(qint64 id)
{
    return writeThenReread([id] { return statements::doneUpdate(id); }, id, false);
}

CallUpdates::Outcome CallUpdates::writeThenReread(const std::function<Statement()>& compose, qint64 id,
                                                  bool writesKeptEntry)
{
    std::exception_ptr failure;
    quint64 matched = 0;
    try {
        MyCmd1.setStatement(compose());
        matched = MyCmd1.execute();
    } catch (...) {
        failure = std::current_exception();
    }
    if (writesKeptEntry && !failure && matched > 0)
        m_kept.drop(id);
    m_list.refresh();
    if (failure)
        std::rethrow_exception(failure);
    return matched == 0 ? Outcome::CallGone : Outcome::Written;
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
