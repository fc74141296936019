#include "main/Main.h"

#include "app/Fonts.h"
#include "main/SignInContext.h"

namespace orvane {

TfmMain::TfmMain(const SignInContext& context, QWidget* parent) : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("fmMain"));
    setWindowTitle(QStringLiteral("Orvane Viewer"));
    setFont(koreanFont(9));
    resize(682, 735);
}

} // namespace orvane
