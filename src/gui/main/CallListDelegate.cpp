/*
 * Paints each call-list cell from a copy of the view's style option. It adds bold for new calls
 * and, through G21DrawCellBackground, the highlight fill for the current record's row, then draws
 * with the view's style, or the application's when there is no widget. The Done column is drawn
 * without the item's own indicator and gets a checkbox centred in the cell. helpEvent shows the
 * whole text as a tooltip only when the cell cuts it off, and hides any tooltip otherwise.
 */
#include "gui/main/CallListDelegate.h"

#include "gui/main/CallListModel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace orvane {

void CallListDelegate::G21DrawCellBackground(QPainter* painter, const QStyleOptionViewItem& option,
                                             const QModelIndex& index, bool& defaultDrawing) const
{
    // The role is true in every cell of the current record's row, so the whole row is filled;
    // setting defaultDrawing to false tells paint the background is already done.
    if (index.data(CallListModel::CurrentRecordRole).toBool()) {
        painter->fillRect(option.rect, option.palette.brush(QPalette::Active, QPalette::Highlight));
        defaultDrawing = false;
    }
}

void CallListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    // initStyleOption copies text, font, check state and alignment from the model, so changes made
    // after it take precedence.
    initStyleOption(&opt, index);
    // A call that came since the counsellor last looked stands out.
    if (index.data(CallListModel::NewCallRole).toBool())
        opt.font.setBold(true);
    bool defaultDrawing = true;
    G21DrawCellBackground(painter, opt, index, defaultDrawing);
    if (!defaultDrawing) {
        // The cell's own background is painted already; keep the text readable on it.
        opt.state &= ~QStyle::State_Selected;
        // Without clearing the brush, the style would paint the option's own background over the
        // highlight fill.
        opt.backgroundBrush = Qt::NoBrush;
        opt.palette.setColor(QPalette::Text, opt.palette.color(QPalette::Active, QPalette::HighlightedText));
    }

    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    if (index.column() == CallListModel::Done) {
        const QVariant check = index.data(Qt::CheckStateRole);
        // The style would draw the item's indicator at the left edge; it is removed here and a box
        // is drawn centred instead.
        opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget); // background and selection
        // When the model gives no check state (done is neither 0 nor 1), the cell keeps only its
        // background.
        if (check.isValid()) {
            QStyleOptionButton box;
            box.state = QStyle::State_Enabled
                        | (check.value<Qt::CheckState>() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
            const QRect indicator = style->subElementRect(QStyle::SE_CheckBoxIndicator, &box, widget);
            // Only the indicator's size is taken from the style; the box is then centred on the
            // cell's centre, whatever the column's width.
            box.rect = QRect(QPoint(0, 0), indicator.size());
            box.rect.moveCenter(option.rect.center());
            style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, widget);
        }
        return;
    }
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
}

bool CallListDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                 const QModelIndex& index)
{
    // Anything but a tooltip request, or a request outside a cell, is left to the base class.
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString text = index.data(Qt::DisplayRole).toString();
    // The margin is the style's focus-frame margin plus one pixel, on each side, so text that only
    // just reaches the cell's edge counts as cut off.
    const int margin = 2 * (QApplication::style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
    const bool fits = option.fontMetrics.horizontalAdvance(text) + margin <= option.rect.width();
    // Returning true here also keeps the base class from showing the model's ToolTipRole text,
    // which equals the shown text.
    if (index.column() == CallListModel::RowNumber || text.isEmpty() || fits) {
        QToolTip::hideText();
        return true;
    }
    // Passing the cell's rectangle hides the tip once the mouse leaves that cell.
    QToolTip::showText(event->globalPos(), text, view, option.rect);
    return true;
}

} // namespace orvane
