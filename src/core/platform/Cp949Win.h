#pragma once

// Code page 949 through Windows' own converter, with the same answers as the
// ICU form (TextCodec.cpp): the same refusals, the same bytes, the same
// characters for every byte string, unreadable ones included. Standard C++
// and Win32 only, so it is built and compared without Qt; on Windows the
// codec functions of TextCodec.h wrap it (TextCodecWin.cpp).

#include <optional>
#include <string>
#include <string_view>

namespace orvane::platform::cp949 {

// The bytes, or nothing when the text holds a character the servers cannot.
[[nodiscard]] std::optional<std::string> encode(std::u16string_view text);
// The first character the servers cannot hold: a whole code point, or a lone
// surrogate as it stands.
[[nodiscard]] std::optional<std::u16string> firstUnencodable(std::u16string_view text);
// Never fails: what cannot be read shows as U+FFFD.
[[nodiscard]] std::u16string decode(std::string_view bytes);

} // namespace orvane::platform::cp949
