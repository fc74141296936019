#pragma once

#include "core/calls/KeptResults.h"
#include "core/calls/ResultEntry.h"
#include "core/data/Command.h"

#include <functional>
#include <optional>

namespace orvane {

class CallListQuery;
class Connection;

// The main window's record updates and what surrounds them: every write is
// followed by a re-read of the list, whatever happened, and only then is it
// reported. A result is kept (in a file, see KeptResults) from just before
// its write until it is written, turns out to have landed after all, or is
// cancelled.
class CallUpdates final {
public:
    enum class Outcome {
        Written,
        CallGone, // the update matched no row: the call no longer exists
    };

    // What to offer when the dialog opens for a call.
    struct Recall {
        bool callStillCurrent = true; // false: the call left the list on the re-read
        std::optional<ResultEntry> entry;
    };

    // `keptPath` is the kept results' file; `server` and `counsellor` whose
    // results this program keeps there.
    CallUpdates(Connection& connection, CallListQuery& list, const QString& keptPath, const QString& server,
                const QString& counsellor);

    // The kept result of call `id`, if a write of it failed. The list is read
    // again first: a write that seemed to fail may have landed before the
    // connection went, and then nothing is offered.
    [[nodiscard]] Recall recall(qint64 id);
    // The counsellor cancelled the dialog: the kept result goes.
    void cancel(qint64 id) { m_kept.drop(id); }
    // Keeps an entry that was never sent (the program is closing).
    void keep(qint64 id, const ResultEntry& entry);

    // The result update, kept until it is written. Throws the write's error,
    // or the re-read's when that failed too, after the re-read. On CallGone
    // the result stays kept: the caller shows it and drops it.
    [[nodiscard]] Outcome writeResult(qint64 id, const ResultEntry& entry);
    // The done update. Throws as writeResult does.
    [[nodiscard]] Outcome markDone(qint64 id);

    [[nodiscard]] KeptResults& kept() noexcept { return m_kept; }

private:
    Outcome writeThenReread(const std::function<Statement()>& compose, qint64 id, bool writesKeptEntry);
    // The call's note as the list has it, empty when the call is not listed.
    [[nodiscard]] QString listedNote(qint64 id) const;

    Connection& m_connection;
    CallListQuery& m_list;
    Command MyCmd1;
    KeptResults m_kept;
};

} // namespace orvane
