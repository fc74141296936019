#pragma once

#include <QString>

#include <variant>
#include <vector>

namespace orvane {

class Connection;

// A composed statement: the text sent to the server and the text that may be
// shown to the user, which has any password masked.
struct Statement {
    QString text;
    QString shownText;

    [[nodiscard]] bool isEmpty() const noexcept { return text.isEmpty(); }
};

// Positional substitution into a fixed template: each %s takes the next text
// and each %d the next integer. Substituted values are never scanned again.
using StatementValue = std::variant<QString, qint64>;
[[nodiscard]] QString substitute(QStringView format, const std::vector<StatementValue>& values);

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
