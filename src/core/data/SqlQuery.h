#pragma once

#include "core/data/ResultSet.h"
#include "core/data/Statements.h"

#include <optional>

namespace orvane {

class Connection;

// A statement with its answer and a current record, on one connection.
class SqlQuery final {
public:
    explicit SqlQuery(Connection& connection) : m_connection(connection) {}

    // Replacing the statement closes the open answer.
    void setStatement(Statement statement);
    void clearStatement();
    [[nodiscard]] const Statement& statement() const noexcept { return m_statement; }

    // Runs the statement and reads its whole answer; the first row becomes
    // current. With a key column the answer carries its keys (takeKeys).
    void open(QStringView keyColumn = {});
    void close() noexcept
    {
        m_result.reset();
        m_recNo = 0;
    }
    [[nodiscard]] bool isOpen() const noexcept { return m_result.has_value(); }

    // Runs the same statement again and keeps the record whose key column
    // holds the current record's key; the first row when it is gone.
    // With no answer open the statement runs as a fresh open.
    void refresh(QStringView keyColumn);
    // The two halves of refresh, so a caller can act between them: the
    // statement's answer read whole (nothing changes on failure), then put in place.
    [[nodiscard]] ResultSet fetch(QStringView keyColumn = {});
    void replaceKeeping(ResultSet fresh, QStringView keyColumn);

    // 1-based position of the current record; 0 when no answer or no rows.
    [[nodiscard]] int recNo() const noexcept { return m_recNo; }
    [[nodiscard]] int recordCount() const noexcept { return m_result ? m_result->rowCount() : 0; }
    void setRecNo(int recNo);

    // Fields of the current record by column name (any case). With no current
    // record, texts are empty and integers 0; a missing column is an error.
    [[nodiscard]] QString text(QStringView column) const;
    [[nodiscard]] qint64 integer(QStringView column) const;

    [[nodiscard]] const ResultSet* result() const noexcept { return m_result ? &*m_result : nullptr; }
    // The open answer's key numbers, taken from it; empty without.
    [[nodiscard]] std::vector<qint64> takeKeys() noexcept
    {
        return m_result ? m_result->takeKeys() : std::vector<qint64>();
    }

private:
    Connection& m_connection;
    Statement m_statement;
    std::optional<ResultSet> m_result;
    int m_recNo = 0;
};

} // namespace orvane
