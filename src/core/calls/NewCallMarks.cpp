/*
 * Keeps two sorted Id vectors, the list's current Ids and the ones marked new, so lookups are
 * binary searches and a re-run can use the sorted set algorithms. open sets a new baseline with no
 * marks. rerun marks the Ids the previous answer lacked, keeps earlier marks that are still
 * listed, then makes the new answer the baseline.
 */
#include "core/calls/NewCallMarks.h"

#include <algorithm>
#include <iterator>

namespace orvane {
namespace {

// The server mostly answers in Id order: sorted only when it did not.
std::vector<qint64> sorted(std::vector<qint64> ids)
{
    if (!std::is_sorted(ids.cbegin(), ids.cend()))
        std::sort(ids.begin(), ids.end());
    return ids;
}

bool holds(const std::vector<qint64>& sortedIds, qint64 id)
{
    return std::binary_search(sortedIds.cbegin(), sortedIds.cend(), id);
}

} // namespace

void NewCallMarks::open(std::vector<qint64> ids)
{
    m_listed = sorted(std::move(ids));
    m_new.clear();
}

qsizetype NewCallMarks::rerun(std::vector<qint64> ids)
{
    ids = sorted(std::move(ids));
    // Those the answer before lacked, and the marks before that are still listed.
    std::vector<qint64> added;
    // For example, listed {1,2,3}, new {2} and a re-run {2,3,4} give added {4}, kept {2} and marks
    // {2,4}, and rerun returns 1.
    std::set_difference(ids.cbegin(), ids.cend(), m_listed.cbegin(), m_listed.cend(), std::back_inserter(added));
    std::vector<qint64> kept;
    std::set_intersection(m_new.cbegin(), m_new.cend(), ids.cbegin(), ids.cend(), std::back_inserter(kept));
    std::vector<qint64> marks;
    std::set_union(kept.cbegin(), kept.cend(), added.cbegin(), added.cend(), std::back_inserter(marks));
    m_listed = std::move(ids);
    m_new = std::move(marks);
    return qsizetype(added.size());
}

void NewCallMarks::unmark(qint64 id)
{
    // Unmarking an Id that is not marked changes nothing.
    const auto found = std::lower_bound(m_new.begin(), m_new.end(), id);
    if (found != m_new.end() && *found == id)
        m_new.erase(found);
}

bool NewCallMarks::isNew(qint64 id) const
{
    return holds(m_new, id);
}

bool NewCallMarks::lists(qint64 id) const
{
    return holds(m_listed, id);
}

} // namespace orvane
