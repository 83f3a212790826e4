/*
 * Converts between calendar fields and a day count whose fraction is the time of day, and supplies
 * the current moment. The encoders check their ranges and the decoders undo them, splitting the
 * number with trunc so that the date and the time of one value are read independently. Now asks
 * the clock in ClockSlot if one was set and the system otherwise; Date goes through Now, so
 * replacing the clock changes both.
 */
#include "rtl/DateTime.h"

#include "rtl/Errors.h"

#include <QDateTime>
#include <chrono>
#include <cmath>

namespace rtl {
namespace {

using namespace std::chrono;

constexpr double kMSecsPerDay = 86400000.0;
// Day 0 of the count; 1 January 1900 is therefore 2, and earlier dates are negative.
const sys_days kEpoch = sys_days(year{1899} / December / 30);

// A function-local static exists from its first use on, even when that comes during static
// initialisation elsewhere. An empty function means the system clock.
std::function<TDateTime()>& ClockSlot() {
    static std::function<TDateTime()> clock;
    return clock;
}

TDateTime SystemNow() {
    // Asking the C library for local time looks the time zone file up at every call; a long run
    // asks several times per item. The offset from UTC is read again once a second, which keeps
    // a change of daylight saving time within a second.
    using std::chrono::steady_clock;
    static steady_clock::time_point offsetRead;
    static bool haveOffset = false;
    static qint64 offsetSeconds = 0;
    const steady_clock::time_point tick = steady_clock::now();
    // The interval is measured on the steady clock, so setting the system time back cannot keep an
    // old offset in use.
    if (!haveOffset || tick - offsetRead >= std::chrono::seconds(1)) {
        offsetSeconds = QDateTime::currentDateTime().offsetFromUtc();
        offsetRead = tick;
        haveOffset = true;
    }
    const auto sinceUnixEpoch = std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::system_clock::now().time_since_epoch())
                                    .count() +
                                offsetSeconds * 1000;
    // 25569 days from 30 December 1899 to 1 January 1970.
    const long long days = sinceUnixEpoch >= 0 ? sinceUnixEpoch / 86400000
                                               : -((-sinceUnixEpoch + 86399999) / 86400000);
    // The division above rounds down, so this is never negative: one millisecond before 1970 gives
    // day -1 and 86399999.
    const long long msOfDay = sinceUnixEpoch - days * 86400000;
    return double(days + 25569) + double(msOfDay) / kMSecsPerDay;
}

} // namespace

bool IsLeapYear(int y) {
    return (y % 4 == 0) && (y % 100 != 0 || y % 400 == 0);
}

int DaysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 1 || m > 12)
        return 0;
    return (m == 2 && IsLeapYear(y)) ? 29 : days[m - 1];
}

// The month is checked before DaysInMonth uses it, and 29 February passes only in leap years. On
// failure the result keeps its old value.
bool TryEncodeDate(int y, int m, int d, TDateTime& result) {
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m))
        return false;
    const sys_days when = sys_days(year{y} / month{unsigned(m)} / std::chrono::day{unsigned(d)});
    result = double((when - kEpoch).count());
    return true;
}

TDateTime EncodeDate(int y, int m, int d) {
    TDateTime result = 0;
    if (!TryEncodeDate(y, m, d, result))
        throw EConvertError(QStringLiteral("Argumento inválido para codificar una fecha"));
    return result;
}

void DecodeDate(TDateTime value, uint16_t& y, uint16_t& m, uint16_t& d) {
    // The integral part is the day whatever the sign; the fraction is the time of day.
    const auto days = static_cast<long long>(std::trunc(value));
    const year_month_day ymd{kEpoch + std::chrono::days{days}};
    y = uint16_t(int(ymd.year()));
    m = uint16_t(unsigned(ymd.month()));
    d = uint16_t(unsigned(ymd.day()));
}

// Hour 24 and second 60 are refused, so the result stays below 1; 18:00 gives 64800000 / 86400000
// = 0.75.
bool TryEncodeTime(int h, int n, int s, int ms, TDateTime& result) {
    if (h < 0 || h > 23 || n < 0 || n > 59 || s < 0 || s > 59 || ms < 0 || ms > 999)
        return false;
    result = (h * 3600000.0 + n * 60000.0 + s * 1000.0 + ms) / kMSecsPerDay;
    return true;
}

TDateTime EncodeTime(int h, int n, int s, int ms) {
    TDateTime result = 0;
    if (!TryEncodeTime(h, n, s, ms, result))
        throw EConvertError(QStringLiteral("Argumento inválido para codificar una hora"));
    return result;
}

// The fraction counts forward from midnight even for negative values: -1.25 is 29 December 1899 at
// 06:00, not 18:00 of the day before.
void DecodeTime(TDateTime value, uint16_t& h, uint16_t& n, uint16_t& s, uint16_t& ms) {
    double frac = std::fabs(value - std::trunc(value));
    auto total = static_cast<long long>(std::llround(frac * kMSecsPerDay));
    // A fraction that rounds up to a full day would read as hour 24, while DecodeDate still
    // reports the old day; it is held at 23:59:59.999.
    if (total >= 86400000LL)
        total = 86399999LL;
    h = uint16_t(total / 3600000);
    n = uint16_t(total / 60000 % 60);
    s = uint16_t(total / 1000 % 60);
    ms = uint16_t(total % 1000);
}

TDateTime DateOf(TDateTime value) {
    return std::trunc(value);
}
TDateTime TimeOf(TDateTime value) {
    return std::fabs(value - std::trunc(value));
}

TDateTime Now() {
    auto& clock = ClockSlot();
    return clock ? clock() : SystemNow();
}

TDateTime Date() {
    return DateOf(Now());
}

// Setting an empty function has the same effect as ResetClock.
void SetClock(std::function<TDateTime()> clock) {
    ClockSlot() = std::move(clock);
}
void ResetClock() {
    ClockSlot() = nullptr;
}

} // namespace rtl
