/*
 * Exposes the call list query as a read-only six-column table. The query's reset signals are
 * wrapped in a model reset, during which the answer columns are looked up again by name. Each cell
 * is read from the query's result and formatted only when data() asks for it. The current record
 * is kept as a 0-based row from the query's 1-based recNo, and when it changes only the old and
 * new rows are repainted.
 */
#include "gui/main/CallListModel.h"

#include "core/calls/CallListQuery.h"
#include "core/develop/Develop.h"

#include <QDate>

namespace orvane {

CallListModel::CallListModel(const CallListQuery& query, QObject* parent)
    : QAbstractTableModel(parent), m_query(query), m_locale(QLocale::system())
{
    // beginResetModel runs before the query replaces its answer, so views let go of indexes into
    // the old rows first.
    connect(&query, &CallListQuery::aboutToReset, this, [this] { beginResetModel(); });
    connect(&query, &CallListQuery::reset, this, [this] {
        // A new answer may order its columns differently, so their indexes are found again; the
        // current row is set before endResetModel so the first repaint already sees it.
        resolveColumns();
        m_currentRow = m_query.recNo() - 1;
        endResetModel();
    });
    connect(&query, &CallListQuery::currentChanged, this, &CallListModel::followCurrentRecord);
}

void CallListModel::followCurrentRecord()
{
    const int previous = m_currentRow;
    // recNo is 1-based; 0 gives -1, which matches no row.
    m_currentRow = m_query.recNo() - 1;
    if (previous == m_currentRow)
        return;
    // Each row is checked against the row count, so -1, or a row past a shorter list, is skipped.
    for (const int row : {previous, m_currentRow}) {
        if (row >= 0 && row < rowCount())
            emit dataChanged(index(row, 0), index(row, ColumnCount - 1), {CurrentRecordRole, NewCallRole});
    }
}

void CallListModel::resolveColumns()
{
    const ResultSet* result = m_query.result();
    // No answer, or a column not found, gives -1, which cellText turns into an empty string.
    const auto find = [result](QStringView name) { return result ? result->findColumn(name) : -1; };
    m_date = find(u"date");
    m_time = find(u"time");
    m_number = find(u"number");
    m_result1 = find(u"resultStr1");
    m_done = find(u"done");
}

int CallListModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: only the invisible root has rows.
    return parent.isValid() ? 0 : m_query.recordCount();
}

int CallListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString CallListModel::cellText(int row, int column) const
{
    const ResultSet* result = m_query.result();
    // A -1 column left by resolveColumns yields an empty string without touching the answer.
    return result && column >= 0 ? result->text(row, column) : QString();
}

QVariant CallListModel::data(const QModelIndex& index, int role) const
{
    // Indexes past the record count get no data at all.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const int row = index.row();
    if (role == CurrentRecordRole)
        return row == m_currentRow;
    if (role == NewCallRole)
        return m_query.isNewRow(row);
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    if (role == Qt::CheckStateRole && index.column() == Done) {
        // A box only for 0 and 1; NULL or anything else shows none.
        const QString done = cellText(row, m_done);
        if (done == u"1")
            return Qt::Checked;
        if (done == u"0")
            return Qt::Unchecked;
        return {};
    }
    // ToolTipRole gets the same text as DisplayRole; the delegate decides whether a tip is shown.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    switch (index.column()) {
    case RowNumber:
        // Row numbers are 1-based and come from the row's position, not from the answer.
        return QString::number(row + 1);
    case Date: {
        // Only an ISO date in the answer is shown, printed in the system locale's short form;
        // anything else shows blank.
        const QDate date = QDate::fromString(cellText(row, m_date), Qt::ISODate);
        return date.isValid() ? m_locale.toString(date, QLocale::ShortFormat) : QString();
    }
    case Time:
        return hoursAndMinutes(cellText(row, m_time));
    case Number:
        return AddToHiphone(cellText(row, m_number));
    case Result1:
        return cellText(row, m_result1);
    default:
        return {};
    }
}

QVariant CallListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    if (role != Qt::DisplayRole)
        return {};
    static const char16_t* const headers[ColumnCount] = {u"#", u"일자", u"시간", u"전화번호", u"상담결과", u"처리"};
    // Sections outside 0 to ColumnCount - 1 get an empty header.
    return section >= 0 && section < ColumnCount ? QString::fromUtf16(headers[section]) : QString();
}

Qt::ItemFlags CallListModel::flags(const QModelIndex& index) const
{
    // Read-only: not editable and the done box cannot be ticked.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

} // namespace orvane
