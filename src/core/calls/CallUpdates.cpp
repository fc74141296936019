#include "core/calls/CallUpdates.h"

#include "core/calls/CallListQuery.h"
#include "core/data/Statements.h"

namespace orvane {

CallUpdates::CallUpdates(Connection& connection, CallListQuery& list)
    : m_connection(connection), m_list(list), MyCmd1(connection)
{
}

CallUpdates::Recall CallUpdates::recall(qint64 id)
{
    if (!m_kept.contains(id))
        return {};
    m_list.refresh();
    if (m_list.integer(u"Id") != id)
        return {.callStillCurrent = false, .entry = std::nullopt};
    if (m_list.text(u"note").endsWith(u'/' + m_kept.value(id).note)) {
        m_kept.remove(id);
        return {};
    }
    return {.callStillCurrent = true, .entry = m_kept.value(id)};
}

CallUpdates::Outcome CallUpdates::writeResult(qint64 id, const ResultEntry& entry)
{
    m_kept.insert(id, entry);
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
    // With no matched row the call is gone, and its note is kept all the same.
    if (writesKeptEntry && !failure && matched > 0)
        m_kept.remove(id);
    m_list.refresh();
    if (failure)
        std::rethrow_exception(failure);
    return matched == 0 ? Outcome::CallGone : Outcome::Written;
}

} // namespace orvane
