/*
 * Builds the small widgets and placements that the program's forms share: form and bar buttons,
 * face-coloured labels, bar rows, window centring and clipboard text. Each builder creates its
 * widget under the given parent, which takes ownership. It sets the widget's look and returns it
 * for the caller to place. barTitle and infoLabel start from faceLabel, so a change there reaches
 * them too. centreInsideScreen and centreButtonPair only move and resize widgets that already
 * exist, so they read whatever sizes those widgets have when they are called.
 */
#include "gui/Forms.h"

#include "gui/Fonts.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>

namespace orvane {

QPushButton* formButton(const QString& caption, const QString& name, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    // Together with the two lines below, this means no Enter press in a dialog ever clicks the
    // button; only the mouse does.
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QToolButton* barButton(const QString& text, const QString& name, QStyle::StandardPixmap glyph, QSize size,
                       QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    // The glyph comes from the parent's style, so the parent must not be null.
    button->setIcon(parent->style()->standardIcon(glyph));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    button->setFont(koreanFont(8));
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(size);
    return button;
}

QLabel* faceLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAutoFillBackground(true);
    // With autofill on, the Button role paints the label in the button-face colour instead of the
    // window colour.
    label->setBackgroundRole(QPalette::Button);
    return label;
}

void centreInsideScreen(QWidget* window)
{
    const QScreen* screen = window->screen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    // The frame, as the window system draws it around the window.
    const QSize frame = window->frameGeometry().size() - window->size();
    // This only ever shrinks the window. With a 1920x1040 area and a 16x31 frame the limit is
    // 1904x1009, so a 1000x1100 window becomes 1000x1009.
    window->resize(window->size().boundedTo(available.size() - frame));
    const QSize whole = window->size() + frame;
    // For an area from x 0 to 1919 (centre 959) and a whole width of 1016, x is 959 - 508 = 451.
    const QPoint centred = available.center() - QPoint(whole.width() / 2, whole.height() / 2);
    // The clamp keeps the top-left corner inside the area, so a window as large as the area starts
    // at the area's corner with its title bar on screen.
    window->move(centred.x() < available.left() ? available.left() : centred.x(),
                 centred.y() < available.top() ? available.top() : centred.y());
}

void setProgramIcon(QWidget* window)
{
    window->setWindowIcon(QIcon(QStringLiteral(":/icons/orvane-viewer.png")));
}

QLabel* barTitle(const QString& text, QStyle::StandardPixmap glyph, QWidget* bar)
{
    QLabel* label = faceLabel(text, bar);
    label->setFont(koreanFont(8, true));
    label->setFixedWidth(80);
    // The glyph is a child of the label, so it moves with the label.
    auto* icon = new QLabel(label);
    icon->setPixmap(bar->style()->standardIcon(glyph).pixmap(24, 24));
    // The glyph is centred on the bar's current height, so the bar needs its final height (for
    // example from barRow) before this call.
    icon->setGeometry(2, (bar->height() - 24) / 2, 24, 24);
    // 28 is the glyph's 2-pixel offset plus its 24-pixel width plus a 2-pixel gap, so the text
    // starts clear of the glyph.
    label->setIndent(28);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

QLabel* infoLabel(const QString& name, QWidget* parent)
{
    QLabel* label = faceLabel(QStringLiteral("-"), parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(koreanFont(9));
    QPalette palette = label->palette();
    // The text is black whatever the palette's text colour is.
    palette.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(palette);
    return label;
}

QHBoxLayout* barRow(QWidget* bar, int height)
{
    bar->setFixedHeight(height);
    auto* row = new QHBoxLayout(bar);
    // Without margins or spacing, the bar's controls sit edge to edge.
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    return row;
}

void centreButtonPair(const QWidget* bar, QWidget* first, QWidget* second)
{
    // This assumes both buttons are as wide as the first one. A 208-wide bar with 70-wide buttons
    // gives (208 - 142) / 2 = 33, so the buttons land at 33 and 105. Each button keeps its own y.
    const int left = (bar->width() - 2 * (first->width() + 1)) / 2;
    first->move(left, first->y());
    second->move(left + first->width() + 2, second->y());
}

void putOnClipboard(const QString& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

} // namespace orvane
