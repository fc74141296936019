#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Readings of this process's memory from /proc, shared by both benchmarks.
namespace bench {

// A "Key: value kB" line of /proc/self/status, in kB; -1 when missing.
inline long statusKb(const char* key)
{
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    char line[256];
    long value = -1;
    const std::size_t keyLength = std::strlen(key);
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, key, keyLength) == 0 && line[keyLength] == ':') {
            value = std::strtol(line + keyLength + 1, nullptr, 10);
            break;
        }
    }
    std::fclose(f);
    return value;
}

// Sets the peak resident size back to the current one, so the next reading
// of VmHWM shows the peak of what follows and not of start-up.
inline void resetPeak()
{
    if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

} // namespace bench
