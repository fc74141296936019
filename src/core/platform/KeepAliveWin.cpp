#include "core/platform/KeepAliveWin.h"

#include <winsock2.h>

#include <mstcpip.h>
#include <ws2tcpip.h>

// Windows 10 1703 and later; older SDK headers lack the names.
#ifndef TCP_MAXRT
#define TCP_MAXRT 5
#endif
#ifndef TCP_KEEPCNT
#define TCP_KEEPCNT 16
#endif

namespace orvane::platform {

std::optional<KeepAliveRefusal> applyKeepAlive(std::uintptr_t socket, const KeepAliveTimes& times)
{
    const auto handle = static_cast<SOCKET>(socket);

    // Switches the probes on with both times, in milliseconds, in one call.
    tcp_keepalive values{};
    values.onoff = 1;
    values.keepalivetime = static_cast<ULONG>(times.idle) * 1000;
    values.keepaliveinterval = static_cast<ULONG>(times.interval) * 1000;
    DWORD returned = 0;
    if (WSAIoctl(handle, SIO_KEEPALIVE_VALS, &values, sizeof values, nullptr, 0, &returned, nullptr, nullptr) != 0)
        return KeepAliveRefusal{"SIO_KEEPALIVE_VALS", WSAGetLastError()};

    // Without these Windows sends its fixed ten probes and keeps unacknowledged
    // data its own time: a dead server is still found within about two
    // minutes, not hours, so a system that lacks them (wine has neither) still
    // connects.
    const int probes = times.probes;
    setsockopt(handle, IPPROTO_TCP, TCP_KEEPCNT, reinterpret_cast<const char*>(&probes), sizeof probes);
    const int maxRetransmit = times.maxRetransmit;
    setsockopt(handle, IPPROTO_TCP, TCP_MAXRT, reinterpret_cast<const char*>(&maxRetransmit), sizeof maxRetransmit);
    return std::nullopt;
}

} // namespace orvane::platform
