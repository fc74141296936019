#pragma once

#include <QStyledItemDelegate>

namespace orvane {

// Paints the call list: the current call's row in the highlight colour even
// while the grid lacks the focus, new calls in bold, the done mark as a
// centred box, and a hint with the whole text for a cell that does not fit.
class CallListDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // The grid's own background for every row but the current one's.
    void G21DrawCellBackground(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                               bool& defaultDrawing) const;
};

} // namespace orvane
