/*
 * Connects through libpq and turns the table, row and end calls of a TRowSink into COPY streams.
 * The constructor opens the connection and the transaction and creates the tables. For each table,
 * BeginTable starts a COPY, Row appends encoded text to m_buffer, Flush sends it, and EndTable
 * closes the stream and collects the server's verdict. Finish must come last, as its COMMIT is
 * what makes the load permanent. Failures surface as rtl::Exception, and closing the connection
 * before that COMMIT discards the whole load, including the drops of earlier tables.
 */
#include "PostgresLoader.h"

#include "rtl/Errors.h"

#include <charconv>
#include <cmath>
#include <libpq-fe.h>
#include <memory>
#include <vector>

namespace demodb {

namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// Table names of the schema, from its CREATE TABLE statements.
std::vector<std::string> TableNames(const TSchema& schema) {
    std::vector<std::string> names;
    for (const std::string& s : schema.tables) {
        const size_t at = s.find("CREATE TABLE ");
        if (at == std::string::npos)
            continue;
        // 13 is the length of "CREATE TABLE ", so the name must follow directly: "CREATE TABLE foo
        // (" gives start 13, end 16 and "foo".
        const size_t start = at + 13;
        const size_t end = s.find_first_of(" (\n", start);
        names.push_back(s.substr(start, end - start));
    }
    return names;
}

void Quiet(void*, const char*) {}

using TResult = std::unique_ptr<PGresult, void (*)(PGresult*)>;

} // namespace

TPostgresLoader::TPostgresLoader(const TPgTarget& target, bool overwrite, TSchema schema)
    : m_schema(std::move(schema)) {
    std::vector<const char*> keys, values;
    // Empty settings are left out so that libpq applies its own defaults. The pointers refer to
    // the strings in target, which outlive the connect call.
    auto add = [&](const char* key, const std::string& value) {
        if (!value.empty()) {
            keys.push_back(key);
            values.push_back(value.c_str());
        }
    };
    add("host", target.host);
    add("port", target.port);
    add("dbname", target.database);
    add("user", target.user);
    add("password", target.password);
    keys.push_back("application_name");
    values.push_back("nmirbto-demo-db");
    // libpq finds the end of both arrays by the null key.
    keys.push_back(nullptr);
    values.push_back(nullptr);
    m_conn = PQconnectdbParams(keys.data(), values.data(), 0);
    if (!m_conn || PQstatus(m_conn) != CONNECTION_OK) {
        // The text belongs to the connection, so it is copied before PQfinish frees it.
        const std::string message = m_conn ? PQerrorMessage(m_conn) : "sin memoria";
        PQfinish(m_conn);
        m_conn = nullptr;
        throw rtl::Exception(
            QStringLiteral("No se puede conectar con PostgreSQL: %1").arg(Q(message).trimmed()));
    }
    PQsetNoticeProcessor(m_conn, Quiet, nullptr);
    try {
        // COMMIT then returns without waiting for the disk; a server crash just afterwards could
        // lose the load, but not leave half of it.
        Exec("SET synchronous_commit = off");
        Exec("BEGIN");
        const std::vector<std::string> names = TableNames(m_schema);
        for (const std::string& name : names) {
            // Unquoted names are stored in lower case by PostgreSQL, hence lower() on the schema's
            // spelling.
            TResult res(PQexecParams(m_conn,
                                     "SELECT 1 FROM information_schema.tables WHERE table_schema = "
                                     "current_schema() AND table_name = lower($1)",
                                     1, nullptr, std::vector<const char*>{name.c_str()}.data(),
                                     nullptr, nullptr, 0),
                        PQclear);
            if (PQresultStatus(res.get()) != PGRES_TUPLES_OK)
                Fail("information_schema");
            if (PQntuples(res.get()) > 0) {
                if (!overwrite)
                    throw rtl::Exception(
                        QStringLiteral(
                            "La base de datos ya tiene la tabla %1 (use --force para reemplazarla)")
                            .arg(Q(name)));
                // CASCADE also removes foreign keys that point to the table, so the drops can run
                // in any order.
                Exec("DROP TABLE " + name + " CASCADE");
            }
        }
        for (const std::string& statement : m_schema.tables)
            Exec(statement);
    } catch (...) {
        // The destructor does not run when a constructor throws, so the connection is closed here.
        PQfinish(m_conn);
        m_conn = nullptr;
        throw;
    }
}

TPostgresLoader::~TPostgresLoader() {
    // An unfinished load ends with its transaction rolled back by the server.
    PQfinish(m_conn);
}

// Takes the message from the connection, for calls such as PQputCopyData that return no result
// object; Exec reads it from its result.
void TPostgresLoader::Fail(const std::string& what) {
    throw rtl::Exception(
        QStringLiteral("PostgreSQL: %1: %2").arg(Q(what), Q(PQerrorMessage(m_conn)).trimmed()));
}

void TPostgresLoader::Exec(const std::string& sql) {
    TResult res(PQexec(m_conn, sql.c_str()), PQclear);
    const ExecStatusType status = PQresultStatus(res.get());
    // PGRES_TUPLES_OK counts as success because Finish also runs its setval SELECT through here.
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw rtl::Exception(
            QStringLiteral("PostgreSQL: %1 (%2)")
                .arg(Q(PQresultErrorMessage(res.get())).trimmed(), Q(sql.substr(0, 60))));
}

void TPostgresLoader::BeginTable(const TTable& table) {
    std::string sql = std::string("COPY ") + table.name + " (";
    for (size_t i = 0; i < table.columns.size(); ++i) {
        sql += (i ? ", " : "");
        sql += table.columns[i];
    }
    sql += ") FROM STDIN";
    TResult res(PQexec(m_conn, sql.c_str()), PQclear);
    if (PQresultStatus(res.get()) != PGRES_COPY_IN)
        throw rtl::Exception(QStringLiteral("PostgreSQL: %1 (%2)")
                                 .arg(Q(PQresultErrorMessage(res.get())).trimmed(), Q(sql)));
    // Row receives a bare pointer, so this count is its only bound on the values it reads.
    m_columns = static_cast<int>(table.columns.size());
    m_buffer.clear();
}

// COPY's text format: tab between columns, \N for null, backslash escapes in texts.
void TPostgresLoader::Row(const TValue* values) {
    char number[32];
    for (int i = 0; i < m_columns; ++i) {
        if (i)
            m_buffer += '\t';
        const TValue& v = values[i];
        switch (v.kind) {
        case TValue::Kind::Null:
            m_buffer += "\\N";
            break;
        case TValue::Kind::Int: {
            const auto end = std::to_chars(number, number + sizeof number, v.i).ptr;
            m_buffer.append(number, end);
            break;
        }
        case TValue::Kind::Double: {
            // Whole numbers go out as integers because the shortest form of a double may use an
            // exponent: 100000.0 would become "1e+05" but is written "100000", while 12.5 stays
            // "12.5". Below 1e15 the cast to int64_t is exact and cannot overflow.
            const bool whole =
                std::isfinite(v.d) && v.d == std::floor(v.d) && std::fabs(v.d) < 1e15;
            const auto end =
                whole ? std::to_chars(number, number + sizeof number, static_cast<int64_t>(v.d)).ptr
                      : std::to_chars(number, number + sizeof number, v.d).ptr;
            m_buffer.append(number, end);
            break;
        }
        case TValue::Kind::Text:
            // Escaping the backslash keeps a text consisting of \N distinct from null. Going byte
            // by byte is fine for UTF-8, whose multibyte characters contain no ASCII bytes.
            for (char c : v.s) {
                switch (c) {
                case '\\':
                    m_buffer += "\\\\";
                    break;
                case '\t':
                    m_buffer += "\\t";
                    break;
                case '\n':
                    m_buffer += "\\n";
                    break;
                case '\r':
                    m_buffer += "\\r";
                    break;
                default:
                    m_buffer += c;
                }
            }
            break;
        }
    }
    m_buffer += '\n';
    // Checked after a complete row, so the buffer passes 1 MiB by less than one row.
    if (m_buffer.size() >= (1u << 20))
        Flush();
}

void TPostgresLoader::Flush() {
    if (!m_buffer.empty() &&
        PQputCopyData(m_conn, m_buffer.data(), static_cast<int>(m_buffer.size())) != 1)
        Fail("COPY");
    m_buffer.clear();
}

void TPostgresLoader::EndTable() {
    Flush();
    // A null message ends the COPY normally; a text here would make the server abort it.
    if (PQputCopyEnd(m_conn, nullptr) != 1)
        Fail("COPY");
    bool failed = false;
    std::string message;
    // Rows the server rejects may be reported only here, not in Row. Results are read until null,
    // which completes the command, and the exception waits until after the loop.
    while (PGresult* raw = PQgetResult(m_conn)) {
        TResult res(raw, PQclear);
        if (PQresultStatus(raw) != PGRES_COMMAND_OK) {
            failed = true;
            message = PQresultErrorMessage(raw);
        }
    }
    if (failed)
        throw rtl::Exception(QStringLiteral("PostgreSQL: COPY: %1").arg(Q(message).trimmed()));
}

void TPostgresLoader::Finish() {
    for (const std::string& statement : m_schema.indexes)
        Exec(statement);
    // Rows inserted later without their number continue after the loaded ones.
    TResult identities(PQexec(m_conn,
                              "SELECT table_name, column_name FROM information_schema.columns "
                              "WHERE table_schema = current_schema() AND is_identity = 'YES'"),
                       PQclear);
    if (PQresultStatus(identities.get()) != PGRES_TUPLES_OK)
        Fail("information_schema");
    // Passing false to setval makes the given number the next one handed out: a highest value of
    // 300 gives 301, and an empty table gives 1.
    for (int r = 0; r < PQntuples(identities.get()); ++r) {
        const std::string table = PQgetvalue(identities.get(), r, 0);
        const std::string column = PQgetvalue(identities.get(), r, 1);
        bool ours = false;
        // The schema may hold tables of others, whose counters stay untouched. Case is ignored
        // because the catalog returns folded names.
        for (const std::string& name : TableNames(m_schema))
            ours = ours || QString::fromStdString(name).compare(Q(table), Qt::CaseInsensitive) == 0;
        if (!ours)
            continue;
        // Once per identity column of a load: the temporaries cost nothing worth a harder read.
        // NOLINTBEGIN(performance-inefficient-string-concatenation)
        Exec("SELECT setval(pg_get_serial_sequence('" + table + "', '" + column +
             "'), COALESCE(MAX(" + column + "), 0) + 1, false) FROM " + table);
        // NOLINTEND(performance-inefficient-string-concatenation)
    }
    Exec("COMMIT");
    // Runs after the COMMIT, so an error here still raises but the loaded data stays.
    Exec("ANALYZE");
}

} // namespace demodb
