#include "core/data/ResultSet.h"

#include "core/data/DbError.h"
#include "core/platform/TextCodec.h"

#include <mysql.h>

#include <charconv>
#include <utility>

namespace orvane {

namespace {
// Rows between two kept marks: at most kStride - 1 steps to any row, and
// eight bytes per kStride rows.
constexpr int kStride = 32;

// A cell of a stored row. A stored row is one block: its cells follow each
// other, each ending in a zero byte, and one pointer more marks the block's
// end. A cell thus ends where the next non-NULL cell (or that end) starts,
// which is how mysql_fetch_lengths itself counts; keeping no length table
// saves four bytes a cell.
QByteArrayView cellOf(char* const* values, int column, int columns)
{
    const char* cell = values[column];
    if (!cell)
        return {};
    int next = column + 1;
    while (next < columns && !values[next])
        ++next;
    return QByteArrayView(cell, values[next] - cell - 1);
}

[[noreturn]] void notInteger(QByteArrayView cell)
{
    throw DbError(0, QStringLiteral("'%1' is not a valid integer value").arg(codec::fromServer(cell)));
}

// NULL reads as 0.
qint64 toInteger(QByteArrayView cell)
{
    if (cell.isNull())
        return 0;
    // Ids are read for every row of a list, so the usual case is read here:
    // up to 18 digits, which cannot overflow. Longer ones go to from_chars.
    const char* digits = cell.data() + (cell.startsWith('-') ? 1 : 0);
    const char* const end = cell.data() + cell.size();
    if (digits != end && end - digits <= 18) {
        quint64 value = 0;
        for (const char* p = digits; p != end; ++p) {
            const auto digit = static_cast<unsigned char>(*p - '0');
            if (digit > 9)
                notInteger(cell);
            value = value * 10 + digit;
        }
        return digits == cell.data() ? qint64(value) : -qint64(value);
    }
    qint64 value = 0;
    const auto [stop, error] = std::from_chars(cell.data(), end, value);
    if (error != std::errc() || stop != end)
        notInteger(cell);
    return value;
}

} // namespace

void ResultSet::Release::operator()(MYSQL_RES* result) const noexcept
{
    mysql_free_result(result);
}

ResultSet::ResultSet(MYSQL_RES* result, QStringView keyColumn) : m_result(result)
{
    const unsigned int columns = mysql_num_fields(result);
    const MYSQL_FIELD* fields = mysql_fetch_fields(result);
    m_columnNames.reserve(columns);
    for (unsigned int i = 0; i < columns; ++i)
        m_columnNames.append(codec::fromServer(QByteArrayView(fields[i].name, fields[i].name_length)));

    // A stored answer is a list of rows; its cursor starts at the first.
    const auto rows = static_cast<std::size_t>(mysql_num_rows(result));
    m_marks.reserve(rows / kStride + 1);
    const int key = keyColumn.isEmpty() ? -1 : findColumn(keyColumn);
    if (key >= 0)
        m_keys.reserve(rows);
    for (MYSQL_ROWS* row = mysql_row_tell(result); row; row = row->next, ++m_rowCount) {
        if (m_rowCount % kStride == 0)
            m_marks.push_back(row);
        if (key >= 0)
            m_keys.push_back(toInteger(cellOf(row->data, key, static_cast<int>(columns))));
    }
}

ResultSet::ResultSet(ResultSet&& other) noexcept
    : m_result(std::move(other.m_result)), m_columnNames(std::move(other.m_columnNames)),
      m_rowCount(std::exchange(other.m_rowCount, 0)), m_marks(std::move(other.m_marks)),
      m_keys(std::move(other.m_keys)), m_cursor(std::exchange(other.m_cursor, nullptr)),
      m_cursorRow(std::exchange(other.m_cursorRow, -1))
{
}

ResultSet& ResultSet::operator=(ResultSet&& other) noexcept
{
    m_result = std::move(other.m_result);
    m_columnNames = std::move(other.m_columnNames);
    m_rowCount = std::exchange(other.m_rowCount, 0);
    m_marks = std::move(other.m_marks);
    m_keys = std::move(other.m_keys);
    m_cursor = std::exchange(other.m_cursor, nullptr);
    m_cursorRow = std::exchange(other.m_cursorRow, -1);
    return *this;
}

ResultSet::~ResultSet() = default;

int ResultSet::findColumn(QStringView name) const
{
    for (int i = 0; i < m_columnNames.size(); ++i)
        if (QStringView(m_columnNames.at(i)).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int ResultSet::column(QStringView name) const
{
    const int index = findColumn(name);
    if (index < 0)
        throw DbError(0, QStringLiteral("Field '%1' not found").arg(name));
    return index;
}

char* const* ResultSet::cells(int row) const
{
    const int mark = row / kStride;
    MYSQL_ROWS* at = m_marks[static_cast<std::size_t>(mark)];
    int atRow = mark * kStride;
    if (m_cursor && m_cursorRow > atRow && m_cursorRow <= row) {
        at = m_cursor;
        atRow = m_cursorRow;
    }
    for (; atRow < row; ++atRow)
        at = at->next;
    m_cursor = at;
    m_cursorRow = row;
    return at->data;
}

bool ResultSet::isNull(int row, int column) const
{
    return cells(row)[column] == nullptr;
}

QByteArrayView ResultSet::raw(int row, int column) const
{
    return cellOf(cells(row), column, columnCount());
}

QString ResultSet::text(int row, int column) const
{
    return codec::fromServer(raw(row, column));
}

qint64 ResultSet::integer(int row, int column) const
{
    return toInteger(raw(row, column));
}

} // namespace orvane
