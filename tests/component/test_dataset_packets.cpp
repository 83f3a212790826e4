// Datasets that fetch in packets, on both engines: the count of the whole result at open, the rows
// fetched only as they are read or painted, the same rows as a whole fetch in the same order, a
// unidirectional dataset that lets its passed packets go, and on SQLite the read that a scrollable
// result keeps open (writers wait) against the spooled one that ends at open.
#include "AppServerFixture.h"

#include "db/DataSetModel.h"
#include "db/DataSource.h"

#include <QFile>
#include <sqlite3.h>

using fixture::BackendTest;
using fixture::ErrorOf;
using fixture::ProviderDataSet;

namespace {

constexpr int kMovements = 2500; // of company 1; two and a half packets of 1,000

// 2,500 movements of company 1 and 700 of company 2, each with its own amount, so a row lost,
// doubled or taken from the other company shows.
QString Movements() {
    return QStringLiteral(
               "WITH RECURSIVE G(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM G WHERE I < %1) "
               "INSERT INTO NM_NCMOV (COD_EMPR, COD_CONT, FEC_PROC, COD_IPRO, COD_CONC, COD_CUEN, "
               "TIP_CONT, VAL_TRAN, NAT_TRAN) SELECT CASE WHEN I <= %2 THEN 1 ELSE 2 END, I %% 7, "
               "'2024-01-15 00:00:00', 1, 100, '5105' || (I %% 13), 'N', I, 'D' FROM G")
        .arg(kMovements + 700)
        .arg(kMovements)
        .replace(QStringLiteral("%%"), QStringLiteral("%"));
}

QString PgMovements() {
    return QStringLiteral(
               "INSERT INTO NM_NCMOV (COD_EMPR, COD_CONT, FEC_PROC, COD_IPRO, COD_CONC, "
               "COD_CUEN, TIP_CONT, VAL_TRAN, NAT_TRAN) SELECT CASE WHEN I <= %2 THEN "
               "1 ELSE 2 END, I % 7, TIMESTAMP '2024-01-15', 1, 100, '5105' || (I % 13), "
               "'N', I, 'D' FROM generate_series(1, %1) I")
        .arg(kMovements + 700)
        .arg(kMovements);
}

const QString kPreview = QStringLiteral(
    "SELECT COD_CONT, FEC_PROC, COD_CUEN, VAL_TRAN FROM NM_NCMOV WHERE (FEC_PROC >= :P_FEC_INIC) "
    "AND (FEC_PROC <= :P_FEC_FINA) ORDER BY VAL_TRAN\r\n");

void SetJanuary(db::DataSet& ds) {
    ds.ParamByName(QStringLiteral("P_FEC_INIC")).SetAsDateTime(rtl::EncodeDate(2024, 1, 1));
    ds.ParamByName(QStringLiteral("P_FEC_FINA")).SetAsDateTime(rtl::EncodeDate(2024, 1, 31));
}

} // namespace

class Packets : public BackendTest {
protected:
    appserver::RemoteServer& Build() {
        appserver::RemoteServer& s = Connect(QString());
        OwnerExec(IsPg() ? PgMovements() : Movements());
        return s;
    }
};

TEST_P(Packets, TheCountIsTheWholeResultAndEveryRowComesOnceInOrder) {
    appserver::RemoteServer& server = Build();
    struct Case {
        const char* name;
        bool uniDirectional;
    };
    for (const Case c :
         {Case{"scrollable (the preview)", false}, Case{"read once forward (the summary)", true}}) {
        SCOPED_TRACE(c.name);
        ProviderDataSet ds(server, QStringLiteral("DtsPNmIRbto"), QStringLiteral("QryNmIRbto"));
        ds.SetCommandText(kPreview);
        SetJanuary(ds);
        ds.SetPacketRecords(1000);
        ds.SetUniDirectional(c.uniDirectional);
        ds.Open();
        EXPECT_EQ(ds.RecordCount(), kMovements);
        EXPECT_EQ(ds.FetchedCount(), 1000); // the first packet only
        const db::Field* value = ds.FieldByName(QStringLiteral("VAL_TRAN"));
        int expected = 1;
        for (; !ds.Eof(); ds.Next())
            ASSERT_EQ(value->AsFloat(), expected++);
        EXPECT_EQ(expected - 1, kMovements);
        EXPECT_EQ(ds.FetchedCount(), kMovements);
        ds.Close();
    }
}

TEST_P(Packets, AUniDirectionalDataSetLetsItsPassedRowsGo) {
    ProviderDataSet ds(Build(), QStringLiteral("DtsPNmIRbto"), QStringLiteral("QryNmNcmov"));
    ds.SetCommandText(kPreview);
    SetJanuary(ds);
    ds.SetPacketRecords(1000);
    ds.SetUniDirectional(true);
    ds.Open();
    const db::Field* value = ds.FieldByName(QStringLiteral("VAL_TRAN"));
    ds.SetRecNo(1500);
    EXPECT_EQ(value->AsFloat(), 1500);
    const QString passed = QStringLiteral("QryNmNcmov: el conjunto de datos se lee una sola vez "
                                          "hacia adelante; la fila ya no está disponible");
    EXPECT_EQ(ErrorOf([&] { value->AsStringAt(10); }), passed);
    EXPECT_EQ(ErrorOf([&] { ds.First(); }), passed);
    EXPECT_EQ(ErrorOf([&] { ds.Prior(); }), passed);
    EXPECT_TRUE(ErrorOf([&] {
                    ds.Locate(QStringLiteral("VAL_TRAN"), 3);
                }).contains(QStringLiteral("una sola vez hacia adelante")));
    EXPECT_EQ(value->AsFloat(), 1500); // still on its row
    ds.Last();
    EXPECT_EQ(value->AsFloat(), kMovements);
}

TEST_P(Packets, TheGridCountsEveryRowAndFetchesWhatItShows) {
    ProviderDataSet ds(Build(), QStringLiteral("DtsPNmIRbto"), QStringLiteral("QryNmIRbto"));
    ds.SetCommandText(kPreview);
    SetJanuary(ds);
    ds.SetPacketRecords(1000);
    db::DataSource source;
    db::DataSetModel model;
    source.SetDataSet(&ds);
    model.SetDataSource(&source);
    ds.Open();
    EXPECT_EQ(model.rowCount(), kMovements);
    EXPECT_EQ(model.data(model.index(0, 3)).toString(), QStringLiteral("1"));
    EXPECT_EQ(ds.FetchedCount(), 1000);
    // The last row, as a grid scrolled to its end paints it; the rows before stay readable.
    EXPECT_EQ(model.data(model.index(kMovements - 1, 3)).toString(), QString::number(kMovements));
    EXPECT_EQ(ds.FetchedCount(), kMovements);
    EXPECT_EQ(model.data(model.index(1200, 3)).toString(), QStringLiteral("1201"));
    EXPECT_EQ(ds.RecNo(), 1); // painting never moves the current row
}

INSTANTIATE_TEST_SUITE_P(Backends, Packets, testing::ValuesIn(fixture::Backends()),
                         fixture::BackendName);

// What the payroll's writers see on SQLite: a scrollable result keeps the read of its count open
// until its last row is fetched (or it closes), so a writer waits; a result read once forward is
// read whole at open, so the writer waits only for the open.
TEST(PacketsOnSqlite, AScrollableResultHoldsTheReadUntilItsLastRowTheSpoolOnlyAtOpen) {
    const auto dir = testenv::NewTempDir();
    const QString path = testdb::SqliteFromSchema(dir->path(), Movements());
    auto connection = appserver::Connection::Open({QStringLiteral("sqlite"), path, {}, {}, {}});
    appserver::RemoteServer server(*connection, fixture::kServerName);
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &writer, SQLITE_OPEN_READWRITE,
                              nullptr),
              SQLITE_OK);
    int code = 0;
    auto write = [&] {
        const QByteArray sql = QStringLiteral("INSERT INTO NM_TPROT (COD_EMPR, COD_PROT, NOM_PROT) "
                                              "VALUES (1, %1, 'x')")
                                   .arg(++code)
                                   .toUtf8();
        return sqlite3_exec(writer, sql.constData(), nullptr, nullptr, nullptr);
    };
    for (bool forward : {false, true}) {
        SCOPED_TRACE(forward ? "read once forward" : "scrollable");
        ProviderDataSet ds(server, QStringLiteral("DtsPNmIRbto"), QStringLiteral("QryNmIRbto"));
        ds.SetCommandText(kPreview);
        SetJanuary(ds);
        ds.SetPacketRecords(1000);
        ds.SetUniDirectional(forward);
        ds.Open();
        EXPECT_EQ(write(), forward ? SQLITE_OK : SQLITE_BUSY);
        ds.SetRecNo(2000);
        EXPECT_EQ(write(), forward ? SQLITE_OK : SQLITE_BUSY);
        ds.Last(); // the last packet: the read ends
        EXPECT_EQ(write(), SQLITE_OK);
        EXPECT_EQ(ds.RecordCount(), kMovements);
    }
    // Closed before its end, a scrollable result ends its read too.
    {
        ProviderDataSet ds(server, QStringLiteral("DtsPNmIRbto"), QStringLiteral("QryNmIRbto"));
        ds.SetCommandText(kPreview);
        SetJanuary(ds);
        ds.SetPacketRecords(1000);
        ds.Open();
        EXPECT_EQ(write(), SQLITE_BUSY);
        ds.Close();
        EXPECT_EQ(write(), SQLITE_OK);
    }
    sqlite3_close(writer);
}
