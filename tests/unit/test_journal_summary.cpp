// The Debit and Credit totals of a run's status panel: summed exactly from the amounts as the
// lines file writes them, balanced within half a unit of the precision, shown at it, and never an
// error, whatever the amounts.
#include "journal/JournalResult.h"
#include "rtl/Convert.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// One amount and the side it goes to: true adds it to the Debit total, false to the Credit total.
struct Amount {
    double value;
    bool debit;
};

journal::RunResult Saved(const std::vector<Amount>& amounts, int decimals = 2) {
    journal::RunResult r;
    r.chosenFile = QStringLiteral("/srv/enero.csv");
    r.headerFile = QStringLiteral("/srv/ENCABEZADO_enero.csv");
    r.linesSaved = true;
    r.decimals = decimals;
    for (const Amount& a : amounts) {
        r.AddAmount(rtl::AmountToStr(a.value), a.debit);
        ++r.lines;
    }
    return r;
}

} // namespace

TEST(JournalSummary, TotalsOfTheAmountsAsWritten) {
    struct Case {
        const char* name;
        std::vector<Amount> amounts;
        int decimals;
        const char* figures; // the panel's second line
        // What Good() must return. It is false both for totals that differ and for totals that
        // cannot be given.
        bool good;
    };
    // The limit is half a unit of the last place, and a difference equal to it already fails. At 2
    // places it is 0.005: 0.004 balances, 0.005 does not. At 3 places it is 0.0005, so the same
    // 0.004 fails, and at 0 places it is 0.5, so 10.4 against 10 passes.
    const Case cases[] = {
        // The engine's sum of 0.1, 0.2 and -0.3 in one group is 5.55e-17: written, and summed, 0.
        {"a group whose sum is float noise",
         {{0.1 + 0.2 - 0.3, true}},
         2,
         "1 línea · Débito 0 · Crédito 0 · cuadra",
         true},
        {"noise beside a total of 2e10",
         {{100.1 + 200.2 - 300.3, false}, {2e10, true}, {2e10, false}},
         2,
         "3 líneas · Débito 20000000000 · Crédito 20000000000 · cuadra",
         true},
        {"a difference below half a cent balances",
         {{1000.004, true}, {1000, false}},
         2,
         "2 líneas · Débito 1000 · Crédito 1000 · cuadra",
         true},
        {"half a cent does not",
         {{1000.005, true}, {1000, false}},
         2,
         "2 líneas · Débito 1000.01 · Crédito 1000 · NO CUADRA",
         false},
        {"three places tell 0.004 apart",
         {{1000.004, true}, {1000, false}},
         3,
         "2 líneas · Débito 1000.004 · Crédito 1000 · NO CUADRA",
         false},
        {"whole units",
         {{10.4, true}, {10, false}},
         0,
         "2 líneas · Débito 10 · Crédito 10 · cuadra",
         true},
        {"six places: only equal totals",
         {{0.000001, true}},
         6,
         "1 línea · Débito 0.000001 · Crédito 0 · NO CUADRA",
         false},
        {"totals rounded to the precision",
         {{99999.5, false}, {100000, true}},
         2,
         "2 líneas · Débito 100000 · Crédito 99999.5 · NO CUADRA",
         false},
        {"amounts of fifteen digits many times",
         {{123456789012.345, true}, {123456789012.345, true}, {246913578024.69, false}},
         2,
         "3 líneas · Débito 246913578024.69 · Crédito 246913578024.69 · cuadra",
         true},
        // More digits than the exact sum holds: reported, never raised.
        {"an amount of 1E308",
         {{1e308, true}, {1e308, false}},
         2,
         "2 líneas · Débito y Crédito: totales no disponibles (un importe pasa de lo que se suma "
         "con exactitud)",
         false},
        {"totals that outgrow the sum",
         {{9e36, true}, {9e36, true}, {1, false}},
         2,
         "3 líneas · Débito y Crédito: totales no disponibles (un importe pasa de lo que se suma "
         "con exactitud)",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const journal::RunResult r = Saved(c.amounts, c.decimals);
        const QStringList lines = journal::SummaryLines(r);
        // An assertion that ends the test, because the checks below index both lines.
        ASSERT_EQ(lines.size(), 2);
        EXPECT_EQ(lines[0], "Archivos: ENCABEZADO_enero.csv, enero.csv");
        EXPECT_EQ(lines[1], QString::fromUtf8(c.figures));
        EXPECT_EQ(r.Good(), c.good);
    }
}

// The file's amounts carry the point; the panel shows the totals with the regional separator.
TEST(JournalSummary, TheRegionalSeparatorOfThePanel) {
    rtl::FormatSettings().DecimalSeparator = u',';
    const journal::RunResult r = Saved({{1234.565, true}, {1234.56, false}, {0.005, false}}, 2);
    const QStringList lines = journal::SummaryLines(r);
    testenv::PinFormatSettings();
    EXPECT_EQ(lines.value(1), "3 líneas · Débito 1234,57 · Crédito 1234,57 · cuadra");
    EXPECT_TRUE(r.Good());
}

// A null sum writes an empty amount, which no total can hold: the panel says so, as the
// verification of the same file does, instead of totals that leave it out.
TEST(JournalSummary, AnEmptyAmountLeavesTheTotalsUnavailable) {
    for (const bool debit : {true, false}) {
        SCOPED_TRACE(debit ? "under Debit" : "under Credit");
        journal::RunResult r = Saved({{1000, true}, {1000, false}});
        r.AddMissingAmount();
        ++r.lines;
        const QStringList lines = journal::SummaryLines(r);
        EXPECT_EQ(lines.value(1), "3 líneas · Débito y Crédito: totales no disponibles (una línea "
                                  "no tiene importe)");
        EXPECT_FALSE(r.Good());
        // A later amount does not bring them back.
        r.AddAmount(QStringLiteral("5"), debit);
        EXPECT_FALSE(r.totalsAvailable);
    }
}
