#include "core/data/ResultSet.h"

#include "core/data/DbError.h"
#include "core/platform/TextCodec.h"

#include <mysql.h>

#include <charconv>

namespace orvane {

void ResultSet::Release::operator()(MYSQL_RES* result) const noexcept
{
    mysql_free_result(result);
}

ResultSet::ResultSet(MYSQL_RES* result) : m_result(result)
{
    const unsigned int columns = mysql_num_fields(result);
    const MYSQL_FIELD* fields = mysql_fetch_fields(result);
    m_columnNames.reserve(columns);
    for (unsigned int i = 0; i < columns; ++i)
        m_columnNames.append(codec::fromServer(QByteArrayView(fields[i].name, fields[i].name_length)));

    const auto rows = static_cast<std::size_t>(mysql_num_rows(result));
    m_rows.reserve(rows);
    m_lengths.reserve(rows * columns);
    while (MYSQL_ROW row = mysql_fetch_row(result)) {
        const unsigned long* lengths = mysql_fetch_lengths(result);
        m_rows.push_back(row);
        m_lengths.insert(m_lengths.end(), lengths, lengths + columns);
    }
}

ResultSet::ResultSet(ResultSet&&) noexcept = default;
ResultSet& ResultSet::operator=(ResultSet&&) noexcept = default;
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

bool ResultSet::isNull(int row, int column) const
{
    return m_rows[static_cast<std::size_t>(row)][column] == nullptr;
}

QByteArrayView ResultSet::raw(int row, int column) const
{
    const char* cell = m_rows[static_cast<std::size_t>(row)][column];
    if (!cell)
        return {};
    const auto length = m_lengths[static_cast<std::size_t>(row) * m_columnNames.size() + column];
    return QByteArrayView(cell, length);
}

QString ResultSet::text(int row, int column) const
{
    return codec::fromServer(raw(row, column));
}

qint64 ResultSet::integer(int row, int column) const
{
    const QByteArrayView cell = raw(row, column);
    if (cell.isNull())
        return 0;
    qint64 value = 0;
    const auto [end, error] = std::from_chars(cell.data(), cell.data() + cell.size(), value);
    if (error != std::errc() || end != cell.data() + cell.size())
        throw DbError(0, QStringLiteral("'%1' is not a valid integer value").arg(codec::fromServer(cell)));
    return value;
}

} // namespace orvane
