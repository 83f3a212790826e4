// The verification of written files for SAP Business One, on files crafted to break one rule
// each; the amounts it sums and those it cannot; and the history of runs on a real SQLite file,
// whole, damaged and locked.
#include "RunHistory.h"
#include "Sha256.h"
#include "Verification.h"
#include "support/TestEnv.h"

#include "rtl/TextFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

using hosts::Severity;

// Ten columns, which the comma case relies on when it expects 11 against 10. Debit is the fifth
// and Credit the sixth, so `0,2500000` in `kDebitLine` puts the amount under Credit, and
// `2500000,0` in `kCreditLine` puts it under Debit. Cases that spoil the amount of `kDebitLine`
// therefore expect their finding under Credit.
const char* const kLinesColumns =
    "RecordKey,LineNum,ContraAccount,AccountCode,Debit,Credit,ShortName,ProjectCode,U_InfoCo01,"
    "Reference1";
// Duedate, ReferenceDate and TaxDate are fields three to five; the date cases spoil one of them by
// its position in the row.
const char* const kHeaderColumns =
    "RecordKey,Jdtnum,Duedate,ReferenceDate,TaxDate,Memo,Reference,Reference2";
// There are 32 columns here, and `Partner` must supply exactly as many values. The address with a
// comma in it expects 33 against 32, so a new column changes that case too.
const char* const kPartnerColumns =
    "RecordKey,CardCode,CardName,CardType,Address,AccrualCriteria,AdditionalID,City,Country,"
    "County,BlockDunning,Currency,DebitorAccount,DeductibleAtSource,DeferredTax,Equalization,"
    "FederalTaxID,Frozen,MailAddress,MailCity,MailCountry,MailZipCode,SubjectToWithholdingTax,"
    "u_bpco_rtc,u_bpco_tdc,U_bpco_cs,u_bpco_nombre,u_bpco_1apellido,u_bpco_2apellido,"
    "u_bpco_bpext,u_bpco_tp,u_bpco_Address";

// Jdtnum, the second field, is empty in a valid row. `Journal` uses this row unless a case passes
// its own header, so it must break no rule itself.
const char* const kHeaderRow = "1,,20241231,20241231,20241231,INTERFAZ NOMINA,INTERFAZ NOMINA,"
                               "INTERFAZ NOMINA";
// A balanced pair: the debit line of account key 10, the credit line of key 99.
const char* const kDebitLine = "1,1,51050601,51050601,0,2500000,,CC-101,900123456,INTERFAZ NOMINA";
// The ShortName 900123456 is what brings the key-99 warning, so a journal built with this line has
// at least that finding even when nothing else is wrong.
const char* const kCreditLine = "1,2,,23809501,2500000,0,900123456,,900123456,INTERFAZ NOMINA";

// A valid partner row that the cases then alter with `QString::replace`, which changes all matches
// in the string. Their patterns include the neighbouring fields for that reason: `,CALLE 1,tNO,`
// meets the Address but not the later mail address. `,tNO,507,` matches twice, so the 19-character
// value lands in both AdditionalID and FederalTaxID. The two-argument `arg` fills both places in
// one pass, so a code or name holding a percent sign is not expanded again.
QString Partner(const QString& code, const QString& name = QStringLiteral("RUIZ ANA")) {
    return QStringLiteral("1,%1,%2,cSupplier,CALLE 1,tNO,507,BOGOTA,CO,BOGOTA D.C.,,##,22050505,"
                          "tNO,tNO,tNO,507,tNO,CALLE 1,,,,tNO,01,13,11,ANA,RUIZ,,01,01,CALLE 1")
        .arg(code, name);
}

// Two column rows come before the data, so the first of `rows` is row 3 of the file. An empty list
// leaves just the column rows, which is how the header without its entry is made. Rows are
// converted to Windows-1252 before writing, and line breaks inside a quoted value are passed on as
// they are.
QByteArray Lines(const QStringList& rows, const char* columns) {
    QByteArray out = QByteArray(columns) + "\r\n" + columns + "\r\n";
    for (const QString& r : rows)
        out += rtl::ToWindows1252(r) + "\r\n";
    return out;
}

// One damaged row set and the finding it must produce. File, row, column, rule text and severity
// must all match in a single finding; a match spread over several does not count.
struct Case {
    const char* name;
    const char* file; // "lines", "header" or "partners": the one file that breaks the rule
    QStringList rows;
    // Counted from 1 with the two column rows included, so the first data row is 3. It is 0 when
    // the finding concerns the file as a whole, such as an unbalanced entry.
    long long row;
    // Empty when the finding belongs to no single column, as with a wrong number of columns.
    const char* column;
    const char* rule; // a part of the rule's text
    Severity severity;
};

// The file names are fixed, so a later call in the same test overwrites the files of the earlier
// one. A result of the verification must therefore be compared with the files before the next
// call.
struct Verifying : testing::Test {
    std::unique_ptr<QTemporaryDir> dir = testenv::NewTempDir();
    QString Path(const QString& name) const { return QDir(dir->path()).filePath(name); }

    // Writes the pair and verifies it. The header defaults to a valid row, so a caller that passes
    // just lines gets findings about the lines. The closing 0 is the count of characters that the
    // last finding of the absent-file test reports when it is 3.
    hosts::Verification Journal(const QStringList& lines,
                                const QStringList& header = {QString::fromLatin1(kHeaderRow)}) {
        testenv::WriteFile(Path("ENCABEZADO_n.csv"), Lines(header, kHeaderColumns));
        testenv::WriteFile(Path("n.csv"), Lines(lines, kLinesColumns));
        return hosts::VerifyJournal(Path("n.csv"), Path("ENCABEZADO_n.csv"), 2, 0);
    }
    hosts::Verification Partners(const QStringList& rows) {
        testenv::WriteFile(Path("t.csv"), Lines(rows, kPartnerColumns));
        return hosts::VerifyPartners(Path("t.csv"), 0);
    }
};

// Lists the findings as text for failure messages, so a failing case shows what was found instead
// of just that something differed. No findings give an empty string.
std::string Show(const hosts::Verification& v) {
    std::string out;
    for (const hosts::Finding& f : v.findings)
        out += "  " + hosts::FindingText(f).toStdString() + "\n";
    return out;
}

// Runs a table of cases, each through the whole verification, and checks three things: the
// intended finding is there, nothing unrelated is, and the verdict agrees with the severity. To
// add a rule, start from a valid row and spoil one value, or the second check fails.
TEST_F(Verifying, EachRuleOnAFileThatBreaksIt) {
    const QString debit = QString::fromLatin1(kDebitLine);
    const QString credit = QString::fromLatin1(kCreditLine);
    const QString header = QString::fromLatin1(kHeaderRow);
    // One character past the limit of 100, so the cases sit right at the edge: the value is
    // refused at 101 and the message must give that length.
    const QString longText(101, u'X');
    const QList<Case> cases = {
        {"AccountCode over 15",
         "lines",
         {debit, "1,2,,2380950101234567,2500000,0,900123456,,900123456,INTERFAZ NOMINA"},
         4,
         "AccountCode",
         "16 caracteres; SAP admite 15",
         Severity::Rejects},
        {"ContraAccount over 15",
         "lines",
         {"1,1,5105060101234567,51050601,0,2500000,,CC-101,900123456,INTERFAZ NOMINA", credit},
         3,
         "ContraAccount",
         "SAP admite 15",
         Severity::Rejects},
        {"ShortName over 15",
         "lines",
         {debit, "1,2,,23809501,2500000,0,9001234560123456,,9,INTERFAZ NOMINA"},
         4,
         "ShortName",
         "SAP admite 15",
         Severity::Rejects},
        {"Reference1 over 100",
         "lines",
         {debit, "1,2,,23809501,2500000,0,900123456,,900123456," + longText},
         4,
         "Reference1",
         "101 caracteres; SAP admite 100",
         Severity::Rejects},
        {"ProjectCode over 8",
         "lines",
         {"1,1,51050601,51050601,0,2500000,,CC-101-XYZ,900123456,INTERFAZ NOMINA", credit},
         3,
         "ProjectCode",
         "SAP admite 8",
         Severity::Warning},
        {"no AccountCode",
         "lines",
         {debit, "1,2,,,2500000,0,900123456,,900123456,INTERFAZ NOMINA"},
         4,
         "AccountCode",
         "no tiene cuenta",
         Severity::Rejects},
        {"exponent notation",
         "lines",
         {"1,1,51050601,51050601,0,1E-6,,CC-101,900123456,INTERFAZ NOMINA",
          "1,2,,23809501,0.000001,0,900123456,,900123456,INTERFAZ NOMINA"},
         3,
         "Credit",
         "notación exponencial",
         Severity::Rejects},
        {"more than 6 decimals",
         "lines",
         {"1,1,51050601,51050601,0,0.1234567,,CC-101,900123456,INTERFAZ NOMINA",
          "1,2,,23809501,0.1234567,0,900123456,,900123456,INTERFAZ NOMINA"},
         3,
         "Credit",
         "7 decimales; SAP guarda 6",
         Severity::Rejects},
        {"negative amount",
         "lines",
         {"1,1,51050601,51050601,0,-5,,CC-101,900123456,INTERFAZ NOMINA",
          "1,2,,23809501,-5,0,900123456,,900123456,INTERFAZ NOMINA"},
         3,
         "Credit",
         "importe negativo -5",
         Severity::Warning},
        {"an amount that is no number",
         "lines",
         {"1,1,51050601,51050601,0,2.500.000,,CC-101,900123456,INTERFAZ NOMINA", credit},
         3,
         "Credit",
         "no es un importe",
         Severity::Rejects},
        {"an amount past what the totals hold",
         "lines",
         {"1,1,51050601,51050601,0,1E308,,CC-101,900123456,INTERFAZ NOMINA", credit},
         3,
         "Credit",
         "pasa de lo que se suma con exactitud",
         Severity::Unbalanced},
        {"a comma inside a value",
         "lines",
         {"1,1,51050601,51050601,0,2500000,,CC,101,900123456,INTERFAZ NOMINA", credit},
         3,
         "",
         "11 columnas y la fila de columnas 10",
         Severity::Rejects},
        {"unbalanced entry",
         "lines",
         {debit, "1,2,,23809501,2499999.99,0,900123456,,900123456,INTERFAZ NOMINA"},
         0,
         "Debit",
         "no cuadra: Débito 2499999.99, Crédito 2500000.00",
         Severity::Unbalanced},
        {"key-99 third parties",
         "lines",
         {debit, credit},
         0,
         "ShortName",
         "1 tercero va de las líneas de clave 99 como ShortName: 900123456",
         Severity::Warning},
        {"header Memo over 50",
         "header",
         {"1,,20241231,20241231,20241231," + QString(51, u'M') + ",R,R"},
         3,
         "Memo",
         "51 caracteres; SAP admite 50",
         Severity::Rejects},
        {"header Reference over 100",
         "header",
         {"1,,20241231,20241231,20241231,M," + longText + ",R"},
         3,
         "Reference",
         "SAP admite 100",
         Severity::Rejects},
        {"header Reference2 over 100",
         "header",
         {"1,,20241231,20241231,20241231,M,R," + longText},
         3,
         "Reference2",
         "SAP admite 100",
         Severity::Rejects},
        {"header date not YYYYMMDD",
         "header",
         {"1,,20241231,20240231,20241231,M,R,R"},
         3,
         "ReferenceDate",
         "'20240231' no es una fecha AAAAMMDD",
         Severity::Rejects},
        {"header date with separators",
         "header",
         {"1,,2024-12-31,20241231,20241231,M,R,R"},
         3,
         "Duedate",
         "no es una fecha AAAAMMDD",
         Severity::Rejects},
        {"header without its entry",
         "header",
         {},
         0,
         "",
         "no tiene la fila del asiento",
         Severity::Rejects},
        {"CardCode over 15",
         "partners",
         {Partner("EMP1234567890123")},
         3,
         "CardCode",
         "16 caracteres; SAP admite 15",
         Severity::Rejects},
        {"CardCode missing",
         "partners",
         {Partner("")},
         3,
         "CardCode",
         "no tiene código",
         Severity::Rejects},
        {"CardCode repeated",
         "partners",
         {Partner("EMP507"), Partner("EMP507")},
         4,
         "CardCode",
         "EMP507 ya está en la fila 3",
         Severity::Rejects},
        {"CardName over 100",
         "partners",
         {Partner("EMP507", longText)},
         3,
         "CardName",
         "SAP admite 100",
         Severity::Rejects},
        {"Country over 3",
         "partners",
         {Partner("EMP507").replace(",CO,", ",COLO,")},
         3,
         "Country",
         "SAP admite 3",
         Severity::Rejects},
        {"AdditionalID over 18",
         "partners",
         {Partner("EMP507").replace(",tNO,507,", ",tNO,1234567890123456789,")},
         3,
         "AdditionalID",
         "19 caracteres; SAP admite 18",
         Severity::Rejects},
        {"a yes/no column with another value",
         "partners",
         {Partner("EMP507").replace(",cSupplier,CALLE 1,tNO,", ",cSupplier,CALLE 1,NO,")},
         3,
         "AccrualCriteria",
         "'NO' no es tYES ni tNO",
         Severity::Rejects},
        {"BlockDunning may not hold another value",
         "partners",
         {Partner("EMP507").replace(",BOGOTA D.C.,,", ",BOGOTA D.C.,N,")},
         3,
         "BlockDunning",
         "'N' no es tYES ni tNO",
         Severity::Rejects},
        {"a line feed inside a quoted memo",
         "header",
         {"1,,20241231,20241231,20241231,\"INTERFAZ\nNOMINA\",INTERFAZ NOMINA,INTERFAZ NOMINA"},
         3,
         "Memo",
         "salto de línea; el Data Transfer Workbench lee una línea por registro",
         Severity::Rejects},
        {"a CR LF inside a quoted process name",
         "lines",
         {debit, "1,2,,23809501,2500000,0,900123456,,900123456,\"INTERFAZ CALLE 1\r\nPISO 2\""},
         4,
         "Reference1",
         "el valor tiene un salto de línea",
         Severity::Rejects},
        {"a lone CR inside a quoted partner address",
         "partners",
         {Partner("EMP507").replace(",CALLE 1,tNO,", ",\"CALLE 1\rPISO 2\",tNO,")},
         3,
         "Address",
         "el valor tiene un salto de línea",
         Severity::Rejects},
        {"partner row with an address holding a comma",
         "partners",
         {Partner("EMP507").replace(",CALLE 1,tNO,", ",CALLE 1, PISO 2,tNO,")},
         3,
         "",
         "33 columnas y la fila de columnas 32",
         Severity::Rejects},
    };
    // The cases share one directory. That works because `Journal` rewrites both files of the pair
    // for each case and `Partners` writes its own file, so no rows stay behind from the case
    // before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = QString::fromLatin1(c.file);
        hosts::Verification v;
        // A header case is paired with the two good lines, so the journal balances and the finding
        // can come just from the header. A case about lines takes the valid default header in the
        // same way.
        if (file == QStringLiteral("partners"))
            v = Partners(c.rows);
        else if (file == QStringLiteral("header"))
            v = Journal({QString::fromLatin1(kDebitLine), QString::fromLatin1(kCreditLine)},
                        c.rows);
        else
            v = Journal(c.rows);
        // Findings name the file without its directory, and `n.csv` must not be confused with
        // `ENCABEZADO_n.csv`: a rule broken in the header has to be reported against the header.
        const QString name = file == QStringLiteral("partners") ? QStringLiteral("t.csv")
                             : file == QStringLiteral("header") ? QStringLiteral("ENCABEZADO_n.csv")
                                                                : QStringLiteral("n.csv");
        bool found = false;
        for (const hosts::Finding& f : v.findings)
            if (f.file == name && f.row == c.row && f.column == QLatin1String(c.column) &&
                f.rule.contains(QString::fromUtf8(c.rule)) && f.severity == c.severity)
                found = true;
        // The rule text is matched by a part of it, so wording around that part may change, while
        // lengths and limits quoted in a case, such as "16 caracteres; SAP admite 15", may not.
        EXPECT_TRUE(found) << "findings:\n" << Show(v);
        // Only this rule is broken: every other finding is the key-99 warning of the pair.
        for (const hosts::Finding& f : v.findings) {
            const bool expected = f.rule.contains(QString::fromUtf8(c.rule));
            const bool keyNinetyNine = f.rule.contains(QStringLiteral("clave 99"));
            // One fault can bring others with it. An amount such as 2.500.000 cannot be summed,
            // which also affects the balance, and an extra comma in an address moves the following
            // values one column on, so " PISO 2" stands where tYES or tNO belongs. These follow-up
            // findings are tolerated, not required.
            const bool consequence = f.severity == Severity::Unbalanced ||
                                     f.rule.contains(QStringLiteral("no es tYES")) ||
                                     f.rule.contains(QStringLiteral("no es una fecha"));
            EXPECT_TRUE(expected || keyNinetyNine || consequence)
                << "unexpected: " << hosts::FindingText(f).toStdString();
        }
        // Checked in both directions: a warning or an unbalanced entry alone must not count as a
        // rejection, and a rule of severity `Rejects` must.
        EXPECT_EQ(v.Rejected(), c.severity == Severity::Rejects) << Show(v);
    }
}

// The positive counterpart of the rule table: with a valid pair the verification still has to
// report facts about the files, namely line counts, sizes, hashes and totals.
TEST_F(Verifying, AGoodPairHasOnlyTheKeyNinetyNineWarningAndItsFacts) {
    const hosts::Verification v =
        Journal({QString::fromLatin1(kDebitLine), QString::fromLatin1(kCreditLine)});
    // The one finding is the key-99 warning from the ShortName of `kCreditLine`. `ASSERT_EQ` stops
    // the test here on another count, so the index below stays within the list.
    ASSERT_EQ(v.findings.size(), 1) << Show(v);
    EXPECT_EQ(v.findings[0].severity, Severity::Warning);
    EXPECT_TRUE(v.Balanced());
    EXPECT_FALSE(v.Rejected());
    // The header comes first and the lines second, so index 1 is `n.csv`.
    ASSERT_EQ(v.files.size(), 2);
    // Data rows are counted without the two column rows: the file has four lines and the count is
    // 2.
    EXPECT_EQ(v.files[1].lines, 2);
    EXPECT_EQ(v.files[1].size, testenv::ReadFile(Path("n.csv")).size());
    // sha256sum of the same bytes.
    EXPECT_EQ(v.files[1].sha256,
              QCryptographicHash::hash(testenv::ReadFile(Path("n.csv")), QCryptographicHash::Sha256)
                  .toHex());
    // Totals are ordered by account and not by appearance: 23809501 comes first although its line
    // is the second in the file.
    ASSERT_EQ(v.totals.size(), 2);
    EXPECT_EQ(v.totals[0].account, QStringLiteral("23809501"));
    EXPECT_EQ(v.totals[0].debit.ToString(u'.', 2), QStringLiteral("2500000.00"));
    // The whole text is compared, so column order, two decimals, the line count per group and the
    // final line feed are all fixed here. TOTAL leaves U_InfoCo01 empty, hence the two commas.
    EXPECT_EQ(hosts::TotalsCsv(v), QStringLiteral("AccountCode,U_InfoCo01,Debit,Credit,Líneas\n"
                                                  "23809501,900123456,2500000.00,0.00,1\n"
                                                  "51050601,900123456,0.00,2500000.00,1\n"
                                                  "TOTAL,,2500000.00,2500000.00,2\n"));
}

// PROYECTO-LARGO has 14 characters against the limit of 8, and it stands in all 200 rows. Twenty
// of them are listed one by one and a closing finding counts the other 180, which makes 21.
// ShortName is empty in these rows, so no key-99 warning is added to that number.
TEST_F(Verifying, ARuleEveryRowBreaksIsCountedNotListedRowByRow) {
    QStringList rows;
    for (int i = 0; i < 100; ++i)
        rows << "1,1,51050601,51050601,0,1,,PROYECTO-LARGO,900123456,INTERFAZ NOMINA"
             << "1,2,51050601,23809501,1,0,,PROYECTO-LARGO,900123456,INTERFAZ NOMINA";
    const hosts::Verification v = Journal(rows);
    EXPECT_EQ(v.findings.size(), 21) << Show(v);
    EXPECT_TRUE(v.findings.last().rule.startsWith(QStringLiteral("180 filas más")));
    // Each pair has 1 under Credit and 1 under Debit, so both sides reach 100. Shortening the list
    // of findings must not shorten the sums.
    EXPECT_TRUE(v.Balanced());
}

// The headline counts faulty values, listed or not, and the rules they break; the window and the
// batch host both say it in these words.
TEST_F(Verifying, TheHeadlineCountsFaultyValuesAndRules) {
    struct Row {
        const char* name;
        int pairs;        // rows of each kind
        bool comma;       // amounts with a decimal comma, Debit and Credit
        // Takes effect in the second line of a pair, and not in the single pair with a comma,
        // whose second line is fixed.
        bool longAccount; // an AccountCode over 15 on every credit row
        // Counts values and not rows or listed findings. With 15 pairs, a comma in both amounts
        // and a long account, that is 15 + 15 + 15 = 45.
        long long errors; // faulty values
        // The same fault in two columns counts as two rules. A comma in Debit and in Credit gives
        // 2, and the long AccountCode makes it 3.
        int rules;
        const char* verdict;
    };
    const Row rows[] = {
        {"clean", 3, false, false, 0, 0, "Nada que SAP Business One rechace"},
        {"one value", 1, true, false, 1, 1,
         "SAP Business One rechazaría la importación: 1 error de verificación en 1 regla"},
        // Past the twenty listed rows of a rule the rest are counted, and still counted here.
        {"a decimal comma on 448 lines", 224, true, false, 448, 2,
         "SAP Business One rechazaría la importación: 448 errores de verificación en 2 reglas"},
        {"two rules of 30 lines", 15, true, true, 45, 3,
         "SAP Business One rechazaría la importación: 45 errores de verificación en 3 reglas"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        QStringList lines;
        for (int i = 0; i < r.pairs; ++i) {
            // The amount with a comma is quoted, so it stays one field. Without the quotes the row
            // would have an extra column and break a different rule.
            lines << QStringLiteral("1,1,51050601,51050601,0,%1,,CC-101,900123456,INTERFAZ NOMINA")
                         .arg(r.comma ? QStringLiteral("\"2,5\"") : QStringLiteral("2.5"));
            // For the single faulty value the second line writes 2.5 with a point. Both lines
            // still amount to the same, so the entry balances and the headline can be checked in
            // its singular form.
            if (r.comma && r.pairs == 1)
                lines << QStringLiteral("1,2,,23809501,2.5,0,9,,9,INTERFAZ NOMINA");
            else
                lines << QStringLiteral("1,2,,%1,%2,0,9,,9,INTERFAZ NOMINA")
                             .arg(r.longAccount ? QStringLiteral("2380950101234567")
                                                : QStringLiteral("23809501"),
                                  r.comma ? QStringLiteral("\"2,5\"") : QStringLiteral("2.5"));
        }
        const hosts::Verification v = Journal(lines);
        // The 448 case has 224 faulty values in each of two columns, far past the twenty that are
        // listed per rule. Counting the entries of `findings` would give a much smaller number, so
        // this total has to be kept separately from the list.
        EXPECT_EQ(v.Count(Severity::Rejects), r.errors) << Show(v);
        EXPECT_EQ(v.Rules(Severity::Rejects), r.rules) << Show(v);
        EXPECT_EQ(hosts::VerdictText(v), QString::fromUtf8(r.verdict));
        // An amount written as "2,5" is refused for its form but still summed as 2.5, so both
        // sides agree even in the cases full of errors.
        EXPECT_TRUE(v.Balanced()) << Show(v);
    }
}

// Neither file exists, and the call must still return a result. An unread journal counts as
// rejected and as not balanced, so a caller that looks at just one of the two answers does not
// take it for a good one.
TEST_F(Verifying, AMissingFileIsAFindingNotAFailure) {
    const hosts::Verification v =
        hosts::VerifyJournal(Path("none.csv"), Path("ENCABEZADO_none.csv"), 2, 3);
    EXPECT_TRUE(v.Rejected());
    EXPECT_FALSE(v.Balanced());
    // The last argument, 3, comes back in the last finding. It is reported even though no file
    // could be read, since the number is handed in and not derived from the files.
    EXPECT_TRUE(v.findings.last().rule.contains(QStringLiteral("3 caracteres")));
    // Why, in the person's words: the file is gone, or a folder stands in its place.
    EXPECT_EQ(v.findings.first().rule,
              QStringLiteral("no se pudo leer el archivo: el archivo no existe"));
    // A directory with the name of the file exists but cannot be read as one. The finding must
    // carry the system's reason for `EISDIR` and not claim that the file does not exist.
    ASSERT_TRUE(QDir().mkpath(Path("carpeta.csv")));
    const hosts::Verification folder = hosts::VerifyPartners(Path("carpeta.csv"), 0);
    ASSERT_FALSE(folder.findings.isEmpty());
    EXPECT_EQ(folder.findings.first().rule,
              QStringLiteral("no se pudo leer el archivo: ") + rtl::SystemErrorClause(EISDIR));
}

// Amounts summed from their text with the run's own decimal, never through a double: what the
// files' form refuses though the decimal reads it, what the run's summary sums, and a sum past
// what the decimal holds, which leaves the totals unknown as an amount past it does.
TEST_F(Verifying, AmountsAsTheRunSumsThemAndTheFormTheImportReads) {
    // Each row puts one spelling of an amount into the Debit field of the second line and states
    // two separate results: which finding it brings, and whether it still enters the totals.
    struct Row {
        const char* name;
        const char* debit; // of the credit line, against a debit line of 2500000
        const char* rule;  // a part of the one finding of that amount; empty for none
        Severity severity;
        // When one amount cannot be summed, both totals read "no disponible", including the side
        // whose amounts were all readable. The line count is still given.
        const char* total; // the TOTAL row of the totals CSV
    };
    // Form and value are judged apart. 2500000.0000000 equals the other side but has 7 written
    // decimals, so it is refused and summed. 1.5E25 is refused for its exponent and summed in
    // full, as 15 followed by 24 zeros. 1E37 is past what can be summed, so the totals are
    // unknown.
    const Row rows[] = {
        {"a plus sign", "+2500000", "'+2500000' no es un importe que se pueda leer",
         Severity::Rejects, "TOTAL,,no disponible,no disponible,2"},
        {"a point without decimals", "2500000.", "'2500000.' no es un importe", Severity::Rejects,
         "TOTAL,,no disponible,no disponible,2"},
        {"a decimal comma, summed all the same", "\"2500000,00\"", "lleva coma decimal",
         Severity::Rejects, "TOTAL,,2500000.00,2500000.00,2"},
        {"trailing zeros count as decimals", "2500000.0000000", "tiene 7 decimales",
         Severity::Rejects, "TOTAL,,2500000.00,2500000.00,2"},
        {"past 1E21, summed as the run's summary sums it", "1.5E25", "notación exponencial",
         Severity::Rejects, "TOTAL,,15000000000000000000000000.00,2500000.00,2"},
        {"past what the decimal holds", "1E37", "'1E37' pasa de lo que se suma",
         Severity::Unbalanced, "TOTAL,,no disponible,no disponible,2"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const hosts::Verification v =
            Journal({QString::fromLatin1(kDebitLine),
                     QStringLiteral("1,2,,23809501,%1,0,900123456,,900123456,INTERFAZ NOMINA")
                         .arg(r.debit)});
        // Row 4 is the second data line, the one with the amount under test. Exactly one finding
        // is wanted there, so an amount that could offend in several ways is reported once.
        // Findings about the whole file, such as an unbalanced entry, have row 0 and are left out
        // of the count.
        int found = 0;
        for (const hosts::Finding& f : v.findings)
            if (f.row == 4 && f.column == QStringLiteral("Debit")) {
                ++found;
                EXPECT_TRUE(f.rule.contains(QString::fromUtf8(r.rule))) << Show(v);
                EXPECT_EQ(f.severity, r.severity) << Show(v);
            }
        EXPECT_EQ(found, 1) << Show(v);
        EXPECT_TRUE(hosts::TotalsCsv(v).endsWith(QString::fromLatin1(r.total) + u'\n'))
            << hosts::TotalsCsv(v).toStdString();
    }

    // 1E20 and 1E-20 each fit; their sum needs 41 digits.
    const hosts::Verification v =
        Journal({"1,1,51050601,51050601,0,1E20,,CC-101,900123456,INTERFAZ NOMINA",
                 "1,2,,23809501,1E20,0,900123456,,900123456,INTERFAZ NOMINA",
                 "1,3,,23809501,0.00000000000000000001,0,900123456,,900123456,INTERFAZ NOMINA"});
    // All three amounts are readable on their own; it is the addition under Debit that fails. The
    // sum must be given up and not rounded, because a rounded 1E20 would equal the Credit side and
    // make the entry look balanced.
    EXPECT_FALSE(v.totalsKnown);
    EXPECT_FALSE(v.Balanced());
    EXPECT_TRUE(std::any_of(v.findings.begin(), v.findings.end(), [](const hosts::Finding& f) {
        return f.rule == QStringLiteral("totales no disponibles: no se pudo sumar cada importe");
    })) << Show(v);
    // The three lines are still counted although their amounts could not be added up.
    EXPECT_TRUE(
        hosts::TotalsCsv(v).endsWith(QStringLiteral("TOTAL,,no disponible,no disponible,3\n")));
}

// The files' hash, on the processor's SHA extensions where it has them, is Qt's SHA-256 for every
// length around the block and padding edges and however the bytes come in pieces.
TEST(FileHashes, TheSameDigestAsQtsForEveryLengthAndSplit) {
    // The bytes come from a generator with a fixed seed, so a failing length fails again on the
    // next run with the same data.
    QByteArray bytes;
    uint32_t x = 12345;
    for (int i = 0; i < 70000; ++i) {
        // The unsigned 32-bit product wraps around, which the language defines. The top byte is
        // taken because the low bits of such a generator repeat after short periods.
        x = x * 1103515245u + 12345u;
        bytes.append(char(x >> 24));
    }
    // The reference digest over the first n bytes; both sides hash a prefix of the same buffer.
    auto qt = [&](qsizetype n) {
        return QCryptographicHash::hash(bytes.left(n), QCryptographicHash::Sha256);
    };
    // SHA-256 works on blocks of 64 bytes and needs 9 more for its padding, so 55 bytes still fit
    // in one block and 56 need a second. Lengths from 0 to 200 cross that edge at 56, 120 and 184,
    // and the block edge at 64, 128 and 192. Length 0 also covers a digest of no data.
    for (qsizetype n = 0; n <= 200; ++n) {
        hosts::Sha256 whole;
        whole.Add(bytes.constData(), size_t(n));
        EXPECT_EQ(whole.Result().toHex(), qt(n).toHex()) << n << " bytes";
    }
    // 4096 is a whole number of blocks, 65599 is 1024 blocks and 63 bytes, one short of a full
    // block, and 70000 leaves 48 bytes over.
    for (qsizetype n : {qsizetype(4096), qsizetype(65599), bytes.size()}) {
        // Pieces of 63 and 65 bytes shift against the block edge with each call, so the hash has
        // to carry a partial block over. Pieces of 64 leave none, and pieces of 1000 bring several
        // blocks and a rest at once.
        for (size_t piece :
             {size_t(1), size_t(7), size_t(63), size_t(64), size_t(65), size_t(1000)}) {
            hosts::Sha256 pieces;
            // The last piece is cut to what is left: 4096 bytes in pieces of 1000 end with one of
            // 96.
            for (qsizetype at = 0; at < n; at += qsizetype(piece))
                pieces.Add(bytes.constData() + at, std::min(piece, size_t(n - at)));
            EXPECT_EQ(pieces.Result().toHex(), qt(n).toHex())
                << n << " bytes in pieces of " << piece;
        }
    }
    // Without the extensions the comparison sets Qt's result against Qt's own. The test still
    // passes, so the note in the output is what tells that the accelerated path was not exercised.
    if (!hosts::Sha256::Accelerated())
        std::printf("note: no SHA extensions here; Qt's SHA-256 did the work\n");
}

// The writer's own count of the characters it could not write in Windows-1252.
TEST(ReplacedCharacters, CountedByTheEncoderAsItWrites) {
    // The counter runs on across calls, so the checks compare with its value at the start and do
    // not expect zero.
    const long long before = rtl::ReplacedCharacters();
    // All these characters exist in Windows-1252, the euro sign as 0x80, so none is counted. The
    // expected bytes are split after \xd1 because A is a hexadecimal digit and would otherwise be
    // read as part of the escape.
    EXPECT_EQ(rtl::EncodeLines({QStringLiteral("ÑANDÚ árbol €")}),
              QByteArray("\xd1"
                         "AND\xda \xe1rbol \x80\r\n"));
    EXPECT_EQ(rtl::ReplacedCharacters(), before);
    // Ł takes L, a CJK letter and an emoji take '?': three replacements.
    EXPECT_EQ(rtl::EncodeLines({QStringLiteral("ŁODZ 中 😀")}), QByteArray("LODZ ? ?\r\n"));
    // The emoji takes two UTF-16 units in a `QString` but gives one '?' and counts once, so the
    // encoder has to handle a surrogate pair as one character.
    EXPECT_EQ(rtl::ReplacedCharacters(), before + 3);
}

// A complete run for the history tests. The time is fixed because the warnings quote it word for
// word, and `debit` fills both sides, so changing that one argument gives a run with other totals.
hosts::RunRecord Record(const char* from, const char* to, const char* debit) {
    hosts::RunRecord r;
    r.time = QDateTime(QDate(2026, 12, 1), QTime(10, 32));
    r.host = QStringLiteral("nmirbto-export");
    r.database = QStringLiteral("SQLite /srv/nomina.sqlite (dispositivo 2049, nodo 12)");
    r.company = 1;
    r.report = QStringLiteral("Nómina");
    r.from = QDate::fromString(QLatin1String(from), Qt::ISODate);
    r.to = QDate::fromString(QLatin1String(to), Qt::ISODate);
    r.lines = 2;
    r.debit = QLatin1String(debit);
    r.credit = QLatin1String(debit);
    r.files << hosts::WrittenFile{QStringLiteral("/srv/n.csv"), 10, "ab", 2};
    return r;
}

// One recorded December run is compared with runs that differ from it in a single respect. Period,
// company, report and database must all agree before a run counts as a repetition.
TEST(History, OverlapsOfTheSameReportAndCompany) {
    auto dir = testenv::NewTempDir();
    // The directory `veltra` does not exist yet, and SQLite creates files but not directories. The
    // first `Add` has to make it; an empty string from `Add` means success.
    const hosts::RunHistory history(QDir(dir->path()).filePath("veltra/historial.sqlite"));
    ASSERT_EQ(history.Add(Record("2024-12-01", "2024-12-31", "10.00")), QString());
    struct Row {
        const char* name;
        hosts::RunRecord run;
        bool overlaps;
    };
    hosts::RunRecord otherCompany = Record("2024-12-01", "2024-12-31", "10.00");
    otherCompany.company = 2;
    hosts::RunRecord otherReport = Record("2024-12-01", "2024-12-31", "10.00");
    otherReport.report = QStringLiteral("Terceros");
    // A test copy of the payroll is another database, even under the same path.
    hosts::RunRecord testCopy = Record("2024-12-01", "2024-12-31", "10.00");
    testCopy.database = QStringLiteral("SQLite /tmp/prueba.sqlite (dispositivo 2049, nodo 99)");
    hosts::RunRecord replacedFile = Record("2024-12-01", "2024-12-31", "10.00");
    // Same path and device but another node number: a file put in place of the recorded one is a
    // different database, so the path alone may not decide.
    replacedFile.database = QStringLiteral("SQLite /srv/nomina.sqlite (dispositivo 2049, nodo 13)");
    hosts::RunRecord server = Record("2024-12-01", "2024-12-31", "10.00");
    server.database = QStringLiteral("PostgreSQL db1:5432/nomina");
    // Both ends of a period belong to it. A run that starts on 31 December or ends on 1 December
    // shares one day with the recorded one and overlaps, while one that ends on 30 November does
    // not.
    const QList<Row> rows = {
        {"the same month", Record("2024-12-01", "2024-12-31", "10.00"), true},
        {"its last day", Record("2024-12-31", "2025-01-31", "10.00"), true},
        {"its first day", Record("2024-11-01", "2024-12-01", "10.00"), true},
        {"the month before", Record("2024-11-01", "2024-11-30", "10.00"), false},
        {"the month after", Record("2025-01-01", "2025-01-31", "10.00"), false},
        {"another company", otherCompany, false},
        {"another report type", otherReport, false},
        {"another database file", testCopy, false},
        {"another file in the same place", replacedFile, false},
        {"a server's database", server, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        QString error;
        EXPECT_EQ(history.Overlapping(r.run, error).has_value(), r.overlaps);
        // An empty result can mean that nothing overlaps or that the history could not be read.
        // The error text tells them apart, so it is checked for the cases without an overlap too.
        EXPECT_EQ(error, QString());
    }
    QString error;
    const auto earlier = history.Overlapping(Record("2024-12-01", "2024-12-31", "10.00"), error);
    ASSERT_TRUE(earlier);
    ASSERT_EQ(earlier->files.size(), 1);
    // The written files come back with the run they belong to, including their hash.
    EXPECT_EQ(earlier->files[0].sha256, QByteArray("ab"));
    // The second argument is the run being made now. Its totals decide the end of the sentence:
    // equal ones are just called the same, different ones are quoted from both runs.
    const hosts::RunRecord same = Record("2024-12-01", "2024-12-31", "10.00");
    EXPECT_EQ(hosts::OverlapWarning(*earlier, &same),
              QStringLiteral("Atención: la interfaz Nómina de la empresa 1 del 01/12/2024 al "
                             "31/12/2024 ya se generó el 01/12/2026 10:32, con los mismos "
                             "totales"));
    const hosts::RunRecord other = Record("2024-12-01", "2024-12-31", "11.00");
    EXPECT_EQ(hosts::OverlapWarning(*earlier, &other),
              QStringLiteral("Atención: la interfaz Nómina de la empresa 1 del 01/12/2024 al "
                             "31/12/2024 ya se generó el 01/12/2026 10:32, con otros totales "
                             "(entonces 2 líneas, Débito 10.00, Crédito 10.00; ahora 2 líneas, "
                             "Débito 11.00, Crédito 11.00)"));
}

// A history written before runs knew their database: the column is added, its runs read
// "base desconocida" and never make a run of a known database a repetition.
TEST(History, RunsRecordedWithoutTheirDatabaseNeverBlock) {
    // The old table is created directly through SQLite, without a column for the database, and
    // holds one run for the same month, company and report as the new one. That run would be a
    // repetition if an unknown database were taken as a match.
    auto dir = testenv::NewTempDir();
    const QString path = QDir(dir->path()).filePath("historial.sqlite");
    sqlite3* old = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &old), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(old,
                           "CREATE TABLE corridas (id INTEGER PRIMARY KEY, momento TEXT NOT NULL,"
                           " programa TEXT NOT NULL, empresa INTEGER NOT NULL, reporte TEXT NOT "
                           "NULL, desde TEXT, hasta TEXT, prototipo TEXT, filtros TEXT, lineas "
                           "INTEGER, totales_conocidos INTEGER, debito TEXT, credito TEXT);"
                           "INSERT INTO corridas VALUES (1, '2026-12-01T10:32:00', "
                           "'nmirbto-export', 1, 'Nómina', '2024-12-01', '2024-12-31', '', '', 1,"
                           " 1, '10.00', '10.00');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // Closed before `RunHistory` opens the file, so no second connection is in the way when the
    // table is altered.
    sqlite3_close(old);
    const hosts::RunHistory history(path);
    QString error;
    const hosts::RunRecord now = Record("2024-12-01", "2024-12-31", "10.00");
    EXPECT_FALSE(history.Overlapping(now, error));
    EXPECT_EQ(error, QString());
    ASSERT_EQ(history.Add(now), QString());
    const QList<hosts::RunRecord> all = history.All(error);
    // The older run must survive the change of the table, and `All` lists it first, so index 0 is
    // the run without a database and index 1 the one just added.
    ASSERT_EQ(all.size(), 2) << error.toStdString();
    EXPECT_TRUE(hosts::HistoryText(all[0]).contains(QStringLiteral("(nmirbto-export)  base "
                                                                   "desconocida")))
        << hosts::HistoryText(all[0]).toStdString();
    EXPECT_TRUE(hosts::HistoryText(all[1]).contains(now.database));
    // The singular of a run of one line.
    EXPECT_TRUE(hosts::HistoryText(all[0]).contains(QStringLiteral("  1 línea  ")));
    EXPECT_TRUE(hosts::OverlapWarning(all[0], &now).contains(QStringLiteral("entonces 1 línea,")));
    // The next run of the known database is a repetition of the one just recorded.
    const auto earlier = history.Overlapping(now, error);
    ASSERT_TRUE(earlier);
    // Run 1 covers the same period, so the id shows which of the two was matched: SQLite numbers
    // the added row 2, one past the highest id.
    EXPECT_EQ(earlier->id, 2);
}

// The database a session names: a file by its full path and identity, a server by host, port and
// database, never its user.
TEST(History, TheDatabaseOfASession) {
    auto dir = testenv::NewTempDir();
    const QString file = QDir(dir->path()).filePath("nomina.sqlite");
    testenv::WriteFile(file, "x");
    const QString cwd = QDir::currentPath();
    // The current directory is changed so that the relative name `./nomina.sqlite` finds the file.
    // It belongs to the whole process and is put back below, before the server cases.
    QDir::setCurrent(dir->path());
    hosts::SessionOptions sqlite;
    sqlite.protocol = QStringLiteral("sqlite");
    sqlite.server = QStringLiteral("./nomina.sqlite");
    const QString text = hosts::DatabaseOf(sqlite);
    // The expected path is the canonical one, because the temporary directory may itself be
    // reached through a symbolic link.
    EXPECT_TRUE(text.startsWith(QStringLiteral("SQLite ") + QFileInfo(file).canonicalFilePath() +
                                QStringLiteral(" (dispositivo ")))
        << text.toStdString();
    // Another file put in its place (the first one kept aside, so its inode is not reused) is
    // another database.
    ASSERT_TRUE(QFile::rename(file, file + ".antes"));
    // The new file has the same name and the same content, so the text can differ just through the
    // file's identity.
    testenv::WriteFile(file, "x");
    EXPECT_NE(hosts::DatabaseOf(sqlite), text);
    QDir::setCurrent(cwd);

    // `PGPORT` sets libpq's default port. It is cleared so that a server given without a port
    // reads 5432 whatever the environment of the test holds.
    qunsetenv("PGPORT");
    struct Row {
        const char* server;
        const char* expected;
    };
    // A port after the last colon has to be told from the colons of an IPv6 address, which the
    // brackets mark off. A path names a directory of sockets and takes the default port as well.
    const Row rows[] = {
        {"db1", "PostgreSQL db1:5432/nomina"},
        {"db1:5433", "PostgreSQL db1:5433/nomina"},
        {"[::1]:5434", "PostgreSQL [::1]:5434/nomina"},
        {"/run/postgresql", "PostgreSQL /run/postgresql:5432/nomina"},
    };
    for (const Row& r : rows) {
        hosts::SessionOptions pg;
        pg.protocol = QStringLiteral("postgresql");
        pg.server = QString::fromLatin1(r.server);
        pg.alias = QStringLiteral("nomina");
        // A user is set, and none of the expected texts contains it: two users of the same
        // database must be recognised as working on the same one.
        pg.user = QStringLiteral("contab");
        EXPECT_EQ(hosts::DatabaseOf(pg), QString::fromLatin1(r.expected)) << r.server;
    }
}

// Covers the two ways in which the history can be unusable. In both, the caller gets a text to
// show and goes on, since no exception may come out of these calls.
TEST(History, ADamagedOrLockedFileIsReportedNotThrown) {
    auto dir = testenv::NewTempDir();
    const QString path = QDir(dir->path()).filePath("historial.sqlite");
    testenv::WriteFile(path, QByteArray(4096, 'x'));
    const hosts::RunHistory damaged(path);
    QString error;
    // For an unreadable history the result is empty, just as when nothing overlaps, so a caller
    // has to look at `error` before it concludes that the run is new.
    EXPECT_FALSE(damaged.Overlapping(Record("2024-12-01", "2024-12-31", "1"), error));
    EXPECT_TRUE(error.contains(QStringLiteral("no se pudo usar"))) << error.toStdString();
    EXPECT_FALSE(damaged.Add(Record("2024-12-01", "2024-12-31", "1")).isEmpty());
    EXPECT_EQ(testenv::ReadFile(path), QByteArray(4096, 'x')); // left as it was

    const QString lockedPath = QDir(dir->path()).filePath("bloqueado.sqlite");
    const hosts::RunHistory locked(lockedPath);
    // The first `Add` creates the file and its table, so the later failure comes from the lock and
    // not from an empty history.
    ASSERT_EQ(locked.Add(Record("2024-12-01", "2024-12-31", "1")), QString());
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(lockedPath).constData(), &other), SQLITE_OK);
    // `BEGIN EXCLUSIVE` takes the lock at once and not at the first write, so the second
    // connection blocks the history from here until the rollback.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    const QString addError = locked.Add(Record("2025-01-01", "2025-01-31", "1"));
    EXPECT_TRUE(
        addError.endsWith(QStringLiteral("no se pudo usar: otro programa lo tiene bloqueado")))
        << addError.toStdString();
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    QString listError;
    // Once the lock is gone the same object works again, and there is one run: the refused `Add`
    // left nothing behind.
    EXPECT_EQ(locked.All(listError).size(), 1);
    EXPECT_EQ(listError, QString());
}

} // namespace
