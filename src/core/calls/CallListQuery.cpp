#include "core/calls/CallListQuery.h"

#include <QScopeGuard>

namespace orvane {

CallListQuery::CallListQuery(Connection& connection, QObject* parent) : QObject(parent), m_query(connection) {}

template <typename Change>
void CallListQuery::replaceList(Change&& change)
{
    emit aboutToReset();
    const auto done = qScopeGuard([this] { emit reset(); });
    change();
}

void CallListQuery::open(Statement statement)
{
    // Raised also when the open fails: what follows the current record then
    // shows that no list is open.
    const auto changed = qScopeGuard([this] { emit currentChanged(); });
    m_rerunKeptCurrent = false;
    replaceList([&] {
        m_query.setStatement(std::move(statement));
        m_query.open();
    });
}

void CallListQuery::refresh()
{
    if (!m_query.isOpen()) {
        const auto changed = qScopeGuard([this] { emit currentChanged(); });
        m_rerunKeptCurrent = false;
        replaceList([this] { m_query.open(); });
        return;
    }
    // The grid is reset only once the new answer is here: a failed re-run
    // leaves the list, its current row and its selection as they were.
    ResultSet fresh = m_query.fetch();
    const qint64 current = m_query.recNo() > 0 ? m_query.integer(u"Id") : 0;
    const bool hadCurrent = m_query.recNo() > 0;
    replaceList([&] { m_query.replaceKeeping(std::move(fresh), u"Id"); });
    m_rerunKeptCurrent = hadCurrent && m_query.recNo() > 0 && m_query.integer(u"Id") == current;
    emit currentChanged();
}

void CallListQuery::setRecNo(int recNo)
{
    if (recNo == m_query.recNo() || recNo < 1 || recNo > m_query.recordCount())
        return;
    m_query.setRecNo(recNo);
    m_rerunKeptCurrent = false;
    emit currentChanged();
}

} // namespace orvane
