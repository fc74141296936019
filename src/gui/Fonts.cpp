/*
 * Maps the windows' Korean family to whichever listed Korean font is installed, and builds fonts
 * of that family at a given size and weight.
 */
#include "gui/Fonts.h"

#include <QStringList>

namespace orvane {
namespace {
const QString kKoreanFamily = QStringLiteral("맑은 고딕");
}

void installKoreanFontSubstitutes()
{
    QFont::insertSubstitutions(kKoreanFamily, {QStringLiteral("Malgun Gothic"), QStringLiteral("NanumGothic"),
                                               QStringLiteral("NanumBarunGothic"), QStringLiteral("Noto Sans CJK KR"),
                                               QStringLiteral("UnDotum")});
}

QFont koreanFont(int pointSize, bool bold)
{
    QFont font(kKoreanFamily, pointSize);
    font.setBold(bold);
    return font;
}

} // namespace orvane
