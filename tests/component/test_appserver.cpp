// The application server on both engines: read-only execution, one statement per request, the
// server class registry, company scoping of the movement providers, the engines' types, fixed-width
// texts, date-times and prepared statement reuse.
#include "AppServerFixture.h"

#include "appserver/ServerRegistry.h"
#include "db/SqlText.h"
#include "journal/MovementQuery.h"
#include "rtl/Convert.h"
#include "rtl/DateTime.h"
#include "rtl/Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <chrono>
#include <csignal>
#include <sqlite3.h>

using fixture::Backend;
using fixture::BackendTest;
using fixture::ErrorOf;
using fixture::ProviderDataSet;

namespace {

// Two companies whose movements, prototypes and processes differ, so a statement that mixes them
// shows it.
const QString kRows = QStringLiteral(R"(
INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR) VALUES (1, 'Brivanta'), (2, 'Filial');
INSERT INTO NM_TPROT (COD_EMPR, COD_PROT, NOM_PROT) VALUES (1, 1, 'Administrativo'), (2, 1, 'Operativo');
INSERT INTO NM_PROTO (COD_EMPR, COD_PROT, COD_CONC) VALUES (1, 1, 100), (2, 1, 200);
INSERT INTO NM_NCMOV (COD_EMPR, COD_CONT, FEC_PROC, COD_IPRO, COD_CONC, COD_CUEN, TIP_CONT,
                      VAL_TRAN, NAT_TRAN, COD_TERC, COD_TREL, CCO_RELA, CAM_RELA) VALUES
  (1, 10, '2024-01-15 00:00:00', 1, 100, '510506', 'N', 1000, 'D', 11, '', 'C1', ''),
  (1, 10, '2024-01-31 00:00:00', 1, 200, '510506', 'N', 200, 'D', 11, '', 'C1', ''),
  (1, 10, '2024-02-01 00:00:00', 1, 200, '510506', 'N', 30, 'D', 11, '', 'C1', ''),
  (2, 10, '2024-01-20 00:00:00', 1, 100, '510506', 'N', 4000, 'D', 22, '', 'C2', ''),
  (2, 10, '2024-01-20 00:00:00', 1, 200, '510506', 'N', 50000, 'D', 22, '', 'C2', '');
)");

// The statement carries no company condition of its own, so a preview that returns one company's
// rows shows that the server added the restriction. Both date bounds are inclusive named
// parameters, filled by JanuaryParams.
const QStringList kPreviewLines = {
    QStringLiteral("SELECT COD_CONT, FEC_PROC, COD_IPRO, COD_CUEN,"),
    QStringLiteral("TIP_CONT, VAL_TRAN, NAT_TRAN, COD_TREL, CCO_RELA,"),
    QStringLiteral("CAM_RELA"),
    QStringLiteral("FROM NM_NCMOV"),
    QStringLiteral("WHERE (FEC_PROC >= :P_FEC_INIC) AND"),
    QStringLiteral("(FEC_PROC <= :P_FEC_FINA)"),
};

// The join puts CR LF between the lines and the last one is appended, so six lines give six line
// breaks. The SQL scanners are therefore exercised with two-character line ends and a trailing
// blank line end.
QString PreviewText() {
    return kPreviewLines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// The summarized statement of report type 0 ("Nómina"): the correlated prototype sub-select
// refers to NM_NCMOV.COD_EMPR.
QString SummaryText() {
    // The order is that of the SQL clauses: select list, the date condition taken from the
    // preview, the report type's own conditions, then the grouping. Nothing is put between the
    // pieces here, so any blank they need must be part of them.
    return journal::SelectPiece() + journal::CarriedOverCondition(PreviewText()) +
           journal::ReportTypePieces(0) + journal::GroupPieces();
}

// Values shared by the preview and the summary. The preview names only the two dates, so passing
// this set with it also relies on an unused parameter being accepted.
db::Params JanuaryParams() {
    db::Params p;
    p.Add(QStringLiteral("P_FEC_INIC"), db::FieldType::DateTime)
        .SetAsDateTime(rtl::EncodeDate(2024, 1, 1));
    // The upper bound is midnight at the start of January 31. The movement stored at 2024-01-31
    // 00:00:00 is in, because the condition uses <=, and the one of February 1 is out; a movement
    // later on the 31st would be out too.
    p.Add(QStringLiteral("P_FEC_FINA"), db::FieldType::DateTime)
        .SetAsDateTime(rtl::EncodeDate(2024, 1, 31));
    p.Add(QStringLiteral("P_COD_PROT"), db::FieldType::Smallint).SetAsSmallInt(1);
    return p;
}

// The column's values of every row, as text, in row order.
QStringList Column(const db::RowSet& rows, const QString& name) {
    // The position is looked up once, and a negative result means that the column does not exist.
    // Callers then get an empty list besides the failed expectation.
    const int c = rows.FindColumn(name);
    // A non-fatal check, since gtest's ASSERT macros need a function that returns void. The loop
    // below repeats the test of c so that a missing column is never read.
    EXPECT_GE(c, 0) << name.toStdString();
    QStringList values;
    for (int r = 0; c >= 0 && r < rows.RowCount(); ++r) {
        // Null is tested before the type, so a null text shows as "<null>" and stays distinct from
        // an empty one; the fixed-width test depends on that difference.
        if (rows.IsNull(c, r))
            values << QStringLiteral("<null>");
        else if (rows.ColumnType(c) == db::FieldType::String)
            values << rows.Text(c, r);
        else if (rows.ColumnType(c) == db::FieldType::Float)
            values << rtl::FloatToStr(rows.Float(c, r));
        else
            values << QString::number(rows.Integer64(c, r));
    }
    return values;
}

// Keeps just the text columns of a plan, one line per value. SQLite's EXPLAIN QUERY PLAN mixes
// numeric node ids with its description, while PostgreSQL returns a single text column, so one
// loop serves both.
QString PlanText(const db::RowSet& plan) {
    QString text;
    for (int r = 0; r < plan.RowCount(); ++r)
        for (int c = 0; c < plan.ColumnCount(); ++c)
            if (plan.ColumnType(c) == db::FieldType::String)
                text += plan.Text(c, r) + u'\n';
    return text;
}

} // namespace

// Adds nothing to the fixture; it gives the parameterized suite its name, and the instantiation
// further down runs each of its TEST_P cases once for each backend.
class AppServer : public BackendTest {};

// Each statement must be refused with a message holding the expected fragment, and the same
// connection must then read the original rows. A refusal that left a transaction broken, or a
// write that slipped through, would show in that second step.
TEST_P(AppServer, RefusesEveryStatementThatWouldWrite) {
    Connect(kRows);
    // ATTACH exists in SQLite alone. The path is kept outside the table so that the end of the
    // test can check that no such file appeared.
    const QString attached = dir ? dir->filePath(QStringLiteral("otra.db")) : QString();
    struct Case {
        const char* name;
        QString sqlite; // empty: the case does not exist on that engine
        QString pg;
        const char* expected;
    };
    const QString readOnly = QStringLiteral("solo admite consultas");
    // The two engines' texts differ where their write forms do. PostgreSQL allows a DELETE inside
    // the WITH, followed by a plain SELECT, while in SQLite the INSERT comes after it; both begin
    // with WITH, so looking at the first word is not enough to tell a query. The last case expects
    // another message, because there the number of statements is what gets refused.
    const Case cases[] = {
        {"insert", "INSERT INTO NM_TPROT (COD_EMPR, COD_PROT, NOM_PROT) VALUES (9, 9, 'x')",
         "INSERT INTO NM_TPROT (COD_EMPR, COD_PROT, NOM_PROT) VALUES (9, 9, 'x')", "consultas"},
        {"update", "UPDATE NM_TPROT SET NOM_PROT = 'x'", "UPDATE NM_TPROT SET NOM_PROT = 'x'",
         "consultas"},
        {"delete", "DELETE FROM NM_TPROT", "DELETE FROM NM_TPROT", "consultas"},
        {"create", "CREATE TABLE NM_OTRA (A INTEGER)", "CREATE TABLE NM_OTRA (A INTEGER)",
         "consultas"},
        {"drop", "DROP TABLE NM_TPROT", "DROP TABLE NM_TPROT", "consultas"},
        {"attach", "ATTACH DATABASE '" + attached + "' AS otra", QString(), "consultas"},
        {"setting", "PRAGMA user_version = 7", "SET default_transaction_read_only = off",
         "consultas"},
        {"transaction", "BEGIN", "BEGIN", "consultas"},
        {"write inside a CTE",
         "WITH X AS (SELECT 9 AS A) INSERT INTO NM_TPROT (COD_EMPR, COD_PROT, NOM_PROT) "
         "SELECT A, A, 'x' FROM X",
         "WITH D AS (DELETE FROM NM_TPROT RETURNING COD_PROT) SELECT COUNT(*) FROM D", "consultas"},
        {"second statement", "SELECT COD_PROT FROM NM_TPROT; DELETE FROM NM_TPROT",
         "SELECT COD_PROT FROM NM_TPROT; DELETE FROM NM_TPROT", "una sola sentencia"},
    };
    for (const Case& c : cases) {
        const QString sql = IsPg() ? c.pg : c.sqlite;
        // An empty text marks a case that the running engine does not have, such as ATTACH on
        // PostgreSQL.
        if (sql.isEmpty())
            continue;
        SCOPED_TRACE(c.name);
        const QString message = ErrorOf([&] { connection->Execute(sql, db::Params()); });
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.expected))) << message.toStdString();
        // The connection goes on serving reads after the refusal.
        const auto rows = connection->Execute(
            QStringLiteral("SELECT NOM_PROT FROM NM_TPROT ORDER BY COD_EMPR"), db::Params());
        // The two original names prove that nothing was written: the INSERT would add a third row
        // for company 9, the UPDATE would turn both names into 'x', and the DELETE would leave
        // none.
        EXPECT_EQ(Column(*rows, QStringLiteral("NOM_PROT")),
                  QStringList({QStringLiteral("Administrativo"), QStringLiteral("Operativo")}));
    }
    if (!IsPg()) {
        EXPECT_FALSE(QFile::exists(attached));
        EXPECT_EQ(testdb::SqliteQuery(database, QStringLiteral("PRAGMA user_version")),
                  testdb::Rows({{QStringLiteral("0")}}));
    }
    // A trailing semicolon and comments are no second statement.
    const auto rows = connection->Execute(
        QStringLiteral("SELECT COD_PROT FROM NM_TPROT -- los dos\r\n;; /* fin */ \r\n"),
        db::Params());
    // One prototype for each of the two companies. The doubled semicolon and the closing comment
    // hold no statement, so they don't trigger the single-statement refusal.
    EXPECT_EQ(rows->RowCount(), 2);
}

// A server class can be asked for by its name or by its CLSID, and the CLSID is matched with or
// without braces and in either letter case. Names that match nothing must fail with the text the
// caller gave.
TEST_P(AppServer, FindsServerClassesAndProvidersByNameOnly) {
    Connect(kRows);
    // Lower case and no braces here, upper case with braces in the next check; both must lead to
    // the same registration.
    EXPECT_EQ(
        appserver::RemoteServer(*connection, QStringLiteral("3d259dcd-9404-4433-b469-c2778bb5214a"))
            .ServerClass()
            .progId,
        fixture::kServerName);
    EXPECT_EQ(appserver::ServerClassByName(QStringLiteral("{3D259DCD-9404-4433-B469-C2778BB5214A}"))
                  .providers.size(),
              10u);
    // The call is stored as a function because the failure comes out of the constructor or the
    // request itself; it has to run inside ErrorOf and not while the table is being built.
    struct Case {
        const char* name;
        std::function<void()> call;
        QString message;
    };
    const Case cases[] = {
        {"unknown server",
         [&] { appserver::RemoteServer(*connection, QStringLiteral("VNmIRbto.VNmOtro")); },
         QStringLiteral("El servidor de aplicaciones 'VNmIRbto.VNmOtro' no está registrado")},
        {"unknown CLSID",
         [&] {
             // Differs from the registered CLSID in its last digit alone, B instead of A, so a
             // comparison of just a part of the identifier would be caught.
             appserver::RemoteServer(*connection,
                                     QStringLiteral("{3D259DCD-9404-4433-B469-C2778BB5214B}"));
         },
         QStringLiteral("El servidor de aplicaciones '{3D259DCD-9404-4433-B469-C2778BB5214B}' no "
                        "está registrado")},
        {"unknown provider",
         [&] {
             // The SQL is valid on both engines and the server is the registered one, so the
             // provider name is all that can cause the error.
             server->Request(QStringLiteral("DtsPNmOtro"), QStringLiteral("SELECT 1 AS A"),
                             db::Params(), 1);
         },
         QStringLiteral("El proveedor 'DtsPNmOtro' no existe en el servidor de aplicaciones "
                        "'VNmIRbto.VNmIRbtoDmr'")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole message is compared, including the name exactly as it was passed in, braces
        // kept.
        EXPECT_EQ(ErrorOf(c.call), c.message);
    }
}

// The same statement text is sent for either company, and the company argument of the request
// decides which rows come back. Rows of both companies lie in the same tables and the same month,
// so a missing restriction would add values to the list.
TEST_P(AppServer, MovementProvidersSeeOnlyTheRequestCompany) {
    Connect(kRows);
    struct Case {
        const char* name;
        const char* provider;
        QString text;
        int company;
        const char* column;
        QStringList values;
    };
    // Within January company 1 has 1000 and 200, and company 2 has 4000 and 50000. The statement
    // with its own WITH has no dates, so it also counts the movement of February 1: 1000 + 200 +
    // 30 = 1230, still without company 2. The unscoped provider returns both companies up to
    // January 31, which leaves out just the 30.
    const Case cases[] = {
        {"preview, company 1",
         "DtsPNmIRbto",
         PreviewText(),
         1,
         "VAL_TRAN",
         {QStringLiteral("1000"), QStringLiteral("200")}},
        {"preview, company 2",
         "DtsPNmIRbto",
         PreviewText(),
         2,
         "VAL_TRAN",
         {QStringLiteral("4000"), QStringLiteral("50000")}},
        // The prototype sub-select still ties to the movement's company: company 1 leaves out
        // concept 100, company 2 concept 200.
        {"summary, company 1",
         "DtsPNmNcmov",
         SummaryText(),
         1,
         "VAL_TRAN",
         {QStringLiteral("200")}},
        {"summary, company 2",
         "DtsPNmNcmov",
         SummaryText(),
         2,
         "VAL_TRAN",
         {QStringLiteral("4000")}},
        {"statement with its own WITH",
         "DtsPNmNcmov",
         "WITH T AS (SELECT VAL_TRAN FROM NM_NCMOV) SELECT SUM(VAL_TRAN) AS VAL_TRAN FROM T",
         1,
         "VAL_TRAN",
         {QStringLiteral("1230")}},
        // Providers of other tables run the statement as sent.
        {"unscoped provider",
         "DtsPTemporal",
         "SELECT VAL_TRAN FROM NM_NCMOV WHERE FEC_PROC <= :P_FEC_FINA ORDER BY VAL_TRAN",
         1,
         "VAL_TRAN",
         {QStringLiteral("200"), QStringLiteral("1000"), QStringLiteral("4000"),
          QStringLiteral("50000")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto rows =
            server->Request(QString::fromUtf8(c.provider), c.text, JanuaryParams(), c.company);
        QStringList values = Column(*rows, QString::fromUtf8(c.column));
        // The values are texts, so this is a text order and not a numeric one. It serves only to
        // compare, and the expected list is sorted by the same rule below.
        if (!c.text.contains(QStringLiteral("ORDER BY")))
            values.sort(); // no ordering: each engine delivers in its own order
        QStringList expected = c.values;
        if (!c.text.contains(QStringLiteral("ORDER BY")))
            expected.sort();
        // For the text that has its own ORDER BY neither list was sorted, so this also checks that
        // the order of the rows survives the request.
        EXPECT_EQ(values, expected);
    }
}

// The company restriction is added around or inside the caller's statement, and that must not hide
// the date range or the company from the planner; otherwise each preview would scan the whole
// movement table.
TEST_P(AppServer, ScopedStatementsStillUseTheMovementIndex) {
    // The database starts without movements. They are inserted with OwnerExec because the
    // application server's connection refuses writes.
    Connect(QString());
    // Enough movements over enough days that a planner with statistics prefers the index.
    if (IsPg())
        OwnerExec(QStringLiteral(
            "INSERT INTO NM_NCMOV (COD_EMPR, COD_CONT, FEC_PROC, COD_IPRO, COD_CONC, COD_CUEN, "
            "TIP_CONT, VAL_TRAN, NAT_TRAN) SELECT 1 + g % 2, 10, TIMESTAMP '2020-01-01' + "
            "(g % 1500) * INTERVAL '1 day', 1, g % 50, '5105', 'N', g, 'D' FROM "
            "generate_series(1, 30000) g; ANALYZE"));
    else
        OwnerExec(QStringLiteral(
            "WITH RECURSIVE G(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM G WHERE I < 30000) "
            "INSERT INTO NM_NCMOV (COD_EMPR, COD_CONT, FEC_PROC, COD_IPRO, COD_CONC, COD_CUEN, "
            "TIP_CONT, VAL_TRAN, NAT_TRAN) SELECT 1 + I % 2, 10, strftime('%Y-%m-%d 00:00:00', "
            "'2020-01-01', '+' || (I % 1500) || ' days'), 1, I % 50, '5105', 'N', I, 'D' FROM G; "
            "ANALYZE"));
    // The 30,000 movements fall on 1,500 days from 2020-01-01, 20 a day, and the companies
    // alternate by day. January 2024 is days 1461 to 1491; company 1 has the 15 even ones, so the
    // range selects 15 x 20 = 300 rows, 1% of the table, and the index is clearly the cheaper
    // path.
    db::Params params = JanuaryParams();
    // ScopedStatement only produces the text. Since it is run here through Execute and not through
    // Request, the test has to supply the company parameter itself.
    params.Add(appserver::RemoteServer::CompanyParamName(), db::FieldType::Integer).SetAsInteger(1);
    // In SQLite a bare EXPLAIN lists the bytecode program; the QUERY PLAN form is the one that
    // names the indexes.
    const QString explain =
        IsPg() ? QStringLiteral("EXPLAIN ") : QStringLiteral("EXPLAIN QUERY PLAN ");
    for (const QString& text : {PreviewText(), SummaryText()}) {
        const QString plan =
            PlanText(*connection->Execute(explain + server->ScopedStatement(text), params));
        // PostgreSQL folds unquoted index names to lower case and SQLite keeps them as written,
        // hence the comparison without letter case.
        EXPECT_TRUE(plan.contains(QStringLiteral("IX_NM_NCMOV_EMPR_FEC"), Qt::CaseInsensitive))
            << plan.toStdString();
    }
}

// The prototype sub-select names the movement's company; read as the request's company, it depends
// on the statement alone, so each engine builds the prototype's set once, not once per movement
// (a prototype of 2,000 concepts then costs a lookup per movement instead of a scan).
TEST_P(AppServer, ThePrototypeSetIsBuiltOncePerStatement) {
    Connect(kRows);
    db::Params params = JanuaryParams();
    params.Add(QStringLiteral("P_COD_PROT"), db::FieldType::Integer).SetAsInteger(1);
    params.Add(appserver::RemoteServer::CompanyParamName(), db::FieldType::Integer).SetAsInteger(1);
    // Both report types go through the prototype sub-select, from opposite sides: type 0 leaves
    // the prototype's concepts out and type 1 keeps them alone, as the rows expected at the end
    // show.
    for (int reportType : {0, 1}) {
        SCOPED_TRACE(reportType);
        const QString text = journal::SelectPiece() + journal::CarriedOverCondition(PreviewText()) +
                             journal::ReportTypePieces(reportType) + journal::GroupPieces();
        // The plan is taken of the scoped text, because that is where the reference to the
        // movement's company becomes a parameter. Explaining the caller's text would still show
        // the correlated form.
        const QString plan = PlanText(*connection->Execute(
            (IsPg() ? QStringLiteral("EXPLAIN ") : QStringLiteral("EXPLAIN QUERY PLAN ")) +
                server->ScopedStatement(text),
            params));
        if (IsPg()) {
            // A hashed sub-plan (built once) or a join; never a sub-plan run per row, which the
            // plan shows as "(SubPlan 1)" in the filter.
            EXPECT_FALSE(plan.contains(QStringLiteral("(SubPlan"))) << plan.toStdString();
        } else {
            EXPECT_TRUE(plan.contains(QStringLiteral("LIST SUBQUERY"))) << plan.toStdString();
            // This check is needed besides the one before it: SQLite writes "CORRELATED LIST
            // SUBQUERY" for a set that depends on the outer row, and that text also contains "LIST
            // SUBQUERY".
            EXPECT_FALSE(plan.contains(QStringLiteral("CORRELATED"))) << plan.toStdString();
        }
        // And the rows stay those of the company's own prototype.
        const auto rows = server->Request(
            QStringLiteral("DtsPNmNcmov"), text,
            [&] {
                // A separate set without the company parameter, since Request takes the company as
                // its own argument, here 2.
                db::Params p = JanuaryParams();
                p.Add(QStringLiteral("P_COD_PROT"), db::FieldType::Integer).SetAsInteger(1);
                return p;
            }(),
            2);
        // The prototype of company 2 holds concept 200. Type 0 leaves that concept out and keeps
        // the 4000 of concept 100; type 1 keeps it, which gives 50000. Company 1's prototype,
        // holding concept 100, would give the opposite result.
        EXPECT_EQ(
            Column(*rows, QStringLiteral("VAL_TRAN")),
            QStringList({reportType == 0 ? QStringLiteral("4000") : QStringLiteral("50000")}));
    }
}

// Callers read cells through typed getters, so a column must report the same type whichever engine
// answered, also when it is computed: the count as a 64-bit integer and the sum as floating point.
TEST_P(AppServer, ColumnsKeepTheirTypesOnBothEngines) {
    Connect(kRows);
    const auto rows = connection->Execute(
        QStringLiteral("SELECT COD_CONT, FEC_PROC, COD_CONC, COD_CUEN, VAL_TRAN, COUNT(*) AS "
                       "CONTEO, SUM(VAL_TRAN) AS TOTAL FROM NM_NCMOV WHERE COD_EMPR = :E GROUP BY "
                       "COD_CONT, FEC_PROC, COD_CONC, COD_CUEN, VAL_TRAN"),
        [] {
            db::Params p;
            p.Add(QStringLiteral("E"), db::FieldType::Smallint).SetAsSmallInt(1);
            return p;
        }());
    struct Case {
        const char* column;
        db::FieldType type;
        int size;
    };
    // In the order of the select list. A size of 0 means that the size is not checked; only the
    // text column has a declared width to compare.
    const Case cases[] = {
        {"COD_CONT", db::FieldType::Smallint, 0}, {"FEC_PROC", db::FieldType::DateTime, 0},
        {"COD_CONC", db::FieldType::Integer, 0},  {"COD_CUEN", db::FieldType::String, 30},
        {"VAL_TRAN", db::FieldType::Float, 0},    {"CONTEO", db::FieldType::Largeint, 0},
        {"TOTAL", db::FieldType::Float, 0},
    };
    // Fatal, since a different number of columns would make the checks one by one misleading.
    ASSERT_EQ(rows->ColumnCount(), int(std::size(cases)));
    // The three movements of company 1 differ in date or in concept, so the grouping merges none
    // of them and no date limit applies.
    EXPECT_EQ(rows->RowCount(), 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        // The name is looked up in lower case on purpose: column lookup must not depend on letter
        // case, because PostgreSQL reports unquoted names in lower case.
        const int column = rows->FindColumn(QString::fromUtf8(c.column).toLower());
        ASSERT_GE(column, 0);
        EXPECT_EQ(rows->ColumnType(column), c.type);
        if (c.size) {
            EXPECT_EQ(rows->ColumnSize(column), c.size);
        }
    }
}

// Accounts and keys are compared as texts elsewhere, so padding at the end has to go, while blanks
// at the start, accented letters and nulls must come through unchanged.
TEST_P(AppServer, FixedWidthTextsLoseOnlyTheirTrailingBlanks) {
    Connect(QStringLiteral(
        "INSERT INTO NM_NCMCO (COD_EMPR, COD_CONT, COD_CUEN, COD_CLAV) VALUES "
        "(1, 1, '510506   ', '  K1  '), (1, 2, ' ', 'Ñandú 99'), (1, 3, '', NULL);"));
    const auto rows = connection->Execute(
        QStringLiteral("SELECT COD_CUEN, COD_CLAV FROM NM_NCMCO ORDER BY COD_CONT"), db::Params());
    // '510506' followed by three blanks loses just those, a single blank becomes the empty text,
    // and an empty text stays empty and does not turn into null.
    EXPECT_EQ(Column(*rows, QStringLiteral("COD_CUEN")),
              QStringList({QStringLiteral("510506"), QString(), QString()}));
    // '  K1  ' keeps its two leading blanks and loses the two at the end; the null of the third
    // row is still told apart from an empty text.
    EXPECT_EQ(Column(*rows, QStringLiteral("COD_CLAV")),
              QStringList(
                  {QStringLiteral("  K1"), QStringLiteral("Ñandú 99"), QStringLiteral("<null>")}));
}

// Checks both directions of the conversion: the bounds go out as parameters and the stored moments
// come back as cells. An error of one second in either would change which rows are found or their
// values.
TEST_P(AppServer, DateTimesRoundTripToTheSecond) {
    Connect(QStringLiteral(
        "INSERT INTO NM_NCMOV (COD_EMPR, FEC_PROC, VAL_TRAN) VALUES (1, '2024-01-31 00:00:00', 1), "
        "(1, '2024-01-31 13:45:07', 2), (1, '2024-02-29 23:59:59', 3);"));
    // A TDateTime counts days, with the time of day as the fraction, so a date and a time are
    // simply added and one second is 1/86400.
    const rtl::TDateTime midnight = rtl::EncodeDate(2024, 1, 31);
    const rtl::TDateTime afternoon = midnight + rtl::EncodeTime(13, 45, 7, 0);
    const rtl::TDateTime leapEnd = rtl::EncodeDate(2024, 2, 29) + rtl::EncodeTime(23, 59, 59, 0);
    struct Case {
        const char* name;
        rtl::TDateTime from, to;
        std::vector<rtl::TDateTime> expected;
    };
    // "A second short" ends at 13:45:06, one second before the stored 13:45:07, and must leave
    // that row out; the case above it ends exactly on that second and must include it.
    const Case cases[] = {
        {"the day from midnight", midnight, midnight, {midnight}},
        {"up to the exact second", midnight, afternoon, {midnight, afternoon}},
        {"a second short", midnight, afternoon - 1.0 / 86400, {midnight}},
        {"leap day's last second", leapEnd, leapEnd, {leapEnd}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db::Params p;
        p.Add(QStringLiteral("P_DESDE"), db::FieldType::DateTime).SetAsDateTime(c.from);
        p.Add(QStringLiteral("P_HASTA"), db::FieldType::DateTime).SetAsDateTime(c.to);
        const auto rows = connection->Execute(
            QStringLiteral("SELECT FEC_PROC FROM NM_NCMOV WHERE FEC_PROC >= :P_DESDE AND "
                           "FEC_PROC <= :P_HASTA ORDER BY FEC_PROC"),
            p);
        // Fatal, because reading the cells as date-times below has no meaning if the column came
        // back as another type.
        ASSERT_EQ(rows->ColumnType(0), db::FieldType::DateTime);
        // Also fatal: the loop uses the row number as an index into the expected list, so the two
        // lengths must agree first.
        ASSERT_EQ(rows->RowCount(), int(c.expected.size()));
        for (int r = 0; r < rows->RowCount(); ++r)
            EXPECT_NEAR(rows->DateTime(0, r), c.expected[size_t(r)], 1e-9);
    }
}

// Opens one dataset again and again with new parameter values, as a run does for each line it
// looks up, and counts what reaches the engine: one preparation for the text and one execution for
// each opening.
TEST_P(AppServer, ReusesThePreparedStatementOfASeenText) {
    Connect(
        QStringLiteral("INSERT INTO NM_NCMCO (COD_EMPR, COD_CONT, COD_CUEN, COD_CLAV) VALUES "
                       "(1, 10, '5105', 'K5105'), (1, 10, '2505', '99'), (1, 20, '5105', 'K20'), "
                       "(2, 10, '5105', 'OTRA');"));
    ProviderDataSet key(*server, QStringLiteral("DtsPNmNcmco"), QStringLiteral("QryNmNcmco"));
    key.SetSQL({QStringLiteral("SELECT COD_CLAV"), QStringLiteral("FROM NM_NCMCO"),
                QStringLiteral("WHERE (COD_EMPR = :P_COD_EMPR) AND"),
                QStringLiteral("(COD_CONT = :P_COD_CONT) AND"),
                QStringLiteral("(COD_CUEN = :P_COD_CUEN)")});
    // The field object is created once and read again after each opening, so it has to follow the
    // dataset's current row.
    db::Field* clav = key.AddField(QStringLiteral("COD_CLAV"), db::FieldType::String, 15);
    struct Line {
        int company, cont;
        const char* account;
        const char* expected;
    };
    // Neighbouring lines differ in one value at a time, account, contract or company, so a
    // parameter left over from the previous execution would return another line's key. Contract 30
    // has no row, which also covers a reused statement that finds nothing.
    const Line lines[] = {{1, 10, "5105", "K5105"},
                          {1, 10, "2505", "99"},
                          {1, 20, "5105", "K20"},
                          {2, 10, "5105", "OTRA"},
                          {1, 30, "5105", ""}};
    // The counters belong to the connection and may already be above zero at this point, so the
    // checks use differences from here on.
    const int prepares = connection->PrepareCount();
    const int executions = connection->ExecuteCount();
    for (int round = 0; round < 8; ++round) {
        for (const Line& line : lines) {
            // The dataset is closed before its parameters change, so that the next Open runs the
            // query with the new values.
            key.Close();
            key.ParamByName(QStringLiteral("P_COD_EMPR")).SetAsSmallInt(int16_t(line.company));
            key.ParamByName(QStringLiteral("P_COD_CONT")).SetAsSmallInt(int16_t(line.cont));
            key.ParamByName(QStringLiteral("P_COD_CUEN"))
                .SetAsString(QString::fromUtf8(line.account));
            key.Open();
            // The field is read only when there is a row; an empty result counts as an empty key,
            // which is what the last line expects.
            EXPECT_EQ(key.IsEmpty() ? QString() : clav->AsString(),
                      QString::fromUtf8(line.expected));
        }
    }
    EXPECT_EQ(connection->PrepareCount() - prepares, 1);
    // 8 rounds of 5 lines are 40 executions. This proves that the single preparation comes from
    // reusing the statement and not from answering out of stored rows.
    EXPECT_EQ(connection->ExecuteCount() - executions, 40);
    // Two texts in turn stay prepared side by side.
    for (int round = 0; round < 5; ++round)
        for (const char* text : {"SELECT COD_CLAV FROM NM_NCMCO", "SELECT COD_CUEN FROM NM_NCMCO"})
            connection->Execute(QString::fromUtf8(text), db::Params());
    // One preparation from the lookups plus one for each of the two new texts. Ten more executions
    // in alternation added only those two, so neither text pushes the other out.
    EXPECT_EQ(connection->PrepareCount() - prepares, 3);
}

// Only names outside literals, quoted names, comments and casts are parameters, and a repeated
// name takes the same value whatever its letter case. One value is supplied here, so treating
// :P_NADA or :P_OTRO as a parameter would end in the missing-parameter error.
TEST_P(AppServer, ParametersSkipLiteralsAndRepeatNames) {
    Connect(kRows);
    db::Params p;
    p.Add(QStringLiteral("P_COD_EMPR"), db::FieldType::Smallint).SetAsSmallInt(2);
    // PostgreSQL stores the unquoted column names in lower case, and has the :: cast.
    const QString sql =
        IsPg()
            ? QStringLiteral("SELECT ':P_NADA' AS TEXTO, \"cod_prot\" FROM NM_TPROT WHERE "
                             "COD_EMPR = :P_COD_EMPR OR COD_PROT = :p_cod_empr::integer -- :P_OTRO")
            : QStringLiteral("SELECT ':P_NADA' AS TEXTO, \"COD_PROT\" FROM NM_TPROT WHERE "
                             "COD_EMPR = :P_COD_EMPR OR COD_PROT = :p_cod_empr -- :P_OTRO");
    const auto rows = connection->Execute(sql, p);
    // Exactly one row matches: the prototype of company 2. The second condition compares COD_PROT
    // with the same value 2, and both prototypes are numbered 1. The literal comes back with its
    // colon untouched.
    EXPECT_EQ(Column(*rows, QStringLiteral("TEXTO")), QStringList({QStringLiteral(":P_NADA")}));
    // A name without a value is an error that tells which one, and does not run as null, which
    // would silently find no rows.
    const QString missing = ErrorOf([&] {
        connection->Execute(QStringLiteral("SELECT COD_PROT FROM NM_TPROT WHERE COD_EMPR = "
                                           ":P_FALTA"),
                            p);
    });
    EXPECT_EQ(missing, QStringLiteral("No se encontró el parámetro 'P_FALTA'"));
}

TEST_P(AppServer, PreviewRowsStayCompact) {
    // Measured on 20,000 rows: bytes per row far below a boxed variant per cell (16 bytes and a
    // heap text each), so a million rows stay well under 250 MB.
    Connect(QString());
    // Both branches insert the same 20,000 rows, with few distinct accounts and cost centres (ten
    // and seven), so the memory figure is comparable between engines.
    if (IsPg())
        OwnerExec(QStringLiteral(
            "INSERT INTO NM_NCMOV (COD_EMPR, COD_CONT, FEC_PROC, COD_IPRO, COD_CUEN, TIP_CONT, "
            "VAL_TRAN, NAT_TRAN, COD_TREL, CCO_RELA, CAM_RELA) SELECT 1, 10, TIMESTAMP "
            "'2024-01-31', 1, '51050' || (g % 10), 'N', g * 1.5, 'D', '', 'C' || (g % 7), '' FROM "
            "generate_series(1, 20000) g"));
    else
        OwnerExec(QStringLiteral(
            "WITH RECURSIVE G(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM G WHERE I < 20000) "
            "INSERT INTO NM_NCMOV (COD_EMPR, COD_CONT, FEC_PROC, COD_IPRO, COD_CUEN, TIP_CONT, "
            "VAL_TRAN, NAT_TRAN, COD_TREL, CCO_RELA, CAM_RELA) SELECT 1, 10, '2024-01-31 "
            "00:00:00', "
            "1, '51050' || (I % 10), 'N', I * 1.5, 'D', '', 'C' || (I % 7), '' FROM G"));
    const auto rows =
        server->Request(QStringLiteral("DtsPNmIRbto"), PreviewText(), JanuaryParams(), 1);
    // Every inserted row belongs to company 1 and is dated January 31 at midnight, so all are
    // inside the range. It is fatal because the memory is divided by this count next.
    ASSERT_EQ(rows->RowCount(), 20000);
    // 120 bytes a row is 2.4 MB for these 20,000 rows and 120 MB for a million.
    EXPECT_LT(double(rows->MemoryUsage()) / rows->RowCount(), 120.0);
}

// Applies to the TEST_P cases above. The plain TEST cases that follow run once and choose their
// own engine, or need none.
INSTANTIATE_TEST_SUITE_P(Backends, AppServer, testing::ValuesIn(fixture::Backends()),
                         fixture::BackendName);

// Three ways in which opening fails: a protocol that does not exist, a file that does not exist
// and a file that is not a database. Each must be reported by Open and not left for the first
// request.
TEST(AppServerConnection, RefusesUnknownProtocolsAndMissingFiles) {
    const auto dir = testenv::NewTempDir();
    const QString missing = dir->filePath(QStringLiteral("no-existe.db"));
    EXPECT_EQ(
        ErrorOf([] {
            appserver::Connection::Open({QStringLiteral("odbc"), QStringLiteral("x"), {}, {}, {}});
        }),
        QStringLiteral("Protocolo de conexión desconocido: 'odbc' (se admiten 'sqlite' y "
                       "'postgresql')"));
    const QString message = ErrorOf([&] {
        // The protocol is left empty and the error is nevertheless the one about opening the file,
        // so an empty protocol counts as SQLite.
        appserver::Connection::Open({QString(), missing, {}, {}, {}});
    });
    EXPECT_TRUE(message.startsWith(QStringLiteral("No se pudo abrir la base de datos '") + missing))
        << message.toStdString();
    EXPECT_FALSE(QFile::exists(missing)); // read-only: never created
    testenv::WriteFile(missing, "esto no es una base de datos");
    // SQLite reads a file's header on first access and not when opening it, so this passes only if
    // Open itself already reads from the database.
    EXPECT_TRUE(ErrorOf([&] {
                    appserver::Connection::Open({QStringLiteral("sqlite"), missing, {}, {}, {}});
                }).startsWith(QStringLiteral("No se pudo abrir la base de datos")));
}

// A run's many small requests under one read of the file: a writer stays out from the first read
// of the hold to its last release, nested holds count, a release without a hold does nothing, and
// a client's own transaction control is still refused meanwhile.
TEST(AppServerConnection, SqliteHeldReadKeepsWritersOutUntilReleased) {
    const auto dir = testenv::NewTempDir();
    const QString path = testdb::SqliteFromSchema(dir->path(), kRows);
    auto connection = appserver::Connection::Open({QStringLiteral("sqlite"), path, {}, {}, {}});
    const QString count = QStringLiteral("SELECT COUNT(*) AS N FROM NM_TPROT");
    // Counts through the connection under test. Besides giving a number, a call is what starts the
    // actual read under a hold.
    auto rows = [&] { return connection->Execute(count, {})->Integer64(0, 0); };

    sqlite3* writer = nullptr;
    // A second, independent connection stands for another program that writes. It sets no busy
    // timeout, so a conflict returns SQLITE_BUSY at once and does not wait for the reader.
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &writer, SQLITE_OPEN_READWRITE,
                              nullptr),
              SQLITE_OK);
    // Returns SQLite's result code and does not check it, because the same write must fail under
    // the hold and succeed after it.
    auto write = [&](int code) {
        const QByteArray sql = QStringLiteral("INSERT INTO NM_TPROT (COD_EMPR, COD_PROT, NOM_PROT) "
                                              "VALUES (1, %1, 'x')")
                                   .arg(code)
                                   .toUtf8();
        return sqlite3_exec(writer, sql.constData(), nullptr, nullptr, nullptr);
    };

    connection->ReleaseRead(); // nothing held: nothing happens
    // The two seeded prototypes; the release just before, with nothing held, must not have
    // disturbed the connection.
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(write(7), SQLITE_OK); // without a hold each request reads on its own
    EXPECT_EQ(rows(), 3);

    // Held twice so that the releases can be counted: the first must leave the read in place and
    // the second must end it.
    connection->HoldRead();
    connection->HoldRead();
    // This read has to come before the write attempt. The hold keeps writers out from its first
    // read on, so without it the next write could still get in.
    EXPECT_EQ(rows(), 3);
    EXPECT_EQ(write(8), SQLITE_BUSY);
    EXPECT_TRUE(ErrorOf([&] {
                    connection->Execute(QStringLiteral("BEGIN"), {});
                }).contains(QStringLiteral("consultas")));
    // In SQLite a COMMIT ends the open transaction and its lock, so a client's own COMMIT has to
    // be stopped before the engine sees it.
    EXPECT_TRUE(ErrorOf([&] {
                    connection->Execute(QStringLiteral("COMMIT"), {});
                }).contains(QStringLiteral("consultas")));
    // The hold sets the connection's own page cache; a client still may not.
    for (const char* sql : {"PRAGMA cache_size = 1", "PRAGMA cache_size"})
        EXPECT_TRUE(ErrorOf([&] {
                        // Both forms are refused, the one that sets the size and the one that just
                        // asks for it, and the message names the setting.
                        connection->Execute(QString::fromLatin1(sql), {});
                    }).contains(QStringLiteral("PRAGMA cache_size")))
            << sql;
    connection->ReleaseRead();
    EXPECT_EQ(write(8), SQLITE_BUSY); // one hold is left
    // Still three rows: the two refused writes left nothing behind.
    EXPECT_EQ(rows(), 3);
    connection->ReleaseRead();
    // The same write that was refused twice now succeeds, which shows that the hold was the only
    // obstacle. The count goes from 3 to 4.
    EXPECT_EQ(write(8), SQLITE_OK);
    EXPECT_EQ(rows(), 4);
    sqlite3_close(writer);
}

// The read system calls of this process so far (the kernel's count, preads included).
long long ReadCalls() {
    // The counter belongs to the whole process, so reads by other threads or of other files count
    // as well; it is meaningful only as a difference around a stretch of work. A result of -1
    // means that the system does not offer it.
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    // Read in one go, because files under /proc report a size of zero. The prefix "syscr: " has
    // seven characters, so the number starts at position 7.
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("syscr: "))
            return line.mid(7).toLongLong();
    return -1;
}

// A partner run's requests under its hold: the employees hired in a year joined to their
// contracts and third parties, then one contract count per employee. Their pages are visited
// at random and again and again (some 3 MB here, more than the engine's default cache of 2 MB);
// under the hold each page of the file is read from it once, not every time it is visited.
TEST(AppServerConnection, SqliteHeldReadReadsEachPageOnce) {
    const auto dir = testenv::NewTempDir();
    const QString path = QDir(dir->path()).filePath(QStringLiteral("contratados.sqlite"));
    QProcess demo;
    // The database is built by a separate program, so its reads and writes are not in this
    // process's counter, and its pages are not in this process's SQLite cache.
    demo.start(QDir(testenv::BinDir()).filePath(QStringLiteral("nmirbto-demo-db")),
               {"--sqlite", path, "--employees", "12000", "--hires", "12000",
                "--movements-per-employee", "0", "--quiet"});
    ASSERT_TRUE(demo.waitForFinished(120000));
    ASSERT_EQ(demo.exitCode(), 0) << demo.readAllStandardError().constData();
    // The division assumes pages of 4,096 bytes, SQLite's default size.
    const long long pages = QFileInfo(path).size() / 4096;
    // 2000 x 1024 / 4096 is 500 pages, the engine's default cache. With a smaller file everything
    // would fit in it and the test would pass without the hold doing anything.
    ASSERT_GT(pages, 2000 * 1024 / 4096);
    // Stops here when the counter is not available; two results of -1 would otherwise give a
    // difference of 0 and pass the final check.
    ASSERT_GE(ReadCalls(), 0) << "/proc/self/io is needed";

    auto connection = appserver::Connection::Open({QStringLiteral("sqlite"), path, {}, {}, {}});
    const QString employees = QStringLiteral(
        "SELECT C.COD_EMPL, E.NOM_EMPL, E.APE_EMPL, E.DIR_RESI, E.PAI_RESI, E.DTO_RESI, "
        "E.MPI_RESI, E.EEE_MAIL, E.TEL_FAXI, T.DIG_VERI, E.TEL_RESI, E.TEL_TRAB "
        "FROM BI_EMPLE E, NM_CONTR C, GN_TERCE T WHERE (E.COD_EMPR = C.COD_EMPR) AND "
        "(E.COD_EMPL = C.COD_EMPL) AND (E.COD_EMPR = T.COD_EMPR) AND (E.COD_EMPL = T.COD_TERC) "
        "AND (C.COD_EMPR = :P_COD_EMPR) AND (C.FEC_INGR >= :P_FEC_INIC) AND "
        "(C.FEC_INGR <= :P_FEC_FINA) ORDER BY C.COD_EMPL, E.NOM_EMPL, E.APE_EMPL");
    const QString contracts =
        QStringLiteral("SELECT COUNT (*) AS CONTEO FROM NM_CONTR WHERE (COD_EMPR = :P_COD_EMPR) "
                       "AND (COD_EMPL = :P_COD_EMPL)");
    db::Params range;
    range.Add(QStringLiteral("P_COD_EMPR"), db::FieldType::Smallint).SetAsInteger(1);
    range.Add(QStringLiteral("P_FEC_INIC"), db::FieldType::DateTime)
        .SetAsDateTime(rtl::EncodeDate(2024, 1, 1));
    // The last instant of December 31 and not its midnight, so that someone hired during that day
    // is still included by the <= of the query.
    range.Add(QStringLiteral("P_FEC_FINA"), db::FieldType::DateTime)
        .SetAsLastInstantOf(rtl::EncodeDate(2024, 12, 31));
    db::Params one;
    one.Add(QStringLiteral("P_COD_EMPR"), db::FieldType::Smallint).SetAsInteger(1);
    // The reference is kept to change the value in place for each employee. It is the last
    // parameter added to this set, so no later addition can move it.
    db::Param& code = one.Add(QStringLiteral("P_COD_EMPL"), db::FieldType::Float);

    // Taken before the hold and compared after the release, so whatever either of them reads is
    // part of the total.
    const long long before = ReadCalls();
    connection->HoldRead();
    const auto hired = connection->Execute(employees, range);
    long long counted = 0;
    for (int r = 0; r < hired->RowCount(); ++r) {
        // The employee code may come back as floating point or as an integer; either way it is
        // passed as the floating-point value that the parameter was declared with.
        code.SetAsFloat(hired->ColumnType(0) == db::FieldType::Float
                            ? hired->Float(0, r)
                            : double(hired->Integer64(0, r)));
        // One request for each employee, each visiting a few pages of the index or the table. This
        // is the pattern in which a small cache would keep dropping pages and reading them again.
        counted += connection->Execute(contracts, one)->Integer64(0, 0);
    }
    connection->ReleaseRead();
    const long long reads = ReadCalls() - before;
    // Guards the measurement: with few rows the loop would read few pages whatever the cache did.
    EXPECT_GT(hired->RowCount(), 10000);
    // Each row of the join comes from at least one contract, so each count is 1 or more and their
    // sum cannot be less than the number of rows.
    EXPECT_GE(counted, hired->RowCount());
    // More than 10,000 lookups must cost fewer read calls than the file has pages, which is not
    // possible if pages are read again each time they are visited.
    EXPECT_LT(reads, pages) << reads << " reads for the " << pages << " pages of the file";
}

// PostgreSQL takes numbered parameters, so the text is rewritten and a list tells which name
// belongs to each number: the first name is $1, the second $2. It is plain text work and needs no
// server.
TEST(AppServerConnection, PositionalParametersForPostgreSql) {
    struct Case {
        const char* name;
        const char* sql;
        const char* text;
        QStringList names;
    };
    // In "A = :X OR B = :x OR C = :Y" the second name repeats the first, so it reuses $1 and :Y
    // becomes $2; the list keeps the first spelling. In E'\' :X' the backslash escapes the quote,
    // so the literal goes on past :X. In NAME'\' the E belongs to the name, the backslash is an
    // ordinary character and the literal ends at the next quote.
    const Case cases[] = {
        {"in order", "A = :X AND B = :Y", "A = $1 AND B = $2", {"X", "Y"}},
        {"a name twice, any case",
         "A = :X OR B = :x OR C = :Y",
         "A = $1 OR B = $1 OR C = $2",
         {"X", "Y"}},
        {"literal and quoted name", "A = ':X' AND \":Y\" = :Z", "A = ':X' AND \":Y\" = $1", {"Z"}},
        {"doubled quote", "A = 'l''x :X' AND B = :Y", "A = 'l''x :X' AND B = $1", {"Y"}},
        {"cast", "A = :X::smallint AND B::text = 'b'", "A = $1::smallint AND B::text = 'b'", {"X"}},
        {"comments",
         "A = :X -- :Y\n/* :Z */ AND B = :W",
         "A = $1 -- :Y\n/* :Z */ AND B = $2",
         {"X", "W"}},
        {"escape string", "A = E'\\' :X' AND B = :Y", "A = E'\\' :X' AND B = $1", {"Y"}},
        {"line comment ends at CR",
         "A = :X -- :Y\r AND B = :Z",
         "A = $1 -- :Y\r AND B = $2",
         {"X", "Z"}},
        {"escape string after a number", "1E'\\' :X' = :Y", "1E'\\' :X' = $1", {"Y"}},
        {"E ending a name opens no escape string", "NAME'\\' = :X", "NAME'\\' = $1", {"X"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const db::PositionalSql out = db::ToPositionalParams(QString::fromUtf8(c.sql));
        EXPECT_EQ(out.text, QString::fromUtf8(c.text));
        EXPECT_EQ(out.names, c.names);
    }
}

// The rewriting behind the prototype set built once: a reference to the movement's company becomes
// the request's parameter. It works on the text alone, so what matters is which places it leaves
// untouched.
TEST(AppServerConnection, CompanyColumnOfTheScopeIsReadAsTheParameter) {
    struct Case {
        const char* name;
        const char* sql;
        const char* text;
    };
    // The blanks around the dot disappear with the reference, and each occurrence is replaced. A
    // name with a schema in front means the real table and not the restricted one, so it stays; so
    // does COD_EMPR alone, which could belong to another table.
    const Case cases[] = {
        {"the prototype's tie", "WHERE (NM_PROTO.COD_EMPR = NM_NCMOV.COD_EMPR) AND",
         "WHERE (NM_PROTO.COD_EMPR = :E) AND"},
        {"any letter case, blanks around the dot", "nm_ncmov . cod_empr = 1 OR Nm_NcMov.Cod_Empr",
         ":E = 1 OR :E"},
        {"a literal, a quoted name, comments",
         "'NM_NCMOV.COD_EMPR' \"NM_NCMOV.COD_EMPR\" -- NM_NCMOV.COD_EMPR\n/* NM_NCMOV.COD_EMPR */",
         "'NM_NCMOV.COD_EMPR' \"NM_NCMOV.COD_EMPR\" -- NM_NCMOV.COD_EMPR\n/* NM_NCMOV.COD_EMPR */"},
        {"the real table, qualified by its schema", "main.NM_NCMOV.COD_EMPR",
         "main.NM_NCMOV.COD_EMPR"},
        {"other columns and longer names", "NM_NCMOV.COD_CONC, NM_NCMOVX.COD_EMPR, COD_EMPR",
         "NM_NCMOV.COD_CONC, NM_NCMOVX.COD_EMPR, COD_EMPR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(db::ReplaceColumnReference(QString::fromUtf8(c.sql), u"NM_NCMOV", u"COD_EMPR",
                                             QStringLiteral(":E")),
                  QString::fromUtf8(c.text));
    }
}

// The statement's own last ORDER BY, the one the PostgreSQL backend puts in SQLite's order: not
// one inside a sub-select, a literal, a quoted name or a comment.
TEST(SqlText, TrailingOrderByItems) {
    struct Case {
        const char* name;
        const char* sql;
        const char* items; // nullptr: none
    };
    // The result is the position just after BY, which is why the expected items start with a
    // blank. In "SELECT A FROM T ORDER BY A, B" the word ORDER starts at 16 and the eight
    // characters of "ORDER BY" end at 24, so the text from 24 on is " A, B".
    const Case cases[] = {
        {"plain", "SELECT A FROM T ORDER BY A, B", " A, B"},
        {"the last of two", "SELECT A FROM (SELECT A FROM T ORDER BY A) X ORDER BY A DESC",
         " A DESC"},
        {"only inside a sub-select", "SELECT A FROM (SELECT A FROM T ORDER BY A) X", nullptr},
        {"in a literal", "SELECT A FROM T WHERE B = 'x ORDER BY y'", nullptr},
        {"in a quoted name", "SELECT \"ORDER BY\" FROM T", nullptr},
        {"in a comment", "SELECT A FROM T -- ORDER BY A\n", nullptr},
        {"a comment between the words", "SELECT A FROM T ORDER /* c */ BY A", " A"},
        {"letter case and line breaks", "select a from t order\nby a", " a"},
        {"no ordering", "SELECT A FROM T", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString sql = QString::fromUtf8(c.sql);
        const qsizetype at = db::TrailingOrderByItems(sql);
        // Without an ordering of its own the answer must be exactly -1. It has to be separated
        // from the other cases, since taking the text from -1 on would return the whole statement.
        if (!c.items)
            EXPECT_EQ(at, -1);
        else
            EXPECT_EQ(sql.mid(at), QString::fromUtf8(c.items));
    }
}

// The error has to say which database and which user were refused, and must hold neither the
// password that was tried nor the right one.
TEST(AppServerConnection, WrongPasswordNeverShowsThePassword) {
    if (!testdb::PgAvailable())
        GTEST_SKIP() << "no PostgreSQL server in this run";
    testdb::PgDatabase pg = testdb::PostgresFromSchema();
    const QString wrong = QStringLiteral("Clave-Errónea-5Jq9");
    // The same server by the address the test support gives and by TCP on the local machine, since
    // the message must be the same for both.
    for (const QString& server : {pg.host + u':' + QString::number(pg.port),
                                  QStringLiteral("127.0.0.1:") + QString::number(pg.port)}) {
        SCOPED_TRACE(server.toStdString());
        const QString message = ErrorOf([&] {
            appserver::Connection::Open(
                {QStringLiteral("postgresql"), server, pg.dbName, pg.user, wrong});
        });
        EXPECT_TRUE(message.startsWith(
            QStringLiteral("No se pudo conectar con la base de datos '") + pg.dbName))
            << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("el servidor rechazó la contraseña del "
                                                    "usuario '") +
                                     pg.user))
            << message.toStdString();
        // "failed" is a word of libpq's English message for this error; its absence shows that the
        // Spanish text replaces it and is not just put in front of it.
        EXPECT_FALSE(message.contains(QStringLiteral("failed"))) << message.toStdString();
        EXPECT_FALSE(message.contains(wrong));
        EXPECT_FALSE(message.contains(pg.password));
    }
}

// A session ended by the server while idle is noticed by the next request. That request fails with
// a clear message, and the one after it opens a new session without the caller doing anything.
TEST(AppServerConnection, LostPostgreSqlConnectionIsAClearError) {
    if (!testdb::PgAvailable())
        GTEST_SKIP() << "no PostgreSQL server in this run";
    testdb::PgDatabase pg = testdb::PostgresFromSchema(
        QStringLiteral("INSERT INTO NM_TPROT (COD_EMPR, COD_PROT, NOM_PROT) VALUES (1, 1, 'A');"));
    auto connection = appserver::Connection::Open({QStringLiteral("postgresql"),
                                                   pg.host + u':' + QString::number(pg.port),
                                                   pg.dbName, pg.user, pg.password});
    const QString sql = QStringLiteral("SELECT NOM_PROT FROM NM_TPROT");
    // Proves that the session works before it is ended, so the later error can only come from
    // losing it.
    ASSERT_EQ(connection->Execute(sql, db::Params())->RowCount(), 1);
    // Picks the session by application name and database, which spares the others on the server.
    // The second argument makes the server wait up to 5,000 ms for the process to end, so the next
    // request surely finds the connection closed.
    pg.Query(QStringLiteral("SELECT pg_terminate_backend(pid, 5000) FROM pg_stat_activity WHERE "
                            "application_name = 'veltra-appserver' AND datname = '%1'")
                 .arg(pg.dbName));
    const QString message = ErrorOf([&] { connection->Execute(sql, db::Params()); });
    EXPECT_TRUE(message.startsWith(QStringLiteral("Se perdió la conexión con el servidor de base "
                                                  "de datos")))
        << message.toStdString();
    EXPECT_FALSE(message.contains(pg.password));
    // The next request connects again.
    EXPECT_EQ(connection->Execute(sql, db::Params())->RowCount(), 1);
}

namespace {

// The address is passed apart from the database's other data so that a test can choose TCP. The
// last member, the client options, is left unset and callers assign it when they need it.
appserver::ConnectionParams PgParams(const testdb::PgDatabase& pg, const QString& server) {
    return {QStringLiteral("postgresql"), server, pg.dbName, pg.user, pg.password, std::nullopt};
}

} // namespace

// What the person may set about a PostgreSQL session reaches libpq, and a refusal says in
// Spanish why: over TCP the test server has no TLS, so requiring it, or channel binding, fails.
TEST(AppServerConnection, PostgreSqlSessionGuardsAndDatabasesThatAreNotPayroll) {
    if (!testdb::PgAvailable())
        GTEST_SKIP() << "no PostgreSQL server in this run";
    testdb::PgDatabase pg = testdb::PostgresFromSchema();
    // TCP is required here: libpq ignores sslmode on a local socket, so the cases that demand TLS
    // would connect and not be refused.
    const QString tcp = QStringLiteral("127.0.0.1:") + QString::number(pg.port);
    struct Case {
        const char* name;
        const char* sslMode;
        const char* channelBinding;
        const char* refusal; // empty: it connects
    };
    // "prefer" tries TLS and continues without it, so it connects. "verify-full" stops at the same
    // point as "require", before there is a certificate to check. Channel binding depends on TLS,
    // so requiring it fails with a message of its own.
    const Case cases[] = {
        {"libpq's defaults", "", "", ""},
        {"TLS preferred", "prefer", "prefer", ""},
        {"TLS required", "require", "", "el servidor no admite SSL y sslmode lo exige"},
        {"certificate checked", "verify-full", "", "el servidor no admite SSL y sslmode lo exige"},
        {"channel binding required", "", "require", "channel_binding=require exige"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        appserver::ConnectionParams params = PgParams(pg, tcp);
        // The third value is the deadline in seconds for a silent server; 900 is far more than
        // these connections take, so it plays no part here.
        params.pg = appserver::PgClientOptions{QString::fromLatin1(c.sslMode),
                                               QString::fromLatin1(c.channelBinding), 900};
        if (!*c.refusal) {
            EXPECT_NO_THROW(appserver::Connection::Open(params));
            continue;
        }
        const QString message = ErrorOf([&] { appserver::Connection::Open(params); });
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.refusal))) << message.toStdString();
        EXPECT_TRUE(message.contains(pg.dbName)) << message.toStdString();
        // "required" belongs to libpq's English text for these refusals, so it must not reach the
        // person.
        EXPECT_FALSE(message.contains(QStringLiteral("required"))) << message.toStdString();
    }

    // A database of the server without the payroll tables is refused when it is opened.
    testdb::PgDatabase empty = testdb::PostgresEmpty();
    // The credentials are good and the server answers, so the refusal comes from looking for the
    // payroll tables during Open, before any request is made.
    const QString message = ErrorOf([&] { appserver::Connection::Open(PgParams(empty, tcp)); });
    EXPECT_TRUE(message.contains(QStringLiteral("'") + empty.dbName + QStringLiteral("'")))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("no es una base de datos de nómina")))
        << message.toStdString();
}

// A backend stopped in the middle of a session: the request fails once the server has been
// silent for the deadline, the backend gets a cancel, and the next request is served by a new
// session.
TEST(AppServerConnection, AFrozenPostgreSqlBackendIsGivenUpAtItsDeadline) {
    if (!testdb::PgAvailable())
        GTEST_SKIP() << "no PostgreSQL server in this run";
    testdb::PgDatabase pg = testdb::PostgresFromSchema(
        QStringLiteral("INSERT INTO NM_TPROT (COD_EMPR, COD_PROT, NOM_PROT) VALUES (1, 1, 'A');"));
    appserver::ConnectionParams params = PgParams(pg, pg.host + u':' + QString::number(pg.port));
    // No TLS or channel binding setting, and a deadline of one second so that the test does not
    // wait long.
    params.pg = appserver::PgClientOptions{{}, {}, 1};
    auto connection = appserver::Connection::Open(params);
    const QString sql = QStringLiteral("SELECT NOM_PROT FROM NM_TPROT");
    // The process number of the server side of this session. Signals are sent to it directly, so
    // the server has to run on this same machine under a user that this process may signal.
    const pid_t backend = pid_t(
        connection->Execute(QStringLiteral("SELECT pg_backend_pid() AS PID"), {})->Integer64(0, 0));
    // Wakes the backend on any way out of the test, including a failed ASSERT. It is declared
    // after the connection and the database, so it is destroyed before them and their cleanup does
    // not meet a stopped process.
    struct Thaw {
        pid_t pid;
        ~Thaw() { kill(pid, SIGCONT); }
    } thaw{backend};
    // A stopped process keeps its socket open, so the client sees silence and not a closed
    // connection; only the deadline can end the wait.
    ASSERT_EQ(kill(backend, SIGSTOP), 0);

    const auto start = std::chrono::steady_clock::now();
    const QString message = ErrorOf([&] { connection->Execute(sql, db::Params()); });
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_TRUE(message.startsWith(QStringLiteral("El servidor PostgreSQL no respondió en 1 s")))
        << message.toStdString();
    EXPECT_TRUE(message.contains(pg.dbName)) << message.toStdString();
    // The lower bound shows that the request did wait for its second, with a little room for the
    // clock; the upper one leaves time for the cancel attempt on a slow machine while ruling out
    // an endless wait.
    EXPECT_GE(seconds, 0.9);
    EXPECT_LT(seconds, 15.0);

    // Resumed before the next request so that the old backend can act on what was sent to it
    // meanwhile. The destructor sends the signal again later, which changes nothing for a process
    // that is already running.
    kill(backend, SIGCONT);
    EXPECT_EQ(connection->Execute(sql, db::Params())->RowCount(), 1);
    // A different process number proves that the abandoned session was replaced. Going on with the
    // old one could mix the late answer of the first request with the next.
    EXPECT_NE(
        connection->Execute(QStringLiteral("SELECT pg_backend_pid() AS PID"), {})->Integer64(0, 0),
        backend);
}
