#pragma once

#include <QString>

#include <stdexcept>

namespace orvane {

// The program's one error type: it carries the text the user is shown.
// Qt does not let exceptions cross its event loop, so every handler runs
// through a guard that turns an escaped AppError into the standard error box.
class AppError : public std::runtime_error {
public:
    explicit AppError(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}

    [[nodiscard]] const QString& text() const noexcept { return m_text; }

private:
    QString m_text;
};

// The text an error carries for the user: an AppError's own, else what the
// library says.
[[nodiscard]] inline QString errorText(const std::exception& error)
{
    if (const auto* own = dynamic_cast<const AppError*>(&error))
        return own->text();
    return QString::fromLocal8Bit(error.what());
}

} // namespace orvane
