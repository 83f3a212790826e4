// The remote dataset and its connection: reaching the server that the session globals name,
// the company that a request carries (the application object's tag when the dataset opens), and
// the errors, which are raised and never name the password.
#include "VeltraSession.h"

#include "rtl/DateTime.h"
#include "veltra/SClientDataSet.h"
#include "veltra/SDCOMConnection.h"

#include <gtest/gtest.h>

using veltratest::ErrorOf;

namespace {

using veltratest::kServerName;
// Identifies the same server as kServerName; a connection given only this reaches the same
// movements.
const QString kServerGuid = QStringLiteral("{3D259DCD-9404-4433-B469-C2778BB5214A}");

// Adds to the session a dataset set-up and a way to read back the movement numbers, so that each
// test varies only the connection, the company or the error it is about.
class Remote : public veltratest::SessionTest {
protected:
    // The movements of January 2021 through the company-scoped preview provider.
    void Prepare(veltra::SClientDataSet& ds, veltra::SDCOMConnection* conn) {
        // The object name matters because the dataset's own error messages begin with it.
        ds.setObjectName(QStringLiteral("QryPrueba"));
        ds.SetRemoteServer(conn);
        ds.SetProviderName(QStringLiteral("DtsPNmIRbto"));
        // The ORDER BY lets Ids be compared directly with an expected list. The SQL is set before
        // the parameters, which are looked up by the names it contains.
        ds.SetSQL({QStringLiteral("SELECT NUM_MOVI, COD_EMPR FROM NM_NCMOV"),
                   QStringLiteral("WHERE (FEC_PROC >= :P_FEC_INIC) AND"),
                   QStringLiteral("(FEC_PROC <= :P_FEC_FINA)"),
                   QStringLiteral("ORDER BY NUM_MOVI")});
        ds.ParamByName(QStringLiteral("P_FEC_INIC")).SetAsDateTime(rtl::EncodeDate(2021, 1, 1));
        ds.ParamByName(QStringLiteral("P_FEC_FINA")).SetAsDateTime(rtl::EncodeDate(2021, 1, 31));
    }
    // Walks the dataset from first to last, so it needs an open one and moves its cursor.
    static QList<int> Ids(veltra::SClientDataSet& ds) {
        QList<int> ids;
        for (ds.First(); !ds.Eof(); ds.Next())
            ids << ds.FieldByName(QStringLiteral("NUM_MOVI"))->AsInteger();
        return ids;
    }
};

TEST_P(Remote, RequestCarriesTheCompanyOfTheMomentItOpens) {
    veltra::SDCOMConnection conn;
    conn.SetServerName(kServerName);
    conn.Open();
    ASSERT_TRUE(conn.Connected());
    veltra::SClientDataSet ds;
    Prepare(ds, &conn);
    struct Case {
        const char* name;
        int tag;
        int company; // the dataset's Company setting
        QList<int> expected;
    };
    // With Company 0 the tag decides: 1 gives movements 1 to 3 and 2 gives movement 4. In the last
    // case Company 2 outranks tag 1, so movement 4 comes back again.
    const Case cases[] = {
        {"company 1 from the tag", 1, 0, {1, 2, 3}},
        {"company 2 from the tag", 2, 0, {4}},
        {"a company without movements", 7, 0, {}},
        {"a pinned company wins over the tag", 1, 2, {4}},
    };
    for (const Case& c : cases) {
        // The same dataset serves all the cases; closing it makes the next Open send a new request
        // with the new company.
        ds.Close();
        ds.SetCompany(c.company);
        vcl::Application().SetTag(c.tag);
        ds.Open();
        // Changing the tag while open changes nothing already fetched.
        vcl::Application().SetTag(c.tag + 100);
        // Read after the tag has moved on, for example from 1 to 101, so these rows can only
        // reflect the tag at the time of the open.
        EXPECT_EQ(Ids(ds), c.expected) << c.name;
        EXPECT_EQ(ds.RecordCount(), c.expected.size()) << c.name;
    }
}

TEST_P(Remote, ServerFoundByItsGuidAndConnectedOnFirstOpen) {
    veltra::SDCOMConnection conn;
    conn.SetServerGUID(kServerGuid);
    // Nothing in this test opens the connection directly, so finding it connected later shows that
    // opening the dataset did it.
    EXPECT_FALSE(conn.Connected());
    veltra::SClientDataSet ds;
    Prepare(ds, &conn);
    vcl::Application().SetTag(1);
    ds.Open();
    EXPECT_TRUE(conn.Connected());
    EXPECT_EQ(Ids(ds), (QList<int>{1, 2, 3}));
}

TEST_P(Remote, ErrorsAreRaisedAndTheDatasetStaysClosed) {
    veltra::SDCOMConnection conn;
    conn.setObjectName(QStringLiteral("DCOMCnction"));
    conn.SetServerName(kServerName);
    struct Case {
        const char* name;
        bool withServer;
        QString provider;
        QString sql;
        QString expectedStart;
    };
    const Case cases[] = {
        {"no remote server", false, "DtsPTemporal", "SELECT COD_EMPR FROM GN_EMPRE",
         "QryPrueba: el conjunto de datos no tiene servidor remoto"},
        {"no provider", true, "", "SELECT COD_EMPR FROM GN_EMPRE",
         "QryPrueba: el conjunto de datos no tiene proveedor"},
        {"unknown provider", true, "DtsPNada", "SELECT COD_EMPR FROM GN_EMPRE", ""},
        {"statement the server refuses", true, "DtsPTemporal", "SELECT NADA FROM NINGUNA", ""},
    };
    for (const Case& c : cases) {
        // A new dataset per case keeps one failure from affecting the next, while the connection
        // is shared by the cases that use a server.
        veltra::SClientDataSet ds;
        ds.setObjectName(QStringLiteral("QryPrueba"));
        ds.SetRemoteServer(c.withServer ? &conn : nullptr);
        ds.SetProviderName(c.provider);
        ds.SetCommandText(c.sql);
        // ErrorOf runs the call and hands back the text of the error raised, so the test can go on
        // to check the dataset's state.
        const QString message = ErrorOf([&] { ds.Open(); });
        EXPECT_FALSE(message.isEmpty()) << c.name;
        EXPECT_TRUE(message.startsWith(c.expectedStart)) << c.name << ": " << message.toStdString();
        EXPECT_FALSE(ds.Active()) << c.name;
    }
}

TEST_P(Remote, FailedConnectionNamesTheServerAndNeverThePassword) {
    const QString password = QStringLiteral("Cl4ve'Secreta");
    gStParPas = password;
    // Each backend gets a failure of its own kind: a different user for PostgreSQL, a database
    // path that does not exist for the other. The globals are changed before the connection opens,
    // since that is when they are used.
    if (IsPg())
        gStParUsu = QStringLiteral("nadie");
    else
        gStParSrv = dir->filePath(QStringLiteral("no-existe.sqlite"));
    veltra::SDCOMConnection conn;
    conn.SetServerName(kServerName);
    const QString message = ErrorOf([&] { conn.Open(); });
    EXPECT_TRUE(message.startsWith(
        QStringLiteral("No se pudo conectar con el servidor de aplicaciones VNmIRbto.VNmIRbtoDmr")))
        << message.toStdString();
    EXPECT_TRUE(message.contains(gStParSrv)) << message.toStdString();
    EXPECT_FALSE(message.contains(password)) << message.toStdString();
    // The password has a quote in the middle. A message that cut or escaped it there would pass
    // the check for the whole password and still show its first part, so that part is checked
    // separately.
    EXPECT_FALSE(message.contains(QStringLiteral("Cl4ve"))) << message.toStdString();
    EXPECT_FALSE(conn.Connected());
}

TEST_P(Remote, ConnectionWithoutServerClassIsRefused) {
    veltra::SDCOMConnection conn;
    conn.setObjectName(QStringLiteral("DCOMCnction"));
    // With neither a name nor a GUID there is no server to look for, and the message identifies
    // the connection by its object name instead.
    EXPECT_EQ(ErrorOf([&] { conn.Open(); }),
              QStringLiteral("No se ha indicado el servidor de aplicaciones de la conexión "
                             "DCOMCnction"));
    // A name that matches no server is a different failure: the message must repeat the name that
    // was asked for.
    conn.SetServerName(QStringLiteral("Otro.Servidor"));
    EXPECT_TRUE(ErrorOf([&] { conn.Open(); }).contains(QStringLiteral("Otro.Servidor")));
    EXPECT_FALSE(conn.Connected());
}

// Repeats the whole suite on each backend, so both must give the same rows and the same errors.
INSTANTIATE_TEST_SUITE_P(Backends, Remote, testing::ValuesIn(veltratest::Backends()),
                         veltratest::BackendName);

} // namespace
