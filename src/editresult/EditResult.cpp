/*
 * Sets up the result entry dialog: its object name, Korean title, font and fixed size.
 */
#include "editresult/EditResult.h"

#include "app/Fonts.h"

namespace orvane {

TfmEditResult::TfmEditResult(QWidget* parent) : ModalForm(parent)
{
    setObjectName(QStringLiteral("fmEditResult"));
    setWindowTitle(QStringLiteral("삼담결과 등록"));
    setFont(koreanFont(9));
    setFixedSize(498, 203);
}

} // namespace orvane
