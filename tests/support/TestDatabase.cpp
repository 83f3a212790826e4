/*
 * Builds throwaway databases for tests and reads them back as text that can be compared between
 * SQLite and PostgreSQL. Both engines follow the same path: open a connection, run the schema
 * file, run the test's extra SQL, close. Each helper opens its own connection and releases it
 * through a unique_ptr, so an exception on the way leaves none open. PostgreSQL databases are
 * created and dropped over a separate administrator connection, while their contents are written
 * and read as the test user. Failures surface as std::runtime_error carrying the engine's message.
 */
#include "support/TestDatabase.h"

#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <libpq-fe.h>
#include <memory>
#include <sqlite3.h>
#include <stdexcept>
#include <string>

namespace testdb {

namespace {

std::string Utf8(const QString& text) {
    return text.toUtf8().toStdString();
}

void SqliteRun(sqlite3* db, const QString& sql, const QString& what) {
    if (sql.trimmed().isEmpty())
        return;
    char* error = nullptr;
    // sqlite3_exec runs the statements in the text one after another and stops at the first
    // failure. Those before it stay in effect unless the text opens a transaction itself.
    if (sqlite3_exec(db, Utf8(sql).c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error ? error : sqlite3_errmsg(db);
        // The message was allocated by SQLite, so it is copied into a std::string first and then
        // released with SQLite's own function.
        sqlite3_free(error);
        throw std::runtime_error(Utf8(what) + ": " + message);
    }
}

struct SqliteCloser {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using SqliteHandle = std::unique_ptr<sqlite3, SqliteCloser>;

SqliteHandle SqliteOpen(const QString& path, int flags) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(Utf8(path).c_str(), &raw, flags, nullptr);
    // SQLite usually hands back a handle even when opening fails. Taking ownership before the
    // check closes it on the error path too, after its message has been read.
    SqliteHandle db(raw);
    if (rc != SQLITE_OK)
        throw std::runtime_error("cannot open " + Utf8(path) + ": " +
                                 (raw ? sqlite3_errmsg(raw) : "out of memory"));
    return db;
}

struct PgCloser {
    void operator()(PGconn* conn) const { PQfinish(conn); }
};
using PgHandle = std::unique_ptr<PGconn, PgCloser>;

QString Env(const char* name) {
    return qEnvironmentVariable(name);
}

// Replaces libpq's default notice processor, which would print server notices on standard error.
void Quiet(void*, const char*) {}

// Connects with keyword arrays, so no value needs quoting and the password goes nowhere else.
PgHandle PgConnect(const QString& host, int port, const QString& db, const QString& user,
                   const QString& password) {
    const std::string h = Utf8(host), p = std::to_string(port), d = Utf8(db), u = Utf8(user),
                      w = Utf8(password);
    // The two arrays are matched by position and both end with a null pointer. A null value counts
    // as not given, so an empty password leaves libpq to its own defaults.
    const char* keys[] = {"host", "port", "dbname", "user", "password", "connect_timeout", nullptr};
    const char* values[] = {
        h.c_str(), p.c_str(), d.c_str(), u.c_str(), password.isEmpty() ? nullptr : w.c_str(),
        "10",      nullptr};
    // The final 0 turns off expansion of dbname, so a name containing "=" is not read as a
    // connection string.
    PgHandle conn(PQconnectdbParams(keys, values, 0));
    if (!conn || PQstatus(conn.get()) != CONNECTION_OK)
        throw std::runtime_error("cannot connect to PostgreSQL database " + d + " as " + u + ": " +
                                 (conn ? PQerrorMessage(conn.get()) : "out of memory"));
    PQsetNoticeProcessor(conn.get(), Quiet, nullptr);
    // Fixes the text form of dates, since PgRows passes them on as the server writes them.
    PGresult* res = PQexec(conn.get(), "SET DateStyle TO ISO, YMD");
    PQclear(res);
    return conn;
}

void PgRun(PGconn* conn, const QString& sql, const QString& what) {
    // PostgreSQL reports an empty query with a status of its own, which the check below would
    // treat as a failure; extra SQL is empty by default.
    if (sql.trimmed().isEmpty())
        return;
    // PQexec sends the whole text as one request. Unless it contains transaction commands, its
    // statements run in a single transaction, so a failing one undoes those before it. The result
    // is that of the last statement, which is why both a command and a row set count as success.
    PGresult* res = PQexec(conn, Utf8(sql).c_str());
    const ExecStatusType status = PQresultStatus(res);
    const std::string message = PQresultErrorMessage(res);
    PQclear(res);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw std::runtime_error(Utf8(what) + ": " + message);
}

// Quotes a name for use inside a statement, because identifiers cannot be sent as parameters.
// Inner quotes are doubled: a"b becomes "a""b".
std::string PgIdentifier(PGconn* conn, const QString& name) {
    const std::string raw = Utf8(name);
    char* quoted = PQescapeIdentifier(conn, raw.c_str(), raw.size());
    if (!quoted)
        throw std::runtime_error(PQerrorMessage(conn));
    std::string result = quoted;
    PQfreemem(quoted);
    return result;
}

int PgPort() {
    bool ok = false;
    const int port = Env("VELTRA_TEST_PG_PORT").toInt(&ok);
    // An unset variable or one that is not a number falls back to 5432, PostgreSQL's default port.
    return ok ? port : 5432;
}

PgHandle PgAdmin() {
    // Connects to the postgres database because a database cannot be dropped by a session
    // connected to it.
    return PgConnect(Env("VELTRA_TEST_PG_HOST"), PgPort(), QStringLiteral("postgres"),
                     Env("VELTRA_TEST_PG_ADMIN").isEmpty() ? QStringLiteral("postgres")
                                                           : Env("VELTRA_TEST_PG_ADMIN"),
                     {});
}

QString DoubleText(double value) {
    char buffer[64];
    // Whole values are written through an integer: 1500.0 gives "1500" and -0.0 gives "0". The
    // limit keeps the cast within long long. Others, including infinities and NaN, take the
    // shortest text that reads back as the same double, so 0.1 stays "0.1".
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15) {
        const auto end =
            std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(value));
        return QString::fromLatin1(buffer, end.ptr - buffer);
    }
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, end.ptr - buffer);
}

// PostgreSQL type numbers of the columns the query helpers convert.
constexpr Oid kFloat4 = 700, kFloat8 = 701, kBpchar = 1042;

// The rows of a query in the form SqliteQuery gives.
Rows PgRows(PGconn* conn, const QString& sql) {
    std::unique_ptr<PGresult, void (*)(PGresult*)> res(PQexec(conn, Utf8(sql).c_str()), PQclear);
    if (PQresultStatus(res.get()) != PGRES_TUPLES_OK)
        throw std::runtime_error("query: " + std::string(PQresultErrorMessage(res.get())));
    Rows rows;
    const int columns = PQnfields(res.get());
    for (int r = 0, n = PQntuples(res.get()); r < n; ++r) {
        QStringList row;
        for (int i = 0; i < columns; ++i) {
            // PQgetvalue returns an empty string for NULL, so NULL has to be asked for separately.
            // QString's == treats null and empty as equal; a test that must tell them apart needs
            // isNull().
            if (PQgetisnull(res.get(), r, i)) {
                row.append(QString());
                continue;
            }
            const char* text = PQgetvalue(res.get(), r, i);
            const Oid type = PQftype(res.get(), i);
            // Reading the server's text and writing it again gives floating-point columns the same
            // form as SQLite's. Numeric columns are not converted and keep the server's digits,
            // trailing zeros included.
            if (type == kFloat8 || type == kFloat4) {
                row.append(DoubleText(std::strtod(text, nullptr)));
            } else {
                QString value = QString::fromUtf8(text, PQgetlength(res.get(), r, i));
                if (type == kBpchar) {
                    // Drops only trailing spaces: "AB   " becomes "AB", and a value made of blanks
                    // becomes empty but not null.
                    qsizetype end = value.size();
                    while (end > 0 && value.at(end - 1) == u' ')
                        --end;
                    value.truncate(end);
                }
                row.append(value);
            }
        }
        rows.append(row);
    }
    return rows;
}

} // namespace

QString SqliteSchemaPath() {
    return testenv::SourceDir() + QStringLiteral("/db/schema/sqlite.sql");
}

QString PostgresSchemaPath() {
    return testenv::SourceDir() + QStringLiteral("/db/schema/postgresql.sql");
}

QString SqliteFromSchema(const QString& dir, const QString& extraSql) {
    QString path = QDir(dir).filePath(QStringLiteral("payroll.sqlite"));
    // Lets one folder hold several databases: the first is payroll.sqlite, the next
    // payroll-2.sqlite, then payroll-3.sqlite.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = QDir(dir).filePath(QStringLiteral("payroll-%1.sqlite").arg(n));
    SqliteHandle db = SqliteOpen(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    SqliteRun(db.get(), QString::fromUtf8(testenv::ReadFile(SqliteSchemaPath())),
              QStringLiteral("sqlite schema"));
    SqliteRun(db.get(), extraSql, QStringLiteral("extra SQL"));
    return path;
}

void SqliteExec(const QString& path, const QString& sql) {
    // Without the create flag, a mistyped path is an error instead of a new empty database.
    SqliteHandle db = SqliteOpen(path, SQLITE_OPEN_READWRITE);
    SqliteRun(db.get(), sql, QStringLiteral("SQL"));
}

Rows SqliteQuery(const QString& path, const QString& sql) {
    SqliteHandle db = SqliteOpen(path, SQLITE_OPEN_READONLY);
    sqlite3_stmt* raw = nullptr;
    // Only the first statement of the text is compiled; anything after it is ignored.
    if (sqlite3_prepare_v2(db.get(), Utf8(sql).c_str(), -1, &raw, nullptr) != SQLITE_OK)
        throw std::runtime_error("query: " + std::string(sqlite3_errmsg(db.get())));
    // Declared after db, so it is finalized before the connection closes; sqlite3_close refuses
    // while a statement is open.
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> stmt(raw, sqlite3_finalize);
    Rows rows;
    int rc;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        QStringList row;
        for (int i = 0, n = sqlite3_column_count(raw); i < n; ++i) {
            // SQLite types belong to the value, not the column, so the choice is made again for
            // each cell. Integers reach the default branch and are converted to text by SQLite.
            switch (sqlite3_column_type(raw, i)) {
            case SQLITE_NULL:
                row.append(QString());
                break;
            case SQLITE_FLOAT:
                row.append(DoubleText(sqlite3_column_double(raw, i)));
                break;
            default:
                row.append(
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(raw, i)),
                                      sqlite3_column_bytes(raw, i)));
            }
        }
        rows.append(row);
    }
    // The loop also ends on an error, and this check keeps a partial set of rows from passing as
    // the full answer.
    if (rc != SQLITE_DONE)
        throw std::runtime_error("query: " + std::string(sqlite3_errmsg(db.get())));
    return rows;
}

bool PgAvailable() {
    return !Env("VELTRA_TEST_PG_HOST").isEmpty();
}

PgDatabase::PgDatabase(PgDatabase&& other) noexcept
    : host(std::move(other.host)), port(other.port), dbName(std::move(other.dbName)),
      user(std::move(other.user)), password(std::move(other.password)) {
    // An empty name marks an object that owns no database. A moved-from QString need not be empty,
    // so it is cleared here to keep the database from being dropped twice.
    other.dbName.clear();
}

PgDatabase::~PgDatabase() {
    if (dbName.isEmpty())
        return;
    try {
        PgHandle admin = PgAdmin();
        PgRun(admin.get(),
              QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)")
                  .arg(QString::fromStdString(PgIdentifier(admin.get(), dbName))),
              QStringLiteral("drop test database"));
    } catch (...) {
        // The server goes away with the test command anyway; a failed drop must not end the test.
    }
}

void PgDatabase::Exec(const QString& sql) const {
    // Each call has its own connection, so session settings, temporary tables and open
    // transactions do not carry over to the next call.
    PgHandle conn = PgConnect(host, port, dbName, user, password);
    PgRun(conn.get(), sql, QStringLiteral("SQL"));
}

Rows PgDatabase::Query(const QString& sql) const {
    PgHandle conn = PgConnect(host, port, dbName, user, password);
    return PgRows(conn.get(), sql);
}

void PgAdminExec(const QString& sql) {
    // The temporary connection lives until the end of the full expression, so it stays open while
    // the SQL runs.
    PgRun(PgAdmin().get(), sql, QStringLiteral("SQL"));
}

Rows PgAdminQuery(const QString& sql) {
    return PgRows(PgAdmin().get(), sql);
}

PgDatabase PostgresEmpty() {
    if (!PgAvailable())
        throw std::runtime_error("no PostgreSQL test server (VELTRA_TEST_PG_HOST is not set)");
    static int counter = 0;
    PgDatabase db;
    db.host = Env("VELTRA_TEST_PG_HOST");
    db.port = PgPort();
    db.user = Env("VELTRA_TEST_PG_USER");
    db.password = Env("VELTRA_TEST_PG_PASSWORD");
    // The process id separates test programs running at once, the counter separates databases
    // within one, and the random part is eight hex digits padded with zeros, as in
    // nmirbto_t4711_1_00ab12cd.
    const QString name = QStringLiteral("nmirbto_t%1_%2_%3")
                             .arg(QCoreApplication::applicationPid())
                             .arg(++counter)
                             .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    PgHandle admin = PgAdmin();
    // Sent by itself because CREATE DATABASE cannot run inside a transaction block. template0
    // accepts an encoding that differs from the server's default.
    PgRun(admin.get(),
          QStringLiteral("CREATE DATABASE %1 OWNER %2 TEMPLATE template0 ENCODING 'UTF8'")
              .arg(QString::fromStdString(PgIdentifier(admin.get(), name)),
                   QString::fromStdString(PgIdentifier(admin.get(), db.user))),
          QStringLiteral("create test database"));
    db.dbName = name; // from here on the destructor drops it
    return db;
}

PgDatabase PostgresFromSchema(const QString& extraSql) {
    PgDatabase db = PostgresEmpty();
    // Connects as the test user so that the tables belong to it. If the schema fails, conn closes
    // first and then db drops the half-built database.
    PgHandle conn = PgConnect(db.host, db.port, db.dbName, db.user, db.password);
    PgRun(conn.get(), QString::fromUtf8(testenv::ReadFile(PostgresSchemaPath())),
          QStringLiteral("postgresql schema"));
    PgRun(conn.get(), extraSql, QStringLiteral("extra SQL"));
    return db;
}

} // namespace testdb
