// The desktop host's "Verificación" and "Historial" windows on real files and a real history:
// what they list, the totals' sorting and what the clipboard receives.
#include "ReviewWindows.h"
#include "support/TestDatabase.h"
#include "support/TestEnv.h"

#include "rtl/TextFile.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace {

QByteArray Pair(const char* columns, const QStringList& rows) {
    QByteArray out = QByteArray(columns) + "\r\n" + columns + "\r\n";
    for (const QString& r : rows)
        out += rtl::ToWindows1252(r) + "\r\n";
    return out;
}

// GoogleTest builds a new fixture for each test, so the run count in one test does not depend on
// runs recorded by another.
struct ReviewWindows : testing::Test {
    std::unique_ptr<QTemporaryDir> dir = testenv::NewTempDir();
    QString Path(const QString& name) const { return QDir(dir->path()).filePath(name); }

    // Rewrites both files and records the run in the history under the same directory, so calling
    // it twice gives two runs. The name must stay `n.csv` beside `ENCABEZADO_n.csv`, since just
    // the first path is handed over.
    hosts::RunReview Review() {
        testenv::WriteFile(
            Path("ENCABEZADO_n.csv"),
            Pair(
                "RecordKey,Jdtnum,Duedate,ReferenceDate,TaxDate,Memo,Reference,Reference2",
                {"1,,20241231,20241231,20241231,INTERFAZ NOMINA,INTERFAZ NOMINA,INTERFAZ NOMINA"}));
        // The amounts balance: Credit 900 + 100 against Debit 1000. The fourth line carries zero
        // amounts, so its 16-character account breaks the length limit in two columns without
        // disturbing the totals.
        testenv::WriteFile(
            Path("n.csv"),
            Pair("RecordKey,LineNum,ContraAccount,AccountCode,Debit,Credit,ShortName,ProjectCode,"
                 "U_InfoCo01,Reference1",
                 {"1,1,51050601,51050601,0,900,,CC-101,800,INTERFAZ NOMINA",
                  "1,2,51050601,51050601,0,100,,CC-101,900,INTERFAZ NOMINA",
                  "1,3,23809501,23809501,1000,0,,,900,INTERFAZ NOMINA",
                  "1,4,5105060101234567,5105060101234567,0,0,,,900,INTERFAZ NOMINA"}));
        // `run.database` is left unset on purpose of the history test, which expects "base
        // desconocida" in its place.
        hosts::RunRecord run;
        run.host = QStringLiteral("veltra-host");
        run.company = 1;
        run.report = QStringLiteral("Nómina");
        run.from = QDate(2024, 12, 1);
        run.to = QDate(2024, 12, 31);
        return hosts::ReviewRun(run, Path("n.csv"), true, 2, 0,
                                hosts::RunHistory(Path("data/historial.sqlite")));
    }
};

// `QTableWidget::item` returns null for a cell that was never filled; such a cell gives an empty
// string here, so the list keeps one entry per row and stays aligned with the table.
QStringList Column(QTableWidget* t, int column) {
    QStringList out;
    for (int r = 0; r < t->rowCount(); ++r)
        out << (t->item(r, column) ? t->item(r, column)->text() : QString());
    return out;
}

TEST_F(ReviewWindows, TheVerificationListsTheFindingsAndCopiesTheTotals) {
    hosts::VerificationWindow window;
    window.Show(Review());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Verificación"));
    // The two length findings of the long account, in the order of the limits' table.
    EXPECT_EQ(Column(window.Findings(), 2), (QStringList{"AccountCode", "ContraAccount"}));
    // Both findings come from the fourth data line, below the two column rows: 2 + 4 = 6.
    EXPECT_EQ(Column(window.Findings(), 1), (QStringList{"6", "6"}));
    EXPECT_EQ(Column(window.Findings(), 3), (QStringList{"error", "error"}));

    QTableWidget* totals = window.Totals();
    EXPECT_EQ(Column(totals, 0),
              (QStringList{"23809501", "51050601", "51050601", "5105060101234567"}));
    // Totals are grouped by AccountCode and U_InfoCo01 together, which is why 51050601 takes two
    // rows, one for 800 and one for 900.
    EXPECT_EQ(Column(totals, 1), (QStringList{"900", "800", "900", "900"}));
    // Sorted by Credit as numbers, largest first ("900.00" before "100.00" and "0.00").
    totals->sortItems(3, Qt::DescendingOrder);
    EXPECT_EQ(Column(totals, 3), (QStringList{"900.00", "100.00", "0.00", "0.00"}));
    totals->sortItems(2, Qt::DescendingOrder);
    EXPECT_EQ(Column(totals, 2).first(), QStringLiteral("1000.00"));
    EXPECT_TRUE(window.findChild<QLabel*>(QStringLiteral("TotalGeneral"))
                    ->text()
                    .contains(QStringLiteral("Débito 1000.00 · Crédito 1000.00 · 4 líneas")));

    // `click()` runs the connected slots before it returns, so the clipboard can be read on the
    // next line. The table is still sorted by Debit here; the checks look at the heading and the
    // closing TOTAL line, which do not depend on the sorting.
    window.findChild<QPushButton*>(QStringLiteral("CopiarTotales"))->click();
    const QString copied = QApplication::clipboard()->text();
    EXPECT_TRUE(
        copied.startsWith(QStringLiteral("AccountCode\tU_InfoCo01\tDebit\tCredit\tLíneas\n")))
        << copied.toStdString();
    // The two tabs after TOTAL hold the empty U_InfoCo01 column, so the amounts stay under their
    // headings when pasted.
    EXPECT_TRUE(copied.endsWith(QStringLiteral("TOTAL\t\t1000.00\t1000.00\t4\n")))
        << copied.toStdString();
}

// Reloads one window three times, from two runs to a long history to an unreadable file. `runs` is
// fetched once, so the window has to refill the same table widget instead of replacing it.
TEST_F(ReviewWindows, TheHistoryListsTheRunsOrSaysWhyNot) {
    Review();
    Review();
    hosts::HistoryWindow window;
    window.Reload(hosts::RunHistory(Path("data/historial.sqlite")));
    QTableWidget* runs = window.Runs();
    ASSERT_EQ(runs->rowCount(), 2);
    EXPECT_EQ(runs->item(0, 3)->text(), QStringLiteral("Nómina"));
    EXPECT_EQ(runs->item(0, 8)->text(), QStringLiteral("1000.00"));
    // A run recorded without its database says so.
    EXPECT_EQ(runs->item(0, 10)->text(), QStringLiteral("base desconocida"));
    EXPECT_TRUE(runs->item(0, 11)->text().contains(Path("n.csv")));

    // A long history: the last 200 runs, said so.
    testdb::SqliteExec(Path("data/historial.sqlite"), R"SQL(
WITH RECURSIVE n(i) AS (SELECT 3 UNION ALL SELECT i + 1 FROM n WHERE i < 250)
INSERT INTO corridas (id, momento, programa, empresa, reporte, desde, hasta, lineas)
  SELECT i, momento, programa, empresa, reporte, desde, hasta, lineas FROM corridas, n WHERE id = 1;
)SQL");
    // The insert copied run 1 under the ids 3 to 250, which is 248 rows; with the two real runs
    // the history holds 250, above the 200 that are shown.
    window.Reload(hosts::RunHistory(Path("data/historial.sqlite")));
    EXPECT_EQ(runs->rowCount(), 200);
    EXPECT_TRUE(window.findChild<QLabel*>()->text().startsWith(
        QStringLiteral("Las últimas 200 corridas registradas en ")));

    // 4096 bytes of 'x' carry no SQLite header, so SQLite refuses the file. The 200 rows of the
    // previous load must be gone afterwards, with the reason in the label.
    testenv::WriteFile(Path("roto.sqlite"), QByteArray(4096, 'x'));
    window.Reload(hosts::RunHistory(Path("roto.sqlite")));
    EXPECT_EQ(runs->rowCount(), 0);
    EXPECT_TRUE(window.findChild<QLabel*>()->text().contains(QStringLiteral("no se pudo usar")));
}

} // namespace
