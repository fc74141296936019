#pragma once

#include "core/data/Connection.h"
#include "core/data/Statements.h"

namespace orvane {

// A statement without an answer, run on one connection.
class Command final {
public:
    explicit Command(Connection& connection) : m_connection(connection) {}

    void setStatement(Statement statement) { m_statement = std::move(statement); }
    [[nodiscard]] const Statement& statement() const noexcept { return m_statement; }

    // Returns the rows the statement matched.
    quint64 execute() { return m_connection.execute(m_statement.text); }

private:
    Connection& m_connection;
    Statement m_statement;
};

} // namespace orvane
