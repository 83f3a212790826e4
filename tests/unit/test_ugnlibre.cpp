// The calendar routines behind the form's default dates.
#include "form/UGnLibre.h"
#include "rtl/Errors.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Compares the calendar routines with dates built directly by the rtl encoder, so the expected
// values do not depend on the code under test. Most checks are tables of named calls that run
// through one checker, which prints both dates when they differ. Two kinds of failure are kept
// apart: an unknown unit letter raises an rtl::Exception with a fixed message, while a date
// outside the encoder's range raises rtl::EConvertError. The loops then cover month arithmetic and
// day clamping around the hand-picked examples.
rtl::TDateTime D(int y, int m, int d) {
    return rtl::EncodeDate(y, m, d);
}
// A date is a whole number of days and the time is a fraction of a day, so the two can simply be
// added.
rtl::TDateTime DT(int y, int m, int d, int h, int n) {
    return rtl::EncodeDate(y, m, d) + rtl::EncodeTime(h, n, 0, 0);
}

// Serves failure messages only. It stops at minutes, so two values that differ by seconds print
// alike even though the comparison tells them apart.
std::string Text(rtl::TDateTime v) {
    uint16_t y, m, d, h, n, s, ms;
    rtl::DecodeDate(v, y, m, d);
    rtl::DecodeTime(v, h, n, s, ms);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d", y, m, d, h, n);
    return buf;
}

struct Row {
    const char* name;
    // Held as a function so that the call runs inside the checker, where an exception is reported
    // under the row's name and not while the table is being built.
    std::function<rtl::TDateTime()> call;
    rtl::TDateTime expected;
};

void Check(const std::vector<Row>& rows) {
    for (const Row& r : rows) {
        rtl::TDateTime got = 0;
        // A throwing row ends this helper, so later rows are skipped, but the calling test goes on
        // after it.
        ASSERT_NO_THROW(got = r.call()) << r.name;
        EXPECT_EQ(got, r.expected) << r.name << ": " << Text(got) << " for " << Text(r.expected);
    }
}

// Compared in full, accents included, so a change to the wording in the routine must be made here
// too.
const QString kInvalidUnit =
    QString::fromUtf8("Unidad de Tiempo inválida para la función SumaAFecha");

} // namespace

TEST(UGnLibre, WorkedExamples) {
    // Month overflow is settled before the day is clamped: month 14 of 2024 becomes February 2025,
    // and day 31 then becomes 28. With the extra day, 31 January first becomes 1 February and one
    // month later is 1 March. Weeks count as seven days, so two weeks back from 15 March 18:00 is
    // 1 March 18:00, while adding a month to 31 January 10:30 gives 29 February at midnight.
    Check({
        {"CrearFecha(2024, 4, 31)", [] { return CrearFecha(2024, 4, 31); }, D(2024, 4, 30)},
        {"CrearFecha(2024, 14, 31)", [] { return CrearFecha(2024, 14, 31); }, D(2025, 2, 28)},
        {"CrearFecha(2023, 14, 30)", [] { return CrearFecha(2023, 14, 30); }, D(2024, 2, 29)},
        {"CrearFecha(2024, 0, 15)", [] { return CrearFecha(2024, 0, 15); }, D(2023, 12, 15)},
        {"CrearFecha(2024, -13, 10)", [] { return CrearFecha(2024, -13, 10); }, D(2022, 11, 10)},
        {"CrearFecha(2024, 25, 1)", [] { return CrearFecha(2024, 25, 1); }, D(2026, 1, 1)},
        {"CrearFecha(2000, 2, 30)", [] { return CrearFecha(2000, 2, 30); }, D(2000, 2, 29)},
        {"CrearFecha(2100, 2, 29)", [] { return CrearFecha(2100, 2, 29); }, D(2100, 2, 28)},
        {"31 Jan 10:30 + 1 m", [] { return SumaAFecha(DT(2024, 1, 31, 10, 30), 1, u'm', false); },
         D(2024, 2, 29)},
        {"31 Jan + 1 M, extra day first", [] { return SumaAFecha(D(2024, 1, 31), 1, u'M', true); },
         D(2024, 3, 1)},
        {"31 Dec + 1 M", [] { return SumaAFecha(D(2024, 12, 31), 1, u'M', false); },
         D(2025, 1, 31)},
        {"29 Feb + 1 a", [] { return SumaAFecha(D(2024, 2, 29), 1, u'a', false); }, D(2025, 2, 28)},
        {"29 Feb - 4 Y", [] { return SumaAFecha(D(2024, 2, 29), -4, u'Y', false); },
         D(2020, 2, 29)},
        {"15 Mar 18:00 - 2 s", [] { return SumaAFecha(DT(2024, 3, 15, 18, 0), -2, u's', false); },
         DT(2024, 3, 1, 18, 0)},
        {"15 Mar + 20 d, extra day first",
         [] { return SumaAFecha(D(2024, 3, 15), 20, u'd', true); }, D(2024, 4, 5)},
        {"PrimerDiaMes(17 Jul 09:15)", [] { return PrimerDiaMes(DT(2024, 7, 17, 9, 15)); },
         D(2024, 7, 1)},
        {"UltimoDiaMes(10 Feb 2023)", [] { return UltimoDiaMes(D(2023, 2, 10)); }, D(2023, 2, 28)},
        {"UltimoDiaMes(10 Feb 2024)", [] { return UltimoDiaMes(D(2024, 2, 10)); }, D(2024, 2, 29)},
        {"UltimoDiaMes(31 Dec 2024)", [] { return UltimoDiaMes(D(2024, 12, 31)); },
         D(2024, 12, 31)},
        {"UltimoDiaMes(30 Jan 2100)", [] { return UltimoDiaMes(D(2100, 1, 30)); }, D(2100, 1, 31)},
    });
    try {
        SumaAFecha(D(2024, 3, 15), 3, u'x', false);
        ADD_FAILURE() << "no error for x";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(), kInvalidUnit);
    }
    struct Leap {
        uint16_t year;
        bool leap;
    };
    // Covers the century rule from both sides: 1600 and 2000 divide by 400 and are leap years,
    // 1900 and 2100 divide only by 100 and are not. Years 1, 4 and 9999 probe the ends of the
    // range.
    for (const Leap& l :
         {Leap{2024, true}, Leap{2000, true}, Leap{1600, true}, Leap{4, true}, Leap{2023, false},
          Leap{1900, false}, Leap{2100, false}, Leap{1, false}, Leap{9999, false}})
        EXPECT_EQ(EsBisiesto(l.year), l.leap) << l.year;
}

TEST(UGnLibre, MonthArgumentsMoveTheYear) {
    // Month 0 is December of the year before, so -12 is December two years back. At the extremes,
    // -32768 lies 32769 months before January: 2731 years back and 3 months forward, which turns
    // 5000 into April 2269. Likewise 32767 is 32766 months after January, or 2730 years and 6
    // months, giving July 4730.
    Check({
        {"month 0", [] { return CrearFecha(2024, 0, 1); }, D(2023, 12, 1)},
        {"month -1", [] { return CrearFecha(2024, -1, 1); }, D(2023, 11, 1)},
        {"month -12", [] { return CrearFecha(2024, -12, 1); }, D(2022, 12, 1)},
        {"month -13", [] { return CrearFecha(2024, -13, 1); }, D(2022, 11, 1)},
        {"month 12", [] { return CrearFecha(2024, 12, 1); }, D(2024, 12, 1)},
        {"month 13", [] { return CrearFecha(2024, 13, 1); }, D(2025, 1, 1)},
        {"month 25", [] { return CrearFecha(2024, 25, 1); }, D(2026, 1, 1)},
        {"most negative month", [] { return CrearFecha(5000, -32768, 1); }, D(2269, 4, 1)},
        {"largest month", [] { return CrearFecha(2000, 32767, 1); }, D(4730, 7, 1)},
    });
    // Every month from -13 to 25 is the month after its predecessor, and day 31 is the day
    // before the next month's first.
    for (int m = -13; m < 25; ++m) {
        uint16_t y0, m0, d0, y1, m1, d1;
        rtl::DecodeDate(CrearFecha(2024, int16_t(m), 1), y0, m0, d0);
        rtl::DecodeDate(CrearFecha(2024, int16_t(m + 1), 1), y1, m1, d1);
        // Year times twelve plus month is a running month count, so the turn of the year needs no
        // special case: December 2023 gives 24288 and January 2024 gives 24289.
        EXPECT_EQ(y1 * 12 + m1, y0 * 12 + m0 + 1) << "month " << m;
        EXPECT_EQ(d0, 1) << "month " << m;
        EXPECT_EQ(CrearFecha(2024, int16_t(m), 31), CrearFecha(2024, int16_t(m + 1), 1) - 1)
            << "month " << m;
    }
}

TEST(UGnLibre, DayClamping) {
    // A month table of its own, so that the expected last day does not come from the routine being
    // tested.
    const int common[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int year : {2023, 2024})
        for (int m = 1; m <= 12; ++m) {
            const int last = (m == 2 && year == 2024) ? 29 : common[m - 1];
            EXPECT_EQ(CrearFecha(uint16_t(year), int16_t(m), 31), D(year, m, last))
                << year << "-" << m;
            // The added 0.75 puts the argument at 18:00. The result must still be midnight of the
            // last day, from whichever day of the month it starts.
            for (int d = 1; d <= last; ++d)
                EXPECT_EQ(UltimoDiaMes(D(year, m, d) + 0.75), D(year, m, last))
                    << year << "-" << m << "-" << d;
        }
    struct Case {
        uint16_t year;
        uint16_t day;
        int expectedDay;
    };
    // The last entry guards the other direction: day 28 in a leap February must stay 28, because
    // clamping lowers a day and never raises it to the month's end.
    const Case feb[] = {{1900, 29, 28}, {1900, 30, 28}, {1900, 31, 28}, {2000, 29, 29},
                        {2000, 30, 29}, {2000, 31, 29}, {2100, 29, 28}, {2100, 30, 28},
                        {2100, 31, 28}, {2024, 28, 28}};
    for (const Case& c : feb)
        EXPECT_EQ(CrearFecha(c.year, 2, c.day), D(c.year, 2, c.expectedDay))
            << c.year << " day " << c.day;
}

TEST(UGnLibre, UnitsAndTimeOfDay) {
    const rtl::TDateTime from = DT(2024, 3, 15, 10, 30);
    struct Case {
        char16_t unit;
        rtl::TDateTime expected; // years and months drop the time, days and weeks keep it
    };
    const Case cases[] = {
        {u'a', D(2025, 3, 15)},          {u'A', D(2025, 3, 15)},
        {u'y', D(2025, 3, 15)},          {u'Y', D(2025, 3, 15)},
        {u'm', D(2024, 4, 15)},          {u'M', D(2024, 4, 15)},
        {u'd', DT(2024, 3, 16, 10, 30)}, {u'D', DT(2024, 3, 16, 10, 30)},
        {u's', DT(2024, 3, 22, 10, 30)}, {u'S', DT(2024, 3, 22, 10, 30)},
    };
    for (const Case& c : cases) {
        const rtl::TDateTime got = SumaAFecha(from, 1, c.unit, false);
        EXPECT_EQ(got, c.expected) << char(c.unit) << ": " << Text(got);
    }
    // With the extra day the time of day stays for days and weeks too.
    EXPECT_EQ(SumaAFecha(from, 0, u'd', true), DT(2024, 3, 16, 10, 30));
    // One day forward and one week back: 15 + 1 - 7 = 9 March, with 10:30 kept.
    EXPECT_EQ(SumaAFecha(from, -1, u'S', true), DT(2024, 3, 9, 10, 30));
    EXPECT_EQ(SumaAFecha(from, -32768, u'd', false), from - 32768);
    // The offset is 229376 days, which does not fit in 16 bits, so the product of weeks and seven
    // has to be formed in a wider type.
    EXPECT_EQ(SumaAFecha(from, -32768, u's', false), from - 7.0 * 32768);
    // A negative value lies before day zero of the date scale. Its fraction must be dropped and
    // the month still found as December 1899.
    EXPECT_EQ(PrimerDiaMes(-1.25), D(1899, 12, 1));

    // Only the letters of the table: not those that case folding maps onto them (U+017F long s
    // folds to S), nor their full-width forms.
    const char16_t invalid[] = {u'x', u'X',  u'w', u'W',      u'h',      u'B',      u' ',
                                u'1', u'\0', u'é', u'\u017f', u'\uff33', u'\uff41', u'\u0131'};
    for (char16_t u : invalid)
        for (bool extraDay : {false, true}) {
            try {
                SumaAFecha(from, 1, u, extraDay);
                ADD_FAILURE() << "no error for unit " << int(u);
            } catch (const rtl::EConvertError&) {
                ADD_FAILURE() << "conversion error for unit " << int(u);
            } catch (const rtl::Exception& e) {
                EXPECT_EQ(e.Message(), kInvalidUnit) << int(u);
            }
        }
}

TEST(UGnLibre, SixteenBitSumsAndEncoderErrors) {
    // In the wrapped sum, month -32757 is 32758 months before January: 2730 years back and 2
    // months forward, hence March 6270. In the next row 2024 + 7975 = 9999 is not a leap year, so
    // 29 February becomes 28.
    Check({
        // Month 12 + 32767 wraps to -32757 in 16 bits: 2730 years back, not 2731 forward.
        {"month sum wraps", [] { return SumaAFecha(D(9000, 12, 15), 32767, u'M', false); },
         D(6270, 3, 15)},
        {"years up to 9999", [] { return SumaAFecha(D(2024, 2, 29), 7975, u'Y', false); },
         D(9999, 2, 28)},
        {"year 1", [] { return SumaAFecha(D(2024, 6, 1), -2023, u'a', false); }, D(1, 6, 1)},
    });
    // The years from 1 to 9999 are the accepted range, and these calls step just outside it
    // directly or through a month or year sum. For example, 2024 - 2025 = -1 becomes 65535 as an
    // unsigned 16-bit year, which is still rejected.
    const std::pair<const char*, std::function<void()>> failing[] = {
        {"day 0", [] { CrearFecha(2024, 1, 0); }},
        {"day 32", [] { CrearFecha(2024, 1, 32); }},
        {"year 0", [] { CrearFecha(0, 1, 1); }},
        {"year 0 through month 0", [] { CrearFecha(1, 0, 1); }},
        {"year 10000", [] { CrearFecha(10000, 1, 1); }},
        {"year 10000 through month 13", [] { CrearFecha(9999, 13, 1); }},
        {"largest year argument", [] { CrearFecha(65535, 1, 1); }},
        {"years down to 0", [] { SumaAFecha(D(2024, 1, 1), -2024, u'Y', false); }},
        {"years below 0 wrap to 65535", [] { SumaAFecha(D(2024, 1, 1), -2025, u'Y', false); }},
        {"years past 9999", [] { SumaAFecha(D(2024, 1, 1), 7976, u'a', false); }},
        {"months past 9999", [] { SumaAFecha(D(9999, 12, 31), 1, u'M', false); }},
        {"last day of December 9999", [] { UltimoDiaMes(D(9999, 12, 1)); }},
    };
    // The conversion type is required here, so the unit error, which is a plain rtl::Exception,
    // would not pass.
    for (const auto& [name, call] : failing)
        EXPECT_THROW(call(), rtl::EConvertError) << name;
}
