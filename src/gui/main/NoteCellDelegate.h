#pragma once

#include <QStringList>
#include <QStyledItemDelegate>

class QFont;

namespace orvane {

// What the note cell shows of a note taller than the cell: its last lines
// that fit, the first of them given over to a count of the lines above.
struct NoteLines {
    int hidden = 0;    // lines above the ones shown
    QStringList shown; // with hidden > 0 the first is the "earlier lines" marker
};

// The note broken into the lines the cell draws at `width`, cut to those that
// fit `height`; the newest entries are the ones a counsellor looks for.
[[nodiscard]] NoteLines noteLinesFor(const QString& note, const QFont& font, int width, int height);

// Paints the detail panel's note cell bottom-first (see NoteLines) and shows
// the whole note in a hint over it. Other cells are painted as usual.
class NoteCellDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    // `isNoteCell` tells the note's value cell, wherever sorting put its row.
    using IsNoteCell = bool (*)(const QModelIndex& index);
    NoteCellDelegate(IsNoteCell isNoteCell, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // The text area of a cell: the item's rectangle less the style's margins.
    [[nodiscard]] static QRect textArea(const QStyleOptionViewItem& option);

private:
    IsNoteCell m_isNoteCell;
};

} // namespace orvane
