#include "core/platform/Cp949Win.h"

#include "core/platform/ServerCharset.h"

#include <windows.h>

#include <climits>

namespace orvane::platform::cp949 {
namespace {

constexpr UINT kCodePage = 949;
constexpr char16_t kUnreadable = 0xFFFD;

const wchar_t* wide(std::u16string_view text)
{
    // wchar_t is UTF-16 on Windows.
    static_assert(sizeof(wchar_t) == sizeof(char16_t));
    return reinterpret_cast<const wchar_t*>(text.data());
}

bool fitsInt(std::size_t size)
{
    return size <= static_cast<std::size_t>(INT_MAX);
}

// Every lead byte of the code page takes a second byte in 0x40..0x7E or
// 0x80..0xFE, even where the pair means nothing; any other byte ends the
// unreadable lead before it and is read again on its own. ICU reads pairs this
// way, so both forms show the same number of U+FFFD for the same bytes.
bool canFollowLead(unsigned char byte)
{
    return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFE);
}

// One byte or one pair as its character, U+FFFD when it has none.
// MB_ERR_INVALID_CHARS also refuses single bytes that do have a character of
// their own (0xFF under wine), so a refusal is checked again without it:
// a character that is not the code page's default one is a real one.
char16_t readUnit(const char* bytes, int size)
{
    static const wchar_t defaultCharacter = [] {
        CPINFOEXW info{};
        return GetCPInfoExW(kCodePage, 0, &info) ? info.UnicodeDefaultChar : L'?';
    }();
    wchar_t out[2];
    if (MultiByteToWideChar(kCodePage, MB_ERR_INVALID_CHARS, bytes, size, out, 2) == 1)
        return static_cast<char16_t>(out[0]);
    if (MultiByteToWideChar(kCodePage, 0, bytes, size, out, 2) == 1 && out[0] != defaultCharacter)
        return static_cast<char16_t>(out[0]);
    return kUnreadable;
}

// MB_ERR_INVALID_CHARS fails a whole text for one bad byte, so a text that
// fails it is read a character at a time.
std::u16string decodeByUnits(std::string_view bytes)
{
    std::u16string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte < 0x80) {
            text += static_cast<char16_t>(byte);
            ++i;
        } else if (!IsDBCSLeadByteEx(kCodePage, byte)) {
            text += readUnit(bytes.data() + i, 1);
            ++i;
        } else if (i + 1 < bytes.size() && canFollowLead(static_cast<unsigned char>(bytes[i + 1]))) {
            text += readUnit(bytes.data() + i, 2);
            i += 2;
        } else {
            // A lead byte before a byte that cannot follow it, or at the very
            // end: the text stands alone and never continues in the next one.
            text += kUnreadable;
            ++i;
        }
    }
    return text;
}

} // namespace

std::optional<std::string> encode(std::u16string_view text)
{
    if (text.empty())
        return std::string();
    for (const char16_t unit : text)
        if (serverRefuses(unit))
            return std::nullopt;
    if (!fitsInt(text.size()))
        return std::nullopt;
    const int length = static_cast<int>(text.size());
    // No best fit: a character without its own bytes is refused, never sent
    // as a look-alike or as "?".
    BOOL usedDefault = FALSE;
    const int size =
        WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, wide(text), length, nullptr, 0, nullptr, &usedDefault);
    if (size <= 0 || usedDefault)
        return std::nullopt;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, wide(text), length, bytes.data(), size, nullptr,
                            &usedDefault)
            != size
        || usedDefault)
        return std::nullopt;
    return bytes;
}

std::optional<std::u16string> firstUnencodable(std::u16string_view text)
{
    if (encode(text))
        return std::nullopt;
    for (std::size_t i = 0; i < text.size();) {
        const bool pair = text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00
                          && text[i + 1] <= 0xDFFF;
        const std::u16string_view character = text.substr(i, pair ? 2 : 1);
        if (!encode(character))
            return std::u16string(character);
        i += character.size();
    }
    return std::nullopt;
}

std::u16string decode(std::string_view bytes)
{
    if (bytes.empty())
        return std::u16string();
    if (!fitsInt(bytes.size()))
        return decodeByUnits(bytes);
    const int length = static_cast<int>(bytes.size());
    const int size = MultiByteToWideChar(kCodePage, MB_ERR_INVALID_CHARS, bytes.data(), length, nullptr, 0);
    if (size <= 0)
        return decodeByUnits(bytes);
    std::u16string text(static_cast<std::size_t>(size), u'\0');
    if (MultiByteToWideChar(kCodePage, MB_ERR_INVALID_CHARS, bytes.data(), length,
                            reinterpret_cast<wchar_t*>(text.data()), size)
        != size)
        return decodeByUnits(bytes);
    return text;
}

} // namespace orvane::platform::cp949
