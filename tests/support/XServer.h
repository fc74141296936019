#pragma once

#include <string>

#include <sys/types.h>

namespace orvane::test {

// An X server of the test's own (Xvfb), started before the application
// object exists, so the windows under test are real X windows. Ended when
// this object goes.
class XServer final {
public:
    XServer() = default;
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // Starts Xvfb on a free display; false with `error()` set when it cannot.
    [[nodiscard]] bool start(const char* screen = "1024x768x24");
    // ":N"
    [[nodiscard]] const std::string& display() const noexcept { return m_display; }
    [[nodiscard]] const std::string& error() const noexcept { return m_error; }

private:
    pid_t m_pid = -1;
    std::string m_display;
    std::string m_error;
};

} // namespace orvane::test
