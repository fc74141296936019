#pragma once

#include <QString>

#include <optional>

namespace orvane {

// A second-line result as the counsellor confirmed it for one call.
struct ResultEntry {
    QString note;      // line breaks as CR LF
    int choice = 0;    // 1 to 4, the result button chosen
    bool done = false; // mark the call done with it

    friend bool operator==(const ResultEntry&, const ResultEntry&) = default;
};

// A result on its way to the server, kept until it is known to have landed.
struct KeptEntry {
    // The same entry in every copy of the program and every file, however
    // often it is sent; a new key for each entry the counsellor confirms.
    QString key;
    ResultEntry entry;
    // The call's note as read, under its row's lock, by the last send of the
    // entry (a NULL note as empty), kept before that send: the row is decided
    // against it (landingOf). Nothing while it was never sent.
    std::optional<QString> sentOn;
    // That send's own key: a copy knows which sends it saw fail.
    QString sendKey;

    friend bool operator==(const KeptEntry&, const KeptEntry&) = default;
};

} // namespace orvane
