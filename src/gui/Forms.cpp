#include "gui/Forms.h"

#include "gui/Fonts.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace orvane {

QPushButton* formButton(const QString& caption, const QString& name, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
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
    label->setBackgroundRole(QPalette::Button);
    return label;
}

void setProgramIcon(QWidget* window)
{
    window->setWindowIcon(QIcon(QStringLiteral(":/icons/orvane-viewer.png")));
}

void centreButtonPair(const QWidget* bar, QWidget* first, QWidget* second)
{
    const int left = (bar->width() - 2 * (first->width() + 1)) / 2;
    first->move(left, first->y());
    second->move(left + first->width() + 2, second->y());
}

} // namespace orvane
