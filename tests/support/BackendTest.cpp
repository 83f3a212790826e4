/*
 * Builds a test's database and hands it out as connection parameters, a module session, session
 * globals or a target for direct SQL. MakeDatabase has to run first, because the rest works from
 * the dir, database and pg it sets. From then on a filled pg selects PostgreSQL, and an empty one
 * the SQLite file.
 */
#include "support/BackendTest.h"

#include "support/ModuleHost.h"
#include "veltra/SessionGlobals.h"

#include <QDir>

namespace testenv {

void BackendTest::MakeDatabase(const QString& sql) {
    dir = NewTempDir();
    // Both are cleared so that a second call leaves nothing of the earlier database to select the
    // wrong engine.
    database.clear();
    pg.reset();
    if (IsPg())
        pg.emplace(testdb::PostgresFromSchema(sql));
    else
        database = testdb::SqliteFromSchema(dir->path(), sql);
}

appserver::ConnectionParams BackendTest::ConnectionParams() const {
    appserver::ConnectionParams params;
    if (pg) {
        params.protocol = QStringLiteral("postgresql");
        params.server = pg->host + u':' + QString::number(pg->port);
        params.alias = pg->dbName;
        params.user = pg->user;
        params.password = pg->password;
    } else {
        params.protocol = QStringLiteral("sqlite");
        params.server = database;
    }
    return params;
}

Session BackendTest::ModuleSession(int company) const {
    return pg ? PgSession(*pg, company) : SqliteSession(database, company);
}

void BackendTest::NameInSessionGlobals() const {
    const appserver::ConnectionParams params = ConnectionParams();
    gStProtocolo = params.protocol;
    gStParSrv = params.server;
    gStAliasCnx = params.alias;
    // On SQLite the parameters carry no user, so a fixed one is named.
    gStParUsu = IsPg() ? params.user : QStringLiteral("ADMIN");
    gStParPas = params.password;
    gStParEmp = QStringLiteral("1");
}

void BackendTest::OwnerExec(const QString& sql) const {
    if (pg)
        pg->Exec(sql);
    else
        testdb::SqliteExec(database, sql);
}

QString BackendTest::Out(const QString& name) const {
    return QDir(dir->path()).filePath(name);
}

} // namespace testenv
