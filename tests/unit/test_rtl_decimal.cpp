// Exact decimal totals: sums that binary floating point gets wrong, the regional separator, the
// exponent forms the general float format writes, and texts that are no amount.
#include "rtl/Decimal.h"

#include "rtl/Errors.h"

#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Returns the message of the error, or an empty string when nothing is thrown, so a missing error
// fails the contains check in the caller. Exceptions of other types pass through to gtest.
QString ErrorOf(const std::function<void()>& work) {
    try {
        work();
    } catch (const rtl::Exception& e) {
        return e.Message();
    }
    return {};
}

TEST(RtlDecimal, SumsExactlyInTheRegionalForm) {
    struct Row {
        const char* name;
        QChar separator;
        QStringList amounts;
        const char* total;
    };
    // ToString writes all digits and no exponent, unlike FloatToStr: 1E15 plus 1 comes out as
    // sixteen digits, and 1.5E-6 plus 0.0000005 as 0.000002. Zeros at the end are dropped, so 1.50
    // plus 0.500 is 2.
    const Row rows[] = {
        // 0.1 + 0.2 is 0.30000000000000004 in binary floating point.
        {"tenths that binary floating point misses", u'.', {"0.1", "0.2", "-0.3"}, "0"},
        {"whole amounts", u'.', {"2500000", "1250000"}, "3750000"},
        {"decimal comma", u',', {"1234,5", "0,25"}, "1234,75"},
        {"negative total", u'.', {"10", "-12.5"}, "-2.5"},
        {"exponent of a small amount", u'.', {"1.5E-6", "0.0000005"}, "0.000002"},
        {"exponent of a large amount", u'.', {"1E15", "1"}, "1000000000000001"},
        {"trailing zeros carry nothing", u'.', {"1.50", "0.500"}, "2"},
        {"fifteen significant digits many times",
         u'.',
         {"123456789012.345", "123456789012.345", "123456789012.345"},
         "370370367037.035"},
        {"below one", u',', {"0,05"}, "0,05"},
        {"plus sign", u'.', {"+3"}, "3"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // A new TDecimal must start at zero, since the sum is built on it with no first value set.
        rtl::TDecimal total;
        for (const QString& a : r.amounts)
            total += rtl::TDecimal::Parse(a, r.separator);
        EXPECT_EQ(total.ToString(r.separator), QString::fromUtf8(r.total));
    }
    // Equality goes by value, not by the number of places written.
    EXPECT_TRUE(rtl::TDecimal::Parse("2.50", u'.') == rtl::TDecimal::Parse("2.5", u'.'));
    EXPECT_FALSE(rtl::TDecimal::Parse("2.5", u'.') == rtl::TDecimal::Parse("2.51", u'.'));

    for (const char* bad : {"", "-", "abc", "1.2.3", "1,5", "1E", "1E+", "--1", "1 000", "0x10"}) {
        SCOPED_TRACE(bad);
        EXPECT_TRUE(
            ErrorOf([&] { rtl::TDecimal::Parse(bad, u'.'); }).contains("no es un valor numérico"));
    }
    // 1E40 is well formed but too large, so it gets a different message from the malformed texts
    // above.
    EXPECT_TRUE(ErrorOf([] { rtl::TDecimal::Parse("1E40", u'.'); }).contains("pasa de los"));
}

TEST(RtlDecimal, FromFloatTakesTheFifteenDigitsTheFileHolds) {
    struct Row {
        const char* name;
        std::vector<double> values;
        const char* total;
    };
    // Each double is rounded to fifteen significant digits before it is added, so its binary error
    // never reaches the total: a million times 0.1 is exactly 100000. The row with 1e15 and 2e-6
    // needs 22 significant digits in the sum, more than a double can carry.
    const Row rows[] = {
        {"cents that do not add up in binary", {0.1, 0.2, -0.3}, "0"},
        {"a million lines of ten cents", std::vector<double>(1000000, 0.1), "100000"},
        {"the sixteenth digit is not written", {0.1234567890123456}, "0.123456789012346"},
        {"large and exponent forms", {1e15, 2e-6}, "1000000000000000.000002"},
        {"negative", {-99999.5}, "-99999.5"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        rtl::TDecimal total;
        for (double v : r.values)
            total += rtl::TDecimal::FromFloat(v);
        EXPECT_EQ(total.ToString(u'.'), QString::fromUtf8(r.total));
    }
}

} // namespace
