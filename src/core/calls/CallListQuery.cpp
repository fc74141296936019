#include "core/calls/CallListQuery.h"

#include <QScopeGuard>

#include <algorithm>
#include <iterator>

namespace orvane {

namespace {
// The column that names a call.
constexpr QStringView kIdColumn = u"Id";
} // namespace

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
    m_sortedIds.clear();
    m_newCalls.clear();
    m_newCallsAdded = 0;
    m_idColumn = -1;
    replaceList([&] {
        m_query.setStatement(std::move(statement));
        m_query.open(kIdColumn);
        markNewCalls(false);
    });
}

void CallListQuery::refresh()
{
    if (!m_query.isOpen()) {
        const auto changed = qScopeGuard([this] { emit currentChanged(); });
        m_rerunKeptCurrent = false;
        replaceList([this] {
            m_query.open(kIdColumn);
            markNewCalls(false);
        });
        return;
    }
    // The grid is reset only once the new answer is here: a failed re-run
    // leaves the list, its current row and its selection as they were.
    ResultSet fresh = m_query.fetch(kIdColumn);
    const qint64 current = m_query.recNo() > 0 ? m_query.integer(kIdColumn) : 0;
    const bool hadCurrent = m_query.recNo() > 0;
    replaceList([&] {
        m_query.replaceKeeping(std::move(fresh), kIdColumn);
        markNewCalls(true);
    });
    m_rerunKeptCurrent = hadCurrent && m_query.recNo() > 0 && m_query.integer(kIdColumn) == current;
    emit currentChanged();
}

void CallListQuery::setRecNo(int recNo)
{
    if (recNo == m_query.recNo() || recNo < 1 || recNo > m_query.recordCount())
        return;
    m_query.setRecNo(recNo);
    m_rerunKeptCurrent = false;
    m_newCallsAdded = 0;
    unmarkCurrent();
    emit currentChanged();
}

bool CallListQuery::isNewRow(int row) const
{
    return !m_newCalls.empty() && std::binary_search(m_newCalls.cbegin(), m_newCalls.cend(), idAt(row));
}

bool CallListQuery::lists(qint64 id) const
{
    return std::binary_search(m_sortedIds.cbegin(), m_sortedIds.cend(), id);
}

qint64 CallListQuery::idAt(int row) const
{
    const ResultSet* answer = m_query.result();
    return answer && m_idColumn >= 0 && row >= 0 && row < answer->rowCount() ? answer->integer(row, m_idColumn) : 0;
}

void CallListQuery::markNewCalls(bool rerun)
{
    const ResultSet* answer = m_query.result();
    m_idColumn = answer ? answer->findColumn(kIdColumn) : -1;
    // Read as the answer was indexed; the server mostly answers in Id order.
    std::vector<qint64> ids = m_query.takeKeys();
    if (!std::is_sorted(ids.cbegin(), ids.cend()))
        std::sort(ids.begin(), ids.end());
    std::vector<qint64> marks;
    m_newCallsAdded = 0;
    if (rerun) {
        // Still listed of the marks before, and those the answer before lacked.
        std::vector<qint64> added;
        std::set_difference(ids.cbegin(), ids.cend(), m_sortedIds.cbegin(), m_sortedIds.cend(),
                            std::back_inserter(added));
        std::vector<qint64> kept;
        std::set_intersection(m_newCalls.cbegin(), m_newCalls.cend(), ids.cbegin(), ids.cend(),
                              std::back_inserter(kept));
        std::set_union(kept.cbegin(), kept.cend(), added.cbegin(), added.cend(), std::back_inserter(marks));
        m_newCallsAdded = qsizetype(added.size());
    }
    m_sortedIds = std::move(ids);
    m_newCalls = std::move(marks);
    unmarkCurrent();
}

void CallListQuery::unmarkCurrent()
{
    if (m_query.recNo() <= 0)
        return;
    const qint64 current = idAt(m_query.recNo() - 1);
    const auto found = std::lower_bound(m_newCalls.begin(), m_newCalls.end(), current);
    if (found != m_newCalls.end() && *found == current)
        m_newCalls.erase(found);
}

} // namespace orvane
