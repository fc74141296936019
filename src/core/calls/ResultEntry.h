#pragma once

#include <QString>

namespace orvane {

// A second-line result as the counsellor confirmed it for one call.
struct ResultEntry {
    QString note;      // line breaks as CR LF
    int choice = 0;    // 1 to 4, the result button chosen
    bool done = false; // mark the call done with it

    friend bool operator==(const ResultEntry&, const ResultEntry&) = default;
};

} // namespace orvane
