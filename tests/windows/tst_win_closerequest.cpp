// The close request on Windows: the program's hidden window is found by its
// class with FindWindow, and the Windows orvane-close-request delivers the
// message to it with the word parameter given; other message numbers reach it
// as themselves, and every one is answered 0. The tool's exit codes follow
// what it found.
//
//   tst_win_closerequest      (orvane-close-request.exe beside it)
#include "gui/platform/CloseRequest.h"
#include "gui/platform/MessageWindowWin.h"

#include "Check.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

using namespace orvane;
using orvane::wintest::check;
using orvane::wintest::failures;

namespace {

using Delivery = std::pair<std::uint32_t, std::uint64_t>;

// Runs the sender and dispatches the messages it sends meanwhile, as the
// program's event loop does; its exit code, or -1 when it could not run.
int runSender(const std::wstring& arguments)
{
    std::wstring commandLine = L"orvane-close-request.exe" + (arguments.empty() ? L"" : L" " + arguments);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        std::printf("cannot start orvane-close-request.exe (error %lu)\n", GetLastError());
        return -1;
    }
    CloseHandle(process.hThread);
    const ULONGLONG deadline = GetTickCount64() + 30000;
    DWORD exitCode = static_cast<DWORD>(-1);
    for (;;) {
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) {
            std::printf("orvane-close-request.exe did not end within 30 s\n");
            TerminateProcess(process.hProcess, 99);
            break;
        }
        const DWORD wait =
            MsgWaitForMultipleObjects(1, &process.hProcess, FALSE, static_cast<DWORD>(deadline - now), QS_ALLINPUT);
        if (wait == WAIT_OBJECT_0) {
            GetExitCodeProcess(process.hProcess, &exitCode);
            break;
        }
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    CloseHandle(process.hProcess);
    return static_cast<int>(exitCode);
}

} // namespace

int main()
{
    std::vector<Delivery> delivered;
    {
        platform::MessageWindow window(
            closerequest::kWindowClassW, closerequest::kWindowCaption,
            [&](std::uint32_t message, std::uint64_t wParam) { delivered.emplace_back(message, wParam); });
        const HWND handle = static_cast<HWND>(window.handle());
        check(handle != nullptr, "the hidden window is made");
        if (!handle)
            return 1;

        // What another program sees.
        check(FindWindowW(L"TfmMain", nullptr) == handle, "FindWindow finds it by the class TfmMain");
        check(FindWindowW(nullptr, L"Orvane Viewer") == handle, "FindWindow finds it by the caption Orvane Viewer");
        check(!IsWindowVisible(handle), "it is not visible");
        check(GetAncestor(handle, GA_PARENT) == GetDesktopWindow(), "it is a top-level window");

        check(runSender(L"") == 0 && delivered == std::vector<Delivery>{{WM_USER + 1, 32777}},
              "the sender without argument delivers WM_USER+1 with 32777 once, and exits 0");
        delivered.clear();
        check(runSender(L"32776") == 0 && delivered == std::vector<Delivery>{{WM_USER + 1, 32776}},
              "the sender with 32776 delivers that word parameter, not the close request");
        delivered.clear();
        for (const char* bad : {"abc", "-1", "4294967296", "\"\"", "1 2"})
            check(runSender(std::wstring(bad, bad + std::strlen(bad))) == 2,
                  std::string("the argument(s) ") + bad + " exit 2");
        check(delivered.empty(), "a bad argument sends nothing");

        // Another message number reaches the handler as itself, so only the
        // close request's own number can close the program.
        // Sent straight to the window: answered 0 and handed on as it came.
        const auto sendDirect = [&](UINT message) {
            DWORD_PTR answer = 1;
            const bool ok = SendMessageTimeoutW(handle, message, 32777, 0, SMTO_ABORTIFHUNG, 5000, &answer) != 0
                            && answer == 0 && delivered == std::vector<Delivery>{{message, 32777}};
            delivered.clear();
            return ok;
        };
        check(sendDirect(WM_USER + 2), "WM_USER+2 with 32777 arrives as WM_USER+2 and is answered 0");
        check(sendDirect(WM_USER + 1), "the close request sent directly is answered 0");
    }

    check(FindWindowW(L"TfmMain", nullptr) == nullptr, "the window goes with its owner");
    check(runSender(L"") == 1 && delivered.empty(), "without the window the sender exits 1");

    std::printf("%d failed\n", failures);
    return failures == 0 ? 0 : 1;
}
