// Keep-alive on a Windows socket as the program sets it after connecting:
// accepted on a live TCP connection and switched on there, refused with the
// setting's name on a handle that is no socket. With --hold it then prints
// "PORT <n>", the connection's local port, and keeps the connection until a
// line arrives on its input, so keepalive.sh can read the probe timer the
// system set (wine's sockets are the host's).
//
//   tst_win_keepalive [--hold]
#include "core/platform/KeepAliveWin.h"
#include "core/platform/SocketOptions.h"

#include <winsock2.h>

#include <ws2tcpip.h>

#include "Check.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

using namespace orvane::platform;

namespace {

using orvane::wintest::check;
using orvane::wintest::failures;

// The program's times (SocketOptions.h), as SocketOptions.cpp passes them.
KeepAliveTimes programTimes()
{
    return {static_cast<int>(kKeepAliveIdle.count()), static_cast<int>(kKeepAliveInterval.count()), kKeepAliveProbes,
            static_cast<int>(kUserTimeout.count())};
}

} // namespace

int main(int argc, char* argv[])
{
    const bool hold = argc == 2 && std::strcmp(argv[1], "--hold") == 0;
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) {
        std::printf("FAIL: WSAStartup\n");
        return 1;
    }

    const SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    const SOCKET client = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (listener == INVALID_SOCKET || client == INVALID_SOCKET
        || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 1) != 0
        || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0
        || connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        std::printf("FAIL: no loopback connection (error %d)\n", WSAGetLastError());
        return 1;
    }
    const SOCKET server = accept(listener, nullptr, nullptr);

    const auto refusal = applyKeepAlive(client, programTimes());
    check(!refusal, "a connected socket takes the keep-alive settings");
    DWORD on = 0;
    int size = sizeof on;
    check(getsockopt(client, SOL_SOCKET, SO_KEEPALIVE, reinterpret_cast<char*>(&on), &size) == 0 && on == 1,
          "keep-alive is on");

    const auto notSocket = applyKeepAlive(INVALID_SOCKET, programTimes());
    check(notSocket && std::strcmp(notSocket->option, "SIO_KEEPALIVE_VALS") == 0 && notSocket->error == WSAENOTSOCK,
          "a handle that is no socket is refused, naming SIO_KEEPALIVE_VALS");

    if (hold && failures == 0) {
        sockaddr_in local{};
        int localLength = sizeof local;
        getsockname(client, reinterpret_cast<sockaddr*>(&local), &localLength);
        std::printf("PORT %u\n", ntohs(local.sin_port));
        std::fflush(stdout);
        std::string line;
        std::getline(std::cin, line);
    }
    closesocket(server);
    closesocket(client);
    closesocket(listener);
    WSACleanup();
    std::printf("%d failed\n", failures);
    return failures == 0 ? 0 : 1;
}
