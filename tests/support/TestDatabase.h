#pragma once
// Test databases built from the real schema files under db/schema, one fresh database per call:
// a SQLite file in a folder the test owns, or a uniquely named database on the PostgreSQL server
// that the test command starts (VELTRA_TEST_PG_* variables). Extra SQL adds the test's rows;
// date-times written as 'YYYY-MM-DD HH:MM:SS' literals work on both engines.
#include <QList>
#include <QString>
#include <QStringList>

namespace testdb {

QString SqliteSchemaPath();   // db/schema/sqlite.sql
QString PostgresSchemaPath(); // db/schema/postgresql.sql

// Creates a new SQLite file in dir from the schema plus extraSql and returns its path. The file is
// closed when this returns. Raises std::runtime_error with SQLite's message if a statement fails.
QString SqliteFromSchema(const QString& dir, const QString& extraSql = {});

// Runs sql on an existing SQLite file (writable), for rows a test adds later.
void SqliteExec(const QString& path, const QString& sql);

// The rows of a query, each value as text in one form on both engines, so that results can be
// compared across them: NULL is a null QString, doubles are written as whole numbers when they
// are whole (below 1e15) and otherwise in their shortest exact form, date-times as
// 'YYYY-MM-DD HH:MM:SS', fixed-width texts without the blanks the server pads them with.
using Rows = QList<QStringList>;
Rows SqliteQuery(const QString& path, const QString& sql);

// True when the test command started a PostgreSQL server (VELTRA_TEST_PG_HOST is set).
bool PgAvailable();

// A database on the test server, dropped (with its connections) when the object goes.
class PgDatabase {
public:
    PgDatabase(PgDatabase&& other) noexcept;
    PgDatabase& operator=(PgDatabase&&) = delete;
    PgDatabase(const PgDatabase&) = delete;
    ~PgDatabase();

    QString host; // the socket folder
    int port = 0;
    QString dbName;
    QString user; // owns the database and its tables
    QString password;

    // Runs sql as the owner; raises std::runtime_error with the server's message on failure.
    void Exec(const QString& sql) const;
    // The rows of a query in the form SqliteQuery gives.
    Rows Query(const QString& sql) const;

private:
    friend PgDatabase PostgresEmpty();
    PgDatabase() = default;
};

// Runs sql, or a query, as the test server's administrator (VELTRA_TEST_PG_ADMIN, else postgres)
// in its postgres database: roles, and what another role's sessions are doing. Raise
// std::runtime_error with the server's message on failure.
void PgAdminExec(const QString& sql);
Rows PgAdminQuery(const QString& sql);

// A new database with the schema plus extraSql, owned by VELTRA_TEST_PG_USER.
PgDatabase PostgresFromSchema(const QString& extraSql = {});
// A new database without any table (for loaders that create the schema themselves).
PgDatabase PostgresEmpty();

} // namespace testdb
