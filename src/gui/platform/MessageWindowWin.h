#pragma once

// A hidden top-level window of a class and caption of our choosing, so that
// other programs find it with FindWindow; the window messages sent to it in
// the private range (WM_USER to 0xBFFF) go to a handler and are answered 0.
// Win32 only, no Qt: the Windows form of WindowMessages uses it, and the
// Windows tests run it without a Qt build.

#include <cstdint>
#include <functional>
#include <string>

namespace orvane::platform {

class MessageWindow final {
public:
    using Handler = std::function<void(std::uint32_t message, std::uint64_t wParam)>;

    MessageWindow(std::wstring windowClass, const std::wstring& caption, Handler handler);
    ~MessageWindow();
    MessageWindow(const MessageWindow&) = delete;
    MessageWindow& operator=(const MessageWindow&) = delete;

    // The window's HWND, or null when it could not be made (lastError() says why).
    [[nodiscard]] void* handle() const noexcept { return m_window; }
    [[nodiscard]] unsigned long lastError() const noexcept { return m_error; }

private:
    std::wstring m_class;
    Handler m_handler;
    void* m_window = nullptr;
    unsigned long m_error = 0;
};

} // namespace orvane::platform
