#include "core/data/Connection.h"

#include "core/data/DbError.h"
#include "core/platform/SocketOptions.h"
#include "core/platform/TextCodec.h"

#include <QFile>

#include <mysql.h>
#include <errmsg.h>
#include <mysqld_error.h>

namespace orvane {

void Connection::Close::operator()(MYSQL* handle) const noexcept
{
    mysql_close(handle);
}

namespace {

// The client library's report of what went wrong on a handle.
DbError libraryError(MYSQL* handle)
{
    return DbError(mysql_errno(handle), codec::fromServer(mysql_error(handle)));
}

// Notes and the manager password cross the network. With TLS required, a
// server without it, or whose certificate does not verify, fails the connect
// with the library's own error, shown as any failed connect is.
void applyTls(MYSQL* handle, const TlsSettings& tls)
{
    if (!tls.required) {
        // Off in so many words: a client library whose defaults try TLS and
        // verify the certificate would otherwise refuse servers that have none.
        const my_bool no = 0;
        mysql_options(handle, MYSQL_OPT_SSL_ENFORCE, &no);
        mysql_options(handle, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &no);
        return;
    }
    const QByteArray caFile = QFile::encodeName(tls.caFile);
    if (!caFile.isEmpty())
        mysql_options(handle, MYSQL_OPT_SSL_CA, caFile.constData());
    // Verifying checks the chain and the host name we asked for; enforcing
    // alone would go on in the clear with a server that offers no TLS.
    const my_bool yes = 1;
    mysql_options(handle, MYSQL_OPT_SSL_ENFORCE, &yes);
    mysql_options(handle, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &yes);
}

} // namespace

Connection::Connection()
{
    // Escaping without a connection uses the library's global character
    // tables, which only its initialisation sets up.
    static const bool initialised = mysql_library_init(0, nullptr, nullptr) == 0;
    Q_UNUSED(initialised);
}

Connection::~Connection() = default;

void Connection::connect(const ConnectionProfile& profile)
{
    // Whatever fails here leaves no session: the caller may tell the user to
    // check the way to the server rather than what was sent.
    try {
        open(profile);
    } catch (const DbError& error) {
        throw DbError(error.code(), error.text(), DbError::Stage::Connect);
    }
}

void Connection::open(const ConnectionProfile& profile)
{
    disconnect();
    m_profile = profile;
    // The client library takes an empty host as its local socket, which would
    // reach whatever server runs on this machine instead of the one named.
    if (profile.host.isEmpty())
        throw DbError(0, QStringLiteral("서버 주소가 비어 있어 접속할 수 없습니다."));

    std::unique_ptr<MYSQL, Close> handle(mysql_init(nullptr));
    if (!handle)
        throw DbError(CR_OUT_OF_MEMORY, QStringLiteral("MySQL client out of memory"));

    const unsigned int timeout = ConnectionProfile::connectTimeoutSeconds;
    // Reconnecting behind our back could send a failed write a second time.
    const my_bool reconnect = 0;
    const unsigned int tcp = MYSQL_PROTOCOL_TCP;
    mysql_options(handle.get(), MYSQL_SET_CHARSET_NAME, ConnectionProfile::characterSet);
    mysql_options(handle.get(), MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    mysql_options(handle.get(), MYSQL_OPT_RECONNECT, &reconnect);
    mysql_options(handle.get(), MYSQL_OPT_PROTOCOL, &tcp);
    applyTls(handle.get(), profile.tls);

    const QByteArray host = codec::toServer(profile.host);
    const QByteArray account = codec::toServer(profile.account);
    const QByteArray password = codec::toServer(profile.password);
    const QByteArray database = codec::toServer(profile.database);
    // Found rows: an update reports the rows it matched, also those it left unchanged.
    if (!mysql_real_connect(handle.get(), host.constData(), account.constData(), password.constData(),
                            database.constData(), ConnectionProfile::port, nullptr, CLIENT_FOUND_ROWS))
        throw libraryError(handle.get());
    // A server started with autocommit off would keep every write in an open
    // transaction, seen by this session only and rolled back when it ends.
    if (mysql_autocommit(handle.get(), 1) != 0)
        throw libraryError(handle.get());
    // One known mode, whatever the server's: strict, so that an append that
    // outgrows the packet limit is refused instead of turning the call's whole
    // note into NULL with a warning; and none of the flags that change what
    // the statements mean (EMPTY_STRING_IS_NULL would make the empty entry
    // NULL and wipe the note, ORACLE, ANSI_QUOTES, PAD_CHAR_TO_FULL_LENGTH …).
    // Escaping follows it: the library learns the session's mode from the
    // server's answer. Only flags MySQL and MariaDB both know. A COMMIT ends
    // the transaction and nothing more, whatever the server's completion_type
    // (CHAIN would leave every later statement in a transaction that is never
    // committed, RELEASE would close the session).
    static constexpr char mode[] = "SET SESSION sql_mode='STRICT_TRANS_TABLES,STRICT_ALL_TABLES,"
                                   "ERROR_FOR_DIVISION_BY_ZERO,NO_ENGINE_SUBSTITUTION',completion_type=0";
    if (mysql_real_query(handle.get(), mode, sizeof mode - 1) != 0)
        throw libraryError(handle.get());
    // A result is appended in a short transaction that holds the call's row.
    // Should the program or its network path vanish in the middle of one,
    // the server rolls it back once it has been idle this long, instead of
    // keeping the row locked until it notices the connection is gone (hours
    // for a path that vanished without a word). A server without the
    // variable (MySQL, older MariaDB) keeps its own ways.
    static constexpr char idleTransaction[] = "SET SESSION idle_transaction_timeout=10";
    if (mysql_real_query(handle.get(), idleTransaction, sizeof idleTransaction - 1) != 0
        && mysql_errno(handle.get()) != ER_UNKNOWN_SYSTEM_VARIABLE)
        throw libraryError(handle.get());
    // Behind a proxy in front of a Galera cluster, a re-read or the check
    // whether a write landed may reach another node than the write did:
    // reads then wait until this node has applied what the cluster already
    // committed. A server without Galera does not know the variable.
    static constexpr char readOwnWrites[] =
        "SET SESSION wsrep_sync_wait = IF(@@wsrep_on, @@wsrep_sync_wait | 1, @@wsrep_sync_wait)";
    if (mysql_real_query(handle.get(), readOwnWrites, sizeof readOwnWrites - 1) != 0
        && mysql_errno(handle.get()) != ER_UNKNOWN_SYSTEM_VARIABLE)
        throw libraryError(handle.get());
    // Statements have no time limit, so a server whose machine or network path
    // vanished would otherwise hold the window for the system's 2 hours and more.
    if (const auto refusal = platform::enableKeepAlive(mysql_get_socket(handle.get())))
        throw DbError(0, QStringLiteral("서버 연결에 끊김 감지(%1)를 설정하지 못했습니다: %2")
                             .arg(QLatin1StringView(refusal->option), qt_error_string(refusal->error)));
    m_handle = std::move(handle);
    m_state = State::Open;
}

void Connection::disconnect() noexcept
{
    m_handle.reset();
    m_state = State::Closed;
}

void Connection::fail()
{
    DbError error = libraryError(m_handle.get());
    if (error.connectionLost()) {
        m_handle.reset();
        m_state = State::Lost;
    }
    throw error;
}

void Connection::reconnectIfLost()
{
    if (m_state != State::Lost)
        return;
    // The server dropped us after an earlier statement: connect again
    // explicitly, and stay marked lost until that succeeds.
    try {
        connect(m_profile);
    } catch (...) {
        m_state = State::Lost;
        throw;
    }
}

void Connection::send(const QString& sql)
{
    const QByteArray bytes = codec::toServer(sql);
    reconnectIfLost();
    if (m_state != State::Open)
        throw DbError(CR_SERVER_GONE_ERROR, QStringLiteral("서버에 접속되어 있지 않습니다."));
    if (mysql_real_query(m_handle.get(), bytes.constData(), static_cast<unsigned long>(bytes.size())) != 0)
        fail();
}

ResultSet Connection::query(const QString& sql, QStringView keyColumn)
{
    send(sql);
    MYSQL_RES* result = mysql_store_result(m_handle.get());
    if (!result) {
        if (mysql_errno(m_handle.get()) != 0)
            fail();
        throw DbError(0, QStringLiteral("The statement returned no answer"));
    }
    return ResultSet(result, keyColumn);
}

quint64 Connection::execute(const QString& sql)
{
    send(sql);
    // A statement with an answer is read and dropped; one without has none to read.
    const std::unique_ptr<MYSQL_RES, decltype(&mysql_free_result)> answer(mysql_store_result(m_handle.get()),
                                                                          &mysql_free_result);
    if (!answer && mysql_errno(m_handle.get()) != 0)
        fail();
    return mysql_affected_rows(m_handle.get());
}

QString Connection::escape(const QString& text)
{
    // Refuse what the server cannot hold before anything else.
    (void)codec::toServer(text);
    // Escaping follows the live session's rules (NO_BACKSLASH_ESCAPES among
    // them): a lost connection is connected again first, never guessed at.
    reconnectIfLost();

    // Only ASCII characters ever need escaping, and the client library's
    // euckr rules do not know code page 949's extra double-byte pairs (it
    // would mangle them), so it sees the ASCII runs only.
    QString out;
    out.reserve(text.size() + 8);
    QByteArray run;
    QByteArray escaped;
    const auto flush = [&] {
        if (run.isEmpty())
            return;
        escaped.resize(run.size() * 2 + 1);
        // Never connected (the statement catalogue's tests): the library's
        // default rules.
        const auto length =
            m_handle ? mysql_real_escape_string(m_handle.get(), escaped.data(), run.constData(),
                                                static_cast<unsigned long>(run.size()))
                     : mysql_escape_string(escaped.data(), run.constData(), static_cast<unsigned long>(run.size()));
        out += QLatin1StringView(escaped.constData(), static_cast<qsizetype>(length));
        run.clear();
    };
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            run += static_cast<char>(c.unicode());
        } else {
            flush();
            out += c;
        }
    }
    flush();
    return out;
}

} // namespace orvane
