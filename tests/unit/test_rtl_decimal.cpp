// Exact decimal totals: sums that binary floating point gets wrong, the regional separator, the
// exponent forms the general float format writes, texts that are no amount, and the balance and
// texts at a precision that the run's summary and the verification both use.
#include "rtl/Decimal.h"

#include "rtl/Errors.h"

#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace {

// The message of the rtl::Exception that work throws, or an empty string when nothing is thrown,
// so a contains() check on the result fails if a bad text is accepted. An exception of another
// type is not caught here and fails the test.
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
    // Totals come out in plain digits, whatever form the amounts had: 1.5E-6 is 0.0000015, and
    // with 0.0000005 it makes 0.000002. Zeros at the end of the fraction are dropped, so 1.50 and
    // 0.500 give 2, and a plus sign is not written back.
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
        rtl::TDecimal total;
        for (const QString& a : r.amounts)
            total += rtl::TDecimal::Parse(a, r.separator);
        EXPECT_EQ(total.ToString(r.separator), QString::fromUtf8(r.total));
    }
    // Equality goes by value, not by the digits written.
    EXPECT_TRUE(rtl::TDecimal::Parse("2.50", u'.') == rtl::TDecimal::Parse("2.5", u'.'));
    EXPECT_FALSE(rtl::TDecimal::Parse("2.5", u'.') == rtl::TDecimal::Parse("2.51", u'.'));

    // The separator must be the one asked for, so 1,5 is refused under a point, and digits must
    // follow both a separator and an exponent mark. Spaces between thousands are not accepted
    // either.
    for (const char* bad :
         {"", "-", "abc", "1.2.3", "1,5", "1E", "1E+", "--1", "1 000", "0x10", "1.", "1.E5"}) {
        SCOPED_TRACE(bad);
        EXPECT_TRUE(
            ErrorOf([&] { rtl::TDecimal::Parse(bad, u'.'); }).contains("no es un valor numérico"));
    }
    // 1E40 is well formed but too large to hold, so it gets a message of its own rather than the
    // one for texts that are no number.
    EXPECT_TRUE(ErrorOf([] { rtl::TDecimal::Parse("1E40", u'.'); }).contains("pasa de los"));
}

// The bytes of a file's amount: the sums and the balance at half a unit of the precision, and the
// texts at it, rounded half away from zero.
TEST(RtlDecimal, SumAndBalanceAtThePrecision) {
    struct Row {
        const char* name;
        std::vector<const char*> debits;
        std::vector<const char*> credits;
        int decimals;
        // True when debits and credits differ by strictly less than half a unit of the last place.
        bool balanced;
        const char* debitText;
    };
    // With two decimals half a unit is 0.005. 100.005 against 100 differs by exactly that, so it
    // does not balance and its text goes up to 100.01; 100.0049999 balances and reads 100.00. With
    // no decimals the half is 0.5, so 2.5 against 2 does not balance and reads 3.
    const Row rows[] = {
        {"0.1 + 0.2 against 0.3", {"0.1", "0.2"}, {"0.3"}, 2, true, "0.30"},
        {"float noise below half a cent",
         {"947474.750000001"},
         {"947474.75"},
         2,
         true,
         "947474.75"},
        {"half a cent is not below half a cent", {"100.005"}, {"100"}, 2, false, "100.01"},
        {"just below half a cent", {"100.0049999"}, {"100"}, 2, true, "100.00"},
        {"at four decimals", {"1.00004"}, {"1"}, 4, true, "1.0000"},
        {"at six decimals", {"1.0000004"}, {"1"}, 6, true, "1.000000"},
        {"at six decimals, not", {"1.0000005"}, {"1"}, 6, false, "1.000001"},
        {"exponent amounts",
         {"1E-6", "2.5E+15"},
         {"2500000000000000.000001"},
         2,
         true,
         "2500000000000000.00"},
        {"negative amounts", {"-5", "10"}, {"5"}, 2, true, "5.00"},
        {"a large total beside a small residue",
         {"2E10", "100.1", "200.2"},
         {"2E10", "300.3"},
         2,
         true,
         "20000000300.30"},
        {"no places", {"2.5"}, {"2"}, 0, false, "3"},
        {"a carry through every digit", {"999.995"}, {"1000"}, 2, false, "1000.00"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        rtl::TDecimal debit, credit;
        for (const char* t : r.debits) {
            // Unreadable text gives an empty optional here instead of an exception, so it has to
            // be checked before it is dereferenced.
            const std::optional<rtl::TDecimal> a = rtl::TDecimal::TryParseLatin1(t, '.');
            ASSERT_TRUE(a) << t;
            ASSERT_TRUE(debit.TryAdd(*a));
        }
        for (const char* t : r.credits) {
            const std::optional<rtl::TDecimal> a = rtl::TDecimal::TryParseLatin1(t, '.');
            ASSERT_TRUE(a) << t;
            ASSERT_TRUE(credit.TryAdd(*a));
        }
        // The size of the difference counts, not its sign: 999.995 - 1000 is -0.005, which must
        // fail just as +0.005 does.
        EXPECT_EQ((debit - credit).BelowHalfUnit(r.decimals), r.balanced);
        EXPECT_EQ(debit.ToString(u'.', r.decimals), QString::fromLatin1(r.debitText));
    }
}

// The bytes' form beside their value, and what cannot be held or read.
TEST(RtlDecimal, BytesReadWithTheirForm) {
    // One form serves all the calls below; its fields are looked at only after a text that was
    // read.
    rtl::TDecimal::TextForm form;
    for (const char* text : {"1E37", "1E-31", "12345678901234567890123456789012345678", "", "-",
                             "1.", "1.E5", "1,5", "1e", "1 ", "abc", "1E+5000", "0x10"})
        EXPECT_FALSE(rtl::TDecimal::TryParseLatin1(text, '.', &form)) << text;
    // A zero loses its minus sign, while the form still reports the three places that were
    // written.
    std::optional<rtl::TDecimal> a = rtl::TDecimal::TryParseLatin1("-0.000", '.', &form);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->ToString(u'.', 2), QStringLiteral("0.00"));
    EXPECT_FALSE(a->IsNegative());
    EXPECT_EQ(form.fractionDigits, 3);
    EXPECT_FALSE(form.exponent);
    a = rtl::TDecimal::TryParseLatin1("-0.005", '.', &form);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->ToString(u'.', 2), QStringLiteral("-0.01")); // half away from zero
    EXPECT_TRUE(a->IsNegative());
    // fractionDigits counts the digits after the separator as written, before the exponent
    // applies: four in 1.2500E-3, although the value 0.00125 has five places.
    a = rtl::TDecimal::TryParseLatin1("1.2500E-3", '.', &form);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->ToString(u'.'), QStringLiteral("0.00125"));
    EXPECT_EQ(form.fractionDigits, 4);
    EXPECT_TRUE(form.exponent);
    a = rtl::TDecimal::TryParseLatin1("1234,5", ',', &form);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->ToString(u'.', 1), QStringLiteral("1234.5"));
    // Ten to the 36th and a millionth: 43 digits, past what a sum holds.
    rtl::TDecimal big = *rtl::TDecimal::TryParseLatin1("1E36", '.');
    // A sum that does not fit is reported by the return value and leaves the left side as it was,
    // which the next line checks.
    EXPECT_FALSE(big.TryAdd(*rtl::TDecimal::TryParseLatin1("0.000001", '.')));
    EXPECT_EQ(big.ToString(u'.'), QStringLiteral("1") + QString(36, u'0'));
}

TEST(RtlDecimal, FromFloatTakesTheFifteenDigitsTheFileHolds) {
    struct Row {
        const char* name;
        std::vector<double> values;
        const char* total;
    };
    // Fifteen significant digits are kept, so 0.1234567890123456 is rounded to 0.123456789012346.
    // The total itself may have more: 1e15 and 2e-6 add up to 22 digits, which no double could
    // hold.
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
        // Each double becomes a decimal before it is added. Adding the doubles first would gather
        // their binary error, and a million times 0.1 would not be exactly 100000.
        for (double v : r.values)
            total += rtl::TDecimal::FromFloat(v);
        EXPECT_EQ(total.ToString(u'.'), QString::fromUtf8(r.total));
    }
}

} // namespace
