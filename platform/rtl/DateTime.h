#pragma once
// Date-time as the OLE Automation date: a double counting days since 30 December 1899, whose
// fraction is the time of day. Dates follow the Gregorian calendar for years 1 to 9999.
#include <cstdint>
#include <functional>

namespace rtl {

using TDateTime = double;

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

bool TryEncodeDate(int year, int month, int day, TDateTime& result);
// Raises EConvertError for an impossible date.
TDateTime EncodeDate(int year, int month, int day);
void DecodeDate(TDateTime value, uint16_t& year, uint16_t& month, uint16_t& day);

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& result);
TDateTime EncodeTime(int hour, int minute, int second, int msec);
void DecodeTime(TDateTime value, uint16_t& hour, uint16_t& minute, uint16_t& second,
                uint16_t& msec);

// The date part (midnight) and the time part of a date-time.
TDateTime DateOf(TDateTime value);
TDateTime TimeOf(TDateTime value);

// Now and today through one clock, which tests may replace.
TDateTime Now();
TDateTime Date();
void SetClock(std::function<TDateTime()> clock);
void ResetClock();

} // namespace rtl
