#pragma once

#include "core/AppError.h"

#include <QString>

class QWidget;

namespace orvane {

// The caption of every message: the program file's name without its folder,
// cut at its first dot, every letter after the first in lower case.
[[nodiscard]] QString applicationTitleFor(const QString& programPath);
[[nodiscard]] QString applicationTitle();

// A plain modal message box: no icon, one OK button, the application's title.
void showMessage(const QString& text);
// The standard error box for an error that no handler caught.
void showErrorBox(const QString& text);

// Runs an event handler; an error escaping it ends in the standard error box,
// since exceptions must not cross Qt's event loop.
template <typename Handler>
void runHandler(Handler&& handler) noexcept
{
    try {
        handler();
    } catch (const std::exception& error) {
        showErrorBox(errorText(error));
    } catch (...) {
        showErrorBox(QStringLiteral("Unknown error"));
    }
}

// A slot for connect() that runs a handler method through runHandler.
template <typename Form>
[[nodiscard]] auto handler(Form* form, void (Form::*method)())
{
    return [form, method] { runHandler([form, method] { (form->*method)(); }); };
}

} // namespace orvane
