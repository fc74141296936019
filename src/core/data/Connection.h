#pragma once

#include "core/data/ConnectionProfile.h"
#include "core/data/ResultSet.h"

#include <QString>

#include <memory>

struct st_mysql;

namespace orvane {

// One connection to a MySQL server. Text crosses it as euckr (code page 949);
// every failure is thrown as DbError with the client's or server's own text.
class Connection final {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Connects with the profile, closing any earlier connection first.
    void connect(const ConnectionProfile& profile);
    void disconnect() noexcept;
    [[nodiscard]] bool isConnected() const noexcept { return m_state != State::Closed; }
    // The server dropped the session: the next statement connects again.
    [[nodiscard]] bool isLost() const noexcept { return m_state == State::Lost; }

    // Runs a statement and reads its whole answer, with the numbers of its
    // key column if one is named (ResultSet::takeKeys).
    [[nodiscard]] ResultSet query(const QString& sql, QStringView keyColumn = {});
    // Runs a statement without an answer; returns the rows it matched.
    quint64 execute(const QString& sql);

    // The text escaped for use between single quotes in a statement, by the
    // rules of the session that will run it: a lost connection connects again
    // first. Throws UnencodableTextError, or DbError when that connect fails.
    [[nodiscard]] QString escape(const QString& text);

private:
    enum class State { Closed, Open, Lost };
    struct Close {
        void operator()(st_mysql* handle) const noexcept;
    };

    void open(const ConnectionProfile& profile);
    void reconnectIfLost();
    void send(const QString& sql);
    [[noreturn]] void fail();

    std::unique_ptr<st_mysql, Close> m_handle;
    ConnectionProfile m_profile;
    State m_state = State::Closed;
};

} // namespace orvane
