// Times how long programs take from their start to their first visible
// window, the way a person waits for them: each program started RUNS times,
// the programs taking turns run by run (so that a machine slowing down for a
// few seconds slows all alike), each ended once its window shows. Prints
// every program's median, fastest and slowest, and each one's median over
// the first program's.
//
//   orvane-startup-timer RUNS FOLDER PROGRAM...
//     FOLDER   the working folder every program starts in
#include "../TimedRuns.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

struct Search {
    DWORD process;
    bool found;
};

BOOL CALLBACK visibleWindowOf(HWND window, LPARAM parameter)
{
    auto* search = reinterpret_cast<Search*>(parameter);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == search->process && IsWindowVisible(window)) {
        search->found = true;
        return FALSE;
    }
    return TRUE;
}

double seconds(LARGE_INTEGER from, LARGE_INTEGER to)
{
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    return double(to.QuadPart - from.QuadPart) / double(frequency.QuadPart);
}

// Milliseconds from the start until a visible window, or -1 when none came
// within 60 s or the program could not start.
double timeOne(const std::wstring& program, const std::wstring& folder)
{
    std::wstring commandLine = L"\"" + program + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    LARGE_INTEGER start;
    QueryPerformanceCounter(&start);
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                        &startup, &process))
        return -1;
    double elapsed = -1;
    for (;;) {
        Search search{process.dwProcessId, false};
        EnumWindows(visibleWindowOf, reinterpret_cast<LPARAM>(&search));
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        if (search.found) {
            elapsed = seconds(start, now) * 1000;
            break;
        }
        if (seconds(start, now) > 60 || WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0)
            break;
        Sleep(2);
    }
    TerminateProcess(process.hProcess, 0);
    WaitForSingleObject(process.hProcess, 10000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return elapsed;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    const int runs = argc >= 4 ? _wtoi(argv[1]) : 0;
    if (runs < 1) {
        std::fwprintf(stderr, L"usage: orvane-startup-timer RUNS FOLDER PROGRAM...\n");
        return 2;
    }
    const std::wstring folder = argv[2];
    const std::vector<std::wstring> programs(argv + 3, argv + argc);
    std::vector<std::vector<double>> times(programs.size());
    for (int run = 0; run < runs; ++run) {
        for (std::size_t turn = 0; turn < programs.size(); ++turn) {
            // Each program first in turn, so none always follows another.
            const std::size_t which = (turn + std::size_t(run)) % programs.size();
            const double ms = timeOne(programs[which], folder);
            if (ms < 0) {
                std::fwprintf(stderr, L"%ls showed no window\n", programs[which].c_str());
                return 1;
            }
            times[which].push_back(ms);
        }
    }
    const double floor = bench::median(times[0]);
    std::wprintf(L"%-28ls %10ls %10ls %10ls %8ls\n", L"program", L"median ms", L"fastest", L"slowest", L"ratio");
    for (std::size_t i = 0; i < programs.size(); ++i) {
        std::wstring name = programs[i].substr(programs[i].find_last_of(L"\\/") + 1);
        const auto [fastest, slowest] = std::minmax_element(times[i].begin(), times[i].end());
        std::wprintf(L"%-28ls %10.0f %10.0f %10.0f %8.2f\n", name.c_str(), bench::median(times[i]), *fastest, *slowest,
                     bench::median(times[i]) / floor);
    }
    return 0;
}
