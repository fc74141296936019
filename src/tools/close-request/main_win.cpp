// orvane-close-request [WPARAM], Windows form: sends window message 1025 with
// the given word parameter (32777 unless given) to every top-level window of
// class TfmMain. Exit status: 0 sent to at least one window, 1 no window found
// or none took it, 2 bad arguments.
#include "gui/platform/CloseRequest.h"

#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using namespace orvane::closerequest;

// A window that does not answer within this time is hung or gone.
constexpr UINT kAnswerTimeoutMs = 5000;

bool parseWParam(const char* text, std::uint32_t& value)
{
    // Digits only: strtoul alone would take signs, blanks and trailing garbage.
    if (*text == '\0')
        return false;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9')
            return false;
    }
    errno = 0;
    const unsigned long long parsed = std::strtoull(text, nullptr, 10);
    if (errno == ERANGE || parsed > UINT32_MAX)
        return false;
    value = static_cast<std::uint32_t>(parsed);
    return true;
}

std::vector<HWND> findWindows()
{
    std::vector<HWND> found;
    for (HWND window = FindWindowExW(nullptr, nullptr, kWindowClassW, nullptr); window;
         window = FindWindowExW(nullptr, window, kWindowClassW, nullptr))
        found.push_back(window);
    return found;
}

// Sent rather than posted, so a window that closed in the meantime or never
// answers does not count as sent.
bool sendMessage(HWND window, std::uint32_t wParam)
{
    DWORD_PTR answer = 0;
    return SendMessageTimeoutW(window, kMessage, wParam, 0, SMTO_ABORTIFHUNG, kAnswerTimeoutMs, &answer) != 0;
}

int usage(const char* program)
{
    std::fprintf(stderr, "usage: %s [WPARAM]\n  WPARAM: unsigned decimal number below 2^32 (default %u)\n",
                 program, kCloseParam);
    return 2;
}

} // namespace

int main(int argc, char* argv[])
{
    const char* program = argc > 0 ? argv[0] : "orvane-close-request";
    std::uint32_t wParam = kCloseParam;
    if (argc > 2)
        return usage(program);
    if (argc == 2 && !parseWParam(argv[1], wParam)) {
        std::fprintf(stderr, "%s: not a word parameter: '%s'\n", program, argv[1]);
        return usage(program);
    }

    const std::vector<HWND> windows = findWindows();
    int sent = 0;
    for (const HWND window : windows) {
        if (sendMessage(window, wParam))
            ++sent;
    }

    if (sent == 0) {
        if (windows.empty())
            std::fprintf(stderr, "%s: no %s window found\n", program, kWindowClass);
        else
            std::fprintf(stderr, "%s: no %s window took the message\n", program, kWindowClass);
        return 1;
    }
    return 0;
}
