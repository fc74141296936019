// The program's manifest at work: this program is linked with the program's
// own resource file, so Windows must load the common controls for it from
// their version 6 assembly, as it does for the program. (The DPI declaration
// cannot be seen at work under wine, which makes every program per-monitor
// aware; check_resources.cmake reads it back from the executable instead.)
#include <windows.h>

#include "Check.h"

#include <cstdio>
#include <cwctype>
#include <string>

namespace {

using orvane::wintest::check;
using orvane::wintest::failures;

} // namespace

int main()
{
    check(FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24)) != nullptr,
          "the executable holds manifest resource 1");

    ACTCTX_SECTION_KEYED_DATA redirection{};
    redirection.cbSize = sizeof redirection;
    check(
        FindActCtxSectionStringW(0, nullptr, ACTIVATION_CONTEXT_SECTION_DLL_REDIRECTION, L"comctl32.dll", &redirection),
        "the process's activation context redirects comctl32.dll");

    std::wstring path(MAX_PATH, L'\0');
    const HMODULE controls = LoadLibraryW(L"comctl32.dll");
    path.resize(controls ? GetModuleFileNameW(controls, path.data(), MAX_PATH) : 0);
    for (wchar_t& c : path)
        c = static_cast<wchar_t>(std::towlower(c));
    std::printf("comctl32.dll loaded from %ls\n", path.c_str());
    check(path.find(L"\\winsxs\\") != std::wstring::npos
              && path.find(L"microsoft.windows.common-controls_6595b64144ccf1df_6.0.") != std::wstring::npos,
          "the common controls come from their version 6 assembly");

    std::printf("%d failed\n", failures);
    return failures == 0 ? 0 : 1;
}
