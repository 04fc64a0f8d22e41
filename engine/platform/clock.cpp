/*
 * Converts seconds since the epoch into calendar fields, and supplies the current time from the
 * system or from a fixed value that overrides it. The local time is made by shifting the seconds
 * by the zone offset and converting them like UTC.
 */
#include "engine/platform/clock.h"

#include <ctime>

namespace engine {
namespace {
struct Fixed {
    bool on = false;
    int64_t seconds = 0;
    int offsetMinutes = 0;
};
Fixed& fixed() {
    static Fixed f;
    return f;
}

// Days since 1970-01-01 to civil date (proleptic Gregorian).
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
    // Counts from 0000-03-01, so the leap day falls at the end of a year. Day 0 becomes 719468:
    // era 4, day 135080 of it, year 369, day 306, which is 1970-01-01.
    z += 719468;
    // The adjustment makes the division round down for negative days.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // mp counts months from March, so 10 is January, which belongs to the next civil year.
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
}
bool Leap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}
} // namespace

DateTime Clock::FromUnix(int64_t seconds, int offsetMinutes) {
    const int64_t t = seconds + int64_t{offsetMinutes} * 60;
    int64_t days = t / 86400, rem = t % 86400;
    // Division truncates toward zero, so second -1 gives day 0 and remainder -1; this turns it
    // into day -1, 23:59:59.
    if (rem < 0) {
        rem += 86400;
        --days;
    }
    DateTime d;
    CivilFromDays(days, d.year, d.month, d.day);
    d.hour = static_cast<int>(rem / 3600);
    d.minute = static_cast<int>(rem % 3600 / 60);
    d.second = static_cast<int>(rem % 60);
    // Adding 11 keeps the sum positive: day 0 gives 4, day -1 gives 3.
    d.dayOfWeek = static_cast<int>(((days % 7) + 11) % 7); // 1970-01-01 was a Thursday
    static const int cum[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    d.dayOfYear = cum[d.month - 1] + d.day + (d.month > 2 && Leap(d.year) ? 1 : 0);
    // Stays the true instant, without the offset.
    d.unixSeconds = seconds;
    return d;
}

int64_t Clock::UnixSeconds() {
    if (fixed().on)
        return fixed().seconds;
    return static_cast<int64_t>(std::time(nullptr));
}

DateTime Clock::UtcNow() {
    return FromUnix(UnixSeconds(), 0);
}

DateTime Clock::LocalNow() {
    if (fixed().on)
        return FromUnix(fixed().seconds, fixed().offsetMinutes);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_gmtoff is in seconds east of UTC: 19800 becomes 330 minutes.
    return FromUnix(static_cast<int64_t>(now), static_cast<int>(local.tm_gmtoff / 60));
}

void Clock::SetFixed(int64_t unixSeconds, int localOffsetMinutes) {
    fixed() = {true, unixSeconds, localOffsetMinutes};
}
void Clock::ClearFixed() {
    fixed() = {};
}

} // namespace engine
