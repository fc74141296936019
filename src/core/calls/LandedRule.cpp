#include "core/calls/LandedRule.h"

namespace orvane {

// The program's append lands only on the note it was sent on (the note's
// version is a condition of the statement), and it makes that note exactly
// the note, "/" and the words, under the entry's choice. So the row, once no
// transaction holds it, is one of two notes whatever the path did (a
// statement lost, cut off, late, or its answer lost):
//  - the note it was sent on, with the entry: it landed;
//  - the note it was sent on, unchanged: it did not.
// Anything else means another writer changed the row in between, and the row
// alone cannot tell whether ours came before: "/부재중/문자 남김" appended by
// them to a note ours never reached reads as ours followed by theirs. Such
// an entry is never taken as landed nor sent again by itself: the counsellor
// decides from the note (CallWriter). `done` decides nothing: another copy
// may mark the call done or reopen it after ours landed.
Landing landingOf(const CallRow& row, const ResultEntry& entry, const QString& sentOn)
{
    if (row.note == sentOn)
        return Landing::NotLanded;
    if (row.result2 == entry.choice && row.note.size() == sentOn.size() + 1 + entry.note.size()
        && row.note.startsWith(sentOn) && row.note.at(sentOn.size()) == u'/' && row.note.endsWith(entry.note))
        return Landing::Landed;
    return Landing::Unknown;
}

} // namespace orvane
