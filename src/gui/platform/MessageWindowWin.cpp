#include "gui/platform/MessageWindowWin.h"

#include <windows.h>

namespace orvane::platform {
namespace {

bool isPrivateMessage(UINT message)
{
    return message >= WM_USER && message <= 0xBFFF;
}

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    } else if (isPrivateMessage(message)) {
        const auto* handler = reinterpret_cast<const MessageWindow::Handler*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (handler && *handler) {
            // A copy: the handler may close the program's window and so
            // destroy this one and its handler before it returns.
            const MessageWindow::Handler call = *handler;
            call(message, wParam);
        }
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

MessageWindow::MessageWindow(std::wstring windowClass, const std::wstring& caption, Handler handler)
    : m_class(std::move(windowClass)), m_handler(std::move(handler))
{
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = windowProc;
    wc.hInstance = instance;
    wc.lpszClassName = m_class.c_str();
    // Registered once for the process; a second window of the class shares it.
    if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        m_error = GetLastError();
        return;
    }
    // Top-level, not message-only: FindWindow never sees message-only windows.
    // Never shown; a tool window stays off the taskbar even if it were.
    m_window = CreateWindowExW(WS_EX_TOOLWINDOW, m_class.c_str(), caption.c_str(), WS_OVERLAPPED, 0, 0, 0, 0, nullptr,
                               nullptr, instance, &m_handler);
    if (!m_window)
        m_error = GetLastError();
}

MessageWindow::~MessageWindow()
{
    if (m_window) {
        SetWindowLongPtrW(static_cast<HWND>(m_window), GWLP_USERDATA, 0);
        DestroyWindow(static_cast<HWND>(m_window));
    }
}

} // namespace orvane::platform
