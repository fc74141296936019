#pragma once

#include <QString>
#include <QStyle>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;
class QWidget;

namespace orvane {

// The pieces the program's forms are built from, so each form lays out its
// controls and nothing else.

// A push button of a form: never takes the focus or acts as the default
// button (no key presses it), with the hand cursor.
[[nodiscard]] QPushButton* formButton(const QString& caption, const QString& name, QWidget* parent);

// A flat button of a window's bar: a glyph beside its text, fixed size, no focus.
[[nodiscard]] QToolButton* barButton(const QString& text, const QString& name, QStyle::StandardPixmap glyph, QSize size,
                                     QWidget* parent);

// A label painted on the button face, as the forms' captions and counters are.
[[nodiscard]] QLabel* faceLabel(const QString& text, QWidget* parent);
// A bar's caption: bold 8-point text, 80 wide, behind a 24-pixel glyph.
[[nodiscard]] QLabel* barTitle(const QString& text, QStyle::StandardPixmap glyph, QWidget* bar);
// A counter or countdown: centred black 9-point text, "-" until set.
[[nodiscard]] QLabel* infoLabel(const QString& name, QWidget* parent);
// A bar of fixed height whose controls stand in one row without gaps.
[[nodiscard]] QHBoxLayout* barRow(QWidget* bar, int height);

// Puts two buttons side by side, 2 pixels apart, centred in their bar.
void centreButtonPair(const QWidget* bar, QWidget* first, QWidget* second);

// Places a shown window centred on its screen, whole (frame included) inside
// the screen's available area (without the taskbar): a window taller or wider
// than that, at a large text scale, is made smaller, and its layout's
// stretching part (a list) gives up the room.
void centreInsideScreen(QWidget* window);

// Gives a window the program's icon (message boxes keep their own).
void setProgramIcon(QWidget* window);

// Replaces what the clipboard holds with plain text.
void putOnClipboard(const QString& text);

} // namespace orvane
