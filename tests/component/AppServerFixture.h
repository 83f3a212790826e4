#pragma once
// What the component tests of the dataset layer and the application server share: one fresh
// database per test from the schema files plus the test's rows, on SQLite always and on the
// PostgreSQL server of the test command whenever VELTRA_TEST_PG_HOST is set (a server that is
// announced but does not answer fails the test), and a dataset that opens through a provider.
#include "appserver/Connection.h"
#include "appserver/RemoteServer.h"
#include "db/DataSet.h"
#include "rtl/Errors.h"
#include "support/Backends.h"
#include "support/ErrorOf.h"
#include "support/TestDatabase.h"
#include "support/TestEnv.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace fixture {

using testdb::Backend;
using testdb::BackendName;
using testdb::Backends;

inline const QString kServerName = QStringLiteral("VNmIRbto.VNmIRbtoDmr");

class BackendTest : public testing::TestWithParam<Backend> {
protected:
    bool IsPg() const { return GetParam() == Backend::Postgres; }

    // Builds the database with the rows and connects the application server to it.
    appserver::RemoteServer& Connect(const QString& rowsSql) {
        if (IsPg()) {
            pg.emplace(testdb::PostgresFromSchema(rowsSql));
            params.protocol = QStringLiteral("postgresql");
            params.server = pg->host + u':' + QString::number(pg->port);
            params.alias = pg->dbName;
            params.user = pg->user;
            params.password = pg->password;
        } else {
            dir = testenv::NewTempDir();
            sqlitePath = testdb::SqliteFromSchema(dir->path(), rowsSql);
            params.protocol = QStringLiteral("sqlite");
            params.server = sqlitePath;
        }
        connection = appserver::Connection::Open(params);
        server = std::make_unique<appserver::RemoteServer>(*connection, kServerName);
        return *server;
    }

    // Runs SQL as the database's owner, outside the application server.
    void OwnerExec(const QString& sql) {
        if (IsPg())
            pg->Exec(sql);
        else
            testdb::SqliteExec(sqlitePath, sql);
    }

    appserver::ConnectionParams params;
    std::unique_ptr<QTemporaryDir> dir;
    QString sqlitePath;
    std::optional<testdb::PgDatabase> pg;
    std::unique_ptr<appserver::Connection> connection;
    std::unique_ptr<appserver::RemoteServer> server;
};

// Opens through a provider of the application server with the request's company, as the host's
// remote dataset does.
class ProviderDataSet : public db::DataSet {
public:
    ProviderDataSet(appserver::RemoteServer& server, QString provider, const QString& name,
                    int company = 1)
        : company(company), m_server(server), m_provider(std::move(provider)) {
        setObjectName(name);
    }
    int company;

protected:
    std::shared_ptr<const db::RowSet> Fetch() override {
        return m_server.Request(m_provider, CommandText(), Params(), company);
    }
    // In packets when PacketRecords is set, as the remote dataset asks for them.
    std::unique_ptr<db::RowSource> OpenSource() override {
        if (PacketRecords() <= 0)
            return db::DataSet::OpenSource();
        return m_server.RequestRows(m_provider, CommandText(), Params(), company, PacketRecords(),
                                    UniDirectional());
    }

private:
    appserver::RemoteServer& m_server;
    QString m_provider;
};

using testenv::ErrorOf;

} // namespace fixture
