#pragma once

#include <chrono>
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

// Turns on keep-alive probes with the times above on a connected TCP socket.
// A socket that refuses them is a failed connect (DbError, code 0): it would
// still work, but a dead peer would then block the caller for hours, and that
// must not go unnoticed.
void enableKeepAlive(NativeSocket socket);

} // namespace orvane::platform
