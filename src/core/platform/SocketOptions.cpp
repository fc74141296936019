/*
 * Turns on keep-alive with the times of SocketOptions.h. On other systems this is done through
 * setsockopt calls, and on Windows by handing whole seconds to applyKeepAlive.
 */
#include "core/platform/SocketOptions.h"

#include <cerrno>

#ifdef _WIN32
#include "core/platform/KeepAliveWin.h"
#else
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

namespace orvane::platform {
namespace {

int seconds(std::chrono::seconds value)
{
    return static_cast<int>(value.count());
}

} // namespace

#ifndef _WIN32

std::optional<KeepAliveRefusal> enableKeepAlive(NativeSocket socket)
{
    struct Setting {
        int level;
        int option;
        int value;
        const char* name;
    };
    const Setting settings[] = {
        {SOL_SOCKET, SO_KEEPALIVE, 1, "SO_KEEPALIVE"},
        {IPPROTO_TCP, TCP_KEEPIDLE, seconds(kKeepAliveIdle), "TCP_KEEPIDLE"},
        {IPPROTO_TCP, TCP_KEEPINTVL, seconds(kKeepAliveInterval), "TCP_KEEPINTVL"},
        {IPPROTO_TCP, TCP_KEEPCNT, kKeepAliveProbes, "TCP_KEEPCNT"},
        // In milliseconds, unlike the others.
        {IPPROTO_TCP, TCP_USER_TIMEOUT, static_cast<int>(std::chrono::milliseconds(kUserTimeout).count()),
         "TCP_USER_TIMEOUT"},
    };
    // SO_KEEPALIVE goes first and the loop stops at the first refusal, leaving later settings
    // unapplied. errno is read right after the failing call, so it names that call's cause.
    for (const Setting& setting : settings) {
        if (setsockopt(socket, setting.level, setting.option, &setting.value, sizeof setting.value) != 0)
            return KeepAliveRefusal{setting.name, errno};
    }
    return std::nullopt;
}

#else

std::optional<KeepAliveRefusal> enableKeepAlive(NativeSocket socket)
{
    // kUserTimeout goes as whole seconds (60) here, which applyKeepAlive uses for TCP_MAXRT. The
    // other form passes TCP_USER_TIMEOUT 60000 milliseconds.
    const KeepAliveTimes times{seconds(kKeepAliveIdle), seconds(kKeepAliveInterval), kKeepAliveProbes,
                               seconds(kUserTimeout)};
    return applyKeepAlive(socket, times);
}

#endif

} // namespace orvane::platform
