#pragma once

#include <QString>

namespace orvane {

class Connection;

// A composed statement: the text sent to the server and the text that may be
// shown to the user, which has any password masked.
struct Statement {
    QString text;
    QString shownText;

    [[nodiscard]] bool isEmpty() const noexcept { return text.isEmpty(); }
};

// The statements the program sends. Text values are escaped by the connection
// that will run them.
namespace statements {

[[nodiscard]] Statement managerLookup(Connection& c, const QString& id, const QString& password);
[[nodiscard]] Statement phoneLookup(Connection& c, const QString& phone);
[[nodiscard]] Statement resultChoice();
[[nodiscard]] Statement list(Connection& c, const QString& counsellorCode, bool unfinishedOnly);
[[nodiscard]] Statement resultUpdate(Connection& c, int result, int done, const QString& note, qint64 id);
[[nodiscard]] Statement doneUpdate(qint64 id);

} // namespace statements
} // namespace orvane
