#pragma once

#include "core/calls/ResultEntry.h"
#include "core/data/Command.h"

#include <QHash>

#include <functional>
#include <optional>

namespace orvane {

class CallListQuery;
class Connection;

// The main window's record updates and what surrounds them: every write is
// followed by a re-read of the list, whatever happened, and only then is it
// reported. An entry whose write failed is kept for its call until it is
// written, turns out to have landed after all, or is cancelled.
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

    CallUpdates(Connection& connection, CallListQuery& list);

    // The kept entry of call `id`, if a write of it failed. The list is read
    // again first: a write that seemed to fail may have landed before the
    // connection went, and then nothing is offered.
    [[nodiscard]] Recall recall(qint64 id);
    // The counsellor cancelled the dialog: the kept entry goes.
    void cancel(qint64 id) { m_kept.remove(id); }

    // The result update, kept until it is written. Throws the write's error,
    // or the re-read's when that failed too, after the re-read.
    [[nodiscard]] Outcome writeResult(qint64 id, const ResultEntry& entry);
    // The done update. Throws as writeResult does.
    [[nodiscard]] Outcome markDone(qint64 id);

    [[nodiscard]] bool hasKeptEntry(qint64 id) const { return m_kept.contains(id); }

private:
    Outcome writeThenReread(const std::function<Statement()>& compose, qint64 id, bool writesKeptEntry);

    Connection& m_connection;
    CallListQuery& m_list;
    Command MyCmd1;
    // Entries whose write failed, by call Id.
    QHash<qint64, ResultEntry> m_kept;
};

} // namespace orvane
