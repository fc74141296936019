// Every caption of the three windows is whole at 1x in the Korean font Qt
// falls back to for "맑은 고딕": no button, label, radio button or check box
// is narrower or lower than its text. The grids' cells and the note row may
// cut their text; they are no controls of this kind.
#include "gui/Fonts.h"
#include "gui/editresult/EditResult.h"
#include "gui/login/login.h"
#include "gui/main/Main.h"
#include "gui/SignInContext.h"

#include <QCheckBox>
#include <QFontInfo>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QStyleOptionToolButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace orvane;

namespace {

// The room a control gives its text, and the text's size in its font, as the
// style lays the control out when it paints it.
struct Fit {
    QSize room;
    QSize needed;
};

QSize textSize(const QWidget* control, const QString& text)
{
    const QFontMetrics metrics(control->font());
    return {metrics.horizontalAdvance(text), metrics.height()};
}

Fit fitOf(const QLabel* label)
{
    // Inside the frame and the margin; an indent moves the text off the side
    // it is aligned to.
    const int margin = label->margin();
    QRect room = label->contentsRect().adjusted(margin, margin, -margin, -margin);
    const int indent = std::max(label->indent(), 0);
    if (label->alignment() & (Qt::AlignLeft | Qt::AlignRight))
        room.setWidth(room.width() - indent);
    return {room.size(), textSize(label, label->text())};
}

Fit fitOf(const QToolButton* button)
{
    // The style's frame around the label, then the glyph and 4 pixels before
    // the text (QCommonStyle's tool button label with the text beside the icon).
    QStyleOptionToolButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    option.toolButtonStyle = button->toolButtonStyle();
    option.subControls = QStyle::SC_ToolButton;
    QStyle* style = button->style();
    const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, button);
    const QRect room = style->subControlRect(QStyle::CC_ToolButton, &option, QStyle::SC_ToolButton, button)
                           .adjusted(frame, frame, -frame, -frame);
    QSize needed = textSize(button, button->text());
    if (!button->icon().isNull() && button->toolButtonStyle() == Qt::ToolButtonTextBesideIcon) {
        const QSize glyph = button->icon().actualSize(button->iconSize());
        needed = {needed.width() + glyph.width() + 4, std::max(needed.height(), glyph.height())};
    }
    return {room.size(), needed};
}

Fit fitOf(const QAbstractButton* button, QStyle::SubElement contents)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    if (const auto* push = qobject_cast<const QPushButton*>(button); push && push->isFlat())
        option.features |= QStyleOptionButton::Flat;
    const QRect room = button->style()->subElementRect(contents, &option, button);
    return {room.size(), textSize(button, button->text())};
}

// Lays a window out as showing it would, without showing it: the main window
// would connect to its server when shown. Parents come before their children
// in findChildren's order, so each layout gets its widget's final size.
void layOut(QWidget* window)
{
    window->ensurePolished();
    QList<QWidget*> widgets{window};
    widgets += window->findChildren<QWidget*>();
    for (QWidget* widget : widgets) {
        if (widget->window() == window && widget->layout())
            widget->layout()->activate();
    }
}

// The window's own controls whose text does not fit, one line each; `count`
// is how many were measured.
QStringList cutTexts(QWidget* window, int& count)
{
    layOut(window);
    QStringList cut;
    count = 0;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (widget->window() != window || !widget->isVisibleTo(window))
            continue;
        Fit fit;
        QString text;
        if (const auto* label = qobject_cast<QLabel*>(widget)) {
            text = label->text();
            fit = fitOf(label);
        } else if (const auto* tool = qobject_cast<QToolButton*>(widget)) {
            text = tool->text();
            fit = fitOf(tool);
        } else if (const auto* check = qobject_cast<QCheckBox*>(widget)) {
            text = check->text();
            fit = fitOf(check, QStyle::SE_CheckBoxContents);
        } else if (const auto* radio = qobject_cast<QRadioButton*>(widget)) {
            text = radio->text();
            fit = fitOf(radio, QStyle::SE_RadioButtonContents);
        } else if (const auto* push = qobject_cast<QPushButton*>(widget)) {
            text = push->text();
            fit = fitOf(push, QStyle::SE_PushButtonContents);
        } else {
            continue;
        }
        // The glyph-only buttons and the glyphs beside the bar captions.
        if (text.isEmpty())
            continue;
        ++count;
        if (fit.needed.width() > fit.room.width() || fit.needed.height() > fit.room.height())
            cut << QStringLiteral("%1 \"%2\": needs %3x%4, has %5x%6")
                       .arg(widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                                           : widget->objectName(),
                            text)
                       .arg(fit.needed.width())
                       .arg(fit.needed.height())
                       .arg(fit.room.width())
                       .arg(fit.room.height());
    }
    return cut;
}

// Every text of the window fits, and the expected number of texts was measured
// (so a control the search misses fails instead of passing unmeasured).
void expectAllFit(QWidget* window, int expectedTexts)
{
    int count = 0;
    const QStringList cut = cutTexts(window, count);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
    QCOMPARE(count, expectedTexts);
}

// The result captions of the demo data, the longest the program is shown with.
void captionResults(TfmEditResult& dialog)
{
    const QString captions[] = {QStringLiteral("상담완료"), QStringLiteral("재상담필요"), QStringLiteral("기관연계"),
                                QStringLiteral("부재중")};
    for (int choice = 1; choice <= 4; ++choice)
        dialog.setResultCaption(choice, captions[choice - 1]);
}

} // namespace

class tst_textfit : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        installKoreanFontSubstitutes();
        // Measured in the font the windows really get, which must draw Hangul.
        const QFont font = koreanFont(9);
        const QString family = QFontInfo(font).family();
        QVERIFY2(QFont::substitutes(font.family()).contains(family, Qt::CaseInsensitive),
                 qPrintable(QStringLiteral("\"맑은 고딕\" resolves to %1, none of its substitutes; is fonts-nanum "
                                           "installed?")
                                .arg(family)));
        QVERIFY(QFontMetrics(font).inFontUcs4(U'상'));
        qInfo("Korean font: %s", qPrintable(family));
    }

    void signInDialogFits()
    {
        SignInContext context;
        TfmLogin dialog(context);
        // Three row labels, the check box, OK and Cancel.
        expectAllFit(&dialog, 6);
    }

    void mainWindowFits()
    {
        QTemporaryDir folder;
        const SignInContext context{.CurDir = folder.path(), .MyHost = {}, .MyUCode = {}};
        TfmMain window(context);
        // Two bar captions, the countdown and the counter, five bar buttons,
        // the two filter buttons.
        expectAllFit(&window, 11);
    }

    void resultDialogFits()
    {
        TfmEditResult dialog;
        captionResults(dialog);
        // The done box, four result buttons, OK and Cancel.
        expectAllFit(&dialog, 7);
    }
};

QTEST_MAIN(tst_textfit)
#include "tst_textfit.moc"
