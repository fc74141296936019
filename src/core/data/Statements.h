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
// Appends the note only while the call's note still has `noteVersion`, as
// callRow read it: a statement sent twice, late or after another writer can
// never land a second time or on a note it was not composed on.
[[nodiscard]] Statement resultUpdate(Connection& c, int result, int done, const QString& note, qint64 id,
                                     const QString& noteVersion);
// The storage engine of the calls' table: whether a statement commits only
// with its transaction.
[[nodiscard]] Statement callsEngine();
// Marks the call done on the note callRow read, as resultUpdate appends.
[[nodiscard]] Statement doneUpdate(Connection& c, qint64 id, const QString& noteVersion);
// One call by its Id: note, noteVersion, result2 and done, its row locked
// for the transaction that reads it (so a transaction that holds it, an
// abandoned one of ours among them, has ended first).
[[nodiscard]] Statement callRow(qint64 id);
// The transaction a result is appended in.
[[nodiscard]] Statement beginTransaction();
[[nodiscard]] Statement commit();
[[nodiscard]] Statement rollback();

} // namespace statements
} // namespace orvane
