/*
 * Sets up the call grid once: model and delegate, read-only whole-row selection, fixed 22-pixel
 * rows, set column widths with the result column stretching, and a fixed header. Just before each
 * model reset it notes the top visible row. follow() then keeps that row at the top when a re-run
 * kept the current call, and otherwise scrolls to the current record. Copy is swallowed, and Enter
 * or Return is raised as enterPressed instead of reaching QTableView.
 */
#include "gui/main/CallListView.h"

#include "gui/main/CallListDelegate.h"
#include "gui/main/CallListModel.h"

#include <QHeaderView>
#include <QKeyEvent>

namespace orvane {

CallListView::CallListView(CallListModel* model, QWidget* parent) : QTableView(parent), m_model(model)
{
    setObjectName(QStringLiteral("G21"));
    setModel(model);
    // The view is the delegate's parent, so the delegate is deleted with the view.
    setItemDelegate(new CallListDelegate(this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Rows map to records by position (recNo - 1), so the grid must keep the query's order.
    setSortingEnabled(false);
    setWordWrap(false);
    setStyleSheet(QStringLiteral("QTableView { gridline-color: silver; }"));
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(22);
    QHeaderView* header = horizontalHeader();
    header->setFixedHeight(24);
    header->setFont(QFont(QStringLiteral("Tahoma"), 8));
    header->setSectionsClickable(false);
    header->setDefaultAlignment(Qt::AlignCenter);
    const int widths[CallListModel::ColumnCount] = {60, 90, 60, 120, 280, 60};
    for (int column = 0; column < CallListModel::ColumnCount; ++column)
        setColumnWidth(column, widths[column]);
    // Set after the fixed widths, so the result column takes whatever width is left.
    header->setSectionResizeMode(CallListModel::Result1, QHeaderView::Stretch);
    // Taken at modelAboutToBeReset, while rowAt still reads the old rows; when no row is at the
    // top edge, rowAt gives -1, which follow treats as nothing to keep.
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_topRowBeforeReset = rowAt(0); });
}

void CallListView::follow(int recNo, bool rerunKeptCurrent)
{
    // 0, or a number past the list, gives an invalid index and leaves the grid untouched.
    const QModelIndex index = m_model->index(recNo - 1, 0);
    if (!index.isValid())
        return;
    // The index is set only when the row changes, so a selection the user extended around the
    // current row is not cleared by ClearAndSelect.
    if (selectionModel()->currentIndex().row() != index.row())
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // The minute's re-read must not pull a counsellor who is browsing back to
    // the current call: the grid keeps its first visible row then.
    if (rerunKeptCurrent && m_topRowBeforeReset >= 0) {
        // The remembered row is clamped to the new list's last row: a top row of 80 after the list
        // shrank to 50 rows scrolls to row 49.
        const QModelIndex top = m_model->index(std::min(m_topRowBeforeReset, m_model->rowCount() - 1), 0);
        scrollTo(top, QAbstractItemView::PositionAtTop);
        return;
    }
    scrollTo(index);
}

void CallListView::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        // The grid would copy one cell on its own.
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        emit enterPressed(event);
        return;
    }
    QTableView::keyPressEvent(event);
}

} // namespace orvane
