// The performance counter in whole units of 1 / unitsPerSecond s: nanoseconds
// for pacing, the audio engine's 100 ns units for its stamps. Split into whole
// seconds and the rest, so that the product cannot overflow.
#pragma once

#include <windows.h>

#include <cstdint>

inline std::int64_t performanceCounterIn(std::int64_t unitsPerSecond) {
    static const std::int64_t frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<std::int64_t>(f.QuadPart);
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart / frequency * unitsPerSecond +
           now.QuadPart % frequency * unitsPerSecond / frequency;
}
