// The Windows form of the text boundary: code page 949 through Windows' own
// converter (Cp949Win.cpp), with the ICU form's answers; built instead of
// TextCodec.cpp on Windows, where Qt has no ICU converter for code page 949.
#include "core/platform/TextCodec.h"

#include "core/platform/Cp949Win.h"

#include <string_view>

namespace orvane {
namespace {

std::u16string_view units(const QString& text)
{
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

QString fromUnits(std::u16string_view text)
{
    return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

} // namespace

namespace codec {

QByteArray toServer(const QString& text)
{
    if (std::optional<std::string> bytes = platform::cp949::encode(units(text)))
        return QByteArray(bytes->data(), static_cast<qsizetype>(bytes->size()));
    throw UnencodableTextError(firstUnencodable(text).value_or(QString()));
}

QString fromServer(QByteArrayView bytes)
{
    return fromUnits(platform::cp949::decode(std::string_view(bytes.data(), static_cast<std::size_t>(bytes.size()))));
}

std::optional<QString> firstUnencodable(const QString& text)
{
    if (std::optional<std::u16string> character = platform::cp949::firstUnencodable(units(text)))
        return fromUnits(*character);
    return std::nullopt;
}

} // namespace codec
} // namespace orvane
