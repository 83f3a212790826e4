/*
 * Writes generated rows into a side file ending in .part and renames it to the requested path at
 * the very end. The constructor creates the tables inside an open transaction, then each table
 * goes through BeginTable, Row per record and EndTable, which share one prepared statement. Finish
 * closes the sequence, and m_db tells whether it got there: while it is set, the destructor throws
 * the partial file away.
 */
#include "SqliteLoader.h"

#include "rtl/Errors.h"

#include <cstdio>
#include <filesystem>
#include <sqlite3.h>

namespace demodb {

namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

} // namespace

TSqliteLoader::TSqliteLoader(std::string path, bool overwrite, TSchema schema)
    : m_path(std::move(path)), m_partial(m_path + ".part"), m_schema(std::move(schema)) {
    std::error_code ec;
    // Tested before the try block, so a refusal leaves an existing .part file untouched.
    if (!overwrite && std::filesystem::exists(m_path, ec))
        throw rtl::Exception(
            QStringLiteral("El archivo %1 ya existe (use --force para reemplazarlo)")
                .arg(Q(m_path)));
    // Leftovers of an interrupted run would make the CREATE TABLE statements fail.
    std::filesystem::remove(m_partial, ec);
    try {
        // One thread writes: no connection mutex, no memory statistics.
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        if (sqlite3_open_v2(m_partial.c_str(), &m_db,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK)
            Fail("No se puede crear " + m_partial);
        // Nothing to recover if the build fails: the partial file is simply removed.
        Exec("PRAGMA journal_mode = OFF");
        Exec("PRAGMA synchronous = OFF");
        Exec("PRAGMA locking_mode = EXCLUSIVE");
        Exec("PRAGMA temp_store = MEMORY");
        // A negative size counts KiB, not pages: 131072 KiB is 128 MiB of cache.
        Exec("PRAGMA cache_size = -131072");
        Exec("BEGIN");
        for (const std::string& statement : m_schema.tables)
            Exec(statement);
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the cleanup
        // happens here.
        Discard();
        throw;
    }
}

void TSqliteLoader::Discard() {
    // The statement goes first: sqlite3_close refuses a connection that still has one. Finalizing
    // null does nothing.
    sqlite3_finalize(m_insert);
    m_insert = nullptr;
    if (m_db) {
        sqlite3_close(m_db);
        m_db = nullptr;
    }
    std::error_code ec;
    std::filesystem::remove(m_partial, ec);
}

TSqliteLoader::~TSqliteLoader() {
    if (m_db)
        Discard();
}

void TSqliteLoader::Exec(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : sqlite3_errmsg(m_db);
        sqlite3_free(error);
        throw rtl::Exception(
            QStringLiteral("SQLite: %1 (%2)").arg(Q(message), Q(sql.substr(0, 60))));
    }
}

void TSqliteLoader::Fail(const std::string& what) {
    // SQLite leaves the handle null when it cannot allocate it, hence the memory message.
    throw rtl::Exception(QStringLiteral("%1: %2").arg(
        Q(what), m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("sin memoria")));
}

void TSqliteLoader::BeginTable(const TTable& table) {
    std::string sql = std::string("INSERT INTO ") + table.name + " (";
    std::string marks;
    for (size_t i = 0; i < table.columns.size(); ++i) {
        // Columns A and B of table T give INSERT INTO T (A, B) VALUES (?, ?).
        sql += (i ? ", " : "");
        sql += table.columns[i];
        marks += (i ? ", ?" : "?");
    }
    sql += ") VALUES (" + marks + ")";
    if (sqlite3_prepare_v3(m_db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &m_insert, nullptr) !=
        SQLITE_OK)
        Fail(sql);
    m_columns = static_cast<int>(table.columns.size());
}

void TSqliteLoader::Row(const TValue* values) {
    for (int i = 0; i < m_columns; ++i) {
        const TValue& v = values[i];
        switch (v.kind) {
        case TValue::Kind::Null:
            sqlite3_bind_null(m_insert, i + 1);
            break;
        case TValue::Kind::Int:
            sqlite3_bind_int64(m_insert, i + 1, v.i);
            break;
        case TValue::Kind::Double:
            sqlite3_bind_double(m_insert, i + 1, v.d);
            break;
        case TValue::Kind::Text:
            // SQLITE_STATIC makes no copy, so the caller's text must live until the step below is
            // done.
            sqlite3_bind_text(m_insert, i + 1, v.s.data(), static_cast<int>(v.s.size()),
                              SQLITE_STATIC);
            break;
        }
    }
    if (sqlite3_step(m_insert) != SQLITE_DONE)
        Fail("INSERT");
    sqlite3_reset(m_insert);
}

void TSqliteLoader::EndTable() {
    sqlite3_finalize(m_insert);
    m_insert = nullptr;
}

void TSqliteLoader::Finish() {
    for (const std::string& statement : m_schema.indexes)
        Exec(statement);
    Exec("COMMIT");
    Exec("ANALYZE");
    // Closing fails while a statement is open, so EndTable must have run. It also precedes the
    // rename because Windows does not rename an open file.
    if (sqlite3_close(m_db) != SQLITE_OK)
        Fail("No se puede cerrar " + m_partial);
    m_db = nullptr;
    std::error_code ec;
    std::filesystem::rename(m_partial, m_path, ec);
    if (ec) {
        // m_db is already null, so the destructor would no longer remove the partial file.
        std::filesystem::remove(m_partial, ec);
        throw rtl::Exception(QStringLiteral("No se puede escribir %1").arg(Q(m_path)));
    }
}

} // namespace demodb
