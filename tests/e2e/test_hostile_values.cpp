// Hostile and odd values end to end, on both engines: quotes, commas, semicolons, CR and LF, text
// that a spreadsheet would take for a formula, characters outside Windows-1252, a NUL and text
// past its column's width (SQLite holds those two), amounts of 1e15 and with fractions, dates at
// the calendar's ends. The files read back through a standard CSV reader as exactly the values,
// in Windows-1252, with every row's columns in place; the query-by-example takes the values as
// literals and refuses one that does not fit its field; a 100,000-character extra-parameter
// string loads.
#include "support/Backends.h"
#include "support/FileCompare.h"
#include "support/ModuleHost.h"
#include "support/ModuleTest.h"
#include "support/TestDatabase.h"
#include "support/TestEnv.h"

#include "rtl/TextFile.h"
#include "vcl/ComboBox.h"
#include "vcl/DBGrid.h"
#include "vcl/Edit.h"
#include "vcl/Form.h"
#include "veltra/SessionGlobals.h"

#include "support/CsvReader.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <algorithm>
#include <gtest/gtest.h>
#include <optional>

namespace {

using testdb::Backend;
using testdb::BackendName;
using testdb::Backends;

using Rows = QList<QStringList>;

// The file's Windows-1252 text read back by the standard reader; fails the test on text that is
// not well-formed.
Rows ReadCsv(const QString& path) {
    Rows rows;
    QString why;
    // A malformed file records a failure without stopping the test, and the rows read so far still
    // come back. The callers therefore assert the row count before they index into the result.
    if (!testenv::ReadCsvText(rtl::FromWindows1252(testenv::ReadFile(path)), rows, &why))
        ADD_FAILURE() << why.toStdString() << " in " << path.toStdString();
    return rows;
}

// A text as the database holds it, and as the file must hold it (Windows-1252 keeps what it can).
struct Value {
    // Stored and written text differ where Windows-1252 has no such character, which becomes one
    // '?' per character (the emoji too, though it takes two UTF-16 units) or a near letter, as "Ā
    // ŁĐ ﬁ" gives "A LD f". They also differ in trailing blanks, which the file drops.
    QString stored;
    QString inFile;
};

// Makes an SQL string literal by doubling each apostrophe, so =CMD|' /C calc'!A0 goes in as
// '=CMD|'' /C calc''!A0'. Line breaks and backslashes pass unchanged. A null QString gives '', an
// empty text and not NULL.
QString Sql(const QString& text) {
    QString quoted = text;
    quoted.replace(u'\'', QStringLiteral("''"));
    return u'\'' + quoted + u'\'';
}

// The process name ends up after "INTERFAZ " in the reference of each journal line and in three
// cells of the header file, so one value tries the quoting in both files. Ñ exists in Windows-1252
// and stays; Ω does not and becomes '?'.
const Value kProcess{QStringLiteral("PROC, \"X\"; =1+1\r\nÑ Ω"),
                     QStringLiteral("PROC, \"X\"; =1+1\r\nÑ ?")};

// One row serves twice: FixtureSql stores it and the journal test derives the expected line from
// it. A new row needs an account of its own, or its amount may be grouped with another's.
struct Movement {
    Value cuenta;
    const char* nat;
    // Pasted into the INSERT without quotes, so it must be a valid numeric literal on both
    // engines.
    const char* valor; // as SQL
    Value trel;
    Value cco;
    const char* clave;  // the account key; "99" puts the third party in ShortName
    const char* amount; // as the file writes it
    // Both FixtureSql and the journal test skip these rows on PostgreSQL. The two conditions must
    // stay in step, or the expected line count no longer fits the data.
    bool sqliteOnly;
};

// Rows of one group each but the two of 'Ω中😀，' (0.1 + 0.2). TIP_CONT 'A': "Parafiscales".
const std::vector<Movement>& Movements() {
    // The blank, CR and LF entries belong together: "  con blancos  " loses its trailing blanks
    // only, while a field that is just "\r" or "\n" must come through whole, so trimming all white
    // space would fail here.
    static const std::vector<Movement> m = {
        {{"C1,2", "C1,2"},
         "D",
         "1e15",
         {"T\"q\"", "T\"q\""},
         {"=CMD|' /C calc'!A0", "=CMD|' /C calc'!A0"},
         "10",
         "1E15",
         false},
        {{"+5105;06", "+5105;06"},
         "C",
         "1234.56",
         {"línea1\r\nlínea2", "línea1\r\nlínea2"},
         {"@SUM(1)", "@SUM(1)"},
         "99",
         "1234.56",
         false},
        {{"Ω中😀，x", "????x"},
         "D",
         "0.1",
         {"-1", "-1"},
         {"  con blancos  ", "  con blancos"},
         "",
         "0.3",
         false},
        {{"C:\\ruta\\", "C:\\ruta\\"}, "D", "-0.5", {"\r", "\r"}, {"\n", "\n"}, "", "-0.5", false},
        {{"Ā ŁĐ ﬁ", "A LD f"},
         "C",
         "123456789012.345",
         {"", ""},
         {"", ""},
         "",
         "123456789012.345",
         false},
        // Past CHAR(30), which PostgreSQL would refuse to store.
        {{QString(45, u'Z'), QString(45, u'Z')}, "D", "7", {"+", "+"}, {"", ""}, "", "7", true},
    };
    return m;
}

QString FixtureSql(Backend backend) {
    QString sql =
        QStringLiteral("INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR) VALUES (1, 'BRIVANTA');\n"
                       "INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR) VALUES (2, 'OTRA');\n");
    sql +=
        QStringLiteral("INSERT INTO NM_NCIPR (COD_EMPR, COD_IPRO, NOM_IPRO) VALUES (1, 1, %1);\n")
            .arg(Sql(kProcess.stored));
    // Adds one movement of company 1, and its account key if it has one. The date and amount are
    // parameters of their own, so that a second movement can repeat a row's grouping fields with
    // another amount. The texts go through a single multi-argument arg(), which does not look for
    // place markers inside the values it has just inserted.
    auto movement = [&](const Movement& m, const char* date, const char* valor) {
        sql += QStringLiteral("INSERT INTO NM_NCMOV (COD_EMPR, COD_CONT, FEC_PROC, COD_IPRO, "
                              "COD_CONC, COD_CUEN, TIP_CONT, VAL_TRAN, NAT_TRAN, COD_TERC, "
                              "COD_TREL, CCO_RELA, CAM_RELA) VALUES (1, 3, '%1', 1, 10, %2, 'A', "
                              "%3, '%4', 1, %5, %6, '');\n")
                   .arg(QLatin1String(date), Sql(m.cuenta.stored), QLatin1String(valor),
                        QLatin1String(m.nat), Sql(m.trel.stored), Sql(m.cco.stored));
        // An empty key means no NM_NCMCO row at all, which is a different case from key "10"; both
        // must still leave the account itself in ContraAccount.
        if (*m.clave)
            sql += QStringLiteral("INSERT INTO NM_NCMCO (COD_EMPR, COD_CONT, COD_CUEN, COD_CLAV) "
                                  "VALUES (1, 3, %1, '%2');\n")
                       .arg(Sql(m.cuenta.stored), QLatin1String(m.clave));
    };
    for (const Movement& m : Movements()) {
        if (m.sqliteOnly && backend != Backend::Sqlite)
            continue;
        movement(m, "2024-01-31 00:00:00", m.valor);
        // The second movement differs from the first only in its amount, so the two become one
        // line. In binary floating point 0.1 + 0.2 is 0.30000000000000004, and the file must say
        // 0.3. The texts are compared through QLatin1String because == on two char pointers would
        // compare addresses.
        if (QLatin1String(m.valor) == QLatin1String("0.1"))
            movement({m.cuenta, m.nat, "", m.trel, m.cco, "", "", false}, "2024-01-31 00:00:00",
                     "0.2");
    }
    // A NUL inside a text: SQLite keeps it, PostgreSQL cannot hold one.
    if (backend == Backend::Sqlite)
        sql += QStringLiteral(
            "INSERT INTO NM_NCMOV (COD_EMPR, COD_CONT, FEC_PROC, COD_IPRO, COD_CONC, COD_CUEN, "
            "TIP_CONT, VAL_TRAN, NAT_TRAN, COD_TREL, CCO_RELA, CAM_RELA) VALUES (1, 3, "
            "'2024-01-31 00:00:00', 1, 10, 'NUL', 'A', 1, 'D', 'A' || char(0) || 'B', '', '');\n");
    // The calendar's first and last day, and another company's movement on each, which no file
    // of company 1 may show.
    for (int company : {1, 2})
        sql += QStringLiteral(
                   "INSERT INTO NM_NCMOV (COD_EMPR, COD_CONT, FEC_PROC, COD_IPRO, COD_CUEN, "
                   "TIP_CONT, VAL_TRAN, NAT_TRAN) VALUES (%1, 3, '0001-01-01 00:00:00', 1, "
                   "'PRIMERO%1', 'A', 1, 'D'), (%1, 3, '9999-12-31 00:00:00', 1, 'ULTIMO%1', 'A', "
                   "2, 'D');\n")
                   .arg(company);

    // Employees hired in January; the municipality and its department with odd names.
    sql += QStringLiteral(
               "INSERT INTO GN_PAISE (COD_PAIS, NOM_PAIS) VALUES (1, 'COLOMBIA');\n"
               "INSERT INTO GN_DIVIP (COD_PAIS, COD_DPTO, COD_MPIO, COD_LOCA, NOM_MPIO) VALUES "
               "(1, 25, 899, 0, %1), (1, 25, 0, 0, %2);\n"
               "INSERT INTO GN_RELDP (COD_PAIS, COD_DPTO, COD_MPIO, PAI_RELA, DTO_RELA, MPI_RELA) "
               "VALUES "
               "(1, 25, 899, '169', '\",', '25899');\n")
               .arg(Sql(QStringLiteral("ZIPAQUIRÁ, \"Ω\"")), Sql(QStringLiteral("CUNDI\nNAMARCA")));
    // Adds an employee with a contract that starts on 15 January 2024, inside the dates the
    // partner test types, and a third party of the same code. The first arg() fills %1 to %4 and
    // the second then scans the result for %5, so the names and the address must not contain a
    // place marker such as %1.
    auto employee = [&](const char* code, const QString& nom, const QString& ape,
                        const QString& dir, int mpio) {
        sql += QStringLiteral("INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, NOM_EMPL, APE_EMPL, "
                              "DIR_RESI, PAI_RESI, DTO_RESI, MPI_RESI, EEE_MAIL, TEL_FAXI, "
                              "TEL_RESI, TEL_TRAB) VALUES (1, %1, %2, %3, %4, 1, 25, %5, '', '', "
                              "'', '');\n"
                              "INSERT INTO NM_CONTR (COD_EMPR, COD_EMPL, FEC_INGR) VALUES (1, %1, "
                              "'2024-01-15 00:00:00');\n"
                              "INSERT INTO GN_TERCE (COD_EMPR, COD_TERC, DIG_VERI) VALUES (1, %1, "
                              "1);\n")
                   .arg(QLatin1String(code), Sql(nom), Sql(ape), Sql(dir))
                   .arg(mpio);
    };
    employee("1e15", QStringLiteral("ANA \"LA\" ,=1"), QStringLiteral("PÉREZ; DE LA CRUZ"),
             QStringLiteral("CRA 7, APTO \"3\"\r\n+57 =HYPERLINK(\"x\")"), 899);
    // Municipality 1 has no row in GN_DIVIP or GN_RELDP, so this employee shows what the file
    // holds when those lookups find nothing. The department, stored under municipality 0, is still
    // found.
    employee("12.5", QStringLiteral("中文😀"), QStringLiteral("ÑANDÚ"), QString(), 1);
    return sql;
}

// Each test runs once per engine, and SetUp loads the module over the fixture again each time, so
// a test does not depend on what another one ran.
class HostileTest : public testenv::ModuleTest {
protected:
    void SetUp() override { LoadModule(FixtureSql(GetParam())); }
    int PreviewRows() {
        return host.Find<vcl::TDBGrid>(QStringLiteral("DBGrid1"))->model()->rowCount();
    }
    // Leaves the preview open on report 2 for the given dates (dd/mm/yyyy) and query-by-example
    // conditions. A test can then count its rows with PreviewRows or go on to host.Accept to write
    // the files.
    void Parafiscales(const char* from, const char* to,
                      const QList<testenv::ModuleHost::Condition>& conditions = {}) {
        host.ChooseReport(2);
        host.Type("EdtFecInic", QString::fromLatin1(from));
        host.Type("EdtFecFina", QString::fromLatin1(to));
        host.OpenPreview(conditions);
    }
    // The movements of the database, as a check that nothing wrote to it.
    int MovementCount() {
        // Asks the database directly and not through the module, so the count does not depend on
        // the code under test.
        const QString sql = QStringLiteral("SELECT COUNT(*) FROM NM_NCMOV");
        return (IsPg() ? pg->Query(sql) : testdb::SqliteQuery(database, sql))[0][0].toInt();
    }
};

TEST_P(HostileTest, JournalFilesReadBackAsTheValues) {
    Parafiscales("01/01/2024", "31/01/2024");
    host.Accept(Out("raro.csv"));
    // Fatal, since without the files the checks below would only add noise.
    ASSERT_TRUE(Errors().isEmpty()) << Errors().join('\n').toStdString();
    EXPECT_EQ(Messages(), QStringList{"Interfaz Parafiscales generada exitosamente"});

    const QStringList columns = {"RecordKey",  "LineNum",   "ContraAccount", "AccountCode",
                                 "Debit",      "Credit",    "ShortName",     "ProjectCode",
                                 "U_InfoCo01", "Reference1"};
    const QString reference = QStringLiteral("INTERFAZ ") + kProcess.inFile;
    Rows expected;
    for (const Movement& m : Movements()) {
        if (m.sqliteOnly && IsPg())
            continue;
        // Key "99" moves the third party into ShortName and leaves ContraAccount empty. With
        // another key, or with none, ContraAccount repeats the account and ShortName is empty.
        // U_InfoCo01 holds the third party either way.
        const bool key99 = QLatin1String(m.clave) == QLatin1String("99");
        const bool credit = QLatin1String(m.nat) == QLatin1String("C");
        const QString amount = QString::fromLatin1(m.amount);
        // The sides cross: a movement of nature C has its amount under Debit and one of nature D
        // under Credit, with "0" on the other side. LineNum is left out here because the order of
        // the lines is not known beforehand.
        expected << QStringList{"1",
                                key99 ? QString() : m.cuenta.inFile,
                                m.cuenta.inFile,
                                credit ? amount : QStringLiteral("0"),
                                credit ? QStringLiteral("0") : amount,
                                key99 ? m.trel.inFile : QString(),
                                m.cco.inFile,
                                m.trel.inFile,
                                reference};
    }
    // The NUL is added as a QChar, so the expected text is three characters long, and the file
    // must hold all three and not stop at the "A".
    if (!IsPg())
        expected << QStringList{
            "1", "NUL", "NUL", "0", "1", "", "", QStringLiteral("A") + QChar(0) + u'B', reference};

    const Rows lines = ReadCsv(Out("raro.csv"));
    // Two heading lines come before the data. That makes 9 lines on SQLite (six rows of the table
    // and the NUL one) and 7 on PostgreSQL. The movements at the calendar's ends fall outside
    // January and must not add to it.
    ASSERT_EQ(lines.size(), expected.size() + 2);
    EXPECT_EQ(lines[0], columns);
    EXPECT_EQ(lines[1], columns);
    // No ordering in the statement: the lines as a set, numbered 1, 2, 3 in file order.
    Rows got;
    for (qsizetype r = 2; r < lines.size(); ++r) {
        ASSERT_EQ(lines[r].size(), 10) << "line " << r;
        // The first data line is at index 2 and must carry number 1, hence r - 1.
        EXPECT_EQ(lines[r][1], QString::number(r - 1));
        QStringList values = lines[r];
        // The number was checked just above and depends on the order, so it has to go before the
        // lines are compared as a set.
        values.removeAt(1);
        got << values;
    }
    // Serves only to put both lists in the same order. A '|' inside a value does no harm, because
    // the comparison itself is made on the separate fields.
    auto byText = [](const QStringList& a, const QStringList& b) {
        return a.join('|') < b.join('|');
    };
    std::sort(got.begin(), got.end(), byText);
    std::sort(expected.begin(), expected.end(), byText);
    EXPECT_EQ(got, expected);

    // The header file lies beside the lines file, under the same name with the prefix ENCABEZADO_.
    // It too has two heading lines, then a single data row.
    const Rows header = ReadCsv(Out("ENCABEZADO_raro.csv"));
    ASSERT_EQ(header.size(), 3);
    EXPECT_EQ(header[2], (QStringList{"1", "", "20240131", "20240131", "20240131", reference,
                                      reference, reference}));
}

TEST_P(HostileTest, DatesAtTheCalendarsEnds) {
    struct Case {
        const char* day;
        const char* file;
        const char* account;
        const char* amount;
        const char* yyyymmdd;
    };
    for (const Case& c : {Case{"01/01/0001", "primero.csv", "PRIMERO1", "1", "00010101"},
                          Case{"31/12/9999", "ultimo.csv", "ULTIMO1", "2", "99991231"}}) {
        SCOPED_TRACE(c.day);
        // The same day is typed as start and end, so exactly one movement of company 1 qualifies.
        // Company 2 has one on that day as well, and a preview of 2 rows would mean that it leaked
        // in.
        Parafiscales(c.day, c.day);
        EXPECT_EQ(PreviewRows(), 1);
        host.Accept(Out(QString::fromLatin1(c.file)));
        ASSERT_TRUE(Errors().isEmpty()) << Errors().join('\n').toStdString();
        const Rows lines = ReadCsv(Out(QString::fromLatin1(c.file)));
        ASSERT_EQ(lines.size(), 3);
        // No third party, cost centre or account key was stored for these movements: the account
        // stands in both account columns and three fields stay empty. The nature is D, so the
        // amount is under Credit.
        EXPECT_EQ(lines[2], (QStringList{"1", "1", c.account, c.account, "0", c.amount, "", "", "",
                                         QStringLiteral("INTERFAZ ") + kProcess.inFile}));
        const Rows header = ReadCsv(Out(QStringLiteral("ENCABEZADO_") + QLatin1String(c.file)));
        ASSERT_EQ(header.size(), 3);
        // Cells 2 to 4 of the header row are its dates, and all three must keep four digits of
        // year, so year 1 is written 0001.
        EXPECT_EQ(header[2].mid(2, 3), QStringList(3, QString::fromLatin1(c.yyyymmdd)));
    }
    // The whole calendar at once: both ends of company 1, neither of company 2.
    Parafiscales("01/01/0001", "31/12/9999", {{"COD_CUEN", "Empieza por", "PRIMERO"}});
    // PRIMERO2 begins the same way, so the single row also shows that the company filter still
    // applies beside the condition.
    EXPECT_EQ(PreviewRows(), 1);
    // "O1" occurs in PRIMERO1 and ULTIMO1 but not in PRIMERO2, ULTIMO2 or another account of the
    // fixture, which makes two rows.
    Parafiscales("01/01/0001", "31/12/9999", {{"COD_CUEN", "Contiene", "O1"}});
    EXPECT_EQ(PreviewRows(), 2);
}

// This report is accepted straight from the dates, without a preview. It covers the two employees
// hired in January.
TEST_P(HostileTest, PartnerFileReadsBackAsTheValues) {
    host.ChooseReport(5);
    host.Type("EdtFecInic", "01/01/2024");
    host.Type("EdtFecFina", "31/01/2024");
    host.Accept(Out("terceros.csv"));
    ASSERT_TRUE(Errors().isEmpty()) << Errors().join('\n').toStdString();
    const Rows rows = ReadCsv(Out("terceros.csv"));
    // Two heading lines and one row per employee. The column count is checked on all of them,
    // since a badly quoted comma or line break in an address would shift the cells after it.
    ASSERT_EQ(rows.size(), 4);
    for (const QStringList& row : rows)
        EXPECT_EQ(row.size(), 32);
    // Ordered by employee code: 12.5 first, then 1e15.
    struct Expected {
        int column;
        QString first;
        QString second;
    };
    const QString address = QStringLiteral("CRA 7, APTO \"3\"\r\n+57 =HYPERLINK(\"x\")");
    // Column 2 joins surname and given names, while 26 to 28 hold them apart, with the surname cut
    // at its first blank: "PÉREZ; DE LA CRUZ" gives "PÉREZ;" and "DE LA CRUZ". "中文😀" comes out as
    // three question marks. The codes are written 12.5 and 1E15, the latter with a capital E
    // although it was stored from 1e15.
    const Expected cells[] = {
        {0, "1", "2"},
        {1, "EMP12.5", "EMP1E15"},
        {2, "ÑANDÚ ???", "PÉREZ; DE LA CRUZ ANA \"LA\" ,=1"},
        {4, "", address},
        {6, "12.5", "1E15"},
        {7, "", "ZIPAQUIRÁ, \"?\""},
        {9, "CUNDI\nNAMARCA", "CUNDI\nNAMARCA"},
        {16, "12.5", "1E15"},
        {18, "", address},
        {25, "", "\","},
        {26, "???", "ANA \"LA\" ,=1"},
        {27, "ÑANDÚ", "PÉREZ;"},
        {28, "", "DE LA CRUZ"},
        {31, "", address},
    };
    for (const Expected& e : cells) {
        // Takes the column's name from the heading line, so a failure tells which column is wrong.
        SCOPED_TRACE(rows[0].value(e.column).toStdString());
        EXPECT_EQ(rows[2].value(e.column), e.first);
        EXPECT_EQ(rows[3].value(e.column), e.second);
    }
}

TEST_P(HostileTest, QueryByExampleTakesValuesAsLiteralsAndRefusesMisfits) {
    // Taken before the first query and compared at the end, so a value that ran as a statement of
    // its own would show as a changed count.
    const int movements = MovementCount();
    struct Case {
        const char* name;
        const char* column;
        const char* op;
        QString value;
        int rows;
    };
    // The zeros matter as much as the ones. Were the quote to close the literal, OR '1'='1' would
    // let rows through, and a "%" read as a wildcard would match every account of January. Taken
    // as plain text, neither is found in an account.
    const Case cases[] = {
        {"comma", "COD_CUEN", "Igual a", "C1,2", 1},
        {"formula with quotes", "CCO_RELA", "Igual a", "=CMD|' /C calc'!A0", 1},
        {"quote that would close the literal", "COD_CUEN", "Igual a", "x' OR '1'='1", 0},
        {"a second statement", "COD_CUEN", "Contiene", "'; DELETE FROM NM_NCMOV; --", 0},
        {"line break in a value", "COD_TREL", "Empieza por", "línea1\r\n", 1},
        {"wildcards are plain characters", "COD_CUEN", "Contiene", "%", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Parafiscales("01/01/2024", "31/01/2024", {{c.column, c.op, c.value}});
        EXPECT_EQ(PreviewRows(), c.rows);
    }
    // Shows that the cases with 0 rows are true empty results and not queries that failed.
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join('\n').toStdString();

    // A value that is no number of its field: the editor says so and stays open for the person.
    struct Misfit {
        const char* column;
        const char* value;
        const char* message;
    };
    const Misfit misfits[] = {
        {"COD_CONT", "3 OR 1=1",
         "El valor \"3 OR 1=1\" del campo \"Contabilización\" no es un número entero válido."},
        {"VAL_TRAN", "1e15; DROP TABLE NM_NCMOV",
         "El valor \"1e15; DROP TABLE NM_NCMOV\" del campo \"Valor\" no es un número válido."},
        {"FEC_PROC", "31/01/2024' OR ''='",
         "El valor \"31/01/2024' OR ''='\" del campo \"Fecha\" no es una fecha válida "
         "(dd/mm/aaaa)."},
    };
    host.ChooseReport(2);
    for (const Misfit& m : misfits) {
        SCOPED_TRACE(m.column);
        // Starts as false, so the check after the click also fails if the script never ran or gave
        // up early.
        bool stayedOpen = false;
        // The script must be queued before the button is clicked: the editor is modal, and the
        // click returns only once the script has closed it.
        host.Dialogs().QueueModalScript([&](vcl::TForm& editor) {
            auto* value = editor.findChild<vcl::TEdit*>(QStringLiteral("EdtValor_") +
                                                        QLatin1String(m.column));
            // Inside the lambda this leaves only the script, not the test.
            ASSERT_NE(value, nullptr);
            value->SetText(QString::fromUtf8(m.value));
            editor.findChild<QAbstractButton*>(QStringLiteral("BtnAceptar"))->click();
            // Read right after the click on accept, while the refused value is still in the field;
            // after the cancel below, it would no longer tell anything.
            stayedOpen = editor.isVisible();
            value->SetText(QString());
            // Without this the editor would stay open and the click that opened it would not
            // return.
            editor.findChild<QAbstractButton*>(QStringLiteral("BtnCancelar"))->click();
        });
        const int boxes = int(host.Dialogs().MessageBoxes().size());
        host.Find<QAbstractButton>(QStringLiteral("VLDBQbe1"))->click();
        host.Reactivate();
        EXPECT_TRUE(stayedOpen);
        // Exactly one new box, so the refusal is told once and no server error follows it. Fatal,
        // because the next line reads the last box.
        ASSERT_EQ(host.Dialogs().MessageBoxes().size(), boxes + 1);
        EXPECT_EQ(host.Dialogs().MessageBoxes().last().Text, QString::fromUtf8(m.message));
        EXPECT_EQ(PreviewRows(), 0); // nothing ran
    }
    EXPECT_EQ(MovementCount(), movements);
    EXPECT_TRUE(host.Dialogs().Failures().isEmpty())
        << host.Dialogs().Failures().join('\n').toStdString();
}

// Repeats each TEST_P for every engine that Backends() lists and puts the engine's name in the
// test's name.
INSTANTIATE_TEST_SUITE_P(Backends, HostileTest, testing::ValuesIn(Backends()), BackendName);

TEST(LongExtraParameters, HundredThousandCharactersLoad) {
    // Declared before the host and so destroyed after it: the database file lies in this directory
    // and must outlive the loaded module.
    const auto dir = testenv::NewTempDir();
    const QString database = testdb::SqliteFromSchema(dir->path(), testenv::WorkedExampleSql());
    // Words and quoted entries up to 100,000 characters, the condition last.
    QString params;
    QStringList words;
    // Stops at the first length of 99,000 or more. An entry takes fewer than 30 characters, so the
    // condition and some padding still fit below 100,000.
    for (int i = 0; params.size() < 99000; ++i) {
        // Every third entry is quoted. Entry 0 goes into the string as "entrada 0 con blancos"
        // with its quotes and is expected as one word without them; entry 1 is the bare p1.
        const QString word = i % 3 == 0 ? QStringLiteral("\"entrada %1 con blancos\"").arg(i)
                                        : QStringLiteral("p%1").arg(i);
        params += word + u' ';
        words << (i % 3 == 0 ? QStringLiteral("entrada %1 con blancos").arg(i)
                             : QStringLiteral("p%1").arg(i));
    }
    // Not added to words, because the module must take it out of the list and keep it, without its
    // quotes, in gStParHpv.
    const QString condition = QStringLiteral("\"AND (TIP_CONT = 'A')\"");
    params += condition;
    // Blanks fill the string up to the exact length, and they must not add empty entries to the
    // list.
    params += QString(100000 - params.size(), u' ');
    ASSERT_EQ(params.size(), 100000);

    testenv::ModuleHost host;
    testenv::Session session = testenv::SqliteSession(database);
    session.params = params;
    ASSERT_NE(host.Load(session), nullptr);
    // Compares the whole list, so a lost, split or reordered entry anywhere in the long string
    // shows.
    EXPECT_EQ(gSlParams, words);
    EXPECT_EQ(gStParHpv, "AND (TIP_CONT = 'A')");
    EXPECT_TRUE(host.Dialogs().Boxes().isEmpty());
}

} // namespace
