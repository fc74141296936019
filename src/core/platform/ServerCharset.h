#pragma once

// What the servers' character set holds, for both text converters (ICU's and
// Windows' code page 949); plain C++, as the Windows one is Qt-free.
namespace orvane::platform {

// What code page 949 converts but the servers' euckr does not hold:
// - U+0080 and U+F8F7, which the converters write as the single bytes 0x80
//   and 0xFF; euckr has no single byte above 0x7F, so a strict server refuses
//   the write every time and a lax one stores "?".
// - U+E000..U+E0BB, the private-use characters for the user-defined rows
//   0xC9A1..0xC9FE and 0xFEA1..0xFEFE: the server stores those pairs but has
//   no character for them, so every other reader gets "?".
// - Any surrogate: euckr holds nothing outside the Basic Multilingual Plane,
//   and a lone one (half an emoji) is no character at all.
// Everything else the converters convert, the server holds as the same bytes.
constexpr bool serverRefuses(char16_t unit)
{
    return unit == 0x0080 || (unit >= 0xD800 && unit <= 0xDFFF) || (unit >= 0xE000 && unit <= 0xE0BB) || unit == 0xF8F7;
}

} // namespace orvane::platform
