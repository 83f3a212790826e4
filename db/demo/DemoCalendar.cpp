/*
 * Converts civil dates to and from a running day count by integer arithmetic alone, with no time
 * zone or library calendar. Both directions share the March-based year and the offset 719468, so a
 * change to either must be made in both.
 */
#include "DemoCalendar.h"

#include <cstdio>

namespace demodb {

int DaysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // The month must be 1 to 12, since it indexes the table unchecked.
    return month == 2 && leap ? 29 : days[month - 1];
}

// The era-based conversions: 400-year eras of 146097 days, years starting in March.
int64_t DayNumber(const TCivilDate& date) {
    const int64_t y = date.year - (date.month <= 2 ? 1 : 0);
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t mp = (date.month + 9) % 12;
    // With March as month 0, this gives 0, 31 and 61 days before March, April and May.
    const int64_t doy = (153 * mp + 2) / 5 + date.day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

TCivilDate FromDayNumber(int64_t days) {
    days += 719468;
    // Rounds towards minus infinity, so day -1 before the shift still falls in a valid era.
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t doe = days - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const int year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
    return {year, month, day};
}

std::string DateTimeText(const TCivilDate& date) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d 00:00:00", date.year, date.month,
                  date.day);
    return buffer;
}

} // namespace demodb
