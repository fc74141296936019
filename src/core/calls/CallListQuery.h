#pragma once

#include "core/calls/NewCallMarks.h"
#include "core/data/Connection.h"
#include "core/data/SqlQuery.h"

#include <QObject>

#include <functional>

namespace orvane {

class Connection;

// The call list's query: the one owner of the listed calls and of the current
// record. The grid, the detail panel, the record buttons and the counter all
// follow its currentChanged signal.
class CallListQuery final : public QObject {
    Q_OBJECT
public:
    explicit CallListQuery(Connection& connection, QObject* parent = nullptr);

    // Makes the statement the list's (closing the open list) and runs it; the
    // first row becomes current. On failure no list is open and the error is
    // thrown; currentChanged is raised either way.
    void open(Statement statement);
    // The same with a statement composed for the connection's session (its
    // text values escaped by it). Where the session cannot be had, the list
    // still takes the statement, composed by the client library's rules to
    // be shown, and the next re-run composes it again.
    using Composer = std::function<Statement(Connection&)>;
    void open(const Composer& compose);
    // Runs the same statement again and keeps the current call by its Id (the
    // first row when it is gone). With no list open the composed statement
    // runs as a fresh open. A read that finds the connection lost runs once
    // more at once on a new connection; a failure after that is thrown, and
    // the old list then stays.
    void refresh();
    // Makes a row current (1-based), as a click in the grid does.
    void setRecNo(int recNo);

    // True when the last change was a re-run that found the current call
    // again (wherever it now stands): the grid then keeps its place.
    [[nodiscard]] bool rerunKeptCurrent() const noexcept { return m_rerunKeptCurrent; }

    // Whether the call at a row (0-based) is new: one a re-run brought that the
    // answer before it lacked; it stays new until it becomes the current
    // record. An opening marks none. The grid asks for every cell it paints,
    // so no Id is read while no call is marked.
    [[nodiscard]] bool isNewRow(int row) const;
    // How many calls the last change marked new.
    [[nodiscard]] qsizetype newCallsAdded() const noexcept { return m_newCallsAdded; }
    // Whether the open list holds the call.
    [[nodiscard]] bool lists(qint64 id) const { return m_marks.lists(id); }
    // The Id of a row (0-based), 0 without one.
    [[nodiscard]] qint64 idAt(int row) const;

    [[nodiscard]] bool isOpen() const noexcept { return m_query.isOpen(); }
    [[nodiscard]] int recNo() const noexcept { return m_query.recNo(); }
    [[nodiscard]] int recordCount() const noexcept { return m_query.recordCount(); }
    [[nodiscard]] const ResultSet* result() const noexcept { return m_query.result(); }
    [[nodiscard]] const Statement& statement() const noexcept { return m_query.statement(); }

    // Fields of the current record by column name; empty or 0 without one.
    [[nodiscard]] QString text(QStringView column) const { return m_query.text(column); }
    [[nodiscard]] qint64 integer(QStringView column) const { return m_query.integer(column); }

signals:
    void aboutToReset();
    void reset();
    // The current record changed, or the list was opened (also in vain) or re-run.
    void currentChanged();

private:
    template <typename Change>
    void replaceList(Change&& change);
    void openStatement(Statement statement);
    // What belongs to the list that goes: its marks and where it stood.
    void forgetList();

    // The answer's Ids, to tell the calls the next answer adds.
    void markNewCalls(bool rerun);
    void unmarkCurrent();

    Connection& m_connection;
    SqlQuery m_query;
    Composer m_compose;
    bool m_rerunKeptCurrent = false;
    int m_idColumn = -1;
    NewCallMarks m_marks;
    qsizetype m_newCallsAdded = 0;
};

} // namespace orvane
