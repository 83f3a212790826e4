#pragma once
// Civil dates as day numbers, for hire dates and process dates, and their text in the database's
// date-time form.
#include <cstdint>
#include <string>

namespace demodb {

struct TCivilDate {
    int year;
    int month;
    int day;
};

int DaysInMonth(int year, int month);
// Days since 1970-01-01 and back (proleptic Gregorian).
int64_t DayNumber(const TCivilDate& date);
TCivilDate FromDayNumber(int64_t days);
// 'YYYY-MM-DD 00:00:00'
std::string DateTimeText(const TCivilDate& date);

} // namespace demodb
