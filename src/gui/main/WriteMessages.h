#pragma once

#include <QString>

namespace orvane {

class WriteNotConfirmed;

// What the counsellor is told when a write did not end written and re-read:
// first what became of it (saved, not saved, or not known) and of what was
// typed, then an empty line and the error's own text.
enum class WriteKind { Result, Done };
[[nodiscard]] QString notConfirmedText(const WriteNotConfirmed& error, WriteKind kind);

} // namespace orvane
