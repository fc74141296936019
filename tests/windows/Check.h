#pragma once

// The Windows test programs' one check: a PASS or FAIL line each, and the
// count of failures for the exit status.

#include <cstdio>
#include <string>

namespace orvane::wintest {

inline int failures = 0;

inline void check(bool ok, const std::string& what)
{
    std::printf("%s: %s\n", ok ? "PASS" : "FAIL", what.c_str());
    if (!ok)
        ++failures;
}

} // namespace orvane::wintest
