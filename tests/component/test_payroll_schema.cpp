// The payroll schema on both engines: a row naming only the columns the interface reads is
// accepted, the columns have the types of the module's fields, and every statement of the data
// module prepares (and, on SQLite, finds its rows through an index).
#include "support/TestDatabase.h"
#include "support/TestEnv.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <memory>
#include <sqlite3.h>

namespace {

// The strings are spliced straight into the SQL, so they must be valid on both engines. The column
// list is used twice, for the INSERT and for the SELECT that reads the row back, so values and
// expected must follow its order.
struct InsertCase {
    const char* table;
    const char* columns;
    const char* values;
    // A SQL NULL is written as QString(), as for TEL_FAXI. QString treats a null and an empty
    // string as equal, so the comparison does not tell the two apart.
    QStringList expected; // the listed columns read back, in the helpers' text form
};

// Each table appears once, because the test expects exactly one row after its insert. The NM_CONTR
// row of employee 507 and the NM_NCMCO row of account 23809501 are also the first halves of the
// duplicate checks that follow the loop, so changing those keys changes the counts there.
const std::vector<InsertCase>& InsertCases() {
    static const std::vector<InsertCase> cases = {
        {"GN_EMPRE", "COD_EMPR, NOM_EMPR", "1, 'BRIVANTA S.A.S.'", {"1", "BRIVANTA S.A.S."}},
        {"NM_NCMOV",
         "COD_EMPR, COD_CONT, FEC_PROC, COD_IPRO, COD_CONC, COD_CUEN, TIP_CONT, VAL_TRAN, "
         "NAT_TRAN, COD_TERC, COD_TREL, CCO_RELA, CAM_RELA",
         "1, 3, '2024-01-31 00:00:00', 1, 120, '51050601', 'N', 2500000.5, 'D', 900123456, "
         "'900123456', 'CC-101', 'SUELDO'",
         {"1", "3", "2024-01-31 00:00:00", "1", "120", "51050601", "N", "2500000.5", "D",
          "900123456", "900123456", "CC-101", "SUELDO"}},
        {"NM_NCIPR",
         "COD_EMPR, COD_IPRO, NOM_IPRO",
         "1, 1, 'LIQUIDACION MENSUAL'",
         {"1", "1", "LIQUIDACION MENSUAL"}},
        {"NM_TPROT", "COD_EMPR, COD_PROT, NOM_PROT", "1, 1, 'TERCEROS'", {"1", "1", "TERCEROS"}},
        {"NM_PROTO", "COD_EMPR, COD_PROT, COD_CONC", "1, 1, 120", {"1", "1", "120"}},
        {"NM_NCMCO",
         "COD_EMPR, COD_CONT, COD_CUEN, COD_CLAV",
         "1, 3, '23809501', '99'",
         {"1", "3", "23809501", "99"}},
        {"BI_EMPLE",
         "COD_EMPR, COD_EMPL, NOM_EMPL, APE_EMPL, DIR_RESI, PAI_RESI, DTO_RESI, MPI_RESI, "
         "EEE_MAIL, TEL_FAXI, TEL_RESI, TEL_TRAB",
         "1, 507, 'LUCÍA', 'DE LA CRUZ MUÑOZ', 'CALLE 5 NO 10-20', 1, 5, 1, 'lucia@correo.co', "
         "NULL, '6015550101', '6015550102'",
         {"1", "507", "LUCÍA", "DE LA CRUZ MUÑOZ", "CALLE 5 NO 10-20", "1", "5", "1",
          "lucia@correo.co", QString(), "6015550101", "6015550102"}},
        {"NM_CONTR",
         "COD_EMPR, COD_EMPL, FEC_INGR",
         "1, 507, '2024-03-01 00:00:00'",
         {"1", "507", "2024-03-01 00:00:00"}},
        {"GN_TERCE", "COD_EMPR, COD_TERC, DIG_VERI", "1, 507, 3", {"1", "507", "3"}},
        {"GN_DIVIP",
         "COD_PAIS, COD_DPTO, COD_MPIO, COD_LOCA, NOM_MPIO",
         "1, 5, 1, 0, 'VILLA NUEVA'",
         {"1", "5", "1", "0", "VILLA NUEVA"}},
        {"GN_PAISE", "COD_PAIS, NOM_PAIS", "1, 'COLOMBIA'", {"1", "COLOMBIA"}},
        {"GN_RELDP",
         "COD_PAIS, COD_DPTO, COD_MPIO, PAI_RELA, DTO_RELA, MPI_RELA",
         "1, 5, 1, '169', '05', '05001'",
         {"1", "5", "1", "169", "05", "05001"}},
    };
    return cases;
}

// One database of either engine, built from the schema.
class Database {
public:
    // The fixture deletes either engine through a pointer to this base, which needs a virtual
    // destructor.
    virtual ~Database() = default;
    // The date-time test relies on a refused statement surfacing as std::runtime_error.
    virtual void Exec(const QString& sql) = 0;
    virtual testdb::Rows Query(const QString& sql) = 0;
};

class SqliteDatabase : public Database {
public:
    // The path is built from the directory, so this depends on m_dir being initialised first.
    // Members are initialised in declaration order, whatever the order written here.
    SqliteDatabase()
        : m_dir(testenv::NewTempDir()), m_path(testdb::SqliteFromSchema(m_dir->path())) {}
    void Exec(const QString& sql) override { testdb::SqliteExec(m_path, sql); }
    testdb::Rows Query(const QString& sql) override { return testdb::SqliteQuery(m_path, sql); }
    const QString& Path() const { return m_path; }

private:
    // Must stay declared before m_path, whose initialiser reads it. QTemporaryDir removes its
    // directory when destroyed, so it is held for as long as the path is in use.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};

class PostgresDatabase : public Database {
public:
    PostgresDatabase() : m_db(testdb::PostgresFromSchema()) {}
    void Exec(const QString& sql) override { m_db.Exec(sql); }
    testdb::Rows Query(const QString& sql) override { return m_db.Query(sql); }
    const testdb::PgDatabase& Db() const { return m_db; }

private:
    testdb::PgDatabase m_db;
};

// The parameter is the engine's name. GoogleTest makes a new fixture object for each test, so rows
// inserted by one test are not in the database another one gets.
class PayrollSchema : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        // Any parameter other than this exact text selects SQLite, so the literal must match the
        // one in the instantiation at the end.
        if (QString::fromLatin1(GetParam()) == u"postgresql") {
            // A skip in SetUp returns from it and keeps the test body from running, so the null
            // m_db left behind is not dereferenced.
            if (!testdb::PgAvailable())
                GTEST_SKIP() << "no PostgreSQL test server";
            m_db = std::make_unique<PostgresDatabase>();
        } else {
            m_db = std::make_unique<SqliteDatabase>();
        }
    }
    std::unique_ptr<Database> m_db;
};

// The inserts prove that no unlisted column is mandatory without a default: such a column would
// make the engine refuse the row. Reading the row back then shows that the values survive storage
// unchanged, including accents, the decimal part of 2500000.5 and the NULL.
TEST_P(PayrollSchema, RowNamingOnlyTheListedColumnsIsAccepted) {
    for (const InsertCase& c : InsertCases()) {
        SCOPED_TRACE(c.table);
        // Only the values go through fromUtf8, since they hold accented text such as LUCÍA, which
        // a Latin-1 reading would split into wrong characters. The three arguments are given in
        // one arg() call, so text inserted for one marker is not searched for further markers.
        m_db->Exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                       .arg(QLatin1String(c.table), QLatin1String(c.columns),
                            QString::fromUtf8(c.values)));
        const testdb::Rows rows =
            m_db->Query(QStringLiteral("SELECT %1 FROM %2")
                            .arg(QLatin1String(c.columns), QLatin1String(c.table)));
        // This must be an ASSERT, because first() on an empty list is invalid. The comparison
        // after it is an EXPECT, so one wrong value does not keep the remaining tables from being
        // checked.
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows.first(), c.expected);
    }
    // A rehire: a second contract of the same employee, again naming only the listed columns.
    m_db->Exec(QStringLiteral("INSERT INTO NM_CONTR (COD_EMPR, COD_EMPL, FEC_INGR) "
                              "VALUES (1, 507, '2024-09-16 00:00:00')"));
    // One contract comes from InsertCases (2024-03-01) and one from the insert above, hence 2. A
    // unique key on company and employee would already have refused the second insert.
    EXPECT_EQ(m_db->Query(QStringLiteral("SELECT COUNT(*) FROM NM_CONTR WHERE COD_EMPL = 507")),
              testdb::Rows{{"2"}});
    // Two keys for one account: the lookup takes the first one, so the schema must allow both.
    m_db->Exec(QStringLiteral("INSERT INTO NM_NCMCO (COD_EMPR, COD_CONT, COD_CUEN, COD_CLAV) "
                              "VALUES (1, 3, '23809501', '20')"));
    // Counts the whole table: key '99' from InsertCases and key '20' from the insert above, both
    // for company 1, type 3 and account 23809501.
    EXPECT_EQ(m_db->Query(QStringLiteral("SELECT COUNT(*) FROM NM_NCMCO")), testdb::Rows{{"2"}});
}

// The module's field types: 16-bit, 32-bit, double, date-time, fixed text of N characters.
struct ColumnType {
    const char* table;
    const char* column;
    // The width is read from the sixth character on, so exactly "char " must precede it: "char 30"
    // gives "30".
    const char* kind; // "int16", "int32", "double", "datetime" or the text width as "char N"
};

// One list serves both engines, each test translating the kind into its engine's own type name.
// The same code can differ in width between tables: COD_PAIS is int16 in GN_DIVIP but int32 in
// GN_RELDP. A kind outside the four named ones falls into the text branch, so a misspelt one fails
// the comparison instead of being passed over.
const ColumnType kFieldTypes[] = {
    {"NM_NCMOV", "COD_EMPR", "int16"},    {"NM_NCMOV", "COD_CONT", "int16"},
    {"NM_NCMOV", "FEC_PROC", "datetime"}, {"NM_NCMOV", "COD_IPRO", "int16"},
    {"NM_NCMOV", "COD_CUEN", "char 30"},  {"NM_NCMOV", "TIP_CONT", "char 1"},
    {"NM_NCMOV", "VAL_TRAN", "double"},   {"NM_NCMOV", "NAT_TRAN", "char 1"},
    {"NM_NCMOV", "COD_TERC", "double"},   {"NM_NCMOV", "COD_TREL", "char 30"},
    {"NM_NCMOV", "CCO_RELA", "char 30"},  {"NM_NCMOV", "CAM_RELA", "char 20"},
    {"NM_NCIPR", "COD_IPRO", "int16"},    {"NM_NCIPR", "NOM_IPRO", "char 40"},
    {"NM_TPROT", "COD_PROT", "int16"},    {"NM_TPROT", "NOM_PROT", "char 40"},
    {"NM_NCMCO", "COD_CONT", "int16"},    {"NM_NCMCO", "COD_CUEN", "char 30"},
    {"NM_NCMCO", "COD_CLAV", "char 15"},  {"BI_EMPLE", "COD_EMPL", "double"},
    {"BI_EMPLE", "NOM_EMPL", "char 25"},  {"BI_EMPLE", "APE_EMPL", "char 40"},
    {"BI_EMPLE", "DIR_RESI", "char 100"}, {"BI_EMPLE", "PAI_RESI", "int16"},
    {"BI_EMPLE", "DTO_RESI", "int16"},    {"BI_EMPLE", "MPI_RESI", "int16"},
    {"BI_EMPLE", "EEE_MAIL", "char 250"}, {"BI_EMPLE", "TEL_FAXI", "char 20"},
    {"BI_EMPLE", "TEL_RESI", "char 20"},  {"BI_EMPLE", "TEL_TRAB", "char 20"},
    {"NM_CONTR", "COD_EMPL", "double"},   {"NM_CONTR", "FEC_INGR", "datetime"},
    {"GN_TERCE", "COD_TERC", "double"},   {"GN_TERCE", "DIG_VERI", "int16"},
    {"GN_DIVIP", "COD_PAIS", "int16"},    {"GN_DIVIP", "COD_DPTO", "int16"},
    {"GN_DIVIP", "COD_MPIO", "int16"},    {"GN_DIVIP", "COD_LOCA", "int16"},
    {"GN_DIVIP", "NOM_MPIO", "char 30"},  {"GN_PAISE", "NOM_PAIS", "char 40"},
    {"GN_RELDP", "COD_PAIS", "int32"},    {"GN_RELDP", "COD_DPTO", "int32"},
    {"GN_RELDP", "COD_MPIO", "int32"},
};

// SQLite does not enforce a declared type such as CHAR(30), but it keeps the declaration's text,
// and that text is what is compared here.
TEST(PayrollSchemaTypes, SqliteDeclaresTheFieldTypes) {
    SqliteDatabase db;
    for (const ColumnType& c : kFieldTypes) {
        SCOPED_TRACE(std::string(c.table) + "." + c.column);
        const QString kind = QLatin1String(c.kind);
        // For example, "char 30" becomes CHAR(30) and "int16" becomes SMALLINT. The text must
        // match the schema's spelling, so an equivalent synonym in the schema would fail.
        const QString expected = kind == u"int16"    ? QStringLiteral("SMALLINT")
                                 : kind == u"int32"  ? QStringLiteral("INTEGER")
                                 : kind == u"double" ? QStringLiteral("DOUBLE")
                                 : kind == u"datetime"
                                     ? QStringLiteral("TIMESTAMP")
                                     : QStringLiteral("CHAR(%1)").arg(kind.mid(5));
        // A missing column gives no rows rather than an error, and the comparison with one
        // expected row then fails.
        EXPECT_EQ(
            db.Query(QStringLiteral("SELECT type FROM pragma_table_info('%1') WHERE name = '%2'")
                         .arg(QLatin1String(c.table), QLatin1String(c.column))),
            testdb::Rows{{expected}});
    }
}

TEST(PayrollSchemaTypes, PostgresDeclaresTheFieldTypes) {
    if (!testdb::PgAvailable())
        GTEST_SKIP() << "no PostgreSQL test server";
    PostgresDatabase db;
    for (const ColumnType& c : kFieldTypes) {
        SCOPED_TRACE(std::string(c.table) + "." + c.column);
        const QString kind = QLatin1String(c.kind);
        // The pair is the type name and the maximum length. PostgreSQL reports a length for
        // character columns and NULL for the numeric and timestamp ones, so "char 30" expects
        // "character" with "30", and "int16" expects "smallint" with a null text.
        const QStringList expected =
            kind == u"int16"      ? QStringList{"smallint", QString()}
            : kind == u"int32"    ? QStringList{"integer", QString()}
            : kind == u"double"   ? QStringList{"double precision", QString()}
            : kind == u"datetime" ? QStringList{"timestamp without time zone", QString()}
                                  : QStringList{"character", kind.mid(5)};
        // PostgreSQL folds unquoted identifiers to lower case and the catalog holds the folded
        // names, so without lower() the upper-case names in the list would match nothing.
        EXPECT_EQ(db.Query(QStringLiteral("SELECT data_type, character_maximum_length "
                                          "FROM information_schema.columns WHERE table_name = "
                                          "lower('%1') AND column_name = lower('%2')")
                               .arg(QLatin1String(c.table), QLatin1String(c.column))),
                  testdb::Rows{expected});
    }
}

// SQLite compares date-times as texts, which is only date order when every value has one shape.
TEST(PayrollSchemaTypes, SqliteStoresDateTimesOnlyWithTheirTime) {
    struct Case {
        const char* name;
        const char* literal;
        bool accepted;
    };
    // Each refused form would break a text comparison. '2024-01-31' sorts before '2024-01-31
    // 00:00:00', so a range starting at that midnight would miss it. A 'T' sorts after a space, so
    // the T form of midnight lands after '2024-01-31 23:59:59'. '31/01/2024' sorts after any text
    // starting with 2024, and SQLite orders numbers before texts.
    const Case cases[] = {
        {"date and time", "'2024-01-31 00:00:00'", true},
        {"null", "NULL", true},
        {"date alone", "'2024-01-31'", false},
        {"regional date", "'31/01/2024'", false},
        {"ISO with T", "'2024-01-31T00:00:00'", false},
        {"day count", "45322.0", false},
    };
    SqliteDatabase db;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both date-time columns are tried with each literal. Accepted rows stay in the database,
        // so the NULL case adds a second contract for employee 1 and also needs the schema to
        // allow that repetition.
        for (const QString& sql :
             {QStringLiteral("INSERT INTO NM_NCMOV (COD_EMPR, FEC_PROC) VALUES (1, %1)"),
              QStringLiteral(
                  "INSERT INTO NM_CONTR (COD_EMPR, COD_EMPL, FEC_INGR) VALUES (1, 1, %1)")}) {
            bool accepted = true;
            // A refusal is an expected outcome here, so it is turned into a flag and compared. An
            // exception of another type is not caught and fails the test.
            try {
                db.Exec(sql.arg(QLatin1String(c.literal)));
            } catch (const std::runtime_error&) {
                accepted = false;
            }
            EXPECT_EQ(accepted, c.accepted) << sql.toStdString();
        }
    }
}

// The text keeps its named parameters and the main. prefix, which SQLite accepts as they stand;
// the PostgreSQL test rewrites both before use.
struct Statement {
    const char* name;
    const char* text;
    bool lookup; // run once per line or per employee: must find its rows through an index
};

// The data module's statements as sent, the movement ones inside the company scope the
// application server puts around them, and the summarized statement composed for "Nómina".
const Statement kStatements[] = {
    {"preview",
     "WITH NM_NCMOV AS (SELECT * FROM main.NM_NCMOV WHERE COD_EMPR = :P_SCOPE_EMPR)\r\n"
     "SELECT COD_CONT, FEC_PROC, COD_IPRO, COD_CUEN,\r\nTIP_CONT, VAL_TRAN, NAT_TRAN, COD_TREL, "
     "CCO_RELA,\r\nCAM_RELA\r\nFROM NM_NCMOV\r\nWHERE (FEC_PROC >= :P_FEC_INIC) AND\r\n"
     "(FEC_PROC <= :P_FEC_FINA)\r\n",
     true},
    {"summarized for Nomina",
     "WITH NM_NCMOV AS (SELECT * FROM main.NM_NCMOV WHERE COD_EMPR = :P_SCOPE_EMPR)\r\n"
     " SELECT COD_CONT, FEC_PROC, COD_IPRO, COD_CUEN,  TIP_CONT, COD_TERC, COD_TREL, CCO_RELA, "
     "NAT_TRAN,  SUM (VAL_TRAN) AS VAL_TRAN  FROM NM_NCMOV WHERE (FEC_PROC >= :P_FEC_INIC) AND\r\n"
     "(FEC_PROC <= :P_FEC_FINA)\r\n AND (TIP_CONT = 'N')  AND NOT (NM_NCMOV.COD_CONC IN (SELECT "
     "NM_PROTO.COD_CONC FROM NM_PROTO WHERE (NM_PROTO.COD_EMPR = NM_NCMOV.COD_EMPR) AND "
     "(NM_PROTO.COD_PROT = :P_COD_PROT)))  GROUP BY COD_CONT, FEC_PROC, COD_IPRO, COD_CUEN,  "
     "TIP_CONT, COD_TERC, COD_TREL, CCO_RELA, NAT_TRAN ",
     false},
    {"processes",
     "SELECT COD_IPRO, NOM_IPRO\r\nFROM NM_NCIPR\r\nWHERE (COD_EMPR = :P_COD_EMPR)\r\n", true},
    {"prototype",
     "SELECT COD_PROT, NOM_PROT\r\nFROM NM_TPROT\r\nWHERE (COD_EMPR = :P_COD_EMPR) AND\r\n"
     "(COD_PROT = :P_COD_PROT)\r\n",
     true},
    {"hired employees",
     "SELECT C.COD_EMPL, E.NOM_EMPL, E.APE_EMPL, E.DIR_RESI,\r\nE.PAI_RESI, E.DTO_RESI, "
     "E.MPI_RESI, E.EEE_MAIL, E.TEL_FAXI,\r\nT.DIG_VERI, E.TEL_RESI, E.TEL_TRAB\r\n"
     "FROM BI_EMPLE E, NM_CONTR C, GN_TERCE T\r\nWHERE (E.COD_EMPR = C.COD_EMPR) AND\r\n"
     "(E.COD_EMPL = C.COD_EMPL) AND\r\n(E.COD_EMPR = T.COD_EMPR) AND\r\n"
     "(E.COD_EMPL = T.COD_TERC) AND\r\n(C.COD_EMPR = :P_COD_EMPR) AND\r\n"
     "(C.FEC_INGR >= :P_FEC_INIC) AND\r\n(C.FEC_INGR <= :P_FEC_FINA)\r\n"
     "ORDER BY C.COD_EMPL, E.NOM_EMPL, E.APE_EMPL\r\n",
     true},
    {"contract count",
     "SELECT COUNT (*) AS CONTEO\r\nFROM NM_CONTR\r\nWHERE (COD_EMPR = :P_COD_EMPR) AND\r\n"
     "(COD_EMPL = :P_COD_EMPL)\r\n",
     true},
    {"municipality",
     "SELECT D.COD_PAIS, P.NOM_PAIS, D.COD_DPTO, D.COD_MPIO, D.NOM_MPIO\r\n"
     "FROM GN_DIVIP D, GN_PAISE P\r\nWHERE (D.COD_PAIS = P.COD_PAIS) AND\r\n"
     "(D.COD_PAIS = :P_COD_PAIS) AND\r\n(D.COD_DPTO = :P_COD_DPTO) AND\r\n"
     "(D.COD_MPIO = :P_COD_MPIO) AND\r\n(D.COD_LOCA = 0)\r\n",
     true},
    {"related codes",
     "SELECT PAI_RELA, DTO_RELA, MPI_RELA\r\nFROM GN_RELDP\r\nWHERE (COD_PAIS = :P_COD_PAIS) "
     "AND\r\n"
     "(COD_DPTO = :P_COD_DPTO) AND\r\n(COD_MPIO = :P_COD_MPIO)\r\n",
     true},
    {"account key",
     "SELECT COD_CLAV\r\nFROM NM_NCMCO\r\nWHERE (COD_EMPR = :P_COD_EMPR) AND\r\n"
     "(COD_CONT = :P_COD_CONT) AND\r\n(COD_CUEN = :P_COD_CUEN)\r\n",
     true},
};

// EXPLAIN QUERY PLAN compiles the statement without running it, so the tables can be empty and the
// parameters unbound. A misspelt table or column already fails at this point, also for the
// statement not marked as a lookup.
TEST(PayrollSchemaStatements, SqliteLookupsSearchAnIndex) {
    SqliteDatabase db;
    for (const Statement& s : kStatements) {
        SCOPED_TRACE(s.name);
        const testdb::Rows plan =
            db.Query(QStringLiteral("EXPLAIN QUERY PLAN ") + QString::fromUtf8(s.text));
        ASSERT_FALSE(plan.isEmpty());
        // The summarized statement runs over a whole period rather than once per line or employee,
        // so it only has to compile and a scan is accepted.
        if (!s.lookup)
            continue;
        // The last column of a plan row is its description. A table reached by key reads SEARCH,
        // while SCAN means walking the whole table or the whole index. A join has a step for each
        // table, so one unindexed table among the three of "hired employees" is enough to fail.
        // Sorting steps do not start with SCAN and pass.
        for (const QStringList& step : plan)
            EXPECT_FALSE(step.last().startsWith(u"SCAN")) << step.last().toStdString();
    }
}

// PREPARE makes the server resolve tables, columns and operators and infer the parameter types
// without running the statement, so no data or parameter values are needed.
TEST(PayrollSchemaStatements, PostgresPreparesEveryStatement) {
    if (!testdb::PgAvailable())
        GTEST_SKIP() << "no PostgreSQL test server";
    PostgresDatabase db;
    for (const Statement& s : kStatements) {
        SCOPED_TRACE(s.name);
        // The server's form: the schema is public and parameters are positional.
        QString text = QString::fromUtf8(s.text).replace(QStringLiteral("main.NM_NCMOV"),
                                                         QStringLiteral("public.NM_NCMOV"));
        // Distinct names in order of first appearance; the index plus one becomes the position. In
        // "hired employees" P_COD_EMPR becomes $1, P_FEC_INIC $2 and P_FEC_FINA $3.
        QStringList names;
        static const QRegularExpression param(QStringLiteral(":(P_[A-Z_]+)"));
        for (auto it = param.globalMatch(text); it.hasNext();) {
            const QString name = it.next().captured(1);
            // A name used more than once must keep a single number, since the replacement below
            // changes all its occurrences together.
            if (!names.contains(name))
                names.append(name);
        }
        // The word boundary keeps a name from matching the start of a longer one. In a QString
        // replacement a captured group is written with a backslash, so "$1" is inserted literally.
        for (qsizetype i = 0; i < names.size(); ++i)
            text.replace(QRegularExpression(QStringLiteral(":%1\\b").arg(names[i])),
                         QStringLiteral("$%1").arg(i + 1));
        // The name probe is released in the same call, because a second PREPARE under a name still
        // in use on the connection is an error. If the PREPARE itself fails, the name is not taken
        // and the next statement can still be tried.
        EXPECT_NO_THROW(db.Db().Exec(QStringLiteral("PREPARE probe AS ") + text +
                                     QStringLiteral(";DEALLOCATE probe")));
    }
}

// The engine's name also becomes the suffix of the test name, which GoogleTest limits to letters,
// digits and underscores. This applies to the PayrollSchema tests; the plain TEST cases above pick
// their engine themselves and run once.
INSTANTIATE_TEST_SUITE_P(Backends, PayrollSchema, testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
