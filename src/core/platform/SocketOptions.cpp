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

namespace {

// The first setting the socket refuses ends the list.
bool set(NativeSocket socket, int level, int option, int value, const char* name,
         std::optional<KeepAliveRefusal>& refusal)
{
    if (setsockopt(socket, level, option, &value, sizeof value) == 0)
        return true;
    refusal = KeepAliveRefusal{name, errno};
    return false;
}

} // namespace

std::optional<KeepAliveRefusal> enableKeepAlive(NativeSocket socket)
{
    std::optional<KeepAliveRefusal> refusal;
    // User time-out in milliseconds, unlike the others.
    set(socket, SOL_SOCKET, SO_KEEPALIVE, 1, "SO_KEEPALIVE", refusal)
        && set(socket, IPPROTO_TCP, TCP_KEEPIDLE, seconds(kKeepAliveIdle), "TCP_KEEPIDLE", refusal)
        && set(socket, IPPROTO_TCP, TCP_KEEPINTVL, seconds(kKeepAliveInterval), "TCP_KEEPINTVL", refusal)
        && set(socket, IPPROTO_TCP, TCP_KEEPCNT, kKeepAliveProbes, "TCP_KEEPCNT", refusal)
        && set(socket, IPPROTO_TCP, TCP_USER_TIMEOUT, static_cast<int>(std::chrono::milliseconds(kUserTimeout).count()),
               "TCP_USER_TIMEOUT", refusal);
    return refusal;
}

#else

std::optional<KeepAliveRefusal> enableKeepAlive(NativeSocket socket)
{
    const KeepAliveTimes times{seconds(kKeepAliveIdle), seconds(kKeepAliveInterval), kKeepAliveProbes,
                               seconds(kUserTimeout)};
    return applyKeepAlive(socket, times);
}

#endif

} // namespace orvane::platform
