/*
 * Lays out a note as wrapped lines. When they overflow the cell, it keeps the last lines and gives
 * the first shown line to a count of those above. NoteCellDelegate paints the note cell from that
 * result and shows the whole note as a tooltip. Both the layout and the painting use textArea's
 * width and height, so the cut matches what is drawn.
 */
#include "gui/main/NoteCellDelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QTextLayout>
#include <QToolTip>

namespace orvane {

NoteLines noteLinesFor(const QString& note, const QFont& font, int width, int height)
{
    QStringList lines;
    // Each line break starts its own layout. An empty paragraph still adds one empty line, so
    // blank lines take space.
    for (const QString& paragraph : note.split(u'\n')) {
        QTextLayout layout(paragraph, font);
        QTextOption wrapping;
        // Words longer than the width are broken anywhere rather than overflowing.
        wrapping.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(wrapping);
        layout.beginLayout();
        bool any = false;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            lines << paragraph.mid(line.textStart(), line.textLength());
            any = true;
        }
        layout.endLayout();
        if (!any)
            lines << QString();
    }
    // Item views stack lines at the font's height, without extra leading.
    const int fit = std::max(1, height / QFontMetrics(font).height());
    if (lines.size() <= fit)
        return {0, lines};
    // The marker takes one of the fit slots, hence fit − 1 note lines.
    const int hidden = int(lines.size()) - (fit - 1);
    QStringList shown = lines.mid(hidden);
    shown.prepend(QStringLiteral("▲ 이전 메모 %1줄").arg(hidden));
    return {hidden, shown};
}

NoteCellDelegate::NoteCellDelegate(IsNoteCell isNoteCell, QObject* parent)
    : QStyledItemDelegate(parent), m_isNoteCell(isNoteCell)
{
}

QRect NoteCellDelegate::textArea(const QStyleOptionViewItem& option)
{
    const QWidget* widget = option.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    return option.rect.adjusted(margin, 0, -margin, 0);
}

void NoteCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!m_isNoteCell(index)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QRect area = textArea(opt);
    const NoteLines lines = noteLinesFor(opt.text, opt.font, area.width(), area.height());
    // A note that fits is painted the default way.
    if (lines.hidden == 0) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The cell's background and selection as the style paints them, then the
    // lines from the top, stacked as item views stack lines.
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // Text is cleared so the style draws only the background, selection and focus.
    opt.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    painter->save();
    painter->setFont(opt.font);
    painter->setPen(opt.palette.color(opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    const QFontMetrics metrics(opt.font);
    // The first baseline sits one ascent below the top, and each further line one font height
    // lower, matching the count in noteLinesFor.
    int baseline = area.top() + metrics.ascent();
    for (const QString& line : lines.shown) {
        painter->drawText(QPoint(area.left(), baseline), line);
        baseline += metrics.height();
    }
    painter->restore();
}

bool NoteCellDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                 const QModelIndex& index)
{
    if (event->type() != QEvent::ToolTip || !m_isNoteCell(index))
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString note = index.data(Qt::DisplayRole).toString();
    // An empty note hides any tooltip, and returning true suppresses the default one.
    if (note.isEmpty()) {
        QToolTip::hideText();
        return true;
    }
    // Passing the cell's rectangle hides the tip once the pointer leaves the cell.
    QToolTip::showText(event->globalPos(), note, view, option.rect);
    return true;
}

} // namespace orvane
