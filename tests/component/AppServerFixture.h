#pragma once
// What the component tests of the dataset layer and the application server share: the
// per-backend database of the test support (SQLite always, the test command's PostgreSQL server
// when it runs), the application server connected to it, and a dataset that opens through a
// provider.
#include "appserver/Connection.h"
#include "appserver/RemoteServer.h"
#include "db/DataSet.h"
#include "rtl/Errors.h"
#include "support/BackendTest.h"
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

using testenv::kServerName;

class BackendTest : public testenv::BackendTest {
protected:
    // Builds the database with the rows and connects the application server to it.
    appserver::RemoteServer& Connect(const QString& rowsSql) {
        MakeDatabase(rowsSql);
        params = ConnectionParams();
        connection = appserver::Connection::Open(params);
        server = std::make_unique<appserver::RemoteServer>(*connection, kServerName);
        return *server;
    }

    appserver::ConnectionParams params;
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
