#pragma once

#include "core/AppError.h"

namespace orvane {

// A failure reported by the client library or the server, with its own text
// and error number (0 for failures this layer detects itself).
class DbError final : public AppError {
public:
    enum class Stage {
        Statement,
        Connect, // no session was made: the server was not reached or refused us
    };

    DbError(unsigned int code, const QString& text, Stage stage = Stage::Statement)
        : AppError(text), m_code(code), m_stage(stage)
    {
    }

    [[nodiscard]] unsigned int code() const noexcept { return m_code; }
    [[nodiscard]] Stage stage() const noexcept { return m_stage; }
    // The connection is gone (or its node is not ready): the statement may or
    // may not have reached the server, and the next one connects again.
    [[nodiscard]] bool connectionLost() const noexcept;

private:
    unsigned int m_code;
    Stage m_stage;
};

} // namespace orvane
