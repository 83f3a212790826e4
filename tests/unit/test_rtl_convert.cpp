// Text to and from numbers and dates under the process-wide regional settings.
#include "rtl/Convert.h"
#include "rtl/DateTime.h"
#include "rtl/Errors.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace {

// A '/' in the pattern stands for whatever DateSeparator holds, so the separator is passed apart
// from it: "yyyy/MM/dd" with '-' reads and writes 2024-02-01. Fields not set here keep the
// defaults of TFormatSettings.
rtl::TFormatSettings Settings(const char* shortDate, char16_t dateSep, char16_t timeSep,
                              char16_t decimal) {
    rtl::TFormatSettings s;
    s.ShortDateFormat = QString::fromLatin1(shortDate);
    s.DateSeparator = dateSep;
    s.TimeSeparator = timeSep;
    s.DecimalSeparator = decimal;
    return s;
}

// The two settings differ only in the decimal separator, so a row that changes its result between
// them shows the effect of that one field.
const rtl::TFormatSettings kDayFirst = Settings("dd/MM/yyyy", u'/', u':', u'.');
const rtl::TFormatSettings kDecimalComma = Settings("dd/MM/yyyy", u'/', u':', u',');

// Two-digit years depend on today's year, so every test here runs on a fixed day.
class Convert : public testing::Test {
protected:
    // A date-time counts days, with the time as a fraction of a day, so adding 0.5 to the date
    // makes the clock stand at noon.
    void SetUp() override {
        rtl::SetClock([] { return rtl::EncodeDate(2024, 6, 15) + 0.5; });
    }
    // The clock and FormatSettings() belong to the whole process, and several tests below assign
    // to the settings. Without this step the result of a later test would depend on which one ran
    // before it. It also runs after a failed assertion.
    void TearDown() override {
        rtl::ResetClock();
        testenv::PinFormatSettings();
    }
};

} // namespace

// Fifteen significant digits are kept, and the form is chosen after rounding to them: plain digits
// from 0.00001 up to below 1E15, the exponent form outside that range. So 999999999999999.9 first
// rounds to 1000000000000000 and is then written as 1E15.
TEST_F(Convert, FloatToStrGeneralFormat) {
    struct Case {
        const char* name;
        double value;
        const rtl::TFormatSettings& fs;
        const char* expected;
    };
    // The sum 0.1 + 0.2 is stored as about 0.30000000000000004; at fifteen digits that is
    // 0.300000000000000, and dropping the trailing zeros leaves 0.3. Zero carries no sign, so -0.0
    // gives "0".
    const Case cases[] = {
        {"whole amount", 2500000, kDayFirst, "2500000"},
        {"binary noise rounds away", 0.1 + 0.2, kDayFirst, "0.3"},
        {"fifteen nines stay fixed", 999999999999999.0, kDayFirst, "999999999999999"},
        {"1e15 switches to exponent", 1e15, kDayFirst, "1E15"},
        {"rounding up to 1e15", 999999999999999.9, kDayFirst, "1E15"},
        {"large with fraction digits", 1.5e15, kDayFirst, "1.5E15"},
        {"sixteen digits rounded", 123456789012345678.0, kDayFirst, "1.23456789012346E17"},
        {"0.00001 stays fixed", 0.00001, kDayFirst, "0.00001"},
        {"0.000001 switches to exponent", 0.000001, kDayFirst, "1E-6"},
        {"just above 0.00001", 0.000012345, kDayFirst, "0.000012345"},
        {"small with digits", 0.0000099, kDayFirst, "9.9E-6"},
        {"negative zero", -0.0, kDayFirst, "0"},
        {"zero", 0.0, kDayFirst, "0"},
        {"negative whole", -2500000, kDayFirst, "-2500000"},
        {"negative fraction", -0.5, kDayFirst, "-0.5"},
        {"negative small", -1e-10, kDayFirst, "-1E-10"},
        {"one third", 1.0 / 3, kDayFirst, "0.333333333333333"},
        {"two thirds rounds up", 2.0 / 3, kDayFirst, "0.666666666666667"},
        {"fraction cut at fifteen digits", 12345.678901234567, kDayFirst, "12345.6789012346"},
        {"trailing zeros dropped", 1234.50, kDayFirst, "1234.5"},
        {"smallest subnormal", 4.9406564584124654e-324, kDayFirst, "4.94065645841247E-324"},
        {"largest double", DBL_MAX, kDayFirst, "1.79769313486232E308"},
        {"decimal comma", 1234.5, kDecimalComma, "1234,5"},
        {"decimal comma small", 0.00001, kDecimalComma, "0,00001"},
        {"decimal comma exponent", 1.5e15, kDecimalComma, "1,5E15"},
        {"decimal comma whole", 2500000, kDecimalComma, "2500000"},
    };
    // The case name is streamed into each failure, since the values alone would not tell which row
    // failed.
    for (const Case& c : cases)
        EXPECT_EQ(rtl::FloatToStr(c.value, c.fs), QString::fromLatin1(c.expected)) << c.name;

    // The process-wide setting is the default.
    rtl::FormatSettings().DecimalSeparator = u',';
    // With no settings argument the call reads FormatSettings() at that moment, so the comma
    // assigned just above takes effect at once.
    EXPECT_EQ(rtl::FloatToStr(-0.25), "-0,25");
}

// The rounding works on decimal digits, not on the binary value, and a half moves away from zero.
// A result that rounds to nothing loses its sign: -4e-7 becomes "0", while -5e-7 is exactly half
// of the last place and becomes "-0.000001".
TEST_F(Convert, AmountToStrRoundsItsDecimalTextToSixPlaces) {
    struct Case {
        const char* name;
        double value;
        const char* expected;
    };
    // Rounding has to carry past the decimal separator: in 0.9999995 the seventh place is 5, so
    // 0.999999 gains a millionth and becomes 1. From 1E15 up there are no decimal places within
    // fifteen digits, so the text equals the general format.
    const Case cases[] = {
        {"engine noise of a sum", 947474.750000001, "947474.75"},
        {"noise of a zero sum", 0.1 + 0.2 - 0.3, "0"},
        {"negative noise of a zero sum", 100.1 + 200.2 - 300.3, "0"},
        {"six places as they are", 0.123456, "0.123456"},
        {"seventh place rounds up", 0.1234567, "0.123457"},
        // The double is a little below 0.1234565; its decimal text is not.
        {"half rounds away from zero", 0.1234565, "0.123457"},
        {"half rounds away from zero below zero", -0.1234565, "-0.123457"},
        {"below half stays down", 0.1234564999, "0.123456"},
        {"residue below half the last place", 4.99e-7, "0"},
        {"negative residue is no -0", -4e-7, "0"},
        // The rounding's own results below 1E-5 in plain digits, not the exponent form.
        {"half the last place", 5e-7, "0.000001"},
        {"negative half the last place", -5e-7, "-0.000001"},
        {"the last place", 1e-6, "0.000001"},
        {"rounded to two millionths", 1.5e-6, "0.000002"},
        {"nine millionths", -9.4e-6, "-0.000009"},
        {"rounded up to 1E-5", 9.6e-6, "0.00001"},
        {"small with five places", 0.0000125, "0.000013"},
        {"carry into the units", 0.9999995, "1"},
        {"carry through the nines", -99.9999996, "-100"},
        {"fifteen digits with six places", 123456789.123457, "123456789.123457"},
        {"large values have no places to lose", 1e308, "1E308"},
        {"from 1E15 up the exponent stays", 2.5e15, "2.5E15"},
        {"largest double", DBL_MAX, "1.79769313486232E308"},
        {"whole amount", 2500000, "2500000"},
        {"negative zero", -0.0, "0"},
    };
    // The regional separator is the process's; the files' amounts carry the point whatever it is.
    for (const QChar separator : {QChar(u'.'), QChar(u','), QChar(0x066B)}) {
        // The assignment changes what FloatToStr would write, yet the expected texts stay the same
        // for all three separators. U+066B is included because it lies outside Latin-1.
        rtl::FormatSettings().DecimalSeparator = separator;
        // The whole table runs once per separator. The failure message gives the separator as a
        // hexadecimal code because the character itself may not be readable in a log.
        for (const Case& c : cases)
            EXPECT_EQ(rtl::AmountToStr(c.value), QString::fromLatin1(c.expected))
                << c.name << " under separator U+" << std::hex << int(separator.unicode());
    }
    // The general format itself keeps the regional separator and its exponent below 1E-5.
    rtl::FormatSettings().DecimalSeparator = u',';
    // The same value, 1.5e-6, comes out of AmountToStr as "0.000002" in the table above. The two
    // functions therefore can't stand in for each other: one follows the regional settings, the
    // other has a fixed form.
    EXPECT_EQ(rtl::FloatToStr(1.5e-6), "1,5E-6");
    EXPECT_EQ(rtl::FloatToStr(947474.75), "947474,75");
}

// Blanks around the number are dropped, and the rest must be one complete number with the
// separator of the given settings. There is no grouping of thousands, so "1,5" under a decimal
// point is refused instead of being read as 15.
TEST_F(Convert, StrToFloat) {
    struct Case {
        const char* name;
        const char* text;
        const rtl::TFormatSettings& fs;
        bool ok;
        double value;
    };
    // FloatToStr writes DBL_MAX as 1.79769313486232E308, which the fifteenth digit rounds up to
    // slightly more than a double can hold. Reading must still give DBL_MAX so that the written
    // text can be read back, while 1.8E308 is a real overflow and is refused.
    const Case cases[] = {
        {"plain", "1234.5", kDayFirst, true, 1234.5},
        {"blanks around", "  -0.25 ", kDayFirst, true, -0.25},
        {"plus sign", "+2", kDayFirst, true, 2},
        {"exponent", "1.5E15", kDayFirst, true, 1.5e15},
        {"negative exponent", "1e-6", kDayFirst, true, 1e-6},
        {"largest double as written", "1.79769313486232E308", kDayFirst, true, DBL_MAX},
        {"decimal comma", "1234,5", kDecimalComma, true, 1234.5},
        {"point under decimal comma", "1234.5", kDecimalComma, false, 0},
        {"comma under decimal point", "1,5", kDayFirst, false, 0},
        {"empty", "", kDayFirst, false, 0},
        {"blanks", "   ", kDayFirst, false, 0},
        {"letters", "abc", kDayFirst, false, 0},
        {"two points", "1.2.3", kDayFirst, false, 0},
        {"inner blank", "1 000", kDayFirst, false, 0},
        {"double sign", "--1", kDayFirst, false, 0},
        {"sign then sign", "+-1", kDayFirst, false, 0},
        {"lone exponent", "1e", kDayFirst, false, 0},
        {"exponent only", "e5", kDayFirst, false, 0},
        {"overflow", "1e400", kDayFirst, false, 0},
        {"beyond the largest double", "1.8E308", kDayFirst, false, 0},
        {"nan", "NAN", kDayFirst, false, 0},
        {"infinity", "inf", kDayFirst, false, 0},
        {"hexadecimal", "0x10", kDayFirst, false, 0},
    };
    for (const Case& c : cases) {
        // No row expects -99, so a call that reports success without storing a value fails the
        // comparison below.
        double v = -99;
        const bool ok = rtl::TryStrToFloat(QString::fromLatin1(c.text), v, c.fs);
        EXPECT_EQ(ok, c.ok) << c.name;
        // The value is compared only after a success that was expected; a wrong verdict has
        // already been reported above. Exact equality is right here, because the literal in the
        // table and the parsed text must reach the same nearest double.
        if (c.ok && ok) {
            EXPECT_EQ(v, c.value) << c.name;
        }
        // The two forms must agree on what they refuse: where the Try form returns false, the
        // other one throws EConvertError.
        if (!c.ok) {
            EXPECT_THROW(rtl::StrToFloat(QString::fromLatin1(c.text), c.fs), rtl::EConvertError)
                << c.name;
        }
    }
}

// Blanks are treated differently from StrToFloat and StrToDate: leading ones are skipped, but a
// trailing one makes the text invalid, so "  7" is 7 and "7 " is refused.
TEST_F(Convert, StrToInt) {
    struct Case {
        const char* name;
        const char* text;
        bool ok;
        int32_t value;
    };
    // The limits are tested in pairs: 2147483647 is accepted and 2147483648, one more, is refused
    // instead of wrapping to a negative number. Digits are ASCII only, so U+0663 is refused
    // although Unicode classes it as a decimal digit.
    const Case cases[] = {
        {"plain", "42", true, 42},
        {"negative", "-42", true, -42},
        {"plus sign", "+42", true, 42},
        {"leading blanks", "  7", true, 7},
        {"largest", "2147483647", true, INT32_MAX},
        {"smallest", "-2147483648", true, INT32_MIN},
        {"past the largest", "2147483648", false, 0},
        {"past the smallest", "-2147483649", false, 0},
        {"trailing blank", "7 ", false, 0},
        {"empty", "", false, 0},
        {"sign only", "-", false, 0},
        {"plus only", "+", false, 0},
        {"sign then sign", "+-5", false, 0},
        {"decimal point", "4.0", false, 0},
        {"exponent", "1e3", false, 0},
        {"hexadecimal", "0x10", false, 0},
        {"letters", "abc", false, 0},
        {"inner blank", "1 2", false, 0},
        {"arabic-indic digit", "\u0663", false, 0},
    };
    for (const Case& c : cases) {
        int32_t v = -99;
        // The text is decoded as UTF-8 because of the Arabic digit: read as Latin-1, its two bytes
        // would become two unrelated characters, and the row would no longer test a foreign digit.
        const bool ok = rtl::TryStrToInt(QString::fromUtf8(c.text), v);
        EXPECT_EQ(ok, c.ok) << c.name;
        if (c.ok && ok) {
            EXPECT_EQ(v, c.value) << c.name;
        }
        if (!c.ok) {
            EXPECT_THROW(rtl::StrToInt(QString::fromUtf8(c.text)), rtl::EConvertError) << c.name;
        }
    }
    // The 64-bit form keeps the same rule at its own limit, 2^63 - 1: one more throws and does not
    // wrap.
    EXPECT_EQ(rtl::StrToInt64("9223372036854775807"), INT64_MAX);
    EXPECT_THROW(rtl::StrToInt64("9223372036854775808"), rtl::EConvertError);
    // A try block takes the place of EXPECT_THROW because the message is checked too. ADD_FAILURE
    // is reached only when the call returns normally. The message quotes the rejected text as it
    // was given.
    try {
        rtl::StrToInt("x1");
        ADD_FAILURE() << "no error";
    } catch (const rtl::EConvertError& e) {
        EXPECT_EQ(e.Message(), QString::fromUtf8("'x1' no es un valor entero válido"));
    }
}

// The pattern gives the order of the fields, not their width: "1/2/24" reads under dd/MM/yyyy as
// well as under d/M/yy. The year must have two or four digits, day and month one or two, and the
// separator must be that of the settings.
TEST_F(Convert, StrToDate) {
    const rtl::TFormatSettings dayMonth2 = Settings("d/M/yy", u'/', u':', u'.');
    const rtl::TFormatSettings monthFirst = Settings("M/d/yyyy", u'/', u':', u'.');
    const rtl::TFormatSettings yearFirst = Settings("yyyy/MM/dd", u'-', u':', u'.');
    const rtl::TFormatSettings dotted = Settings("d/M/yy", u'.', u':', u',');
    struct Case {
        const char* name;
        const char* text;
        const rtl::TFormatSettings& fs;
        // Zero can serve as the mark for a refusal because year 0 is itself refused, as the row
        // "year 0" checks, so no accepted date needs it.
        int y, m, d; // y 0: refused
    };
    // With the clock in 2024, two-digit years fall in the hundred years from 1974 to 2073: 74 is
    // read as 1974 and 73 as 2073. A four-digit year skips that window, so 1924 stays 1924 even
    // under a yy pattern.
    const Case cases[] = {
        {"29 Feb of a common year", "29/02/2023", kDayFirst, 0, 0, 0},
        {"29 Feb of a leap year", "29/02/2024", kDayFirst, 2024, 2, 29},
        {"short fields, dd/MM/yyyy", "1/2/24", kDayFirst, 2024, 2, 1},
        {"short fields, d/M/yy", "1/2/24", dayMonth2, 2024, 2, 1},
        {"four-digit year under yy", "01/02/1924", dayMonth2, 1924, 2, 1},
        {"two-digit year at the window start", "1/1/74", dayMonth2, 1974, 1, 1},
        {"two-digit year before the window", "31/12/73", dayMonth2, 2073, 12, 31},
        {"month first", "1/2/2024", monthFirst, 2024, 1, 2},
        {"month first, day as month", "31/12/2024", monthFirst, 0, 0, 0},
        {"month first, leap day", "2/29/2023", monthFirst, 0, 0, 0},
        {"year first with its separator", "2024-02-01", yearFirst, 2024, 2, 1},
        {"year first, other separator", "2024/02/01", yearFirst, 0, 0, 0},
        {"dotted separator", "1.2.24", dotted, 2024, 2, 1},
        {"slash under a dotted setting", "1/2/24", dotted, 0, 0, 0},
        {"other separator", "1-2-2024", kDayFirst, 0, 0, 0},
        {"blanks around", "  01/02/2024 ", kDayFirst, 2024, 2, 1},
        {"blank inside", "1 /2/2024", kDayFirst, 0, 0, 0},
        {"empty", "", kDayFirst, 0, 0, 0},
        {"blanks only", "   ", kDayFirst, 0, 0, 0},
        {"31 April", "31/04/2024", kDayFirst, 0, 0, 0},
        {"day 0", "0/1/2024", kDayFirst, 0, 0, 0},
        {"month 13", "1/13/2024", kDayFirst, 0, 0, 0},
        {"three-digit year", "1/2/024", kDayFirst, 0, 0, 0},
        {"one-digit year", "1/2/4", kDayFirst, 0, 0, 0},
        {"three-digit day", "001/2/2024", kDayFirst, 0, 0, 0},
        {"year 0", "1/1/0000", kDayFirst, 0, 0, 0},
        {"two fields", "1/2", kDayFirst, 0, 0, 0},
        {"four fields", "1/2/2024/5", kDayFirst, 0, 0, 0},
        {"sign", "+1/2/2024", kDayFirst, 0, 0, 0},
        {"junk", "a/b/c", kDayFirst, 0, 0, 0},
        {"trailing junk", "1/2/2024x", kDayFirst, 0, 0, 0},
        {"with a time", "1/2/2024 10:00", kDayFirst, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Day -1 is 29 December 1899, which no row expects, so a success that leaves the variable
        // untouched is noticed.
        rtl::TDateTime v = -1;
        const QString text = QString::fromLatin1(c.text);
        const bool ok = rtl::TryStrToDate(text, v, c.fs);
        if (c.y == 0) {
            EXPECT_FALSE(ok) << c.name;
            EXPECT_THROW(rtl::StrToDate(text, c.fs), rtl::EConvertError) << c.name;
        } else {
            EXPECT_TRUE(ok) << c.name;
            EXPECT_EQ(v, rtl::EncodeDate(c.y, c.m, c.d)) << c.name;
        }
    }
    // This replaces the whole process-wide settings, not one field. "12/31/2024" is valid only
    // with the month first, so success shows that the call without settings follows them.
    rtl::FormatSettings() = monthFirst;
    EXPECT_EQ(rtl::StrToDate("12/31/2024"), rtl::EncodeDate(2024, 12, 31));
    try {
        // The settings passed here take precedence over the month-first ones just assigned. The
        // date is well formed but names a day that 2023 does not have, and it gets the same error
        // as unreadable text.
        rtl::StrToDate("29/02/2023", kDayFirst);
        ADD_FAILURE() << "no error";
    } catch (const rtl::EConvertError& e) {
        EXPECT_EQ(e.Message(), QString::fromUtf8("'29/02/2023' no es una fecha válida"));
    }
}

// Pattern letters count in either case, '/' and ':' are replaced by the separators of the
// settings, and text in single or double quotes is copied unchanged.
TEST_F(Convert, FormatDateTime) {
    // A moment is the sum of a whole number of days and a fraction of a day. The parts are chosen
    // with one digit where possible, so that patterns with and without a leading zero give
    // different texts.
    const rtl::TDateTime afternoon = rtl::EncodeDate(2024, 3, 5) + rtl::EncodeTime(14, 7, 9, 0);
    const rtl::TDateTime morning = rtl::EncodeDate(2024, 3, 5) + rtl::EncodeTime(9, 5, 7, 0);
    const rtl::TFormatSettings dottedTime = Settings("d/M/yyyy", u'-', u'.', u',');
    struct Case {
        const char* name;
        const char* pattern;
        rtl::TDateTime value;
        const rtl::TFormatSettings& fs;
        const char* expected;
    };
    // The letter m means month unless it follows an hour, so "hh:mm" gives 14:07 and not 14:03.
    // Before the epoch the fraction still counts forward from midnight: -1.25 is day -1,
    // 29/12/1899, plus a quarter of a day, 06:00, not 18:00 of the day before.
    const Case cases[] = {
        {"file date", "YYYYMMDD", afternoon, kDayFirst, "20240305"},
        {"file date, year 1", "YYYYMMDD", rtl::EncodeDate(1, 1, 1), kDayFirst, "00010101"},
        {"short date", "dd/MM/yyyy", afternoon, kDayFirst, "05/03/2024"},
        {"short date, its separator", "d/M/yyyy", afternoon, dottedTime, "5-3-2024"},
        {"elapsed time", "h\"h\":nn\"m\":ss\"s\"", morning, kDayFirst, "9h:05m:07s"},
        {"elapsed time, other separator", "h\"h\":nn\"m\":ss\"s\"", morning, dottedTime,
         "9h.05m.07s"},
        {"elapsed time at midnight", "h\"h\":nn\"m\":ss\"s\"", 0.0, kDayFirst, "0h:00m:00s"},
        {"m after h is minutes", "hh:mm", afternoon, kDayFirst, "14:07"},
        {"quoted letters stay", "'d' d", afternoon, kDayFirst, "d 5"},
        {"before the epoch", "dd/mm/yyyy hh:nn", -1.25, kDayFirst, "29/12/1899 06:00"},
        {"two-digit year", "yy", rtl::EncodeDate(2007, 1, 1), kDayFirst, "07"},
        {"milliseconds", "ss.zzz", rtl::EncodeTime(0, 0, 3, 45), kDayFirst, "03.045"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rtl::FormatDateTime(QString::fromLatin1(c.pattern), c.value, c.fs),
                  QString::fromLatin1(c.expected))
            << c.name;

    // DateToStr takes both the pattern and the separator from the process-wide settings: d/M/yyyy
    // with '-' gives 31-12-2024.
    rtl::FormatSettings() = dottedTime;
    EXPECT_EQ(rtl::DateToStr(rtl::EncodeDate(2024, 12, 31)), "31-12-2024");
}

TEST_F(Convert, DateTextRoundTrip) {
    const rtl::TFormatSettings all[] = {kDayFirst, Settings("M/d/yyyy", u'/', u':', u'.'),
                                        Settings("yyyy/MM/dd", u'-', u':', u'.'),
                                        Settings("d/M/yy", u'.', u':', u',')};
    // Years 1 and 9999 have to survive the trip under d/M/yy as well. Were only two digits
    // written, year 1 would become 01 and be read back as 2001.
    const rtl::TDateTime dates[] = {rtl::EncodeDate(1, 1, 1), rtl::EncodeDate(1975, 1, 1),
                                    rtl::EncodeDate(2024, 2, 29), rtl::EncodeDate(2073, 12, 31),
                                    rtl::EncodeDate(9999, 12, 31)};
    for (const auto& fs : all)
        for (rtl::TDateTime d : dates) {
            // A two-digit pattern too: the short date is written with all four digits.
            EXPECT_EQ(rtl::StrToDate(rtl::DateToStr(d, fs), fs), d)
                << fs.ShortDateFormat.toStdString() << " " << rtl::DateToStr(d, fs).toStdString();
        }
    // A date typed with two digits still takes the century of the window around today (2024).
    const rtl::TFormatSettings twoDigit = Settings("d/M/yy", u'/', u':', u'.');
    // Under one pattern the length of the typed year decides: 24 becomes 2024 and 75 becomes 1975
    // through the window, while 1924 is taken literally.
    EXPECT_EQ(rtl::StrToDate(QStringLiteral("1/12/24"), twoDigit), rtl::EncodeDate(2024, 12, 1));
    EXPECT_EQ(rtl::StrToDate(QStringLiteral("1/12/75"), twoDigit), rtl::EncodeDate(1975, 12, 1));
    EXPECT_EQ(rtl::StrToDate(QStringLiteral("1/12/1924"), twoDigit), rtl::EncodeDate(1924, 12, 1));
}

// Names compare without case as Qt compares them, also where one holds a letter outside ASCII
// (a Kelvin sign folds to k, a long s to s) or only its end differs.
TEST(SameText, AgreesWithQtCaseInsensitiveCompare) {
    struct Case {
        const char16_t* a;
        const char16_t* b;
        bool same;
    };
    // The codes of '[' and '{' differ by 0x20, just as those of 'A' and 'a' do, and so do '@' and
    // '`'. A comparison that merely ignored that bit would call them equal. The folding rows pair
    // an ASCII letter with one outside ASCII, so a shortcut for ASCII text must not decide them.
    const Case cases[] = {
        {u"P_COD_EMPR", u"p_cod_empr", true},
        {u"P_COD_EMPR", u"P_COD_EMPL", false},
        {u"DtsPValContr", u"DTSPVALCONTR", true},
        {u"CONTEO", u"CONTEOS", false},
        {u"", u"", true},
        {u"", u"A", false},
        {u"A_B", u"a_b", true},
        {u"[", u"{", false}, // one case apart in code, not in letters
        {u"@", u"`", false},
        {u"ÑANDÚ", u"ñandú", true},
        {u"AÑO", u"AÑOS", false},
        {u"kelvin", u"\u212Aelvin", true},
        {u"suma", u"\u017Fuma", true},
        {u"NOM", u"NOM\u0301", false},
    };
    for (const Case& c : cases) {
        const QString a = QString::fromUtf16(c.a);
        const QString b = QString::fromUtf16(c.b);
        // Qt's own answer is checked against the table as well, so a Qt build that folds
        // differently shows up as a separate failure and is not mistaken for one in SameText.
        const bool qt = a.compare(b, Qt::CaseInsensitive) == 0;
        EXPECT_EQ(rtl::SameText(a, b), c.same) << a.toStdString() << " / " << b.toStdString();
        // The arguments are swapped on purpose: with CONTEO and CONTEOS the shorter name comes
        // first in one call and second in the other, and both must give false.
        EXPECT_EQ(rtl::SameText(b, a), qt) << b.toStdString() << " / " << a.toStdString();
        EXPECT_EQ(qt, c.same) << "Qt: " << a.toStdString() << " / " << b.toStdString();
    }
}

TEST(Trim, BlanksAndControlCharacters) {
    // Blanks and control characters are removed from both ends only; the blank between a and b
    // stays. In the literal, the blank after \x01 is needed, since a hexadecimal escape would
    // otherwise take in the letter a as another digit.
    EXPECT_EQ(rtl::Trim(QString::fromUtf8(" \t\r\n\x01 a b \x1f\x20")), "a b");
    // The no-break space is kept, which differs from QString::trimmed, so the two are not
    // interchangeable.
    EXPECT_EQ(rtl::Trim(QString::fromUtf8("\u00a0a\u00a0")), QString::fromUtf8("\u00a0a\u00a0"));
    EXPECT_EQ(rtl::Trim("   "), "");
}

// The regional settings of the desktops the module meets, each locale pinned by name. A short
// date keeps four year digits, and a separator that Windows-1252 cannot hold (the Arabic decimal
// separator U+066B) falls back to the default, which it can.
TEST_F(Convert, SettingsFromLocale) {
    struct Case {
        const char* name;
        const char* shortDate;
        char16_t dateSep, decimal;
        const char* december1924; // 1 Dec 1924 as a short date
    };
    // The remark after a row shows what is special in the locale. A two-digit year is widened to
    // yyyy, and the locale's own date separator moves to its field while the pattern keeps '/', as
    // in sv_SE.
    const Case cases[] = {
        {"C", "dd/MM/yyyy", u'/', u'.', "01/12/1924"},   // d MMM yyyy: names cannot be typed
        {"es_CO", "d/MM/yyyy", u'/', u',', "1/12/1924"}, // d/MM/yy
        {"en_US", "M/d/yyyy", u'/', u'.', "12/1/1924"},  // M/d/yy
        {"de_DE", "dd/MM/yyyy", u'.', u',', "01.12.1924"},
        {"sv_SE", "yyyy/MM/dd", u'-', u',', "1924-12-01"},
        {"ar_EG", "dd/MM/yyyy", u'/', u'.', "01/12/1924"}, // marks in the pattern, U+066B
        {"fa_IR", "yyyy/M/d", u'/', u'.', "1924/12/1"},    // U+066B
    };
    // The year 1924 lies outside the 1974 to 2073 window, so a short date that lost its century
    // would be read back as 2024 and fail the last check of the loop.
    const rtl::TDateTime december1924 = rtl::EncodeDate(1924, 12, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each load must set every field checked below, as nothing is reset between rows. The
        // ar_EG row shows this: sv_SE has just left a decimal comma, so the expected point has to
        // come from the fallback.
        rtl::LoadFormatSettings(QLocale(QString::fromLatin1(c.name)));
        const rtl::TFormatSettings& fs = rtl::FormatSettings();
        EXPECT_EQ(fs.ShortDateFormat, QString::fromLatin1(c.shortDate));
        EXPECT_EQ(fs.DateSeparator, QChar(c.dateSep));
        EXPECT_EQ(fs.DecimalSeparator, QChar(c.decimal));
        EXPECT_EQ(fs.TimeSeparator, QChar(u':'));
        EXPECT_EQ(rtl::DateToStr(december1924), QString::fromLatin1(c.december1924));
        // Whatever a locale's settings write, the same settings must be able to read. This is why
        // a pattern with month names, as in the C locale, is replaced by a numeric one.
        EXPECT_EQ(rtl::StrToDate(rtl::DateToStr(december1924)), december1924);
    }
}
