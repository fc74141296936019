#pragma once

#include <QString>

namespace orvane {

// A composed statement: the text sent to the server and the text that may be
// shown to the user, which has any password masked.
struct Statement {
    QString text;
    QString shownText;

    [[nodiscard]] bool isEmpty() const noexcept { return text.isEmpty(); }
};

} // namespace orvane
