#include "core/platform/TextCodec.h"

#include "core/platform/ServerCharset.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace orvane {
namespace {

// ICU's name for code page 949 with all 11,172 Hangul syllables; "CP949" is
// an IBM code page without them.
constexpr const char* kServerEncoding = "windows-949-2000";

// Every call stands alone: a text ending in half a character is an error of
// that text, never the start of the next one.
constexpr QStringConverter::Flags kStateless = QStringConverter::Flag::Stateless;

using platform::serverRefuses;

enum class Scan { Ascii, Convert, Refused };

Scan scan(QStringView text)
{
    Scan result = Scan::Ascii;
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit < 0x80)
            continue;
        if (serverRefuses(unit))
            return Scan::Refused;
        result = Scan::Convert;
    }
    return result;
}

bool isAscii(QByteArrayView bytes)
{
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// One converter each, made once: opening an ICU converter is not free.
// Qt 6.4 counts ICU's errors through the converter's own address, so a
// converter is never moved or assigned. Its error count never goes back to
// zero, so after an error it is made anew, in place, before the next call.
std::optional<QStringEncoder>& encoderSlot()
{
    static std::optional<QStringEncoder> slot;
    if (!slot)
        slot.emplace(kServerEncoding, kStateless);
    return slot;
}

std::optional<QStringDecoder>& decoderSlot()
{
    static std::optional<QStringDecoder> slot;
    if (!slot)
        slot.emplace(kServerEncoding, kStateless);
    return slot;
}

// Encodes, reporting failure instead of the converter's silent "?".
std::optional<QByteArray> tryEncode(QStringView text)
{
    switch (scan(text)) {
    case Scan::Ascii:
        return text.toLatin1();
    case Scan::Refused:
        return std::nullopt;
    case Scan::Convert:
        break;
    }
    std::optional<QStringEncoder>& enc = encoderSlot();
    QByteArray bytes = enc->encode(text);
    if (enc->hasError()) {
        enc.emplace(kServerEncoding, kStateless);
        return std::nullopt;
    }
    return bytes;
}

} // namespace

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
    QString text = dec->decode(bytes);
    if (!dec->hasError())
        return text;
    // A lead byte at the very end is dropped as an unfinished character. With
    // a byte after it, it shows as U+FFFD like any unreadable byte, so no byte
    // vanishes and the text cannot be written back as something shorter.
    dec.emplace(kServerEncoding, kStateless);
    text = dec->decode(bytes.toByteArray() + ' ');
    text.chop(1);
    dec.emplace(kServerEncoding, kStateless);
    return text;
}

std::optional<QString> firstUnencodable(const QString& text)
{
    if (tryEncode(text))
        return std::nullopt;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype width =
            (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ? 2 : 1;
        const QStringView character = QStringView(text).mid(i, width);
        if (!tryEncode(character))
            return character.toString();
        i += width;
    }
    return std::nullopt;
}

} // namespace codec
} // namespace orvane
