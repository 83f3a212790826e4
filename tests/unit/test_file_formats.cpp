// The text of the three interface files, line by line, without datasets or windows.
#include "journal/JournalFormat.h"
#include "partners/PartnerFormat.h"
#include "rtl/Convert.h"
#include "rtl/Csv.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

namespace {

// The braces fill the movement by position, and six of the seven values are QStrings. Swapping two
// of them would still compile and would only show as a value in the wrong column. A val of
// std::nullopt stands for a null sum.
journal::MovementLine Movement(QString cuenta, QString nat, std::optional<double> val, QString trel,
                               QString cco, QString tip, QString proc) {
    return {std::move(cuenta), std::move(nat), val, std::move(trel), std::move(cco),
            std::move(tip),    std::move(proc)};
}

} // namespace

// Nature C puts the amount in the fifth column and nature D in the sixth, with 0 on the other
// side; a null sum leaves its own side empty. Key "99" empties the third column and writes the
// trel value into the seventh, which is blank otherwise. Type O replaces the process name with
// NOMINA.
TEST(JournalLine, Table) {
    struct Case {
        const char* name;
        journal::MovementLine movement;
        const char* key;
        // The 40000 of one case is past 32767, the largest signed 16-bit value.
        long long lineNum;
        const char* expected;
    };
    const Case cases[] = {
        {"nature D, key 10",
         Movement("51050601", "D", 2500000, "900123456", "CC-101", "N", "LIQUIDACION MENSUAL"),
         "10", 1, "1,1,51050601,51050601,0,2500000,,CC-101,900123456,INTERFAZ LIQUIDACION MENSUAL"},
        {"nature C, key 99",
         Movement("23809501", "C", 2500000, "900123456", "", "N", "LIQUIDACION MENSUAL"), "99", 2,
         "1,2,,23809501,2500000,0,900123456,,900123456,INTERFAZ LIQUIDACION MENSUAL"},
        {"no key differs from 99", Movement("1105", "C", 10.5, "T1", "CC", "A", "PRIMA"), "", 3,
         "1,3,1105,1105,10.5,0,,CC,T1,INTERFAZ PRIMA"},
        {"type O reads INTERFAZ NOMINA", Movement("1105", "D", -3, "T1", "", "O", "PRIMA"), "9", 4,
         "1,4,1105,1105,0,-3,,,T1,INTERFAZ NOMINA"},
        {"no process name", Movement("1105", "D", 1, "", "", "S", ""), "", 5,
         "1,5,1105,1105,0,1,,,,INTERFAZ "},
        {"null sum", Movement("1105", "D", std::nullopt, "", "", "P", "X"), "", 6,
         "1,6,1105,1105,0,,,,,INTERFAZ X"},
        {"line number past 16 bits", Movement("1", "D", 1, "", "", "N", "X"), "", 40000,
         "1,40000,1,1,0,1,,,,INTERFAZ X"},
        {"comma and quote are quoted", Movement("1,2", "D", 1, "A\"B", "C\nD", "N", "P,Q"), "99", 7,
         "1,7,,\"1,2\",0,1,\"A\"\"B\",\"C\nD\",\"A\"\"B\",\"INTERFAZ P,Q\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(journal::FormatLine(c.lineNum, c.movement, c.key), QString::fromUtf8(c.expected))
            << c.name;
}

// A regional decimal comma would add a column to the line: the amount carries the point.
TEST(JournalLine, TheAmountCarriesThePointUnderADecimalComma) {
    // The settings are shared state that outlives this test. The line is therefore formatted into
    // a local, and the settings are pinned again before the check.
    rtl::FormatSettings().DecimalSeparator = u',';
    const QString line =
        journal::FormatLine(1, Movement("1105", "C", 1234.5, "T", "", "N", "X"), "");
    testenv::PinFormatSettings();
    EXPECT_EQ(line, "1,1,1105,1105,1234.5,0,,,T,INTERFAZ X");
}

// Amounts come out rounded to six decimals, without trailing zeros.
TEST(JournalLine, SummedAmountsWithoutFloatNoise) {
    // What the engine's SUM of doubles gives for groups whose true sums are 947474.75 and 0.
    EXPECT_EQ(journal::FormatLine(1, Movement("2370", "C", 947474.750000001, "", "", "A", "X"), ""),
              "1,1,2370,2370,947474.75,0,,,,INTERFAZ X");
    // A residue keeps its line, with 0 on both sides.
    EXPECT_EQ(journal::FormatLine(2, Movement("5105", "D", 0.1 + 0.2 - 0.3, "", "", "A", "X"), ""),
              "1,2,5105,5105,0,0,,,,INTERFAZ X");
    // The seventh decimal rounds the sixth up: 0.1234567 becomes 0.123457.
    EXPECT_EQ(journal::FormatLine(3, Movement("5105", "C", 0.1234567, "", "", "A", "X"), ""),
              "1,3,5105,5105,0.123457,0,,,,INTERFAZ X");
}

// The prefix goes before the file name and the folder stays as given. A file in the root gets no
// second slash, and a bare name gets "./" as its folder.
TEST(JournalHeader, FileNameAndLines) {
    EXPECT_EQ(journal::HeaderFileName("/srv/interfaces/enero.csv"),
              "/srv/interfaces/ENCABEZADO_enero.csv");
    EXPECT_EQ(journal::HeaderFileName("/enero.csv"), "/ENCABEZADO_enero.csv");
    EXPECT_EQ(journal::HeaderFileName("enero.txt"), "./ENCABEZADO_enero.txt");

    const QStringList lines =
        journal::HeaderLines(rtl::EncodeDate(2024, 1, 31), "LIQUIDACION MENSUAL");
    // The checks below index the list, so a wrong size has to stop the test here.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], "RecordKey,Jdtnum,Duedate,ReferenceDate,TaxDate,Memo,Reference,Reference2");
    EXPECT_EQ(lines[1], "Consecutivo,Jdtnum,Fecha contabilizacion,ReferenceDate,TaxDate,Memo,"
                        "comentario,comentario");
    EXPECT_EQ(lines[2], "1,,20240131,20240131,20240131,INTERFAZ LIQUIDACION MENSUAL,INTERFAZ "
                        "LIQUIDACION MENSUAL,INTERFAZ LIQUIDACION MENSUAL");
    // The added 0.5 is half a day, and the time must not show in the three dates. An empty process
    // name still leaves the blank after INTERFAZ.
    EXPECT_EQ(journal::HeaderLines(rtl::EncodeDate(2024, 2, 9) + 0.5, "")[2],
              "1,,20240209,20240209,20240209,INTERFAZ ,INTERFAZ ,INTERFAZ ");
}

TEST(PartnerRow, WorkedExampleAndSurnames) {
    partners::PartnerRow row;
    row.recordKey = 1;
    row.codEmpl = 507;
    row.nomEmpl = "LUCIA";
    row.apeEmpl = "TORRES MEJIA";
    row.dirResi = "CALLE 5 NO 10-20";
    row.city = "VILLA NUEVA";
    row.county = "DEPARTAMENTO SUR";
    row.dtoRela = "76";
    // The code 507 appears once with the EMP prefix and twice alone, and the address fills columns
    // 5, 19 and 32. The full name puts the surnames first, while the later columns hold the name
    // and the two surnames apart.
    const QString expected =
        "1,EMP507,TORRES MEJIA LUCIA,cSupplier,CALLE 5 NO 10-20,tNO,507,VILLA NUEVA,CO,"
        "DEPARTAMENTO SUR,,##,22050505,tNO,tNO,tNO,507,tNO,CALLE 5 NO 10-20,,,,tNO,01,13,76,LUCIA,"
        "TORRES,MEJIA,01,01,CALLE 5 NO 10-20";
    EXPECT_EQ(partners::FormatRow(row), expected);
    // Commas plus one gives the number of columns only because no value in this row holds a comma.
    EXPECT_EQ(partners::FormatRow(row).count(u',') + 1, 32);
    EXPECT_EQ(partners::ColumnRow().count(u',') + 1, 32);

    struct Case {
        const char* ape;
        const char* first;
        const char* second;
    };
    // The split is at the first blank, so "DE LA CRUZ" gives "DE" and "LA CRUZ". Without a blank
    // the second surname stays empty.
    const Case cases[] = {{"GOMEZ", "GOMEZ", ""},
                          {"DE LA CRUZ", "DE", "LA CRUZ"},
                          {"", "", ""},
                          {"MUÑOZ PÉREZ", "MUÑOZ", "PÉREZ"}};
    for (const Case& c : cases) {
        QString first, second;
        partners::SplitSurnames(QString::fromUtf8(c.ape), first, second);
        EXPECT_EQ(first, QString::fromUtf8(c.first)) << c.ape;
        EXPECT_EQ(second, QString::fromUtf8(c.second)) << c.ape;
    }
}

TEST(PartnerRow, AddressWithCommaKeepsThirtyTwoColumns) {
    partners::PartnerRow row;
    row.recordKey = 2;
    // The code is given as a double and must print as 12, with no decimals.
    row.codEmpl = 12.0;
    row.apeEmpl = "RUIZ";
    row.nomEmpl = "ANA";
    row.dirResi = "CRA 7, APTO \"3\"";
    const QString text = partners::FormatRow(row);
    // The comma forces quotes around the value, and each quote inside it is doubled.
    EXPECT_TRUE(text.endsWith(",01,01,\"CRA 7, APTO \"\"3\"\"\""));
    EXPECT_TRUE(
        text.startsWith("2,EMP12,RUIZ ANA,cSupplier,\"CRA 7, APTO \"\"3\"\"\",tNO,12,,CO,,"));
}

// A value written from parts is quoted as a whole when any part needs it, exactly as the joined
// value would be.
TEST(CsvValue, PartsAreQuotedAsTheWholeValue) {
    // In the second and third cases just one part holds a comma or a quote, yet the quotes must
    // enclose the joined value.
    const QList<QStringList> cases = {
        {"INTERFAZ ", "LIQUIDACION MENSUAL"},
        {"INTERFAZ ", "PRIMA, DICIEMBRE"},
        {"TORRES \"LA\"", " ", "LUCIA"},
        {"EMP", "507"},
        {"", "a\r\nb"},
        {"sin nada"},
        {""},
    };
    for (const QStringList& parts : cases) {
        // The text already there shows that the value is appended and that the quotes start after
        // it.
        QString written = QStringLiteral("x,");
        // The length of a braced list is fixed when compiling, hence one branch for each number of
        // parts.
        if (parts.size() == 1)
            rtl::AppendCsvValue(written, {parts[0]});
        else if (parts.size() == 2)
            rtl::AppendCsvValue(written, {parts[0], parts[1]});
        else
            rtl::AppendCsvValue(written, {parts[0], parts[1], parts[2]});
        EXPECT_EQ(written, QStringLiteral("x,") + rtl::CsvValue(parts.join(QString())))
            << parts.join(u'|').toStdString();
    }
    QString quoted;
    rtl::AppendCsvValue(quoted, {u"INTERFAZ ", u"PRIMA \"A\", B"});
    EXPECT_EQ(quoted, QStringLiteral("\"INTERFAZ PRIMA \"\"A\"\", B\""));
}
