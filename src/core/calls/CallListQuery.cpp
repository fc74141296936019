#include "core/calls/CallListQuery.h"

#include "core/data/DbError.h"

#include <QScopeGuard>

#include <chrono>
#include <thread>

namespace orvane {

namespace {
// The column that names a call.
constexpr QStringView kIdColumn = u"Id";
} // namespace

CallListQuery::CallListQuery(Connection& connection, QObject* parent)
    : QObject(parent), m_connection(connection), m_query(connection)
{
}

template <typename Change>
void CallListQuery::replaceList(Change&& change)
{
    emit aboutToReset();
    const auto done = qScopeGuard([this] { emit reset(); });
    change();
}

void CallListQuery::forgetList()
{
    m_rerunKeptCurrent = false;
    m_marks.open({});
    m_newCallsAdded = 0;
    m_idColumn = -1;
}

void CallListQuery::open(Statement statement)
{
    m_compose = {};
    openStatement(std::move(statement));
}

void CallListQuery::openStatement(Statement statement)
{
    // Raised also when the open fails: what follows the current record then
    // shows that no list is open.
    const auto changed = qScopeGuard([this] { emit currentChanged(); });
    forgetList();
    replaceList([&] {
        m_query.setStatement(std::move(statement));
        m_query.open(kIdColumn);
        markNewCalls(false);
    });
}

void CallListQuery::open(const Composer& compose)
{
    m_compose = compose;
    Statement statement;
    try {
        statement = compose(m_connection);
    } catch (...) {
        // The session is out of reach: the list is closed and takes the
        // statement, escaped by the client library's own rules, to show it;
        // the next re-run composes it again.
        const auto changed = qScopeGuard([this] { emit currentChanged(); });
        forgetList();
        replaceList([&] {
            Connection offline;
            m_query.setStatement(compose(offline));
        });
        throw;
    }
    openStatement(std::move(statement));
}

namespace {

// A server going down still takes connections for some milliseconds and
// then cuts them in their handshake; behind a cluster's proxy the next node
// answers by then.
constexpr auto kHandshakeCutWait = std::chrono::milliseconds(200);

// Runs a read of the list; when it finds the connection lost, runs it once
// more at once, on a new connection. A read changes nothing, so asking twice
// is safe; and a server that went away while a new connection answers at
// once (a cluster's next node behind its proxy) has not failed the
// counsellor. Should that new connection be cut in its handshake, it is made
// once more a moment later. Any other failure is thrown as it is.
template <typename Read>
auto readRetryingLostConnection(Read&& read)
{
    try {
        return read();
    } catch (const DbError& error) {
        if (!error.connectionLost())
            throw;
    }
    try {
        return read();
    } catch (const DbError& error) {
        if (error.stage() != DbError::Stage::Connect || !error.connectionLost())
            throw;
    }
    std::this_thread::sleep_for(kHandshakeCutWait);
    return read();
}

} // namespace

void CallListQuery::refresh()
{
    if (!m_query.isOpen()) {
        const auto changed = qScopeGuard([this] { emit currentChanged(); });
        m_rerunKeptCurrent = false;
        replaceList([this] {
            readRetryingLostConnection([this] {
                if (m_compose)
                    m_query.setStatement(m_compose(m_connection));
                m_query.open(kIdColumn);
            });
            markNewCalls(false);
        });
        return;
    }
    // The grid is reset only once the new answer is here: a failed re-run
    // leaves the list, its current row and its selection as they were.
    ResultSet fresh = readRetryingLostConnection([this] { return m_query.fetch(kIdColumn); });
    const qint64 current = m_query.recNo() > 0 ? m_query.integer(kIdColumn) : 0;
    const bool hadCurrent = m_query.recNo() > 0;
    replaceList([&] {
        m_query.replaceKeeping(std::move(fresh), kIdColumn);
        markNewCalls(true);
    });
    m_rerunKeptCurrent = hadCurrent && m_query.recNo() > 0 && m_query.integer(kIdColumn) == current;
    emit currentChanged();
}

void CallListQuery::setRecNo(int recNo)
{
    if (recNo == m_query.recNo() || recNo < 1 || recNo > m_query.recordCount())
        return;
    m_query.setRecNo(recNo);
    m_rerunKeptCurrent = false;
    m_newCallsAdded = 0;
    unmarkCurrent();
    emit currentChanged();
}

bool CallListQuery::isNewRow(int row) const
{
    return m_marks.anyNew() && m_marks.isNew(idAt(row));
}

qint64 CallListQuery::idAt(int row) const
{
    const ResultSet* answer = m_query.result();
    return answer && m_idColumn >= 0 && row >= 0 && row < answer->rowCount() ? answer->integer(row, m_idColumn) : 0;
}

void CallListQuery::markNewCalls(bool rerun)
{
    const ResultSet* answer = m_query.result();
    m_idColumn = answer ? answer->findColumn(kIdColumn) : -1;
    // Read as the answer was indexed.
    std::vector<qint64> ids = m_query.takeKeys();
    if (rerun) {
        m_newCallsAdded = m_marks.rerun(std::move(ids));
    } else {
        m_marks.open(std::move(ids));
        m_newCallsAdded = 0;
    }
    unmarkCurrent();
}

void CallListQuery::unmarkCurrent()
{
    if (m_query.recNo() > 0)
        m_marks.unmark(idAt(m_query.recNo() - 1));
}

} // namespace orvane
