// Date-times as days since 30 December 1899 on the Gregorian calendar, and the clock.
#include "rtl/DateTime.h"
#include "rtl/Errors.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace {

// Signed fields, so that the table of impossible dates can hold year -1, which the unsigned
// results of DecodeDate could not express.
struct Ymd {
    int y, m, d;
};

Ymd Decoded(rtl::TDateTime v) {
    uint16_t y, m, d;
    rtl::DecodeDate(v, y, m, d);
    return {y, m, d};
}

// Adding the time to the day is right only from the epoch on, which holds for the current time.
// Before it, the time would have to be subtracted from the day number.
rtl::TDateTime FromQt(const QDateTime& t) {
    return rtl::EncodeDate(t.date().year(), t.date().month(), t.date().day()) +
           rtl::EncodeTime(t.time().hour(), t.time().minute(), t.time().second(), t.time().msec());
}

} // namespace

// Day numbers run without a gap across the calendar reform: 4 and 15 October 1582 are 11 apart, so
// the ten days skipped in Rome are counted like any others. 28 February and 1 March 1900 are 60
// and 61, with no leap day between them.
TEST(DateTime, EncodeDecodeRoundTrip) {
    struct Case {
        const char* name;
        Ymd date;
        double serial; // the OLE Automation day number
    };
    const Case cases[] = {
        {"first day of year 1", {1, 1, 1}, -693593},
        {"last day of year 1", {1, 12, 31}, -693229},
        {"last Julian day in Rome, proleptic", {1582, 10, 4}, -115869},
        {"first Gregorian day in Rome", {1582, 10, 15}, -115858},
        {"day before the epoch", {1899, 12, 29}, -1},
        {"epoch", {1899, 12, 30}, 0},
        {"1900 is not leap: 28 Feb", {1900, 2, 28}, 60},
        {"1900 is not leap: 1 Mar", {1900, 3, 1}, 61},
        {"leap day 2000", {2000, 2, 29}, 36585},
        {"leap day 2024", {2024, 2, 29}, 45351},
        {"last day of year 9999", {9999, 12, 31}, 2958465},
    };
    for (const Case& c : cases) {
        const rtl::TDateTime v = rtl::EncodeDate(c.date.y, c.date.m, c.date.d);
        // Day numbers are whole and far below the limit of exact integers in a double, so plain
        // equality holds.
        EXPECT_EQ(v, c.serial) << c.name;
        const Ymd back = Decoded(v);
        EXPECT_EQ(back.y, c.date.y) << c.name;
        EXPECT_EQ(back.m, c.date.m) << c.name;
        EXPECT_EQ(back.d, c.date.d) << c.name;
        // The time of day never changes the day; before the epoch it is subtracted.
        const Ymd late = Decoded(v >= 0 ? v + 0.999 : v - 0.999);
        // For day -1 the late moment is -1.999, still 29 December 1899. Adding instead would give
        // -0.001, which belongs to day 0.
        EXPECT_EQ(late.d, c.date.d) << c.name;
    }
}

TEST(DateTime, ImpossibleDatesRaiseConvertError) {
    // 1900 and 2100 divide by 100 but not by 400, so they have no 29 February, unlike 2000 in the
    // table above. Years run from 1 to 9999.
    const Ymd cases[] = {{0, 1, 1},     {10000, 1, 1}, {-1, 1, 1},   {2023, 2, 29},
                         {1900, 2, 29}, {2024, 4, 31}, {2024, 0, 1}, {2024, 13, 1},
                         {2024, 1, 0},  {2024, 1, 32}, {2100, 2, 29}};
    for (const Ymd& c : cases) {
        rtl::TDateTime v = 0;
        // The Try form and the throwing form must agree on each impossible date.
        EXPECT_FALSE(rtl::TryEncodeDate(c.y, c.m, c.d, v)) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_THROW(rtl::EncodeDate(c.y, c.m, c.d), rtl::EConvertError)
            << c.y << "-" << c.m << "-" << c.d;
    }
    EXPECT_THROW(rtl::EncodeTime(24, 0, 0, 0), rtl::EConvertError);
    EXPECT_THROW(rtl::EncodeTime(0, 60, 0, 0), rtl::EConvertError);
    EXPECT_THROW(rtl::EncodeTime(0, 0, 0, 1000), rtl::EConvertError);
}

TEST(DateTime, TimeOfDay) {
    struct Case {
        const char* name;
        rtl::TDateTime value;
        Ymd date;
        int h, n, s, ms;
    };
    // With -0.5 the whole part is zero, so the day is the epoch itself and the time is noon, the
    // same moment as +0.5.
    const Case cases[] = {
        {"noon", 45351.5, {2024, 2, 29}, 12, 0, 0, 0},
        {"last millisecond",
         rtl::EncodeDate(2024, 2, 29) + rtl::EncodeTime(23, 59, 59, 999),
         {2024, 2, 29},
         23,
         59,
         59,
         999},
        // Before the epoch the whole part is the day and the fraction, whatever its sign,
        // the time: -1.25 is 29 Dec 1899 at 06:00.
        {"before the epoch", -1.25, {1899, 12, 29}, 6, 0, 0, 0},
        {"epoch day, negative fraction", -0.5, {1899, 12, 30}, 12, 0, 0, 0},
        {"far before the epoch", -693593.75, {1, 1, 1}, 18, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const Ymd d = Decoded(c.value);
        EXPECT_EQ(d.y, c.date.y) << c.name;
        EXPECT_EQ(d.m, c.date.m) << c.name;
        EXPECT_EQ(d.d, c.date.d) << c.name;
        uint16_t h, n, s, ms;
        rtl::DecodeTime(c.value, h, n, s, ms);
        EXPECT_EQ(h, c.h) << c.name;
        EXPECT_EQ(n, c.n) << c.name;
        EXPECT_EQ(s, c.s) << c.name;
        EXPECT_EQ(ms, c.ms) << c.name;
    }
    // DateOf drops the fraction towards zero, where rounding down would give -2, and TimeOf
    // returns the fraction without its sign. Quarters are exact in binary, so equality is fair.
    EXPECT_EQ(rtl::DateOf(-1.25), -1.0);
    EXPECT_EQ(rtl::TimeOf(-1.25), 0.25);
    EXPECT_EQ(rtl::DateOf(45351.75), 45351.0);
    EXPECT_EQ(rtl::TimeOf(45351.75), 0.75);
}

TEST(DateTime, InjectableClock) {
    // 45351.625 is 29 February 2024 at 15:00. Date must follow the injected clock as well and drop
    // its fraction.
    rtl::SetClock([] { return 45351.625; });
    EXPECT_EQ(rtl::Now(), 45351.625);
    EXPECT_EQ(rtl::Date(), 45351.0);
    rtl::ResetClock();

    // Back on the system clock: the local time of day, not a fixed value.
    const rtl::TDateTime before = FromQt(QDateTime::currentDateTime());
    // Read between two readings of Qt's clock, so the bounds hold however long the calls take.
    const rtl::TDateTime now = rtl::Now();
    const rtl::TDateTime after = FromQt(QDateTime::currentDateTime());
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
}

// The system clock in local time, as the date and time of the desktop show them.
TEST(SystemClock, NowIsTheLocalDateAndTime) {
    // The clock is shared by the whole process, so the system one is selected explicitly instead
    // of relying on the tests that ran before.
    rtl::ResetClock();
    const QDateTime before = QDateTime::currentDateTime();
    const rtl::TDateTime now = rtl::Now();
    const QDateTime after = QDateTime::currentDateTime();
    auto encode = [](const QDateTime& t) {
        return rtl::EncodeDate(t.date().year(), t.date().month(), t.date().day()) +
               rtl::EncodeTime(t.time().hour(), t.time().minute(), t.time().second(),
                               t.time().msec());
    };
    const double slack = 1.0 / 86400000.0; // one millisecond of rounding
    EXPECT_GE(now, encode(before) - slack);
    EXPECT_LE(now, encode(after) + slack);
    EXPECT_EQ(rtl::Date(), rtl::DateOf(now));
}
