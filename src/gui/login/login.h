#pragma once

#include "core/data/Connection.h"
#include "core/data/SqlQuery.h"
#include "core/settings/LoginSettings.h"
#include "gui/ModalForm.h"

class QCheckBox;
class QFrame;
class QLineEdit;
class QPushButton;

namespace orvane {

struct SignInContext;

// The sign-in dialog: the directory server checks the manager account and
// names the counselling server, which then checks the counsellor's phone.
// On OK the sign-in context holds the counselling server and the counsellor.
class TfmLogin final : public ModalForm {
    Q_OBJECT
public:
    explicit TfmLogin(SignInContext& context, QWidget* parent = nullptr);

    // The remembered sign-in shown when the dialog opens.
    void setValues(const LoginValues& values);
    // What the dialog holds now.
    [[nodiscard]] LoginValues values() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void bnOKClick();
    void bnCancelClick();
    void signIn();

    QLineEdit* etId;
    QLineEdit* etPassword;
    QLineEdit* etPhone;
    QCheckBox* cbSaveLogin;
    QFrame* pnMenu;
    QPushButton* bnOK;
    QPushButton* bnCancel;

    SignInContext& m_context;
    Connection C1;
    SqlQuery Q11{C1};
};

} // namespace orvane
