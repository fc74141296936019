#pragma once

#include <QWidget>

namespace orvane {

struct SignInContext;

// The main window: the counsellor's call list and the current call's details.
class TfmMain final : public QWidget {
    Q_OBJECT
public:
    explicit TfmMain(const SignInContext& context, QWidget* parent = nullptr);

private:
    const SignInContext& m_context;
};

} // namespace orvane
