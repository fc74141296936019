/*
 * Builds and keeps the detail grid for the current call. FormCreate lays out twelve rows from the
 * field and label table, fill writes each value found by the row's hidden field name, and
 * sortByLabel reorders whole rows by label while keeping their heights and selection. Each value
 * is held twice: the exact text in UserRole for copying, and a copy with LF breaks for display.
 * The note cell is drawn by NoteCellDelegate, which finds it by field name, and noteLines measures
 * it with that delegate's text area.
 */
#include "gui/main/DetailPanel.h"

#include "core/calls/CallListQuery.h"
#include "gui/Fonts.h"
#include "gui/Messages.h"
#include "gui/main/NoteCellDelegate.h"

#include <QHeaderView>
#include <QKeyEvent>

#include <algorithm>

namespace orvane {
namespace {

// The table's order is the panel's first order; FormCreate takes its last entry as the note row.
struct RowSpec {
    const char16_t* field;
    const char16_t* label;
};

constexpr RowSpec kRows[] = {
    {u"mydateTime", u"1.상담일시"}, {u"userName1", u"2.1차상담원"}, {u"userName2", u"3.2차상담원"},
    {u"number", u"4.전화번호"},     {u"infor1", u"5.정보1"},        {u"infor2", u"6.정보2"},
    {u"infor3", u"7.정보3"},        {u"infor4", u"8.정보4"},        {u"count", u"9.상담횟수"},
    {u"resultStr1", u"10.1차상담"}, {u"resultStr2", u"11.2차상담"}, {u"note", u"12.상담노트"},
};

// Pixels added to the note row's height on top of RowSize.
constexpr int kNoteExtraHeight = 60;
const QString kCrLf = QStringLiteral("\r\n");

QTableWidgetItem* readOnlyItem(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    // Without the editable flag an item cannot be edited, whatever the edit triggers.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

// The note's value cell: its row is found by the field name beside it.
bool isNoteCell(const QModelIndex& index)
{
    // The match is by name, not by row number, because sortByLabel moves the note row.
    return index.column() == DetailPanel::Value
           && index.siblingAtColumn(DetailPanel::FieldName).data().toString() == u"note";
}

} // namespace

DetailPanel::DetailPanel(QWidget* parent) : QTableWidget(parent)
{
    setObjectName(QStringLiteral("G1"));
    setColumnCount(3);
    setHorizontalHeaderLabels({QStringLiteral("필드명"), QStringLiteral("항목명"), QStringLiteral("내용")});
    horizontalHeaderItem(Label)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setColumnHidden(FieldName, true);
    setColumnWidth(FieldName, 150);
    setColumnWidth(Label, 150);
    horizontalHeader()->setSectionResizeMode(Value, QHeaderView::Stretch);
    horizontalHeader()->setFixedHeight(24);
    horizontalHeader()->setSectionsClickable(true);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(RowSize);
    setEditTriggers(NoEditTriggers);
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    setWordWrap(true);
    setSortingEnabled(false);
    setStyleSheet(QStringLiteral("QTableView { gridline-color: silver; }"));
    // isNoteCell is asked for each index, so the note's own drawing follows its row after a sort.
    setItemDelegate(new NoteCellDelegate(&isNoteCell, this));
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (section == Label)
            runHandler([this] { sortByLabel(); });
    });
}

void DetailPanel::FormCreate()
{
    const int count = int(std::size(kRows));
    setRowCount(count);
    for (int row = 0; row < count; ++row)
        setItem(row, FieldName, readOnlyItem(QString::fromUtf16(kRows[row].field)));
    for (int row = 0; row < count; ++row) {
        QTableWidgetItem* label = readOnlyItem(QString::fromUtf16(kRows[row].label));
        label->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        setItem(row, Label, label);
        QTableWidgetItem* value = readOnlyItem(QString());
        value->setFont(koreanFont(10, true));
        value->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        setItem(row, Value, value);
    }
    // The last row is the note row here because FormCreate lays out rows in table order, before
    // any sort.
    const int noteRow = count - 1;
    setRowHeight(noteRow, rowHeight(noteRow) + kNoteExtraHeight);
    // One extra row for the header, each row with one pixel of grid line, plus 61: with 12 rows,
    // 13 × 25 + 61 = 386 pixels.
    setFixedHeight((rowCount() + 1) * (RowSize + 1) + 61);
}

void DetailPanel::setValue(int row, const QString& value)
{
    // Needs FormCreate to have made the row's value item.
    QTableWidgetItem* cell = item(row, Value);
    // Qt draws LF as a line break but not CR: keep the exact text for copying.
    cell->setData(Qt::UserRole, value);
    // For example, a\r\nb is shown on two lines while UserRole keeps a\r\nb.
    cell->setText(QString(value).replace(kCrLf, QStringLiteral("\n")));
}

void DetailPanel::fill(const CallListQuery& list)
{
    for (int row = 0; row < rowCount(); ++row) {
        const QString field = fieldAt(row);
        QString value = list.text(field);
        // Each slash in the note becomes CR LF, so x/y becomes x, CR LF, y.
        if (field == u"note")
            value.replace(u'/', kCrLf);
        setValue(row, value);
    }
}

void DetailPanel::sortByLabel()
{
    struct Row {
        QList<QTableWidgetItem*> items;
        int height;
    };
    // The selection is remembered by field name, because takeItem empties the rows and row numbers
    // change.
    const QString selectedField = selectedRow() >= 0 ? fieldAt(selectedRow()) : QString();
    QList<Row> rows;
    for (int row = 0; row < rowCount(); ++row) {
        // Each height moves with its row, so the note row keeps its extra height wherever it
        // lands.
        Row taken{{}, rowHeight(row)};
        for (int column = 0; column < columnCount(); ++column)
            taken.items << takeItem(row, column);
        rows << taken;
    }
    // QString compares UTF-16 code units one by one: "10.…" sorts before "2.…".
    std::stable_sort(rows.begin(), rows.end(), [this](const Row& a, const Row& b) {
        // Descending order swaps the arguments and is still a strict ordering; stable_sort keeps
        // equal labels in their previous order.
        return m_ascending ? a.items[Label]->text() < b.items[Label]->text()
                           : b.items[Label]->text() < a.items[Label]->text();
    });
    for (int row = 0; row < rows.size(); ++row) {
        for (int column = 0; column < columnCount(); ++column)
            setItem(row, column, rows[row].items[column]);
        setRowHeight(row, rows[row].height);
        // The selection goes back to whichever row now holds the remembered field.
        if (!selectedField.isEmpty() && fieldAt(row) == selectedField)
            selectRow(row);
    }
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setSortIndicator(Label, m_ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    // The flip comes after the indicator is set, so the indicator shows the order just applied and
    // the next click reverses it.
    m_ascending = !m_ascending;
}

NoteLines DetailPanel::noteLines() const
{
    for (int row = 0; row < rowCount(); ++row) {
        if (fieldAt(row) != u"note")
            continue;
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        // The option is built like the view's own option for this cell, so textArea measures the
        // same rectangle the delegate paints into.
        option.rect = visualRect(indexFromItem(item(row, Value)));
        option.font = item(row, Value)->font();
        const QRect area = NoteCellDelegate::textArea(option);
        // The shown text, with LF breaks, is measured, not the UserRole value.
        return noteLinesFor(item(row, Value)->text(), option.font, area.width(), area.height());
    }
    // Without a note row the result is empty.
    return {};
}

int DetailPanel::selectedRow() const
{
    const QModelIndexList cells = selectionModel()->selectedIndexes();
    // With single whole-row selection, every selected index is in one row, so the first one gives
    // that row.
    return cells.isEmpty() ? -1 : cells.first().row();
}

QString DetailPanel::labelAt(int row) const
{
    return item(row, Label)->text();
}

QString DetailPanel::valueAt(int row) const
{
    // UserRole holds the text as written, with CR LF, set by setValue.
    return item(row, Value)->data(Qt::UserRole).toString();
}

QString DetailPanel::fieldAt(int row) const
{
    return item(row, FieldName)->text();
}

QString DetailPanel::copyAllText(const QString& caption, const QString& date, const QString& time) const
{
    // For example, caption X, date D and time T give the line "X D T", then one "label:value" line
    // per row in the current, possibly sorted, order.
    QString text = caption + u' ' + date + u' ' + time + kCrLf;
    for (int row = 0; row < rowCount(); ++row)
        text += labelAt(row) + u':' + valueAt(row) + kCrLf;
    return text;
}

void DetailPanel::keyPressEvent(QKeyEvent* event)
{
    // Accepted here so that QTableWidget does not copy the cell on its own.
    if (event->matches(QKeySequence::Copy)) {
        event->accept();
        emit copyPressed();
        return;
    }
    QTableWidget::keyPressEvent(event);
}

} // namespace orvane
