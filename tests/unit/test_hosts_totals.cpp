// What the batch host reads back from a journal lines file: comma-separated records with quoted
// values, amounts summed exactly in decimal, and the totals of real files written the way the
// module writes them (Windows-1252, CR LF).
#include "JournalTotals.h"

#include "rtl/Errors.h"
#include "rtl/TextFile.h"
#include "support/TestEnv.h"

#include <QDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Ten columns, with Debit fifth and Credit sixth. The data rows of the tests below are written
// against this order, and the short row's message counts these ten.
const QString kColumns = QStringLiteral(
    "RecordKey,LineNum,ContraAccount,AccountCode,Debit,Credit,ShortName,ProjectCode,U_InfoCo01,"
    "Reference1");

// Runs the work and returns the message it threw, or an empty string when it threw nothing.
// Looking for a text in the result therefore also fails when the expected error never came.
// Exceptions of other types pass through and fail the test.
QString ErrorOf(const std::function<void()>& work) {
    try {
        work();
    } catch (const rtl::Exception& e) {
        return e.Message();
    }
    return {};
}

TEST(HostsCsv, RecordsAndQuotedValues) {
    struct Row {
        const char* name;
        QString text;
        QList<QStringList> records;
    };
    // A line break at the end closes the last record and does not open an empty one, and an empty
    // text gives no records at all. A quote opens a quoted value just at the value's start; inside
    // one, two quotes stand for one, so "say ""hi""" reads as say "hi". Line breaks inside quotes
    // are kept as they are, CR LF included.
    const Row rows[] = {
        {"plain, CR LF", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
        {"LF only, last line unended", "a,b\nc,d", {{"a", "b"}, {"c", "d"}}},
        {"empty values", ",x,\r\n", {{"", "x", ""}}},
        {"comma inside quotes", "1,\"1234,5\",0\r\n", {{"1", "1234,5", "0"}}},
        {"doubled quotes", "\"say \"\"hi\"\"\",x\r\n", {{"say \"hi\"", "x"}}},
        {"line break inside quotes",
         "\"CALLE 1\r\nPISO 2\",x\r\nn,m\r\n",
         {{"CALLE 1\r\nPISO 2", "x"}, {"n", "m"}}},
        {"a quote inside a bare value is a character", "O\"B,x\r\n", {{"O\"B", "x"}}},
        {"nothing", "", {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(hosts::ParseCsv(r.text), r.records);
    }
    EXPECT_TRUE(ErrorOf([] {
                    hosts::ParseCsv("a,\"open\r\nb,c\r\n");
                }).contains("abierto en la línea 1 no se cierra"));
}

TEST(HostsDecimalAmount, SumsExactlyInTheRegionalForm) {
    struct Row {
        const char* name;
        QChar separator;
        QStringList amounts;
        const char* total;
    };
    // Results are printed in plain notation with the fewest decimals that hold the value: 1.5E-6 +
    // 0.0000005 gives 0.000002, 1.50 + 0.500 gives 2, and 1E15 + 1 keeps its last digit. The
    // separator applies to reading and to printing.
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
        // A default amount is zero, so it can start a sum.
        hosts::DecimalAmount total;
        for (const QString& a : r.amounts)
            total += hosts::DecimalAmount::Parse(a, r.separator);
        EXPECT_EQ(total.ToString(r.separator), QString::fromUtf8(r.total));
    }
    // Equality goes by value, not by the number of decimals written.
    EXPECT_TRUE(hosts::DecimalAmount::Parse("2.50", u'.') ==
                hosts::DecimalAmount::Parse("2.5", u'.'));
    EXPECT_FALSE(hosts::DecimalAmount::Parse("2.5", u'.') ==
                 hosts::DecimalAmount::Parse("2.51", u'.'));

    // With a point as separator a comma is refused rather than taken as a thousands mark;
    // otherwise 1,5 could silently become 15. Blanks, hexadecimal and an exponent without digits
    // are refused too.
    for (const char* bad : {"", "-", "abc", "1.2.3", "1,5", "1E", "1E+", "--1", "1 000", "0x10"}) {
        SCOPED_TRACE(bad);
        EXPECT_TRUE(ErrorOf([&] {
                        hosts::DecimalAmount::Parse(bad, u'.');
                    }).contains("no es un valor numérico"));
    }
    // 1E40 is a well-formed number that is too large to hold, so it gets a message of its own.
    EXPECT_TRUE(ErrorOf([] { hosts::DecimalAmount::Parse("1E40", u'.'); }).contains("pasa de los"));
}

struct HostsJournalTotals : testing::Test {
    std::unique_ptr<QTemporaryDir> dir = testenv::NewTempDir();
    // Saves the lines under one fixed name and returns the path. A second call within a test
    // replaces the first file, which the table of bad files relies on.
    QString Write(const QStringList& lines) {
        const QString path = QDir(dir->path()).filePath("lineas.csv");
        rtl::SaveLinesToFile(lines, path);
        return path;
    }
};

TEST_F(HostsJournalTotals, TheWorkedExampleBalances) {
    const QString path = Write({kColumns, kColumns,
                                "1,1,51050601,51050601,0,2500000,,CC-101,900123456,INTERFAZ "
                                "LIQUIDACION MENSUAL",
                                "1,2,,23809501,2500000,0,900123456,,900123456,INTERFAZ LIQUIDACION "
                                "MENSUAL"});
    const hosts::JournalTotals t = hosts::ReadJournalTotals(path, u'.');
    // The file has four lines; the two column rows are not counted.
    EXPECT_EQ(t.lines, 2);
    EXPECT_EQ(t.debit.ToString(u'.'), "2500000");
    EXPECT_EQ(t.credit.ToString(u'.'), "2500000");
    EXPECT_TRUE(t.Balanced());
}

TEST_F(HostsJournalTotals, QuotedAmountsWithADecimalCommaAndAccentsInOtherColumns) {
    // Where the decimal separator is a comma the amounts come quoted, and so does a reference
    // with a comma of its own; neither may shift the Debit and Credit columns.
    const QString path =
        Write({kColumns, kColumns, "1,1,5105,5105,0,\"1234,5\",,CC-1,900,\"INTERFAZ PRIMA, JUNIO\"",
               "1,2,,2380,\"1234,49\",0,900,,900,INTERFAZ NÓMINA",
               "1,3,2380,2380,\"0,01\",0,,,900,INTERFAZ AÑO"});
    const hosts::JournalTotals t = hosts::ReadJournalTotals(path, u',');
    EXPECT_EQ(t.lines, 3);
    // 0 + 1234,49 + 0,01 gives 1234,50, printed without its trailing zero. The sum equals the
    // credit exactly, with no tolerance needed.
    EXPECT_EQ(t.debit.ToString(u','), "1234,5");
    EXPECT_EQ(t.credit.ToString(u','), "1234,5");
    EXPECT_TRUE(t.Balanced());
}

TEST_F(HostsJournalTotals, AnUnbalancedEntryShows) {
    const QString path = Write({kColumns, kColumns, "1,1,5105,5105,0,100.25,,,900,INTERFAZ X",
                                "1,2,,2380,100,0,900,,900,INTERFAZ X",
                                "1,3,,2380,,0,900,,900,INTERFAZ X"}); // an empty sum counts 0
    // An entry that does not balance is still read without an error; the caller has to ask
    // Balanced(). Here the debit is 100 and the credit 100.25, so the difference is -0.25.
    const hosts::JournalTotals t = hosts::ReadJournalTotals(path, u'.');
    EXPECT_EQ(t.lines, 3);
    EXPECT_FALSE(t.Balanced());
    EXPECT_EQ((t.debit - t.credit).ToString(u'.'), "-0.25");
}

TEST_F(HostsJournalTotals, FilesThatAreNoLinesFile) {
    struct Row {
        const char* name;
        QStringList lines;
        const char* message;
    };
    const QString other = QStringLiteral("RecordKey,LineNum,Account,Amount");
    // Each file passes the checks before the one it is meant to fail: the second repeats its
    // column row correctly, so that the missing Debit and Credit are what stops it. Row numbers
    // count the two column rows, so the first data row is "fila 3".
    const Row rows[] = {
        {"one column row", {kColumns, "1,1,5105,5105,0,1,,,900,X"}, "dos filas de columnas"},
        {"no Debit column", {other, other, "1,1,5105,1"}, "no nombran Debit y Credit"},
        {"a row short of columns",
         {kColumns, kColumns, "1,1,5105,5105,0,1,,,900"},
         "la fila 3 tiene 9 columnas en lugar de 10"},
        {"an amount that is none",
         {kColumns, kColumns, "1,1,5105,5105,0,1..5,,,900,X"},
         "fila 3: '1..5' no es un valor numérico"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const QString path = Write(r.lines);
        const QString message = ErrorOf([&] { hosts::ReadJournalTotals(path, u'.'); });
        EXPECT_TRUE(message.contains(QString::fromUtf8(r.message))) << message.toStdString();
        // The path leads the message, so the user can tell which file was refused.
        EXPECT_TRUE(message.startsWith(path)) << message.toStdString();
    }
    // For a file that does not exist just its name is required in the message, not the path in
    // front.
    EXPECT_TRUE(ErrorOf([&] {
                    hosts::ReadJournalTotals(QDir(dir->path()).filePath("missing.csv"), u'.');
                }).contains("missing.csv"));
}

} // namespace
