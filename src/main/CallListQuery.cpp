#include "main/CallListQuery.h"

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
    replaceList([&] {
        m_query.setStatement(std::move(statement));
        m_query.open();
    });
    emit currentChanged();
}

void CallListQuery::refresh()
{
    if (!m_query.isOpen()) {
        replaceList([this] { m_query.open(); });
    } else {
        // The grid is reset only once the new answer is here: a failed re-run
        // leaves the list, its current row and its selection as they were.
        ResultSet fresh = m_query.fetch();
        replaceList([&] { m_query.replaceKeeping(std::move(fresh), u"Id"); });
    }
    emit currentChanged();
}

void CallListQuery::setRecNo(int recNo)
{
    if (recNo == m_query.recNo() || recNo < 1 || recNo > m_query.recordCount())
        return;
    m_query.setRecNo(recNo);
    emit currentChanged();
}

} // namespace orvane
