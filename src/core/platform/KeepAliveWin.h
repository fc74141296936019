#pragma once

// Keep-alive probes on a Windows socket, without Qt so the Windows tests run
// it as the program does; SocketOptions.cpp turns a refusal into the failed
// connect.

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

// What the socket refused: the setting's name and the WSA error code.
struct KeepAliveRefusal {
    const char* option;
    int error;
};

// The SOCKET as a number, as mysql_get_socket gives it.
[[nodiscard]] std::optional<KeepAliveRefusal> applyKeepAlive(std::uintptr_t socket, const KeepAliveTimes& times);

} // namespace orvane::platform
