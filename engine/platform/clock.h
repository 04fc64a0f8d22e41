// Calendar clock: UTC and local date/time. Tests fix it with Clock::SetFixed (seconds since the epoch + a local
// offset in minutes).
#pragma once

#include <cstdint>
#include <optional>

namespace engine {

struct DateTime {
    int year = 1970, month = 1, day = 1; // month 1-12
    int hour = 0, minute = 0, second = 0;
    int dayOfWeek = 4; // 0 = Sunday
    int dayOfYear = 1; // 1-366
    int64_t unixSeconds = 0;
};

class Clock {
public:
    static DateTime UtcNow();
    static DateTime LocalNow();
    static int64_t UnixSeconds();
    static DateTime FromUnix(int64_t seconds, int offsetMinutes = 0);
    static void SetFixed(int64_t unixSeconds, int localOffsetMinutes = 0);
    static void ClearFixed();
};

} // namespace engine
