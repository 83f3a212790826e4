/*
 * Converts date-times between a day count with a fraction, fixed-position text and QDateTime.
 * Calendar dates pass through DaysFromCivil and CivilFromDays, which work in 400-year eras of
 * 146097 days and in years that begin in March; kEpochShift moves between the 1970 and 1899 day
 * counts. The parser checks lengths before it reads characters, and the formatter fills a buffer
 * the caller supplies.
 */
#include "db/DateTimeText.h"

#include <cmath>

namespace db {
namespace {

// Days from 1970-01-01 to 1899-12-30.
constexpr long long kEpochShift = 25569;

void CivilFromDays(long long z, int& y, int& m, int& d) {
    // Howard Hinnant's civil_from_days, with z counted from 1970-01-01.
    z += 719468;
    // Division truncates toward zero, so negative days are shifted first to round down: z = -1
    // gives era -1 and doe 146096, the last day of the era before.
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long yy = (long long)yoe + era * 400;
    // Day of a year starting on 1 March, which puts the leap day last. For 1970-01-01, yoe is 369,
    // doy 306 and mp 10, hence day 1, month 1, and the year goes from 1969 to 1970 below.
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(yy + (m <= 2));
}

bool Digits(const char* p, int n, int& value) {
    value = 0;
    for (int i = 0; i < n; ++i) {
        // A character below '0' wraps to a huge unsigned value, so one comparison rejects both
        // sides of the digit range.
        const unsigned c = unsigned(p[i]) - '0';
        if (c > 9)
            return false;
        value = value * 10 + int(c);
    }
    return true;
}

void Put(char* out, int value, int width) {
    // Fills from the right and pads with zeros: 7 in width 2 gives 07.
    for (int i = width - 1; i >= 0; --i) {
        out[i] = char('0' + value % 10);
        value /= 10;
    }
}

} // namespace

long long DaysFromCivil(int year, int month, int day) {
    // January and February belong to the year before, matching CivilFromDays.
    const long long y = (long long)year - (month <= 2);
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = unsigned((153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1);
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + (long long)doe - 719468 + kEpochShift;
}

bool TryParseIsoDateTime(const char* s, size_t n, rtl::TDateTime& result) {
    int y, mo, d, h = 0, mi = 0, se = 0;
    // The length test must stay first: it makes the fixed positions up to s[9] readable.
    if (n < 10 || !Digits(s, 4, y) || s[4] != '-' || !Digits(s + 5, 2, mo) || s[7] != '-' ||
        !Digits(s + 8, 2, d))
        return false;
    // The month is checked before DaysInMonth is asked about it.
    if (mo < 1 || mo > 12 || d < 1 || d > rtl::DaysInMonth(y, mo) || y < 1)
        return false;
    double fraction = 0;
    if (n > 10) {
        if ((s[10] != ' ' && s[10] != 'T') || n < 16 || !Digits(s + 11, 2, h) || s[13] != ':' ||
            !Digits(s + 14, 2, mi))
            return false;
        // With 16 characters the seconds stay 0; 17 or 18 characters are an incomplete seconds
        // part and fail.
        size_t i = 16;
        if (i < n) {
            if (s[i] != ':' || n < 19 || !Digits(s + 17, 2, se))
                return false;
            i = 19;
            if (i < n) {
                if (s[i] != '.')
                    return false;
                double scale = 0.1;
                // Each digit weighs a tenth of the one before: .25 adds 0.2 and 0.05 seconds.
                for (++i; i < n; ++i, scale /= 10) {
                    const unsigned c = unsigned(s[i]) - '0';
                    if (c > 9)
                        return false;
                    fraction += c * scale;
                }
            }
        }
        if (h > 23 || mi > 59 || se > 59)
            return false;
    }
    // For example 1899-12-31 06:00 is day 1 plus 21600 / 86400, so 1.25.
    result = double(DaysFromCivil(y, mo, d)) + (h * 3600 + mi * 60 + se + fraction) / 86400.0;
    return true;
}

void FormatIsoDateTime(rtl::TDateTime value, char* out) {
    // The integral part is the day whatever the sign, the fraction the time of day; rounding to the
    // second may carry into the next day (23:59:59.9996 is midnight).
    long long days = (long long)std::trunc(value);
    long long secs = std::llround(std::fabs(value - std::trunc(value)) * 86400.0);
    if (secs >= 86400) {
        secs -= 86400;
        days += 1;
    }
    int y, m, d;
    CivilFromDays(days - kEpochShift, y, m, d);
    Put(out, y, 4);
    out[4] = '-';
    Put(out + 5, m, 2);
    out[7] = '-';
    Put(out + 8, d, 2);
    out[10] = ' ';
    Put(out + 11, int(secs / 3600), 2);
    out[13] = ':';
    Put(out + 14, int(secs / 60 % 60), 2);
    out[16] = ':';
    Put(out + 17, int(secs % 60), 2);
}

QByteArray IsoDateTimeText(rtl::TDateTime value) {
    // The bytes may start uninitialized because FormatIsoDateTime writes all 19.
    QByteArray text(19, Qt::Uninitialized);
    FormatIsoDateTime(value, text.data());
    return text;
}

QDateTime ToQDateTime(rtl::TDateTime value) {
    uint16_t y, mo, d, h, mi, s, ms;
    rtl::DecodeDate(value, y, mo, d);
    rtl::DecodeTime(value, h, mi, s, ms);
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

rtl::TDateTime FromQDateTime(const QDateTime& value) {
    const QDate d = value.date();
    const QTime t = value.time();
    // Milliseconds over the day's 86400000, so noon adds 0.5. The date and time are taken as the
    // value shows them, with no time zone conversion.
    return double(DaysFromCivil(d.year(), d.month(), d.day())) +
           (t.msecsSinceStartOfDay()) / 86400000.0;
}

} // namespace db
