#pragma once
// The fixture of every backend-parametrized test: one fresh database per test from the schema
// files plus the test's rows, on SQLite always and on the PostgreSQL server of the test command
// whenever VELTRA_TEST_PG_HOST is set (a server that is announced but does not answer fails the
// test), in a folder the test owns, named as the application server's connection and as the
// module's session name it.
#include "appserver/Connection.h"
#include "support/Backends.h"
#include "support/TestDatabase.h"
#include "support/TestEnv.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace testenv {

struct Session;

// The application server's class that the module's connection names.
inline const QString kServerName = QStringLiteral("VNmIRbto.VNmIRbtoDmr");

class BackendTest : public testing::TestWithParam<testdb::Backend> {
protected:
    bool IsPg() const { return GetParam() == testdb::Backend::Postgres; }

    // A new folder (dir) and in it, or on the server, the schema plus sql.
    void MakeDatabase(const QString& sql);
    // The database as the application server's connection opens it.
    appserver::ConnectionParams ConnectionParams() const;
    // The database as the module's load entry names it, for the company.
    Session ModuleSession(int company = 1) const;
    // The database named to the session globals as the load entry names it, for company 1.
    void NameInSessionGlobals() const;
    // Runs SQL as the database's owner, outside the application server.
    void OwnerExec(const QString& sql) const;
    // A file of the test's folder.
    QString Out(const QString& name) const;

    std::unique_ptr<QTemporaryDir> dir;
    QString database; // the SQLite file; empty on PostgreSQL
    std::optional<testdb::PgDatabase> pg;
};

} // namespace testenv
