// The dataset layer over the application server, on both engines: parameters re-created from a
// replaced statement, locate's options, the closed-dataset error, the toolkit's field conversions,
// persistent, dynamic and calculated fields, data sources and the grid model.
#include "AppServerFixture.h"

#include "db/DataSetModel.h"
#include "db/DataSource.h"
#include "rtl/Errors.h"

#include <QSignalSpy>

using fixture::BackendTest;
using fixture::ErrorOf;
using fixture::ProviderDataSet;

namespace {

// The expected numbers in the tests are worked out from these rows. Company 1 has five prototypes,
// 1, 2, 12, 25 and 30, the last without a name, and company 2 adds one that a lost company filter
// would let in. The movements cover a row of nulls, a date with a time, midnight dates, an unknown
// process code 9, account codes that are not whole numbers and an amount too large for an int.
// Changing a row means recounting the expectations.
const QString kRows = QStringLiteral(R"(
INSERT INTO NM_TPROT (COD_EMPR, COD_PROT, NOM_PROT) VALUES
  (1, 1, 'Administrativo'), (1, 2, 'administración'), (1, 12, 'Operativo'), (1, 25, 'Ventas'),
  (1, 30, NULL), (2, 3, 'De la otra empresa');
INSERT INTO NM_NCIPR (COD_EMPR, COD_IPRO, NOM_IPRO) VALUES
  (1, 1, 'Liquidación mensual'), (1, 2, 'Prima de servicios'), (2, 1, 'Nómina de la otra');
INSERT INTO NM_NCMOV (COD_EMPR, COD_CONT, FEC_PROC, COD_IPRO, COD_CUEN, TIP_CONT, VAL_TRAN) VALUES
  (1, NULL, NULL, 1, NULL, 'N', NULL),
  (1, 7, '2024-01-31 13:45:07', 2, '510506', 'N', 1234.5),
  (1, 8, '2024-02-01 00:00:00', NULL, 'ABC', 'A', -98765.25),
  (1, 9, '2024-02-01 00:00:00', 9, '12.5', 'S', 1e15);
)");

// The prototypes of company 1 by code, with their fields as the data module declares them.
struct Prototypes {
    // Leaves the dataset configured but closed, so a test can add fields or attach a model before
    // it opens it. The server is taken by reference.
    explicit Prototypes(appserver::RemoteServer& server)
        : ds(server, QStringLiteral("DtsPNmProto"), QStringLiteral("QryNmProto")) {
        ds.SetSQL({QStringLiteral("SELECT COD_PROT, NOM_PROT"), QStringLiteral("FROM NM_TPROT"),
                   QStringLiteral("WHERE (COD_EMPR = :P_COD_EMPR)"),
                   QStringLiteral("ORDER BY COD_PROT")});
        ds.ParamByName(QStringLiteral("P_COD_EMPR")).SetAsSmallInt(1);
        // The pointers returned here are kept for the whole test. They stay usable after Close
        // because fields added by hand belong to the dataset's definition, not to one result.
        code = ds.AddField(QStringLiteral("COD_PROT"), db::FieldType::Smallint, 0,
                           QStringLiteral("Código"));
        name = ds.AddField(QStringLiteral("NOM_PROT"), db::FieldType::String, 40,
                           QStringLiteral("Nombre"));
    }
    ProviderDataSet ds;
    db::Field* code;
    db::Field* name;
};

} // namespace

// Gives the suite its name; the fixture supplies the connection and the engine under test.
class DataSet : public BackendTest {};

// Each case starts from the same one-parameter statement with a value already set, replaces the
// text, and checks which parameters remain, what they hold and how many rows the new statement
// returns.
TEST_P(DataSet, ReplacedTextRecreatesItsParameters) {
    auto& server = Connect(kRows);
    const QString head =
        QStringLiteral("SELECT COD_PROT FROM NM_TPROT WHERE COD_EMPR = :P_COD_EMPR");
    struct Case {
        const char* name;
        QString text;
        QStringList names;
        int rows; // with P_COD_EMPR kept at 1 and every new parameter set to 12
        // The :: cast is PostgreSQL syntax that SQLite cannot parse, so that case is skipped
        // there.
        bool pgOnly = false;
    };
    // Row counts follow from the codes 1, 2, 12, 25 and 30. With the new parameter at 12, COD_PROT
    // >= 12 leaves 12, 25 and 30, so 3. In the letter-case test the reused parameter holds 1, so
    // COD_PROT <> 1 leaves 4. Comparing NOM_PROT with a literal also gives 4, because the null
    // name of 30 compares as unknown. The last case drops the company filter and finds just code
    // 12.
    const Case cases[] = {
        {"a name of the old text keeps its value",
         head + " AND COD_PROT >= :P_COD_PROT",
         {"P_COD_EMPR", "P_COD_PROT"},
         3},
        {"any letter case is the same parameter",
         head + " AND COD_PROT <> :p_cod_empr",
         {"P_COD_EMPR"},
         4},
        {"a literal holds no parameter", head + " AND NOM_PROT <> ':P_NOMBRE'", {"P_COD_EMPR"}, 4},
        {"nor a doubled quote inside one",
         head + " AND NOM_PROT <> 'l''x :P_NOMBRE'",
         {"P_COD_EMPR"},
         4},
        {"nor a quoted name",
         "SELECT COD_PROT AS \":P_ALIAS\" FROM NM_TPROT WHERE COD_EMPR = :P_COD_EMPR",
         {"P_COD_EMPR"},
         5},
        {"nor a comment", head + " -- :P_COMENTARIO\r\n/* :P_OTRO */", {"P_COD_EMPR"}, 5},
        {"nor a cast",
         "SELECT COD_PROT FROM NM_TPROT WHERE COD_EMPR = :P_COD_EMPR::smallint AND "
         "COD_PROT::integer < :P_TOPE",
         {"P_COD_EMPR", "P_TOPE"},
         2,
         true},
        {"a name gone is gone",
         "SELECT COD_PROT FROM NM_TPROT WHERE COD_PROT = :P_TOPE",
         {"P_TOPE"},
         1},
    };
    for (const Case& c : cases) {
        if (c.pgOnly && !IsPg())
            continue;
        SCOPED_TRACE(c.name);
        ProviderDataSet ds(server, QStringLiteral("DtsPNmProto"), QStringLiteral("QryNmProto"));
        ds.SetCommandText(head);
        // The value must be set before the text is replaced, or there would be nothing for the
        // replacement to carry over.
        ds.ParamByName(QStringLiteral("P_COD_EMPR")).SetAsSmallInt(1);
        ds.SetCommandText(c.text);
        QStringList names;
        for (int i = 0; i < ds.Params().Count(); ++i)
            names << ds.Params()[i].Name();
        // Compares names in order as well as content, so a parameter used twice must appear once,
        // at its first place and with its first spelling.
        EXPECT_EQ(names, c.names);
        // The last case no longer mentions this parameter, so the search returns null and the
        // check is skipped.
        if (db::Param* kept = ds.Params().FindParam(QStringLiteral("P_COD_EMPR"))) {
            EXPECT_EQ(kept->DataType(), db::FieldType::Smallint);
            EXPECT_EQ(kept->Value(), QVariant(1));
        }
        for (int i = 0; i < ds.Params().Count(); ++i) {
            // Null marks a parameter the new text introduced: it has neither value nor type until
            // one is assigned. The kept parameter holds 1 and is left alone, otherwise the row
            // counts would be those of company 12.
            if (ds.Params()[i].IsNull()) {
                EXPECT_EQ(ds.Params()[i].DataType(), db::FieldType::Unknown);
                ds.Params()[i].SetAsInteger(12);
            }
        }
        ds.Open();
        EXPECT_EQ(ds.RecordCount(), c.rows);
    }
}

// Two replacements in a row, with one parameter set between them and the other after both. If the
// 2 given to P_COD_PROT were lost, the comparison with null would return no rows instead of 12, 25
// and 30.
TEST_P(DataSet, ValueSetBetweenReplacementsSurvivesTheNext) {
    auto& server = Connect(kRows);
    ProviderDataSet ds(server, QStringLiteral("DtsPNmProto"), QStringLiteral("QryNmProto"));
    ds.SetSQL({QStringLiteral("SELECT COD_PROT FROM NM_TPROT"),
               QStringLiteral("WHERE (COD_EMPR = :P_COD_EMPR)")});
    // SetSQL ends every line with CR LF, the last one included, which is why text can be appended
    // directly to CommandText. SQL() splits it back without a trailing empty line.
    EXPECT_EQ(ds.CommandText(), QStringLiteral("SELECT COD_PROT FROM NM_TPROT\r\nWHERE (COD_EMPR = "
                                               ":P_COD_EMPR)\r\n"));
    EXPECT_EQ(ds.SQL(), QStringList({QStringLiteral("SELECT COD_PROT FROM NM_TPROT"),
                                     QStringLiteral("WHERE (COD_EMPR = :P_COD_EMPR)")}));
    ds.SetCommandText(ds.CommandText() + QStringLiteral(" AND (COD_PROT > :P_COD_PROT)"));
    ds.ParamByName(QStringLiteral("P_COD_PROT")).SetAsInteger(2);
    ds.SetCommandText(ds.CommandText() + QStringLiteral(" ORDER BY COD_PROT "));
    ds.ParamByName(QStringLiteral("P_COD_EMPR")).SetAsSmallInt(1);
    ds.Open();
    EXPECT_EQ(ds.RecordCount(), 3);
    // The statement can change only while the dataset is closed; the refusal names the dataset so
    // the user's message tells which one.
    EXPECT_EQ(ErrorOf([&] { ds.SetCommandText(QStringLiteral("SELECT 1 AS A")); }),
              QStringLiteral("QryNmProto: no se puede cambiar la sentencia de un conjunto de "
                             "datos abierto"));
    EXPECT_EQ(ErrorOf([&] { ds.ParamByName(QStringLiteral("P_FALTA")); }),
              QStringLiteral("QryNmProto: No se encontró el parámetro 'P_FALTA'"));
}

// Runs each search from the same starting row, then checks both the returned flag and the row the
// dataset ends on.
TEST_P(DataSet, LocateHonoursItsOptions) {
    Prototypes p(Connect(kRows));
    p.ds.Open();
    struct Case {
        const char* name;
        const char* field;
        QVariant value;
        // The first flag ignores letter case and the second accepts a prefix; {} leaves both off.
        db::LocateOptions options;
        int found; // COD_PROT of the row found; 0 when none (the row stays on 25)
    };
    // Prototypes 1 and 2 share the prefix "admin" but differ in case and ending, which separates
    // the options. "admin" with case kept skips "Administrativo" and lands on 2, while "ADMIN"
    // with both flags stops at 1, the first in order. "ADMINISTRACIÓN" without case reaches 2, so
    // folding must cover the accented letter too. A null value matches the null name of 30.
    const Case cases[] = {
        {"exact text", "NOM_PROT", QStringLiteral("Operativo"), {}, 12},
        {"exact text, other case", "NOM_PROT", QStringLiteral("operativo"), {}, 0},
        {"ignore case", "nom_prot", QStringLiteral("OPERATIVO"), {true, false}, 12},
        {"ignore case, accents kept",
         "NOM_PROT",
         QStringLiteral("ADMINISTRACIÓN"),
         {true, false},
         2},
        {"prefix needs partial key", "NOM_PROT", QStringLiteral("Admin"), {}, 0},
        {"partial key, case kept", "NOM_PROT", QStringLiteral("admin"), {false, true}, 2},
        {"partial key, first in order", "NOM_PROT", QStringLiteral("ADMIN"), {true, true}, 1},
        {"partial key, no match", "NOM_PROT", QStringLiteral("adz"), {true, true}, 0},
        {"null", "NOM_PROT", QVariant(), {}, 30},
        {"integer", "COD_PROT", QVariant(12), {}, 12},
        {"integer as text", "COD_PROT", QStringLiteral("25"), {}, 25},
        {"integer as float", "COD_PROT", QVariant(2.0), {}, 2},
        {"numbers ignore partial key", "COD_PROT", QVariant(1), {true, true}, 1},
        {"missing number", "COD_PROT", QVariant(13), {true, true}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the row back on 25 before each case, so a failed search can be seen to leave it
        // there and no case depends on the one before.
        p.ds.Locate(QStringLiteral("COD_PROT"), 25);
        const bool found = p.ds.Locate(QString::fromUtf8(c.field), c.value, c.options);
        EXPECT_EQ(found, c.found != 0);
        EXPECT_EQ(p.code->AsInteger(), c.found ? c.found : 25);
    }
    // Text that cannot become a number for an integer field is an error, not a search that finds
    // nothing.
    EXPECT_THROW(p.ds.Locate(QStringLiteral("COD_PROT"), QStringLiteral("12x")),
                 rtl::EConvertError);
    EXPECT_EQ(ErrorOf([&] { p.ds.Locate(QStringLiteral("NO_EXISTE"), 1); }),
              QStringLiteral("QryNmProto: no se encontró el campo 'NO_EXISTE'"));
}

// Opens and closes first, so the fields have already been bound to a result when they are read.
// Navigation, position, count, search and field reads must then all fail with the same message.
TEST_P(DataSet, ClosedDataSetRefusesWhatNeedsRows) {
    Prototypes p(Connect(kRows));
    p.ds.Open();
    p.ds.Close();
    const QString closed =
        QStringLiteral("QryNmProto: no se puede realizar esta operación con el conjunto de datos "
                       "cerrado");
    const std::pair<const char*, std::function<void()>> operations[] = {
        {"First", [&] { p.ds.First(); }},
        {"Next", [&] { p.ds.Next(); }},
        {"Prior", [&] { p.ds.Prior(); }},
        {"Last", [&] { p.ds.Last(); }},
        {"Eof", [&] { p.ds.Eof(); }},
        {"Bof", [&] { p.ds.Bof(); }},
        {"RecNo", [&] { p.ds.RecNo(); }},
        {"RecordCount", [&] { p.ds.RecordCount(); }},
        {"Locate", [&] { p.ds.Locate(QStringLiteral("COD_PROT"), 1); }},
        {"AsString", [&] { p.name->AsString(); }},
        {"AsInteger", [&] { p.code->AsInteger(); }},
        {"IsNull", [&] { p.code->IsNull(); }},
    };
    for (const auto& [name, operation] : operations) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ErrorOf(operation), closed);
    }
    // These three still answer on a closed dataset, so callers can test its state without catching
    // an error.
    EXPECT_FALSE(p.ds.Active());
    EXPECT_TRUE(p.ds.IsEmpty());
    EXPECT_EQ(p.ds.FieldCount(), 2); // persistent fields outlive the close
}

// Reads the four movements through every conversion a field offers, then checks how the end flags
// behave.
TEST_P(DataSet, NavigatesAndReadsFieldsAsTheToolkitDoes) {
    auto& server = Connect(kRows);
    ProviderDataSet ds(server, QStringLiteral("DtsPNmIRbto"), QStringLiteral("QryNmIRbto"));
    // The sort by NUM_MOVI gives the movements in the order they were inserted, so record numbers
    // 1 to 4 in the cases match the rows of the seed data.
    ds.SetCommandText(QStringLiteral("SELECT COD_CONT, FEC_PROC, COD_CUEN, VAL_TRAN, TIP_CONT "
                                     "FROM NM_NCMOV ORDER BY NUM_MOVI"));
    ds.Open();
    ASSERT_EQ(ds.RecordCount(), 4);
    EXPECT_TRUE(ds.Bof());
    EXPECT_FALSE(ds.Eof());
    // Currency affects the display text alone: 1234.5 is shown as "$1,234.50" while AsString still
    // gives "1234.5".
    ds.FieldByName(QStringLiteral("VAL_TRAN"))->SetCurrency(true);
    struct Case {
        int recNo;
        const char* field;
        std::function<QVariant(const db::Field&)> read;
        QVariant expected; // a QString "error" for rtl::EConvertError
    };
    // Wrapping every read in a QVariant lets one table hold checks of different result types.
    auto text = [](const db::Field& f) { return QVariant(f.AsString()); };
    auto integer = [](const db::Field& f) { return QVariant(f.AsInteger()); };
    auto real = [](const db::Field& f) { return QVariant(f.AsFloat()); };
    auto display = [](const db::Field& f) { return QVariant(f.DisplayText()); };
    auto variant = [](const db::Field& f) { return f.AsVariant(); };
    auto null = [](const db::Field& f) { return QVariant(f.IsNull()); };
    const QVariant error = QStringLiteral("error");
    // A null reads as empty text, 0 or 0.0, and just AsVariant and IsNull tell it from a real
    // zero. AsInteger cuts the float 1234.5 to 1234, but the text "12.5" is refused as an integer
    // though it converts to a float, and 1e15 is refused because it does not fit an int. A date at
    // midnight is written without its time.
    const Case cases[] = {
        {1, "COD_CONT", null, true},
        {1, "COD_CONT", text, QString()},
        {1, "COD_CONT", integer, 0},
        {1, "FEC_PROC", real, 0.0},
        {1, "COD_CUEN", text, QString()},
        {1, "VAL_TRAN", variant, QVariant()},
        {2, "COD_CONT", text, QStringLiteral("7")},
        {2, "COD_CONT", real, 7.0},
        {2, "COD_CONT", variant, QVariant(7)},
        {2, "FEC_PROC", text, QStringLiteral("31/01/2024 13:45:07")},
        {2, "FEC_PROC", real, rtl::EncodeDate(2024, 1, 31) + rtl::EncodeTime(13, 45, 7, 0)},
        {2, "COD_CUEN", integer, 510506},
        {2, "VAL_TRAN", text, QStringLiteral("1234.5")},
        {2, "VAL_TRAN", integer, 1234},
        {2, "VAL_TRAN", display, QStringLiteral("$1,234.50")},
        {3, "FEC_PROC", text, QStringLiteral("01/02/2024")},
        {3, "COD_CUEN", integer, error},
        {3, "COD_CUEN", real, error},
        {3, "VAL_TRAN", display, QStringLiteral("-$98,765.25")},
        {4, "COD_CUEN", real, 12.5},
        {4, "COD_CUEN", integer, error},
        {4, "VAL_TRAN", text, QStringLiteral("1E15")},
        {4, "VAL_TRAN", integer, error},
        {4, "TIP_CONT", text, QStringLiteral("S")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.recNo << " " << c.field);
        ds.SetRecNo(c.recNo);
        const db::Field& f = *ds.FieldByName(QString::fromUtf8(c.field));
        // The marker is compared before reading, since these reads throw and would give no value
        // to compare.
        if (c.expected == error) {
            EXPECT_THROW(c.read(f), rtl::EConvertError);
            continue;
        }
        const QVariant got = c.read(f);
        // Floats get a small tolerance because a date with a time is a computed sum; the other
        // types must match exactly.
        if (c.expected.metaType().id() == QMetaType::Double)
            EXPECT_NEAR(got.toDouble(), c.expected.toDouble(), 1e-9);
        else
            EXPECT_EQ(got, c.expected) << got.toString().toStdString();
    }
    // Walking off either end sets the flag and keeps the row.
    ds.Last();
    // Last sets the end flag by itself, without a further Next.
    EXPECT_TRUE(ds.Eof());
    ds.Next();
    EXPECT_EQ(ds.RecNo(), 4);
    ds.First();
    ds.Prior();
    EXPECT_TRUE(ds.Bof());
    EXPECT_EQ(ds.RecNo(), 1);
    int seen = 0;
    // Next reports the end when it steps past row 4, not on reaching it, so the usual loop visits
    // the last row as well. First has to clear the flags left by the moves above.
    for (ds.First(); !ds.Eof(); ds.Next())
        ++seen;
    EXPECT_EQ(seen, 4);
}

// Without declared fields, opening builds them from the result's columns and closing removes them,
// so a field pointer must not be kept across a close here.
TEST_P(DataSet, DynamicFieldsFollowEachResult) {
    auto& server = Connect(kRows);
    ProviderDataSet ds(server, QStringLiteral("DtsPGnRelDP"), QStringLiteral("QryGnRelDP"));
    ds.SetCommandText(QStringLiteral("SELECT COD_IPRO, NOM_IPRO FROM NM_NCIPR WHERE COD_EMPR = 1 "
                                     "ORDER BY COD_IPRO"));
    EXPECT_EQ(ds.FieldCount(), 0);
    ds.Open();
    ASSERT_EQ(ds.FieldCount(), 2);
    // PostgreSQL folds unquoted names to lower case, so the name is raised before comparing; the
    // lookup by name ignores case anyway.
    EXPECT_EQ(ds.Fields()[1]->FieldName().toUpper(), QStringLiteral("NOM_IPRO"));
    EXPECT_EQ(ds.Fields()[0]->DataType(), db::FieldType::Smallint);
    EXPECT_EQ(ds.Fields()[1]->Size(), 40);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("nom_ipro"))->AsString(),
              QStringLiteral("Liquidación mensual"));
    ds.Close();
    EXPECT_EQ(ds.FieldCount(), 0);
    EXPECT_EQ(ds.FindField(QStringLiteral("NOM_IPRO")), nullptr);
    ds.SetCommandText(QStringLiteral("SELECT COUNT(*) AS CONTEO FROM NM_NCIPR"));
    ds.Open();
    ASSERT_EQ(ds.FieldCount(), 1);
    // Counts the processes of both companies, two and one.
    EXPECT_EQ(ds.FieldByName(QStringLiteral("CONTEO"))->AsInteger(), 3);
}

// A declared field that the statement does not select stops the open, and the dataset stays closed
// rather than showing an empty column.
TEST_P(DataSet, PersistentFieldMissingFromTheResultFailsTheOpen) {
    Prototypes p(Connect(kRows));
    p.ds.AddField(QStringLiteral("NOM_CORTO"), db::FieldType::String, 10);
    EXPECT_EQ(
        ErrorOf([&] { p.ds.Open(); }),
        QStringLiteral("QryNmProto: el resultado de la sentencia no trae la columna del campo "
                       "'NOM_CORTO'"));
    EXPECT_FALSE(p.ds.Active());
}

// One dataset computes a field by searching another, so the test follows when the handler runs,
// what an error inside it does, and where it leaves the searched dataset.
TEST_P(DataSet, CalcFieldsFollowTheCurrentRow) {
    auto& server = Connect(kRows);
    ProviderDataSet processes(server, QStringLiteral("DtsPNmNcipr"), QStringLiteral("QryNmNcipr"));
    // The company filter matters to the search: company 2 also has a process 1, with another name.
    processes.SetSQL({QStringLiteral("SELECT COD_IPRO, NOM_IPRO"), QStringLiteral("FROM NM_NCIPR"),
                      QStringLiteral("WHERE (COD_EMPR = :P_COD_EMPR)")});
    processes.ParamByName(QStringLiteral("P_COD_EMPR")).SetAsSmallInt(1);
    db::Field* procCode = processes.AddField(QStringLiteral("COD_IPRO"), db::FieldType::Smallint);
    db::Field* procName = processes.AddField(QStringLiteral("NOM_IPRO"), db::FieldType::String, 40);

    ProviderDataSet moves(server, QStringLiteral("DtsPNmNcmov"), QStringLiteral("QryNmNcmov"));
    moves.SetCommandText(QStringLiteral("SELECT COD_IPRO FROM NM_NCMOV ORDER BY NUM_MOVI"));
    db::Field* code = moves.AddField(QStringLiteral("COD_IPRO"), db::FieldType::Smallint);
    // A calculated field is exempt from the column check at open; the statement selects COD_IPRO
    // alone.
    db::Field* name = moves.AddField(QStringLiteral("DtfNmbIpro"), db::FieldType::String, 40,
                                     QString(), db::FieldKind::Calculated);
    int calls = 0;
    moves.OnCalcFields = [&](db::DataSet&) {
        ++calls;
        // Cleared first, so a null code or one that is not found gives an empty name. The codes 1,
        // 2, null and 9 therefore yield two names and two blanks.
        name->SetAsString(QString());
        if (code->IsNull())
            return;
        if (processes.Locate(QStringLiteral("COD_IPRO"), code->AsInteger()))
            name->SetAsString(procName->AsString());
    };
    // The search needs the process list open: without it the open fails with its error.
    EXPECT_EQ(ErrorOf([&] { moves.Open(); }),
              QStringLiteral("QryNmNcipr: no se puede realizar esta operación con el conjunto de "
                             "datos cerrado"));
    EXPECT_FALSE(moves.Active());
    processes.Open();
    // The failed open already ran the handler, so the count restarts here.
    calls = 0;
    moves.Open();
    EXPECT_EQ(calls, 1);
    QStringList names;
    for (; !moves.Eof(); moves.Next())
        names << name->AsString();
    EXPECT_EQ(names, QStringList({QStringLiteral("Liquidación mensual"),
                                  QStringLiteral("Prima de servicios"), QString(), QString()}));
    EXPECT_EQ(calls, 4); // once per row reached; the step past the end computes nothing
    // The null row searched nothing and the failed search for 9 kept the row, so the list still
    // stands on 2.
    EXPECT_EQ(procCode->AsInteger(), 2); // the search moved the process list
    // A calculated field accepts a value only while the handler runs, and a field read from the
    // result refuses it here too.
    EXPECT_THROW(name->SetAsString(QStringLiteral("fuera del evento")), rtl::Exception);
    EXPECT_THROW(code->SetAsString(QStringLiteral("1")), rtl::Exception);
}

// Counts signals to show what each change costs the grid: opening and closing reset the model,
// while moving the row only reports changed data.
TEST_P(DataSet, ModelShowsRowsWithoutMovingTheDataSet) {
    Prototypes p(Connect(kRows));
    // Declared after the dataset, so the source and the model are destroyed before the dataset
    // they point to.
    db::DataSource source;
    db::DataSetModel model;
    source.SetDataSet(&p.ds);
    model.SetDataSource(&source);
    // The spies are attached after the wiring, so the signals of connecting are not counted.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy states(&source, &db::DataSource::StateChanged);
    QSignalSpy changes(&source, &db::DataSource::DataChanged);

    EXPECT_EQ(model.rowCount(), 0);
    // Columns and titles come from the declared fields, which exist before the open and after the
    // close; only the rows need a result.
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Nombre"));
    p.ds.Open();
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(states.count(), 1);
    EXPECT_EQ(changes.count(), 1);
    ASSERT_EQ(model.rowCount(), 5);
    EXPECT_EQ(model.data(model.index(2, 1)).toString(), QStringLiteral("Operativo"));
    EXPECT_EQ(model.data(model.index(3, 0)).toString(), QStringLiteral("25"));
    // The prototype without a name is painted as empty text.
    EXPECT_EQ(model.data(model.index(4, 1)).toString(), QString());
    EXPECT_EQ(p.ds.RecNo(), 1); // reading cells never moves the current row
    p.ds.Next();
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(states.count(), 1);
    p.ds.Close();
    EXPECT_EQ(resets.count(), 2);
    EXPECT_EQ(states.count(), 2);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Código"));
}

// Runs every test above once for each engine the fixture lists, with the engine's name in the
// test's name.
INSTANTIATE_TEST_SUITE_P(Backends, DataSet, testing::ValuesIn(fixture::Backends()),
                         fixture::BackendName);
