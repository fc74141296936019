#include "core/data/SqlQuery.h"

#include "core/data/Connection.h"
#include "core/data/DbError.h"

#include <algorithm>

namespace orvane {

void SqlQuery::setStatement(Statement statement)
{
    close();
    m_statement = std::move(statement);
}

void SqlQuery::clearStatement()
{
    setStatement({});
}

void SqlQuery::open(QStringView keyColumn)
{
    close();
    m_result.emplace(fetch(keyColumn));
    m_recNo = m_result->rowCount() > 0 ? 1 : 0;
}

void SqlQuery::refresh(QStringView keyColumn)
{
    if (!isOpen()) {
        open();
        return;
    }
    replaceKeeping(fetch(), keyColumn);
}

ResultSet SqlQuery::fetch(QStringView keyColumn)
{
    if (m_statement.isEmpty())
        throw DbError(0, QStringLiteral("조회된 목록이 없습니다."));
    return m_connection.query(m_statement.text, keyColumn);
}

namespace {

// The row holding key, looked for at row near first and then ever farther
// from it: a re-read mostly finds a record where it stood or close by, so a
// list of 100,000 calls is not read through to find its last row. -1 if none.
int findKey(const ResultSet& answer, int column, qint64 key, int near)
{
    const int rows = answer.rowCount();
    for (int distance = 0;; ++distance) {
        const int after = near + distance;
        const int before = near - distance;
        if (after >= rows && before < 0)
            return -1;
        if (after < rows && answer.integer(after, column) == key)
            return after;
        if (distance > 0 && before >= 0 && answer.integer(before, column) == key)
            return before;
    }
}

} // namespace

void SqlQuery::replaceKeeping(ResultSet fresh, QStringView keyColumn)
{
    const std::optional<qint64> key =
        m_recNo > 0 ? std::optional(m_result->integer(m_recNo - 1, m_result->column(keyColumn))) : std::nullopt;
    int recNo = fresh.rowCount() > 0 ? 1 : 0;
    if (key && recNo > 0) {
        const int row = findKey(fresh, fresh.column(keyColumn), *key, std::min(m_recNo, fresh.rowCount()) - 1);
        if (row >= 0)
            recNo = row + 1;
    }
    m_result = std::move(fresh);
    m_recNo = recNo;
}

void SqlQuery::setRecNo(int recNo)
{
    if (recNo >= 1 && recNo <= recordCount())
        m_recNo = recNo;
}

QString SqlQuery::text(QStringView column) const
{
    if (!m_result)
        return {};
    const int index = m_result->column(column);
    return m_recNo > 0 ? m_result->text(m_recNo - 1, index) : QString();
}

qint64 SqlQuery::integer(QStringView column) const
{
    if (!m_result)
        return 0;
    const int index = m_result->column(column);
    return m_recNo > 0 ? m_result->integer(m_recNo - 1, index) : 0;
}

} // namespace orvane
