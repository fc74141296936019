#include "core/platform/TextCodec.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace orvane {
namespace {

// ICU's name for code page 949 with all 11,172 Hangul syllables; "CP949" is
// an IBM code page without them.
constexpr const char* kServerEncoding = "windows-949-2000";

bool isAscii(QByteArrayView bytes)
{
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// One converter each, made once: opening an ICU converter is not cheap.
// After an error ICU's converter is not usable again, so it is made anew, in
// place: Qt's ICU error counting points at the converter's own address, so
// a converter must never be moved or assigned.
std::optional<QStringEncoder>& encoderSlot()
{
    static std::optional<QStringEncoder> slot;
    return slot;
}

std::optional<QStringDecoder>& decoderSlot()
{
    static std::optional<QStringDecoder> slot;
    return slot;
}

// Encodes, reporting failure instead of the converter's silent "?".
std::optional<QByteArray> tryEncode(QStringView text)
{
    std::optional<QStringEncoder>& enc = encoderSlot();
    if (!enc)
        enc.emplace(kServerEncoding);
    QByteArray bytes = enc->encode(text);
    if (enc->hasError()) {
        enc.emplace(kServerEncoding);
        return std::nullopt;
    }
    return bytes;
}

} // namespace

UnencodableTextError::UnencodableTextError(const QString& character)
    : AppError(QStringLiteral("서버의 문자집합(euckr)으로 보낼 수 없는 문자[%1]가 있습니다.").arg(character)),
      m_character(character)
{
}

namespace codec {

QByteArray toServer(const QString& text)
{
    if (auto bytes = tryEncode(text))
        return *bytes;
    throw UnencodableTextError(firstUnencodable(text).value_or(QString()));
}

QString fromServer(QByteArrayView bytes)
{
    if (isAscii(bytes))
        return QString::fromLatin1(bytes);
    std::optional<QStringDecoder>& dec = decoderSlot();
    if (!dec)
        dec.emplace(kServerEncoding);
    QString text = dec->decode(bytes);
    if (dec->hasError())
        dec.emplace(kServerEncoding);
    return text;
}

std::optional<QString> firstUnencodable(const QString& text)
{
    if (tryEncode(text))
        return std::nullopt;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype width = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const QStringView character = QStringView(text).mid(i, width);
        if (!tryEncode(character))
            return character.toString();
        i += width;
    }
    return std::nullopt;
}

} // namespace codec
} // namespace orvane
