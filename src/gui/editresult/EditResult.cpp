/*
 * Builds the result-entry dialog: a done check box, a free-text note, four result buttons of which
 * one may be chosen, and OK and Cancel. The constructor places the widgets at fixed pixel
 * positions. FormCreate then evens out the result buttons' widths and centres OK and Cancel. Each
 * showing resets the note and the choice in FormShow, unless an entry set through
 * setEntryToRestore is put back. OK stays disabled until a result is chosen and refuses notes the
 * codec cannot encode. Otherwise the recorded modal result ends the dialog, and entry() hands back
 * the note, the choice and the done mark.
 */
#include "gui/editresult/EditResult.h"

#include "core/develop/Develop.h"
#include "core/platform/TextCodec.h"
#include "gui/Fonts.h"
#include "gui/Forms.h"
#include "gui/Messages.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace orvane {
namespace {

// One of the program's glyphs, drawn at 1x and 2x (a 2x screen, or 150 % and
// more, takes the larger).
QIcon glyph(const QString& name)
{
    QIcon icon;
    icon.addFile(QStringLiteral(":/glyphs/%1.png").arg(name));
    icon.addFile(QStringLiteral(":/glyphs/%1@2x.png").arg(name));
    return icon;
}

constexpr int kClientWidth = 498;
constexpr int kClientHeight = 203;
// The face colour of the chosen result button; its text turns white on it.
const QColor kChosen(255, 0, 0);

void paintButton(QPushButton* button, const QColor& face, const QColor& text)
{
    QPalette palette = button->palette();
    // Flat buttons with autofill paint their face from the palette's Button colour, which makes
    // this colour visible.
    palette.setColor(QPalette::Button, face);
    palette.setColor(QPalette::ButtonText, text);
    button->setPalette(palette);
}

} // namespace

ResultForm* newResultForm(QWidget* parent)
{
    return new TfmEditResult(parent);
}

TfmEditResult::TfmEditResult(QWidget* parent) : ResultForm(parent)
{
    setObjectName(QStringLiteral("fmEditResult"));
    setWindowTitle(QStringLiteral("삼담결과 등록"));
    setProgramIcon(this);
    setFont(koreanFont(9));
    setFixedSize(kClientWidth, kClientHeight);

    // menuTop is 203 - 10 - 31 = 162. The panel ends 6 pixels above it, at 162 - 6 - 5 = 151 high.
    const int menuTop = kClientHeight - 10 - 31;
    auto* panel = new QFrame(this);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setGeometry(5, 5, kClientWidth - 10, menuTop - 6 - 5);
    auto* column = new QVBoxLayout(panel);
    // Inside the bevel: with its 1-pixel line the result row is 484 wide.
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);

    auto* top = new QWidget(panel);
    top->setFixedHeight(32);
    auto* topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(10, 0, 0, 0);
    topRow->setSpacing(0);
    cbDone = new QCheckBox(QStringLiteral("결과 등록 확인시 완료처리함"), top);
    cbDone->setObjectName(QStringLiteral("cbDone"));
    topRow->addWidget(cbDone);
    topRow->addStretch(1);
    // Glyph buttons with no action of their own.
    bnCallKeyboard = formButton(QString(), QStringLiteral("bnCallKeyboard"), top);
    bnCallKeyboard->setIcon(glyph(QStringLiteral("keyboard")));
    bnCallKeyboard->setIconSize(QSize(24, 24));
    bnCallKeyboard->setFixedSize(49, 32);
    bnCallKeyboard->setFlat(true);
    bnCallKeyboard->setAccessibleName(QStringLiteral("키보드"));
    bnCallMic = formButton(QString(), QStringLiteral("bnCallMic"), top);
    bnCallMic->setIcon(glyph(QStringLiteral("microphone")));
    bnCallMic->setIconSize(QSize(24, 24));
    bnCallMic->setFixedSize(39, 32);
    bnCallMic->setFlat(true);
    bnCallMic->setAccessibleName(QStringLiteral("마이크"));
    topRow->addWidget(bnCallKeyboard);
    topRow->addWidget(bnCallMic);
    column->addWidget(top);

    mmNote = new QPlainTextEdit(panel);
    mmNote->setObjectName(QStringLiteral("mmNote"));
    mmNote->setFrameShape(QFrame::NoFrame);
    mmNote->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mmNote->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mmNote->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Tab moves to the check box instead of typing a tab; Enter starts a new line.
    mmNote->setTabChangesFocus(true);
    mmNote->setAccessibleName(QStringLiteral("상담노트"));
    column->addWidget(mmNote, 1);

    pnResult = new QFrame(panel);
    pnResult->setObjectName(QStringLiteral("pnResult"));
    pnResult->setFixedHeight(34);
    column->addWidget(pnResult);
    bn1 = formButton(QStringLiteral("-"), QStringLiteral("bn1"), pnResult);
    bn2 = formButton(QStringLiteral("-"), QStringLiteral("bn2"), pnResult);
    bn3 = formButton(QStringLiteral("-"), QStringLiteral("bn3"), pnResult);
    bn4 = formButton(QStringLiteral("-"), QStringLiteral("bn4"), pnResult);
    // The widths as laid out before they are made equal: the row less the margins.
    const int rowWidth = panel->contentsRect().width() - 2;
    // The fourth width is 484 - 8 - 350 = 126. The four widths add up to 476, and the four 2-pixel
    // steps fill the row to 484.
    const int designWidths[4] = {100, 120, 130, rowWidth - 8 - 350};
    int left = 0;
    for (int i = 0; i < 4; ++i) {
        QPushButton* button = resultButtons()[std::size_t(i)];
        button->setFlat(true);
        button->setAutoFillBackground(true);
        // The buttons start at x 1, 103, 225 and 357, so bn4's right edge is at 482.
        button->setGeometry(left + 1, 1, designWidths[i], 32);
        left += designWidths[i] + 2;
        const int choice = i + 1;
        // Starting from "-", this gives each button its place-based accessible name.
        setResultCaption(choice, button->text());
        connect(button, &QPushButton::clicked, this,
                [this, choice] { runHandler([this, choice] { bnClick(choice); }); });
    }

    pnMenu = new QFrame(this);
    pnMenu->setObjectName(QStringLiteral("pnMenu"));
    pnMenu->setGeometry(5, menuTop, kClientWidth - 10, 31);
    bnOK = formButton(QStringLiteral("확인"), QStringLiteral("bnOK"), pnMenu);
    bnCancel = formButton(QStringLiteral("취소"), QStringLiteral("bnCancel"), pnMenu);
    bnOK->setGeometry(1, 0, 70, 31);
    bnCancel->setGeometry(73, 0, 70, 31);
    connect(bnOK, &QPushButton::clicked, this, formHandler(this, &TfmEditResult::bnOKClick));
    connect(bnCancel, &QPushButton::clicked, this, formHandler(this, &TfmEditResult::bnCancelClick));

    setTabOrder(mmNote, cbDone);
    // FormCreate reads the geometries set above. ClearButton paints all four buttons plain,
    // because m_choice is still 0.
    FormCreate();
    ClearButton();
}

void TfmEditResult::FormCreate()
{
    // With the 488-wide menu and 70-wide buttons, OK lands at 173 and Cancel at 245.
    centreButtonPair(pnMenu, bnOK, bnCancel);

    int sum = 0;
    for (QPushButton* button : resultButtons())
        sum += button->width();
    // 476 / 4 = 119, so bn1 spans x 1 to 119, bn2 starts at 122 and bn3 at 243. The +3 after
    // right() leaves 2-pixel gaps.
    const int width = sum / 4;
    const int rowRight = bn4->geometry().right();
    bn1->resize(width, bn1->height());
    bn2->setGeometry(bn1->geometry().right() + 3, 1, bn1->width(), bn1->height());
    bn3->setGeometry(bn2->geometry().right() + 3, 1, bn1->width(), bn1->height());
    // bn4 fills the rest of the row.
    const int bn4Left = bn3->geometry().right() + 3;
    // rowRight was read before any resize. bn4 therefore starts at 364 and is 482 - 364 + 1 = 119
    // wide, absorbing any remainder of the division.
    bn4->setGeometry(bn4Left, 1, rowRight - bn4Left + 1, bn1->height());

    mmNote->clear();
}

void TfmEditResult::showEvent(QShowEvent* event)
{
    ModalForm::showEvent(event);
    // An error in FormShow shows the error box, but the dialog still opens and takes focus.
    runHandler([this] { FormShow(); });
    (m_lastFocus ? m_lastFocus : mmNote)->setFocus();
}

void TfmEditResult::hideEvent(QHideEvent* event)
{
    m_lastFocus = focusWidget();
    // Later showings keep the place the dialog had; only the first is centred.
    setAttribute(Qt::WA_Moved);
    ModalForm::hideEvent(event);
}

void TfmEditResult::FormShow()
{
    // bnClick enables OK again once a result is chosen.
    bnOK->setEnabled(false);
    mmNote->clear();
    m_choice = 0;
    ClearButton();
    // A note whose write failed comes back for its call, with its choice.
    if (m_restore) {
        // Stored notes use CRLF line ends, as entry() writes them. They are turned back into the
        // editor's LF line ends here.
        mmNote->setPlainText(QString(m_restore->note).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        // A choice outside 1 to 4, such as 0, restores the note without a choice, so OK stays
        // disabled.
        if (m_restore->choice >= 1 && m_restore->choice <= 4)
            bnClick(m_restore->choice);
        // Only the next showing restores the entry; later ones start empty.
        m_restore.reset();
    }
}

void TfmEditResult::setResultCaption(int choice, const QString& caption)
{
    // Out-of-range choices are ignored.
    if (choice < 1 || choice > 4)
        return;
    QPushButton* button = resultButtons()[std::size_t(choice - 1)];
    button->setText(caption);
    // A button still captioned "-" is named by its place for a screen reader.
    button->setAccessibleName(caption == u"-" || caption.isEmpty() ? QStringLiteral("상담결과 %1").arg(choice)
                                                                   : QString());
}

ResultEntry TfmEditResult::entry() const
{
    // LF becomes CRLF, so "a\nb" is returned as "a\r\nb". The choice is 0 if none was chosen.
    return {mmNote->toPlainText().replace(u'\n', QStringLiteral("\r\n")), m_choice, cbDone->isChecked()};
}

void TfmEditResult::ClearButton()
{
    const auto buttons = resultButtons();
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        // With m_choice 0 no index matches, and every button is painted plain.
        const bool chosen = int(i) + 1 == m_choice;
        // The plain face is the dialog's own Button colour, not a fixed colour.
        paintButton(buttons[i], chosen ? kChosen : palette().color(QPalette::Button), chosen ? Qt::white : Qt::black);
    }
}

void TfmEditResult::bnClick(int choice)
{
    m_choice = choice;
    ClearButton();
    bnOK->setEnabled(true);
}

void TfmEditResult::bnOKClick()
{
    // Refused here, with the note still open, rather than lost at the write.
    if (const auto character = codec::firstUnencodable(mmNote->toPlainText())) {
        showMessage(substitute(u"저장할 수 없는 문자[%s]가 있습니다.", {*character}));
        // Returning without a modal result keeps the dialog open with the note intact.
        return;
    }
    // formHandler ends the dialog with OK once this returns.
    setModalResult(mrOk);
}

void TfmEditResult::bnCancelClick()
{
    // formHandler ends the dialog with Cancel once this returns.
    setModalResult(mrCancel);
}

} // namespace orvane
