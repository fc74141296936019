#pragma once

#include "core/calls/ResultEntry.h"

#include <QString>

namespace orvane {

// A call's row as read by its Id just now.
struct CallRow {
    QString note; // a NULL note as empty
    // The stored note's length and hash, as the server computes them: a
    // result is appended only while the note still has this version.
    QString noteVersion;
    qint64 result2 = 0;
    qint64 done = 0;
};

// How many times the note holds the entry's words as an entry of its own:
// "/" and the words, followed by the next entry's "/" or the end.
[[nodiscard]] int entriesIn(QStringView note, QStringView words);

// Whether `row` holds the entry, which was first sent on a call whose note
// was `composedOn`. See the rule in LandedRule.cpp.
[[nodiscard]] bool resultLanded(const CallRow& row, const ResultEntry& entry, const QString& composedOn);

} // namespace orvane
