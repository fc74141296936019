#pragma once

// Keep-alive probes on a Windows socket, without Qt so the Windows tests run
// it as the program does; the connection turns a refusal into a
// failed connect.

#include "core/platform/SocketOptions.h"

#include <cstdint>
#include <optional>

namespace orvane::platform {

// In seconds, like the Linux settings.
struct KeepAliveTimes {
    int idle;          // quiet time before the first probe
    int interval;      // between unanswered probes
    int probes;        // unanswered probes before the connection is given up
    int maxRetransmit; // how long sent data may go unacknowledged
};

// The SOCKET as a number, as mysql_get_socket gives it.
[[nodiscard]] std::optional<KeepAliveRefusal> applyKeepAlive(std::uintptr_t socket, const KeepAliveTimes& times);

} // namespace orvane::platform
