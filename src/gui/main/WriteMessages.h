#pragma once

#include "core/calls/CallWriter.h"

#include <QString>
#include <QStringList>

namespace orvane {

enum class WriteKind { Result, Done };

// What the counsellor is told of a write: first what became of it (saved,
// not saved, or not known) and of what was typed, then an empty line and the
// error's own text.
struct WriteMessage {
    enum class Box {
        None,
        Plain, // a plain message box
        Error, // the standard error box
    };
    Box box = Box::None;
    QString text;
    bool copyNote = false; // the entry's note goes on the clipboard once the box is closed

    friend bool operator==(const WriteMessage&, const WriteMessage&) = default;
};

[[nodiscard]] WriteMessage writeMessage(const WriteOutcome& outcome, WriteKind kind);
// Shown before the dialog offers a kept entry that may have been saved: the
// counsellor decides from the note.
[[nodiscard]] QString maybeSavedOfferText(const ResultEntry& entry);
// Which file, and why it took no change.
[[nodiscard]] QString keptFileErrorText(const KeptFileError& error);
// What the start found in the kept files, a box each.
[[nodiscard]] QStringList loadReportTexts(const KeptEntries::LoadReport& report);

} // namespace orvane
