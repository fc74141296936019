#pragma once

#include <chrono>
#include <optional>
#ifdef _WIN32
#include <cstdint>
#endif

namespace orvane::platform {

// The system's handle of a connected socket, as mysql_get_socket gives it.
#ifdef _WIN32
using NativeSocket = std::uintptr_t; // SOCKET
#else
using NativeSocket = int;
#endif

// How soon a connection whose peer has gone silent is given up. Statements
// themselves have no time limit: a live server's kernel answers these probes
// however long a statement runs, so only a vanished machine or network path
// trips them.
inline constexpr std::chrono::seconds kKeepAliveIdle{30};     // quiet time before the first probe
inline constexpr std::chrono::seconds kKeepAliveInterval{10}; // between unanswered probes
inline constexpr int kKeepAliveProbes = 3;
// Covers data sent but never acknowledged (the path vanishing mid-send), where
// no probes run; while probes run it is their deadline too.
inline constexpr std::chrono::seconds kUserTimeout{60};

// A setting the socket refused: its name and the system's error code (errno,
// or on Windows the WSA code).
struct KeepAliveRefusal {
    const char* option;
    int error;
};

// Turns on keep-alive probes with the times above on a connected TCP socket,
// or says which setting the socket refused. The connection would still work
// then, but a dead peer would block the caller for hours, so the caller
// treats a refusal as a failed connect.
[[nodiscard]] std::optional<KeepAliveRefusal> enableKeepAlive(NativeSocket socket);

} // namespace orvane::platform
