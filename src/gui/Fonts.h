#pragma once

#include <QFont>

namespace orvane {

// The windows ask for "맑은 고딕"; where it is not installed, Qt substitutes
// an installed Korean font. Call once after the application object exists.
void installKoreanFontSubstitutes();

[[nodiscard]] QFont koreanFont(int pointSize, bool bold = false);

} // namespace orvane
