#include "core/platform/SocketOptions.h"

#include "core/data/DbError.h"

#include <QString>

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include "core/platform/KeepAliveWin.h"
#else
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

namespace orvane::platform {
namespace {

[[noreturn]] void refused(const char* option, const QString& reason)
{
    throw DbError(0, QStringLiteral("서버 연결에 끊김 감지(%1)를 설정하지 못했습니다: %2")
                         .arg(QLatin1StringView(option), reason));
}

int seconds(std::chrono::seconds value)
{
    return static_cast<int>(value.count());
}

} // namespace

#ifndef _WIN32

namespace {

void set(NativeSocket socket, int level, int option, int value, const char* name)
{
    if (setsockopt(socket, level, option, &value, sizeof value) != 0) {
        const int error = errno;
        refused(name, QString::fromLocal8Bit(std::strerror(error)));
    }
}

} // namespace

void enableKeepAlive(NativeSocket socket)
{
    set(socket, SOL_SOCKET, SO_KEEPALIVE, 1, "SO_KEEPALIVE");
    set(socket, IPPROTO_TCP, TCP_KEEPIDLE, seconds(kKeepAliveIdle), "TCP_KEEPIDLE");
    set(socket, IPPROTO_TCP, TCP_KEEPINTVL, seconds(kKeepAliveInterval), "TCP_KEEPINTVL");
    set(socket, IPPROTO_TCP, TCP_KEEPCNT, kKeepAliveProbes, "TCP_KEEPCNT");
    // In milliseconds, unlike the others.
    set(socket, IPPROTO_TCP, TCP_USER_TIMEOUT, static_cast<int>(std::chrono::milliseconds(kUserTimeout).count()),
        "TCP_USER_TIMEOUT");
}

#else

void enableKeepAlive(NativeSocket socket)
{
    const KeepAliveTimes times{seconds(kKeepAliveIdle), seconds(kKeepAliveInterval), kKeepAliveProbes,
                               seconds(kUserTimeout)};
    if (const std::optional<KeepAliveRefusal> refusal = applyKeepAlive(socket, times))
        refused(refusal->option, qt_error_string(refusal->error));
}

#endif

} // namespace orvane::platform
