/*
 * A read-only table model with six fixed columns over the result set of a CallListQuery. The
 * query's aboutToReset and reset signals bracket every list change with beginResetModel and
 * endResetModel, and resolveColumns looks the result columns up by name in between. In that way
 * the stored column indexes follow the result each reset brings. data formats each cell: row
 * position, locale short date, hh:mm time, phone number, result text, and a check state for done.
 */
#include "main/CallListModel.h"

#include "develop/Develop.h"
#include "main/CallListQuery.h"

#include <QDate>

namespace orvane {
namespace {

// "hh:mm" of a time of day as the server writes it ("13:05:00").
QString hoursAndMinutes(const QString& time)
{
    // "13:05:00" splits into three parts and only the first two are used; "13" alone gives empty
    // text.
    const QStringList parts = time.split(u':');
    if (parts.size() < 2)
        return QString();
    bool hoursOk = false;
    bool minutesOk = false;
    const int hours = parts[0].toInt(&hoursOk);
    const int minutes = parts[1].toInt(&minutesOk);
    // Non-numeric or negative parts give empty text rather than something like "-1:05".
    if (!hoursOk || !minutesOk || hours < 0 || minutes < 0)
        return QString();
    // Hours wrap at 24 and both parts are zero-padded: "7:5" gives "07:05", and "25:30:00" gives
    // "01:30".
    return QStringLiteral("%1:%2").arg(hours % 24, 2, 10, QChar(u'0')).arg(minutes, 2, 10, QChar(u'0'));
}

} // namespace

CallListModel::CallListModel(const CallListQuery& query, QObject* parent)
    : QAbstractTableModel(parent), m_query(query), m_locale(QLocale::system())
{
    // The reset begins before the query changes its data, so views let go of their indexes first.
    connect(&query, &CallListQuery::aboutToReset, this, [this] { beginResetModel(); });
    connect(&query, &CallListQuery::reset, this, [this] {
        // Columns are looked up before endResetModel, so the first data() call after the reset
        // uses the new result's indexes.
        resolveColumns();
        endResetModel();
    });
}

void CallListModel::resolveColumns()
{
    const ResultSet* result = m_query.result();
    // No result, or no column of that name, gives -1, which cellText turns into empty text.
    const auto find = [result](QStringView name) { return result ? result->findColumn(name) : -1; };
    m_date = find(u"date");
    m_time = find(u"time");
    m_number = find(u"number");
    m_result1 = find(u"resultStr1");
    m_done = find(u"done");
}

int CallListModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: a valid parent would be a child level, and there is none.
    return parent.isValid() ? 0 : m_query.recordCount();
}

int CallListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString CallListModel::cellText(int row, int column) const
{
    const ResultSet* result = m_query.result();
    // A -1 column never reaches the result set.
    return result && column >= 0 ? result->text(row, column) : QString();
}

QVariant CallListModel::data(const QModelIndex& index, int role) const
{
    // Also guards an index a view still holds from before a change.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const int row = index.row();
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
    // Tooltips show the same text as the cells.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    switch (index.column()) {
    case RowNumber:
        // The 1-based position in the list, not a result column.
        return QString::number(row + 1);
    case Date: {
        // The date must be in ISO form; anything else shows empty.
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
    // The order follows the column numbers RowNumber to Done.
    static const char16_t* const headers[ColumnCount] = {u"#", u"일자", u"시간", u"전화번호", u"상담결과", u"처리"};
    // Out-of-range sections give empty text.
    return section >= 0 && section < ColumnCount ? QString::fromUtf16(headers[section]) : QString();
}

Qt::ItemFlags CallListModel::flags(const QModelIndex& index) const
{
    // Read-only: not editable and the done box cannot be ticked.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

} // namespace orvane
