// The query-by-example's condition builder: every operator on every field type, values that hold
// quotes, LIKE metacharacters, parameter-like and SQL-like text, refused values, the two tags and
// the clauses that must stay last. The statements are run on a real SQLite file and, when a test
// server is given, on PostgreSQL, so each case shows that the engine reads exactly the chosen
// conditions.
#include "veltra/QbeCondition.h"

#include "rtl/Errors.h"
#include "rtl/FormatSettings.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QLocale>
#include <QProcessEnvironment>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

using veltra::QbeCriterion;
using veltra::QbeFieldType;
using veltra::QbeOperator;
using veltra::QbeOptions;

namespace {

// An empty optional becomes SQL NULL. Text and dates keep NULL apart from an empty string, because
// the "is empty" cases treat the two differently: row 4 is NULL throughout, while row 5 holds an
// empty text.
struct Row {
    int id;
    std::optional<long long> ent;
    std::optional<double> real;
    std::optional<QString> fec; // YYYY-MM-DD
    std::optional<QString> text;
};

// Row 13 repeats row 1 and is left out by the base statements' own condition.
const std::vector<Row>& Rows() {
    // Expected results are written as IDs from this table, so changing a value here can change the
    // answer of many cases. Rows 1 and 13 must stay equal in all but ID: a builder that lost the
    // base condition would return 13 along with 1 for "integer equal 5".
    static const std::vector<Row> rows = {
        {1, 5, 1.5, "2020-01-15", "Ana"},
        {2, -3, 0.1, "2020-02-29", "O'Brien"},
        {3, 12, 100.25, "2021-12-31", "50% off"},
        {4, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {5, 0, -2.5, "2020-01-01", ""},
        {6, 120, 1e20, "2019-06-30", "a_b"},
        {7, 7, 3, "2020-03-01", "x!y"},
        {8, 8, 8, "2020-03-02", "ANA lucia"},
        {9, 9, 9, "2020-03-03", "it's ':P_FEC_INIC' ; DROP TABLE QBE_T; --"},
        {10, 10, 10, "2020-03-04", "50 percent"},
        {11, 11, 11, "2020-03-05", "a\\b"},
        {12, 13, 13, "2020-03-06", "axb"},
        {13, 5, 1.5, "2020-01-15", "Ana"},
    };
    return rows;
}

// A database holding QBE_T with the rows above; Run gives the first column of every row.
class Engine {
public:
    // The fixture owns its engine through a pointer to this base, so the destructor must be
    // virtual for the SQLite file to be closed and the PostgreSQL database to be dropped.
    virtual ~Engine() = default;
    virtual std::vector<QString> RunText(const QString& sql) = 0;
    // Keeps the order the engine returned, which lets the cases check ORDER BY as well as the set
    // of rows. A NULL or a text that is not a number turns into 0, an ID no row has, so it shows
    // up as a mismatch.
    std::vector<int> Run(const QString& sql) {
        std::vector<int> ids;
        for (const QString& v : RunText(sql))
            ids.push_back(v.toInt());
        return ids;
    }
    virtual QString Name() const = 0;
};

// Quotes a value without using the builder under test, so the data and the expectations do not
// depend on it. O'Brien becomes 'O''Brien', and an empty optional becomes the bare word NULL.
QString SqlText(const std::optional<QString>& t) {
    if (!t)
        return "NULL";
    QString q = *t;
    q.replace("'", "''");
    return "'" + q + "'";
}

// Both engines get the same values; pg changes nothing but the form of the date.
QString InsertStatement(const Row& r, bool pg) {
    // Seventeen significant digits are enough to bring a double back unchanged. 0.1 is written as
    // 0.10000000000000001 and is read as the same double as 0.1, which the "float equal to a
    // decimal fraction" case depends on.
    auto num = [](auto v) { return v ? QString::number(*v, 'g', 17) : QStringLiteral("NULL"); };
    // SQLite keeps this as plain text, so the time part has to be written just as the builder
    // writes it in its conditions: '2020-02-29 00:00:00' equals nothing shorter. PostgreSQL gets a
    // typed timestamp literal.
    const QString fec =
        r.fec ? (pg ? "TIMESTAMP '" : "'") + *r.fec + " 00:00:00'" : QStringLiteral("NULL");
    // The four values go in through a single arg call, which replaces their markers in one pass.
    // Chained calls would search the text already put in, and a percent sign followed by a digit
    // in a value would be taken for a marker.
    return QString("INSERT INTO QBE_T VALUES (%1, %2, %3, %4, %5)")
        .arg(r.id)
        .arg(r.ent ? QString::number(*r.ent) : QStringLiteral("NULL"), num(r.real), fec,
             SqlText(r.text));
}

// Keeps its table in a file of a temporary directory of its own, so nothing carries over from one
// test to the next.
class SqliteEngine : public Engine {
public:
    SqliteEngine() : m_dir(testenv::NewTempDir()) {
        const QByteArray path = m_dir->filePath("qbe.sqlite").toUtf8();
        if (sqlite3_open(path.constData(), &m_db) != SQLITE_OK)
            throw std::runtime_error("cannot open the SQLite file");
        // FEC_PROC is TEXT, so dates are compared as strings. That gives the order of time because
        // year, month and day come in that order with fixed widths.
        Exec("CREATE TABLE QBE_T (ID INTEGER PRIMARY KEY, NUM_ENTE INTEGER, NUM_REAL REAL, "
             "FEC_PROC TEXT, NOM_TEXT VARCHAR(60))");
        for (const Row& r : Rows())
            Exec(InsertStatement(r, false));
    }
    // The body runs before the members are destroyed, so the file is closed by the time m_dir goes
    // and takes the directory with it. Windows does not delete a file that is still open.
    ~SqliteEngine() override { sqlite3_close(m_db); }
    QString Name() const override { return "SQLite"; }

    std::vector<QString> RunText(const QString& sql) override {
        sqlite3_stmt* st = nullptr;
        // Must be a named variable: sqlite3_prepare_v2 leaves tail pointing into these bytes, and
        // they are read again below.
        const QByteArray utf8 = sql.toUtf8();
        const char* tail = nullptr;
        if (sqlite3_prepare_v2(m_db, utf8.constData(), int(utf8.size()), &st, &tail) != SQLITE_OK)
            throw std::runtime_error(std::string("SQLite: ") + sqlite3_errmsg(m_db) + " in " +
                                     utf8.toStdString());
        // Finalizes the statement on every way out, including the throws below. sqlite3_close
        // refuses to close a connection that still has an unfinalized statement.
        std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(st, sqlite3_finalize);
        // One statement only: whatever a value held must not have started a second one.
        if (QByteArray(tail).trimmed().size() != 0)
            throw std::runtime_error("more than one statement: " + utf8.toStdString());
        std::vector<QString> ids;
        int rc;
        // rc outlives the loop because a step can also stop on an error. Without the check after
        // it, a statement that failed halfway would pass for a short result.
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            ids.push_back(
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                                  sqlite3_column_bytes(st, 0)));
        if (rc != SQLITE_DONE)
            throw std::runtime_error(std::string("SQLite: ") + sqlite3_errmsg(m_db));
        return ids;
    }

private:
    // For statements whose rows do not matter. SQLite allocates the error text, so it is copied
    // into msg and then given back with sqlite3_free before the throw.
    void Exec(const QString& sql) {
        char* err = nullptr;
        if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
            const std::string msg = err ? err : "?";
            sqlite3_free(err);
            throw std::runtime_error("SQLite: " + msg);
        }
    }
    // Owns the directory of the database file and has to live as long as m_db is open.
    std::unique_ptr<QTemporaryDir> m_dir;
    sqlite3* m_db = nullptr;
};

// Creates a database for each instance and drops it at the end, so tests on a shared server do not
// see each other's tables. The user it connects as needs the right to create databases.
class PgEngine : public Engine {
public:
    PgEngine() {
        const auto env = QProcessEnvironment::systemEnvironment();
        m_host = env.value("VELTRA_TEST_PG_HOST");
        m_port = env.value("VELTRA_TEST_PG_PORT");
        m_admin = env.value("VELTRA_TEST_PG_ADMIN", "postgres");
        static int counter = 0;
        // The process number keeps test programs running at the same time apart, and the counter
        // does so for engines within one process: process 812 makes qbe_812_1, then qbe_812_2.
        // Lower-case letters, digits and underscores need no quoting in the SQL below.
        m_dbName = QString("qbe_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
        // CREATE DATABASE has to be sent from a connection to some existing database, and the new
        // one is not there yet.
        PGconn* admin = Connect("postgres");
        Exec(admin, "CREATE DATABASE " + m_dbName + " ENCODING 'UTF8'");
        PQfinish(admin);
        m_conn = Connect(m_dbName);
        Exec(m_conn, "CREATE TABLE QBE_T (ID INTEGER PRIMARY KEY, NUM_ENTE INTEGER, "
                     "NUM_REAL DOUBLE PRECISION, FEC_PROC TIMESTAMP, NOM_TEXT VARCHAR(60))");
        for (const Row& r : Rows())
            Exec(m_conn, InsertStatement(r, true));
    }
    ~PgEngine() override {
        // This session has to end first: PostgreSQL refuses to drop a database that still has a
        // connection.
        PQfinish(m_conn);
        // A server that is gone by now leaves its database behind; the test has its answer.
        try {
            // Connect reports failure by throwing, and the catch below keeps that inside the
            // destructor, where an escaping exception would end the program.
            if (PGconn* admin = Connect("postgres")) {
                // The result of the DROP is not looked at; PQclear just frees it.
                PQclear(
                    PQexec(admin, ("DROP DATABASE IF EXISTS " + m_dbName).toUtf8().constData()));
                PQfinish(admin);
            }
        } catch (...) {
        }
    }
    QString Name() const override { return "PostgreSQL"; }

    std::vector<QString> RunText(const QString& sql) override {
        // The extended protocol takes exactly one statement: a second one would be refused.
        PGresult* res = PQexecParams(m_conn, sql.toUtf8().constData(), 0, nullptr, nullptr, nullptr,
                                     nullptr, 0);
        // Frees the result on the throw as well. PQclear accepts a null result, and PQresultStatus
        // reports one as a fatal error, so that case ends in the throw below.
        std::unique_ptr<PGresult, void (*)(PGresult*)> guard(res, PQclear);
        if (PQresultStatus(res) != PGRES_TUPLES_OK)
            throw std::runtime_error(std::string("PostgreSQL: ") + PQerrorMessage(m_conn) + " in " +
                                     sql.toStdString());
        std::vector<QString> ids;
        ids.reserve(size_t(PQntuples(res)));
        // The last argument of PQexecParams asked for text format, so numbers arrive as digits, as
        // they do from SQLite. The length is passed along with the pointer, and a NULL column
        // reads as an empty string.
        for (int i = 0; i < PQntuples(res); ++i)
            ids.push_back(QString::fromUtf8(PQgetvalue(res, i, 0), PQgetlength(res, i, 0)));
        return ids;
    }

private:
    // Returns an open connection that the caller must finish, or throws; it does not return null.
    // No password is given here, so libpq looks for one in its own places, such as PGPASSWORD, if
    // the server asks.
    PGconn* Connect(const QString& db) {
        const QByteArray info = QString("host='%1' port='%2' user='%3' dbname='%4'")
                                    .arg(m_host, m_port, m_admin, db)
                                    .toUtf8();
        PGconn* c = PQconnectdb(info.constData());
        if (PQstatus(c) != CONNECTION_OK) {
            // The message belongs to the connection, so it is copied before PQfinish. A failed
            // connection has to be finished too.
            const std::string msg = PQerrorMessage(c);
            PQfinish(c);
            throw std::runtime_error("PostgreSQL: " + msg);
        }
        return c;
    }
    // Meant for statements that return no rows: a SELECT ends with another status and would count
    // as a failure. The error text is kept by the connection, so it can still be read after the
    // result is cleared.
    static void Exec(PGconn* c, const QString& sql) {
        PGresult* r = PQexec(c, sql.toUtf8().constData());
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
        if (!ok)
            throw std::runtime_error(std::string("PostgreSQL: ") + PQerrorMessage(c));
    }
    QString m_host, m_port, m_admin, m_dbName;
    PGconn* m_conn = nullptr;
};

class QbeEngineTest : public testing::TestWithParam<const char*> {
protected:
    // Runs before each test, so each one starts from freshly inserted rows. A skip here also keeps
    // the test body from running, which is why the bodies use m_engine without checking it.
    void SetUp() override {
        if (QString(GetParam()) == "pg") {
            if (qEnvironmentVariableIsEmpty("VELTRA_TEST_PG_HOST"))
                GTEST_SKIP() << "VELTRA_TEST_PG_HOST is not set";
            m_engine = std::make_unique<PgEngine>();
        } else {
            m_engine = std::make_unique<SqliteEngine>();
        }
    }
    bool IsPg() const { return QString(GetParam()) == "pg"; }
    // Destroyed with the fixture when the test ends; for PostgreSQL that is when the database is
    // dropped.
    std::unique_ptr<Engine> m_engine;
};

// These four helpers fix the column, the label and the type. The column goes into the SQL, while
// the label is what the refusal messages quote, so "Entero" here and in the expected messages must
// match.
QbeCriterion Ent(QbeOperator op, QString v) {
    return {"NUM_ENTE", "Entero", QbeFieldType::Integer, op, std::move(v)};
}
QbeCriterion Real(QbeOperator op, QString v) {
    return {"NUM_REAL", "Real", QbeFieldType::Float, op, std::move(v)};
}
QbeCriterion Fec(QbeOperator op, QString v) {
    return {"FEC_PROC", "Fecha", QbeFieldType::DateTime, op, std::move(v)};
}
QbeCriterion Txt(QbeOperator op, QString v) {
    return {"NOM_TEXT", "Nombre", QbeFieldType::Text, op, std::move(v)};
}

// The ORDER BY makes the results comparable as lists, so the expected IDs are given in ascending
// order. It also means that conditions simply added at the end would give a statement that does
// not run.
const QString kBaseTag1 = "SELECT ID FROM QBE_T\r\nWHERE (ID <> 13)\r\nORDER BY ID\r\n";
// The answer to each "not equal" case that names row 1's value. Row 1 drops out as equal, row 13
// through the base condition, and row 4 because NULL <> 5 is not true in SQL.
const std::vector<int> kAllButNull = {2, 3, 5, 6, 7, 8, 9, 10, 11, 12};

} // namespace

// Every operator on every type, on a statement that has its WHERE (tag 1) and an ORDER BY.
TEST_P(QbeEngineTest, EveryOperatorOnEveryTypeSelectsExactlyItsRows) {
    using O = QbeOperator;
    struct Case {
        const char* name;
        QList<QbeCriterion> criteria;
        std::vector<int> expected;
        // An empty vector is not the same as none given: it states that PostgreSQL finds no row,
        // as for "an", while nullopt means that expected holds for both engines.
        std::optional<std::vector<int>> expectedPg = std::nullopt; // where the engines differ
        QbeOptions options = {};
    };
    // The second member turns on the comparison in upper case for text, so "ana" finds "Ana" on
    // both engines.
    const QbeOptions upper{QString(), true};
    // Text order is expected by character code. Above "a_b" come rows 7, 9 and 12; "a\b" stays out
    // because the backslash sorts before the underscore, and "Ana" because capitals sort before
    // small letters. In "three types together" the date leaves rows 3 and 7 to 12, Real below 10
    // leaves 7, 8 and 9, and the text removes 7.
    const Case cases[] = {
        {"integer equal", {Ent(O::Equal, "5")}, {1}},
        {"integer not equal", {Ent(O::NotEqual, "5")}, kAllButNull},
        {"integer greater, blanks around", {Ent(O::Greater, " 9 ")}, {3, 6, 10, 11, 12}},
        {"integer less", {Ent(O::Less, "0")}, {2}},
        {"integer at least, plus sign", {Ent(O::AtLeast, "+12")}, {3, 6, 12}},
        {"integer at most, negative", {Ent(O::AtMost, "-3")}, {2}},
        {"integer is empty", {Ent(O::IsEmpty, "ignored")}, {4}},
        {"float equal to a decimal fraction", {Real(O::Equal, "0.1")}, {2}},
        {"float equal in exponent form", {Real(O::Equal, "1E20")}, {6}},
        {"float not equal", {Real(O::NotEqual, "1.5")}, kAllButNull},
        {"float greater", {Real(O::Greater, "1e19")}, {6}},
        {"float less", {Real(O::Less, "0")}, {5}},
        {"float at least", {Real(O::AtLeast, "100.25")}, {3, 6}},
        {"float at most", {Real(O::AtMost, "-2.5")}, {5}},
        {"float is empty", {Real(O::IsEmpty, "")}, {4}},
        {"date equal, leap day", {Fec(O::Equal, "29/02/2020")}, {2}},
        {"date not equal", {Fec(O::NotEqual, "15/01/2020")}, kAllButNull},
        {"date greater", {Fec(O::Greater, "03/03/2020")}, {3, 10, 11, 12}},
        {"date less", {Fec(O::Less, "01/01/2020")}, {6}},
        {"date at least, short digits", {Fec(O::AtLeast, "1/3/2020")}, {3, 7, 8, 9, 10, 11, 12}},
        {"date at most", {Fec(O::AtMost, "01/01/2020")}, {5, 6}},
        {"date is empty", {Fec(O::IsEmpty, "")}, {4}},
        {"date in the button's own format",
         {Fec(O::Equal, "02/29/2020")},
         {2},
         std::nullopt,
         QbeOptions{"mm/dd/yyyy", false}},
        {"text equal with a quote", {Txt(O::Equal, "O'Brien")}, {2}},
        {"text equal to SQL-like text",
         {Txt(O::Equal, "it's ':P_FEC_INIC' ; DROP TABLE QBE_T; --")},
         {9}},
        {"text equal to nothing", {Txt(O::Equal, "")}, {5}},
        {"text not equal", {Txt(O::NotEqual, "Ana")}, kAllButNull},
        {"text greater", {Txt(O::Greater, "a_b")}, {7, 9, 12}},
        {"text less", {Txt(O::Less, "B")}, {1, 3, 5, 8, 10}},
        {"text at least", {Txt(O::AtLeast, "x!y")}, {7}},
        {"text at most, blank before percent", {Txt(O::AtMost, "50% off")}, {3, 5, 10}},
        {"begins with a literal percent", {Txt(O::BeginsWith, "50%")}, {3}},
        {"contains a literal underscore", {Txt(O::Contains, "_")}, {6, 9}},
        {"contains the escape character", {Txt(O::Contains, "!")}, {7}},
        {"contains a quote", {Txt(O::Contains, "'")}, {2, 9}},
        {"contains a backslash", {Txt(O::Contains, "\\")}, {11}},
        {"contains a literal percent", {Txt(O::Contains, "%")}, {3}},
        {"begins with parameter-like text", {Txt(O::BeginsWith, "it's ':P_")}, {9}},
        // SQLite's LIKE ignores ASCII case, PostgreSQL's does not.
        {"begins with, engine's own case rule",
         {Txt(O::BeginsWith, "an")},
         {1, 8},
         std::vector<int>{}},
        {"text is empty: null or nothing", {Txt(O::IsEmpty, "x")}, {4, 5}},
        {"upper equal", {Txt(O::Equal, "ana")}, {1}, std::nullopt, upper},
        {"upper begins with", {Txt(O::BeginsWith, "ana ")}, {8}, std::nullopt, upper},
        {"upper contains", {Txt(O::Contains, "LUC")}, {8}, std::nullopt, upper},
        {"upper not equal", {Txt(O::NotEqual, "ANA")}, kAllButNull, std::nullopt, upper},
        {"upper greater", {Txt(O::Greater, "x")}, {7}, std::nullopt, upper},
        {"two conditions together", {Ent(O::AtLeast, "5"), Txt(O::Contains, "_")}, {6, 9}},
        {"three types together",
         {Fec(O::AtLeast, "01/03/2020"), Real(O::Less, "10"), Txt(O::NotEqual, "x!y")},
         {8, 9}},
    };
    for (const Case& c : cases) {
        const QString sql = veltra::BuildQbeStatement(kBaseTag1, c.criteria, 1, c.options);
        // The dereference copies the vector, so expected does not depend on which of the two was
        // chosen.
        const std::vector<int> expected = IsPg() && c.expectedPg ? *c.expectedPg : c.expected;
        // EXPECT lets the remaining cases run after a mismatch, and the printed statement shows
        // what the builder made of the failing one.
        EXPECT_EQ(m_engine->Run(sql), expected) << c.name << "\n" << sql.toStdString();
    }
}

// Tag 0 puts the WHERE in; the clauses that end a statement stay after the conditions.
TEST_P(QbeEngineTest, ConditionsGoBeforeTheClausesThatEndTheStatement) {
    using O = QbeOperator;
    struct Case {
        const char* name;
        QString base;
        // What the base statement already has: 0 when it has no WHERE, 1 when it has one and the
        // conditions are to follow it with AND.
        int tag;
        QList<QbeCriterion> criteria;
        std::vector<int> expected;
        bool sortResult = false;
    };
    // Bases without the ID <> 13 condition let row 13 through, so "Ana" in descending order gives
    // 13, 1. In the grouping case, SQLite's LIKE 'A%' also matches "a_b" and "axb", but Real below
    // 5 leaves rows 1 and 13, one group whose smallest ID is 1. In the sub-select case the inner
    // query gives rows 1 to 5, of which 1 and 3 have a number above 0. Conditions swallowed by the
    // final comment would give twelve rows instead of one.
    const Case cases[] = {
        {"tag 0, descending order kept",
         "SELECT ID FROM QBE_T ORDER BY ID DESC",
         0,
         {Txt(O::Equal, "Ana")},
         {13, 1}},
        {"tag 0, two conditions",
         "SELECT ID FROM QBE_T\r\nORDER\r\nBY ID DESC\r\n",
         0,
         {Ent(O::AtLeast, "5"), Ent(O::AtMost, "7")},
         {13, 7, 1}},
        {"tag 0, grouping kept",
         "SELECT MIN(ID) FROM QBE_T GROUP BY NOM_TEXT ORDER BY 1",
         0,
         {Txt(O::BeginsWith, "A"), Real(O::Less, "5")},
         {1}},
        {"tag 1, ordering inside a sub-select is not the end",
         "SELECT ID FROM QBE_T WHERE ID IN (SELECT ID FROM QBE_T ORDER BY ID LIMIT 5) ORDER BY ID",
         1,
         {Ent(O::Greater, "0")},
         {1, 3}},
        {"tag 1, statement ending in a comment",
         "SELECT ID FROM QBE_T WHERE (ID <> 13) -- ORDER BY ID",
         1,
         {Ent(O::Equal, "5")},
         {1}},
        {"tag 1, final semicolon",
         "SELECT ID FROM QBE_T WHERE (ID <> 1);",
         1,
         {Ent(O::Equal, "5")},
         {13}},
        {"no criteria, statement alone", kBaseTag1, 1, {}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
    };
    for (const Case& c : cases) {
        const QString sql = veltra::BuildQbeStatement(c.base, c.criteria, c.tag, {});
        std::vector<int> got = m_engine->Run(sql);
        if (c.sortResult)
            std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.expected) << c.name << "\n" << sql.toStdString();
    }
}

// Whatever a text value holds, the engine reads it back as that one value.
TEST_P(QbeEngineTest, TextLiteralReadsBackAsTheValue) {
    // Texts that would change the statement if they got out of their quotes: quotes, comment
    // marks, a second statement, the parameter marks of several interfaces, a line break, letters
    // outside ASCII and the LIKE characters along with the escape.
    const QString values[] = {
        "O'Brien",
        "''",
        "'; DELETE FROM QBE_T; --",
        ":P_FEC_INIC",
        "?",
        "$1",
        "a\\'b",
        "/* x */",
        "-- x",
        "ORDER BY ID",
        "línea\r\notra",
        "\"comillas\"",
        "ñandú",
        "%_!",
    };
    for (const QString& v : values) {
        const QString literal = veltra::QbeLiteral(Txt(QbeOperator::Equal, v), {});
        // One row with one column holding the value: a literal that leaked would not run or
        // would give something else.
        EXPECT_EQ(m_engine->RunText("SELECT " + literal + " FROM QBE_T WHERE ID = 1"),
                  std::vector<QString>{v})
            << v.toStdString() << " as " << literal.toStdString();
        // And a LIKE on the value matches itself and not a longer text.
        const QString begins = veltra::BuildQbeCondition(
            {"NOM", "Nombre", QbeFieldType::Text, QbeOperator::BeginsWith, v}, {});
        // Gives 1 when the condition holds for the value followed by "tail" and fails for the
        // value with an "x" in front. For "%_!" an unescaped percent sign would match both texts,
        // and the result would be 0. The replace turns the same condition towards the second
        // column, so it relies on the builder writing "NOM LIKE" with one blank.
        const QString like = "SELECT CASE WHEN " + begins + " AND NOT (" +
                             QString(begins).replace("NOM LIKE", "NOM2 LIKE") +
                             ") THEN 1 ELSE 0 END FROM (SELECT " + SqlText(v + "tail") +
                             " AS NOM, " + SqlText("x" + v) + " AS NOM2) S";
        EXPECT_EQ(m_engine->Run(like), std::vector<int>{1}) << v.toStdString();
    }
}

// The parameter doubles as the test's name suffix, so it may hold just letters, digits and
// underscores. The "pg" tests are always listed and skip themselves when no server is named.
INSTANTIATE_TEST_SUITE_P(Engines, QbeEngineTest, testing::Values("sqlite", "pg"),
                         [](const auto& info) { return std::string(info.param); });

// The exact text of the conditions: the literal forms the engines rely on.
TEST(QbeCondition, ConditionText) {
    using O = QbeOperator;
    struct Case {
        const char* name;
        QbeCriterion criterion;
        QbeOptions options;
        QString expected;
    };
    const QbeOptions upper{QString(), true};
    // Numbers are rewritten from their parsed value, not copied: " +0012" becomes 12 and "-0"
    // becomes 0. For LIKE the escape comes in before %, _ and !, and the quote is doubled: 5%_!'
    // gives 5!%!_!!'' between the two wildcards. The wildcards the operator adds stay unescaped.
    const Case cases[] = {
        {"integer in plain form", Ent(O::AtLeast, " +0012"), {}, "NUM_ENTE >= 12"},
        {"float shortest form", Real(O::Less, "1.50"), {}, "NUM_REAL < 1.5"},
        {"float exponent written plain",
         Real(O::Equal, "1e20"),
         {},
         "NUM_REAL = 100000000000000000000"},
        {"tiny float keeps its exponent", Real(O::Greater, "1.5e-300"), {}, "NUM_REAL > 1.5e-300"},
        {"float fraction", Real(O::Less, "-0.000125"), {}, "NUM_REAL < -0.000125"},
        {"negative zero", Real(O::Equal, "-0"), {}, "NUM_REAL = 0"},
        {"date as text with time",
         Fec(O::Greater, "5/1/2020"),
         {},
         "FEC_PROC > '2020-01-05 00:00:00'"},
        {"quotes doubled", Txt(O::NotEqual, "it's"), {}, "NOM_TEXT <> 'it''s'"},
        {"upper on both sides", Txt(O::Equal, "a"), upper, "UPPER(NOM_TEXT) = UPPER('a')"},
        {"LIKE escaped", Txt(O::Contains, "5%_!'"), {}, "NOM_TEXT LIKE '%5!%!_!!''%' ESCAPE '!'"},
        {"upper LIKE", Txt(O::BeginsWith, "a"), upper,
         "UPPER(NOM_TEXT) LIKE UPPER('a%') ESCAPE '!'"},
        {"text empty", Txt(O::IsEmpty, ""), upper, "NOM_TEXT IS NULL OR NOM_TEXT = ''"},
        {"number empty", Ent(O::IsEmpty, "x"), {}, "NUM_ENTE IS NULL"},
        {"qualified column",
         {"NM_NCMOV.COD_CONT", "C", QbeFieldType::Integer, O::Equal, "1"},
         {},
         "NM_NCMOV.COD_CONT = 1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(veltra::BuildQbeCondition(c.criterion, c.options), c.expected) << c.name;

    // The parentheses around each condition matter here: AND binds tighter than OR, so without
    // them the "is empty" text condition would let in rows that fail the first one.
    EXPECT_EQ(veltra::QbeConditionText({Ent(O::Equal, "1"), Txt(O::IsEmpty, "")}, 1, {}),
              " AND (NUM_ENTE = 1) AND (NOM_TEXT IS NULL OR NOM_TEXT = '')");
    EXPECT_EQ(veltra::QbeConditionText({Ent(O::Equal, "1"), Ent(O::Less, "3")}, 0, {}),
              " WHERE (NUM_ENTE = 1) AND (NUM_ENTE < 3)");
    // The two blanks after (B = 1) are expected: one is the base's own, left in front of the
    // insert position, and the other starts the condition text.
    EXPECT_EQ(veltra::BuildQbeStatement("SELECT A FROM T WHERE (B = 1) ORDER BY A",
                                        {Ent(O::Equal, "2")}, 1, {}),
              "SELECT A FROM T WHERE (B = 1)  AND (NUM_ENTE = 2) ORDER BY A");
}

// Values that do not read as their type are refused with a message naming the field; so are the
// LIKE operators on non-text fields and a column that is not a plain name.
TEST(QbeCondition, BadValuesAreRefused) {
    using O = QbeOperator;
    struct Case {
        const char* name;
        QbeCriterion criterion;
        QString message;
    };
    // The number 99999999999999999999 does not fit in 64 bits, and 1e400 is beyond the range of a
    // double, so both are refused although their digits are well formed. The "1,5" case needs the
    // point as decimal separator in the current format settings.
    const Case cases[] = {
        {"decimal in an integer", Ent(O::Equal, "1.5"),
         "El valor \"1.5\" del campo \"Entero\" no es un número entero válido."},
        {"letters in an integer", Ent(O::Equal, "5 OR 1=1"),
         "El valor \"5 OR 1=1\" del campo \"Entero\" no es un número entero válido."},
        {"integer overflow", Ent(O::Less, "99999999999999999999"),
         "El valor \"99999999999999999999\" del campo \"Entero\" no es un número entero válido."},
        {"empty integer", Ent(O::Equal, "  "), "Escriba un valor para el campo \"Entero\"."},
        {"comma with a point separator", Real(O::Equal, "1,5"),
         "El valor \"1,5\" del campo \"Real\" no es un número válido."},
        {"not a number", Real(O::Equal, "nan"),
         "El valor \"nan\" del campo \"Real\" no es un número válido."},
        {"infinite", Real(O::Equal, "1e400"),
         "El valor \"1e400\" del campo \"Real\" no es un número válido."},
        {"empty float", Real(O::Greater, ""), "Escriba un valor para el campo \"Real\"."},
        {"impossible date", Fec(O::Equal, "31/02/2020"),
         "El valor \"31/02/2020\" del campo \"Fecha\" no es una fecha válida (dd/mm/aaaa)."},
        {"date in another order", Fec(O::Equal, "2020-02-29"),
         "El valor \"2020-02-29\" del campo \"Fecha\" no es una fecha válida (dd/mm/aaaa)."},
        {"date with a time", Fec(O::Equal, "29/02/2020 10:00"),
         "El valor \"29/02/2020 10:00\" del campo \"Fecha\" no es una fecha válida "
         "(dd/mm/aaaa)."},
        {"begins with on a number", Ent(O::BeginsWith, "1"),
         "El operador \"Empieza por\" solo se aplica a campos de texto (campo \"Entero\")."},
        {"contains on a date", Fec(O::Contains, "1"),
         "El operador \"Contiene\" solo se aplica a campos de texto (campo \"Fecha\")."},
        {"NUL in a text", Txt(O::Equal, QString("a") + QChar(0) + "b"),
         "El valor del campo \"Nombre\" contiene caracteres no permitidos."},
        {"column that is an expression",
         {"SUM(VAL)", "Suma", QbeFieldType::Float, O::Equal, "1"},
         "El campo \"Suma\" no se puede usar en una condición."},
    };
    for (const Case& c : cases) {
        try {
            // A valid criterion goes first, so the refusal has to come from checking the later
            // ones too. The call must throw before it returns a statement; any other exception
            // type escapes the catch and fails the test.
            veltra::BuildQbeStatement("SELECT 1", {Ent(O::Equal, "1"), c.criterion}, 0, {});
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const rtl::EConvertError& e) {
            EXPECT_EQ(e.Message(), c.message) << c.name;
        }
    }
}

// The refusal shows the format with the separator the region types: under de_DE a date is
// 31.12.2024, so "31/12/2024" is refused as "(dd.mm.aaaa)", never as the form it was typed in.
TEST(QbeCondition, ADateRefusalShowsTheRegionsSeparator) {
    // A copy, since FormatSettings() gives access to the settings shared by the whole process.
    const rtl::TFormatSettings saved = rtl::FormatSettings();
    rtl::LoadFormatSettings(QLocale(QStringLiteral("de_DE")));
    // Shows that the German separator is in force before the refusal is tested, and that the SQL
    // keeps its own date form whatever the region.
    EXPECT_EQ(veltra::BuildQbeCondition(Fec(QbeOperator::Equal, "31.12.2024"), {}),
              "FEC_PROC = '2024-12-31 00:00:00'");
    try {
        veltra::BuildQbeCondition(Fec(QbeOperator::Equal, "31/12/2024"), {});
        ADD_FAILURE() << "accepted";
    } catch (const rtl::EConvertError& e) {
        EXPECT_EQ(e.Message(), "El valor \"31/12/2024\" del campo \"Fecha\" no es una fecha "
                               "válida (dd.mm.aaaa).");
    }
    // Put back for the tests that run later in this process: they type dates with slashes and
    // expect "(dd/mm/aaaa)" in the messages.
    rtl::FormatSettings() = saved;
}

TEST(QbeCondition, InsertPosition) {
    struct Case {
        const char* name;
        QString statement;
        QString before; // the text that stays before the conditions
    };
    // The position is that of the first closing clause outside quotes, parentheses and comments,
    // so with GROUP BY, HAVING and ORDER BY present it is GROUP BY's. The blank before the keyword
    // stays on the left side. ORDER_BY and XLIMIT show that a keyword counts only as a whole word,
    // and a final semicolon is left behind the position.
    const Case cases[] = {
        {"end", "SELECT A FROM T WHERE B = 1", "SELECT A FROM T WHERE B = 1"},
        {"order by", "SELECT A FROM T order by A", "SELECT A FROM T "},
        {"order and by on two lines", "SELECT A FROM T ORDER\r\n BY A", "SELECT A FROM T "},
        {"group by first", "SELECT A FROM T GROUP BY A HAVING COUNT(*) > 1 ORDER BY A",
         "SELECT A FROM T "},
        {"limit", "SELECT A FROM T LIMIT 3", "SELECT A FROM T "},
        {"in a literal", "SELECT A FROM T WHERE B = ' ORDER BY '",
         "SELECT A FROM T WHERE B = ' ORDER BY '"},
        {"in a quoted name", "SELECT \"ORDER BY\" FROM T", "SELECT \"ORDER BY\" FROM T"},
        {"in a sub-select", "SELECT A FROM (SELECT A FROM T ORDER BY A) S",
         "SELECT A FROM (SELECT A FROM T ORDER BY A) S"},
        {"in a block comment", "SELECT A /* ORDER BY */ FROM T", "SELECT A /* ORDER BY */ FROM T"},
        {"part of a name", "SELECT ORDER_BY, XLIMIT FROM T", "SELECT ORDER_BY, XLIMIT FROM T"},
        {"semicolon", "SELECT A FROM T;\r\n", "SELECT A FROM T"},
    };
    // With no closing clause the position is the length of the statement, so left() returns all of
    // it.
    for (const Case& c : cases)
        EXPECT_EQ(c.statement.left(veltra::QbeInsertPosition(c.statement)), c.before) << c.name;
}
