#pragma once

// The Windows test programs' one check: a PASS or FAIL line each, and the
// count of failures for the exit status.

#include <cstdio>

namespace orvane::wintest {

inline int failures = 0;

inline void check(bool ok, const char* what)
{
    std::printf("%s: %s\n", ok ? "PASS" : "FAIL", what);
    if (!ok)
        ++failures;
}

} // namespace orvane::wintest
