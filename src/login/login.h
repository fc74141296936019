#pragma once

#include "app/ModalForm.h"
#include "data/Connection.h"
#include "data/Query.h"

class QCheckBox;
class QFrame;
class QLineEdit;
class QPushButton;

namespace orvane {

struct SignInContext;

// The sign-in dialog: the directory server checks the manager account and
// names the counselling server, which then checks the counsellor's phone.
class TfmLogin final : public ModalForm {
    Q_OBJECT
public:
    explicit TfmLogin(SignInContext& context, QWidget* parent = nullptr);

    QLineEdit* etId;
    QLineEdit* etPassword;
    QLineEdit* etPhone;
    QCheckBox* cbSaveLogin;
    QFrame* pnMenu;
    QPushButton* bnOK;
    QPushButton* bnCancel;

    void FormShow();
    void bnOKClick();
    void bnCancelClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void signIn();

    SignInContext& m_context;
    Connection C1;
    Query Q11{C1};
};

} // namespace orvane
