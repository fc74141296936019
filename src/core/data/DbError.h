#pragma once

#include "core/AppError.h"

namespace orvane {

// A failure reported by the client library or the server, with its own text
// and error number (0 for failures this layer detects itself).
class DbError final : public AppError {
public:
    DbError(unsigned int code, const QString& text) : AppError(text), m_code(code) {}

    [[nodiscard]] unsigned int code() const noexcept { return m_code; }
    // The connection is gone: the statement may or may not have reached the server.
    [[nodiscard]] bool connectionLost() const noexcept;

private:
    unsigned int m_code;
};

} // namespace orvane
