#include "core/calls/LandedRule.h"

namespace orvane {

int entriesIn(QStringView note, QStringView words)
{
    const QString entry = u'/' + words.toString();
    int count = 0;
    for (qsizetype at = note.indexOf(entry); at >= 0; at = note.indexOf(entry, at + 1)) {
        const qsizetype end = at + entry.size();
        if (end == note.size() || note.at(end) == u'/')
            ++count;
    }
    return count;
}

// Whether a result sent before landed is decided from the row alone, once
// any transaction on it has ended, whoever else wrote to it meanwhile. The
// program's append lands only on the note version it was sent on, and it
// always adds "/" and its words, so:
//  1. A note still as the entry was composed on does not hold it (our append
//     changes the note).
//  2. A note with no more of the entry's words than that one does not hold
//     it: another writer changed the note (appended other words, or edited
//     the earlier note) and ours never matched. Appending never hides an
//     earlier entry, so ours, had it landed, would count.
//  3. One more, as the note's last entry, under another result than the
//     entry's choice: another writer appended the same words with another
//     result, and ours did not land (ours, followed by theirs, would not be
//     the last, and would leave two).
//  4. Otherwise it landed, followed by other writers' entries or preceded by
//     edits of the earlier note.
// `done` decides nothing for a result: another copy may mark the call done or
// reopen it after ours landed, and the note and result still show ours.
// Only a COMMIT whose answer was lost can have landed unseen; another writer
// acting between it and the next read may still mislead the rule where the
// row alone cannot tell (changing only result2 after ours, editing an earlier
// entry with the same words, or adding words without a "/" after ours).
bool resultLanded(const CallRow& row, const ResultEntry& entry, const QString& composedOn)
{
    if (row.note == composedOn)
        return false;
    const int added = entriesIn(row.note, entry.note) - entriesIn(composedOn, entry.note);
    if (added <= 0)
        return false;
    if (added == 1 && row.note.endsWith(u'/' + entry.note) && row.result2 != entry.choice)
        return false;
    return true;
}

} // namespace orvane
