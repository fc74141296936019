/*
 * Runs Xvfb as a forked child and learns the display number it chose through a pipe handed over
 * with -displayfd. display() holds ":N" only after start returned true. The destructor sends
 * SIGTERM, waits up to about 10 seconds in 100 ms steps, then sends SIGKILL and reaps the child.
 */
#include "support/XServer.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvane::test {

XServer::~XServer()
{
    // m_pid stays -1 when start was never called or fork failed, so no signal is sent.
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid)
            return;
        ::usleep(100'000);
    }
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
}

bool XServer::start(const char* screen)
{
    int fds[2];
    if (::pipe(fds) != 0) {
        m_error = std::strerror(errno);
        return false;
    }
    m_pid = ::fork();
    if (m_pid < 0) {
        m_error = std::strerror(errno);
        return false;
    }
    if (m_pid == 0) {
        // Xvfb writes the display number it chose to the pipe. It goes when
        // the test does, even if the test is killed.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        ::close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    pollfd wait{fds[0], POLLIN, 0};
    char c = 0;
    // Reads one byte at a time until a newline, end of file, or 30 seconds with no data. For
    // example, "99\n" becomes the display ":99".
    while (::poll(&wait, 1, 30'000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    ::close(fds[0]);
    if (number.empty()) {
        m_error = "Xvfb did not start (is it installed? scripts/test installs it)";
        return false;
    }
    m_display = ':' + number;
    return true;
}

} // namespace orvane::test
