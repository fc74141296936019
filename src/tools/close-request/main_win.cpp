// orvane-close-request [WPARAM], Windows form: sends window message 1025 with
// the given word parameter (32777 unless given) to every top-level window of
// class TfmMain. Exit status: 0 sent to at least one window, 1 no window found
// or none took it, 2 bad arguments.
#include "tools/close-request/Arguments.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

using namespace orvane::closerequest;

// A window that does not answer within this time is hung or gone.
constexpr UINT kAnswerTimeoutMs = 5000;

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

} // namespace

int main(int argc, char* argv[])
{
    const char* program = argc > 0 ? argv[0] : "orvane-close-request";
    const std::optional<std::uint32_t> wParam = wParamFromArguments(argc, argv);
    if (!wParam)
        return 2;

    const std::vector<HWND> windows = findWindows();
    int sent = 0;
    for (const HWND window : windows) {
        if (sendMessage(window, *wParam))
            ++sent;
    }

    return exitStatus(program, windows.size(), sent);
}
