// Types its argument into the window that has the keyboard, one character
// after the other, through Windows' own input (SendInput with
// KEYEVENTF_UNICODE, as an on-screen keyboard or an input method does):
// under wine the X keyboard can type no Hangul. A line break is Enter.
#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t* argv[])
{
    if (argc != 2) {
        std::fputs("usage: orvane-type-text TEXT\n", stderr);
        return 2;
    }
    for (const wchar_t* c = argv[1]; *c; ++c) {
        INPUT keys[2] = {};
        for (INPUT& key : keys) {
            key.type = INPUT_KEYBOARD;
            if (*c == L'\n') {
                key.ki.wVk = VK_RETURN;
            } else {
                key.ki.wScan = *c;
                key.ki.dwFlags = KEYEVENTF_UNICODE;
            }
        }
        keys[1].ki.dwFlags |= KEYEVENTF_KEYUP;
        if (SendInput(2, keys, sizeof(INPUT)) != 2)
            return 1;
        Sleep(40);
    }
    return 0;
}
