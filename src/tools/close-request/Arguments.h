#pragma once

// The command line and exit status of orvane-close-request, the same on every
// system. Command line:
// [WPARAM], an unsigned decimal number below 2^32, the close request's own
// word parameter when not given.

#include "gui/platform/CloseRequest.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace orvane::closerequest {

// Digits only: strtoul alone would take signs, blanks and trailing garbage.
[[nodiscard]] inline std::optional<std::uint32_t> parseWParam(const char* text)
{
    if (*text == '\0')
        return std::nullopt;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9')
            return std::nullopt;
    }
    errno = 0;
    const unsigned long long parsed = std::strtoull(text, nullptr, 10);
    if (errno == ERANGE || parsed > UINT32_MAX)
        return std::nullopt;
    return static_cast<std::uint32_t>(parsed);
}

// The word parameter to send; on bad arguments the usage is printed and
// nothing is given (the program then exits with 2).
[[nodiscard]] inline std::optional<std::uint32_t> wParamFromArguments(int argc, char* argv[])
{
    const char* program = argc > 0 ? argv[0] : "orvane-close-request";
    std::optional<std::uint32_t> wParam = kCloseParam;
    if (argc == 2) {
        wParam = parseWParam(argv[1]);
        if (!wParam)
            std::fprintf(stderr, "%s: not a word parameter: '%s'\n", program, argv[1]);
    }
    if (argc > 2 || !wParam) {
        std::fprintf(stderr, "usage: %s [WPARAM]\n  WPARAM: unsigned decimal number below 2^32 (default %u)\n", program,
                     static_cast<unsigned>(kCloseParam));
        return std::nullopt;
    }
    return wParam;
}

// The exit status once the windows were tried: 0 when one took the message,
// else 1, saying why.
[[nodiscard]] inline int exitStatus(const char* program, std::size_t found, int sent)
{
    if (sent > 0)
        return 0;
    if (found == 0)
        std::fprintf(stderr, "%s: no %s window found\n", program, kWindowClass);
    else
        std::fprintf(stderr, "%s: no %s window took the message\n", program, kWindowClass);
    return 1;
}

} // namespace orvane::closerequest
