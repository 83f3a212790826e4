#pragma once
// Date-times as the database text 'YYYY-MM-DD HH:MM:SS' and as QDateTime. The text always carries
// the time, so that comparing texts compares dates; a bare 'YYYY-MM-DD' is read as midnight.
#include "rtl/DateTime.h"

#include <QByteArray>
#include <QDateTime>
#include <cstddef>

namespace db {

// Days since 1899-12-30 of a civil date, for any proleptic Gregorian date (no range check).
long long DaysFromCivil(int year, int month, int day);

// 'YYYY-MM-DD', optionally followed by ' ' or 'T' and 'HH:MM[:SS[.fff...]]'. False for anything
// else, including an impossible date.
bool TryParseIsoDateTime(const char* text, size_t length, rtl::TDateTime& result);

// 'YYYY-MM-DD HH:MM:SS', rounded to the nearest second. Writes 19 characters.
void FormatIsoDateTime(rtl::TDateTime value, char* out19);
QByteArray IsoDateTimeText(rtl::TDateTime value);

QDateTime ToQDateTime(rtl::TDateTime value);
rtl::TDateTime FromQDateTime(const QDateTime& value);

} // namespace db
