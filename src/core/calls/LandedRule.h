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

// What the row tells of an entry sent on a note.
enum class Landing {
    Landed,    // the row is the note with the entry appended, under its choice
    NotLanded, // the row still has that note
    Unknown,   // another writer changed the row: it cannot tell
};

// Whether `row` holds the entry last sent on the call's note `sentOn`, once
// any transaction on the row has ended. See the rule in LandedRule.cpp.
[[nodiscard]] Landing landingOf(const CallRow& row, const ResultEntry& entry, const QString& sentOn);

} // namespace orvane
