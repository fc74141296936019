/*
 * Builds the sign-in dialog, with id, password and phone rows, a save check box, and OK and
 * Cancel, and runs the two-step sign-in on OK. bnOKClick first checks minimum lengths. signIn then
 * asks the directory server, using the id and password, for the counselling server's address,
 * reconnects there and looks up the phone for the counsellor's code, writing both into the shared
 * SignInContext. Once the length checks pass, every path sets a modal result, so one OK click ends
 * the dialog whether or not the sign-in succeeded. setValues and values carry the remembered
 * sign-in in and out.
 */
#include "gui/login/login.h"

#include "core/data/ConnectionProfile.h"
#include "core/data/DbError.h"
#include "core/data/Statements.h"
#include "core/develop/Develop.h"
#include "gui/Fonts.h"
#include "gui/Forms.h"
#include "gui/Messages.h"
#include "gui/SignInContext.h"

#include <QCheckBox>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>

namespace orvane {
namespace {

constexpr int kClientWidth = 228;
constexpr int kClientHeight = 216;
constexpr int kMargin = 10;
constexpr int kBarHeight = 31;
constexpr int kRowHeight = 28;
constexpr int kRowGap = 5;
constexpr int kLabelWidth = 80;
constexpr int kButtonWidth = 70;

// One labelled row: a light strip with a right-aligned label and an edit box.
QLineEdit* addRow(QWidget* panel, int top, const QString& caption, const QString& name)
{
    // For the 208-wide panel, each strip is 188 wide and each edit box 188 - 85 = 103.
    const int width = panel->width() - 2 * kMargin;
    auto* strip = new QFrame(panel);
    strip->setGeometry(kMargin, top, width, kRowHeight);
    strip->setAutoFillBackground(true);
    strip->setBackgroundRole(QPalette::Light);

    QLabel* label = faceLabel(caption, strip);
    label->setGeometry(0, 0, kLabelWidth, kRowHeight);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto* edit = new QLineEdit(strip);
    edit->setObjectName(name);
    edit->setGeometry(kLabelWidth + 5, 0, width - kLabelWidth - 5, kRowHeight);
    edit->setAlignment(Qt::AlignCenter);
    // This lifts QLineEdit's default limit of 32767 characters.
    edit->setMaxLength(std::numeric_limits<int>::max());
    // The row's label, for a screen reader.
    edit->setAccessibleName(caption);
    return edit;
}

// Shows each password character as '#' instead of the style's bullet.
class HashPasswordStyle final : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        // The char16_t value is returned as the int the style hint expects.
        if (hint == SH_LineEdit_PasswordCharacter)
            return u'#';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

TfmLogin::TfmLogin(SignInContext& context, QWidget* parent) : ModalForm(parent), m_context(context)
{
    setObjectName(QStringLiteral("fmLogin"));
    setWindowTitle(QStringLiteral("Orvane Viewer"));
    setProgramIcon(this);
    setFont(koreanFont(9));
    setFixedSize(kClientWidth, kClientHeight);

    // barTop is 216 - 10 - 31 = 175, so the panel is 175 - 20 = 155 high.
    const int barTop = kClientHeight - kMargin - kBarHeight;
    auto* panel = new QFrame(this);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setGeometry(kMargin, kMargin, kClientWidth - 2 * kMargin, barTop - 2 * kMargin);

    etId = addRow(panel, kMargin, QStringLiteral("아이디"), QStringLiteral("etId"));
    // The three rows start at y 10, 43 and 76.
    etPassword =
        addRow(panel, kMargin + kRowHeight + kRowGap, QStringLiteral("패스워드"), QStringLiteral("etPassword"));
    etPhone =
        addRow(panel, kMargin + 2 * (kRowHeight + kRowGap), QStringLiteral("휴대폰번호"), QStringLiteral("etPhone"));
    etPassword->setEchoMode(QLineEdit::Password);
    auto* hashStyle = new HashPasswordStyle;
    // setStyle does not take ownership, so the style is parented to the edit box and is deleted
    // with it.
    hashStyle->setParent(etPassword);
    etPassword->setStyle(hashStyle);

    cbSaveLogin = new QCheckBox(QStringLiteral("계정정보 저장"), panel);
    cbSaveLogin->setObjectName(QStringLiteral("cbSaveLogin"));
    // y is 10 + 84 + 10 + 13 = 117, below the phone row, which ends at 104.
    cbSaveLogin->setGeometry(50, kMargin + 3 * kRowHeight + 2 * kRowGap + 13, panel->width() - 60, 17);

    pnMenu = new QFrame(this);
    pnMenu->setObjectName(QStringLiteral("pnMenu"));
    pnMenu->setGeometry(kMargin, barTop, kClientWidth - 2 * kMargin, kBarHeight);
    bnOK = formButton(QStringLiteral("확인"), QStringLiteral("bnOK"), pnMenu);
    bnCancel = formButton(QStringLiteral("취소"), QStringLiteral("bnCancel"), pnMenu);
    bnOK->setGeometry(1, 0, kButtonWidth, kBarHeight);
    // This is a starting place only; FormShow re-centres the pair.
    bnCancel->setGeometry(1 + kButtonWidth + 2, 0, kButtonWidth, kBarHeight);

    setTabOrder(etId, etPassword);
    setTabOrder(etPassword, cbSaveLogin);
    // The check box sits between the password and the phone in Tab order, though it lies below the
    // phone row on screen.
    setTabOrder(cbSaveLogin, etPhone);

    connect(bnOK, &QPushButton::clicked, this, formHandler(this, &TfmLogin::bnOKClick));
    connect(bnCancel, &QPushButton::clicked, this, formHandler(this, &TfmLogin::bnCancelClick));
}

void TfmLogin::showEvent(QShowEvent* event)
{
    ModalForm::showEvent(event);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    runHandler([this] { FormShow(); });
    etId->setFocus();
}

void TfmLogin::setValues(const LoginValues& values)
{
    etId->setText(values.id);
    etPassword->setText(values.password);
    etPhone->setText(values.phone);
    cbSaveLogin->setChecked(values.save);
}

LoginValues TfmLogin::values() const
{
    return {etId->text(), etPassword->text(), etPhone->text(), cbSaveLogin->isChecked()};
}

void TfmLogin::FormShow()
{
    // With the 208-wide bar, OK lands at 33 and Cancel at 105.
    centreButtonPair(pnMenu, bnOK, bnCancel);
}

void TfmLogin::bnCancelClick()
{
    setModalResult(mrCancel);
}

void TfmLogin::bnOKClick()
{
    struct Check {
        QLineEdit* edit;
        int minimum;
        const char16_t* message;
    };
    // Minimums count UTF-16 units. The first field that is too short gets the message and the
    // focus, and no modal result is set, so the dialog stays open.
    const Check checks[] = {
        {etId, 4, u"아이디를 입력하여 주십시오"},
        {etPassword, 4, u"패스워드를 입력하여 주십시오"},
        {etPhone, 11, u"휴대폰번호를 입력하여 주십시오"},
    };
    for (const Check& check : checks) {
        if (check.edit->text().size() < check.minimum) {
            showMessage(QString::fromUtf16(check.message));
            check.edit->setFocus();
            return;
        }
    }

    try {
        signIn();
    } catch (const std::exception& error) {
        // The statement is shown with the password masked, then why it failed;
        // a server not reached gets a word in Korean first.
        const QString statement = Q11.statement().shownText;
        // When the statement text is empty, only the error's own text is shown.
        QString text = statement.isEmpty() ? errorText(error) : statement + u'\n' + errorText(error);
        // Only errors raised at the connect stage get the Korean network notice in front.
        if (const auto* db = dynamic_cast<const DbError*>(&error); db && db->stage() == DbError::Stage::Connect)
            text.prepend(
                QStringLiteral("서버에 접속하지 못했습니다. 네트워크 연결을 확인하시고, 계속되면 관리자에게 알려 "
                               "주십시오.\n\n"));
        showMessage(text);
        // A failed sign-in ends the dialog with Cancel.
        setModalResult(mrCancel);
    }
}

void TfmLogin::signIn()
{
    // The guard disconnects C1 on every exit from this method, including exceptions and the early
    // returns below.
    const auto disconnect = qScopeGuard([this] { C1.disconnect(); });

    C1.connect(ConnectionProfile::directory());
    Q11.setStatement(statements::managerLookup(C1, etId->text(), etPassword->text()));
    Q11.open();
    // Cancel is recorded before either lookup is checked, so both not-found returns end the dialog
    // with Cancel; only the last line turns it into OK.
    setModalResult(mrCancel);
    if (Q11.recordCount() == 0) {
        showMessage(QStringLiteral("아이디 또는 비밀번호 또는 폰번호를 잘못 입력하였습니다."));
        return;
    }

    // The counselling server's address comes from the "ip" field of the manager lookup.
    m_context.MyHost = Q11.text(u"ip");
    C1.disconnect();
    // The same connection object is reused, now pointed at the counselling server named by that
    // address.
    C1.connect(ConnectionProfile::counselling(m_context.MyHost));
    Q11.setStatement(statements::phoneLookup(C1, etPhone->text()));
    Q11.open();
    if (Q11.recordCount() == 0) {
        showMessage(substitute(u"사용자폰이[%s] 등록되어 있지 않습니다.", {etPhone->text()}));
        // MyHost has already been written to the context even though this path ends with Cancel.
        return;
    }

    // The counsellor's code is read from the "ucode" field of the phone lookup.
    m_context.MyUCode = Q11.text(u"ucode");
    setModalResult(mrOk);
}

} // namespace orvane
