// Writes the Windows clipboard's text (CF_UNICODETEXT) to stdout as UTF-8,
// byte for byte: CR LF stays CR LF. The tour reads what the Windows program
// copied through it, as wine's X11 copy of the text has its line ends changed.
// Exit code 1 when the clipboard holds no text.
#include <windows.h>

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <string>

int main()
{
    if (!OpenClipboard(nullptr))
        return 1;
    std::string text;
    bool found = false;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* wide = static_cast<const wchar_t*>(GlobalLock(data))) {
            const int length = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
            if (length > 0) {
                text.resize(std::size_t(length));
                WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), length, nullptr, nullptr);
                text.pop_back(); // the terminator
                found = true;
            }
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    _setmode(_fileno(stdout), _O_BINARY);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return found ? 0 : 1;
}
