#include "appserver/PgConnection.h"

#include "db/DateTimeText.h"
#include "db/RequestWatch.h"
#include "db/SqlText.h"
#include "os/SocketWait.h"
#include "os/UserFolders.h"
#include "rtl/Errors.h"

#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <libpq-fe.h>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

namespace appserver {
namespace {

// Type OIDs of the server's built-in types (pg_type.dat).
constexpr Oid kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26, kFloat4 = 700, kFloat8 = 701,
              kBpchar = 1042, kDate = 1082, kTimestamp = 1114, kTimestampTz = 1184, kNumeric = 1700,
              kName = 19, kText = 25, kVarchar = 1043;

Oid ParamOid(db::FieldType type) {
    switch (type) {
    case db::FieldType::Smallint:
        return kInt2;
    case db::FieldType::Integer:
        return kInt4;
    case db::FieldType::Largeint:
        return kInt8;
    case db::FieldType::Float:
        return kFloat8;
    case db::FieldType::DateTime:
        return kTimestamp;
    default:
        // Text and untyped values: the server infers the type from the context, so a text
        // compared with a char(n) column stays char(n) and keeps that column's index usable.
        return 0;
    }
}

// A parameter's value as the text the server reads; a null one has none.
QByteArray ParamText(const db::Param& p) {
    switch (p.DataType()) {
    case db::FieldType::Smallint:
    case db::FieldType::Integer:
    case db::FieldType::Largeint:
        return QByteArray::number(qlonglong(p.AsLargeInt()));
    case db::FieldType::Float: {
        char buffer[32];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, p.AsFloat()).ptr;
        return QByteArray(buffer, int(end - buffer));
    }
    case db::FieldType::DateTime: {
        QByteArray text = db::IsoDateTimeText(p.AsDateTime());
        if (p.IsLastInstantOfDay())
            text += ".999999"; // timestamp holds microseconds
        return text;
    }
    default:
        return p.AsString().toUtf8();
    }
}

struct ColumnPlan {
    db::FieldType type = db::FieldType::String;
    int size = 0;
    bool fixed = false;
    bool zoned = false;
};

ColumnPlan PlanColumn(Oid type, int modifier) {
    ColumnPlan plan;
    switch (type) {
    case kInt2:
        plan.type = db::FieldType::Smallint;
        break;
    case kInt4:
        plan.type = db::FieldType::Integer;
        break;
    case kInt8:
    case kOid:
        plan.type = db::FieldType::Largeint;
        break;
    case kFloat4:
    case kFloat8:
    case kNumeric:
        plan.type = db::FieldType::Float;
        break;
    case kDate:
    case kTimestamp:
        plan.type = db::FieldType::DateTime;
        break;
    case kTimestampTz:
        plan.type = db::FieldType::DateTime;
        plan.zoned = true;
        break;
    case kBpchar:
        plan.fixed = true;
        plan.size = modifier > 4 ? modifier - 4 : 0;
        break;
    default:
        break;
    }
    return plan;
}

// "host[:port]", "[v6]:port" or a socket folder, with the port split off when one is given.
void SplitServer(const QString& server, QByteArray& host, QByteArray& port) {
    QString h = server.trimmed();
    const qsizetype colon = h.lastIndexOf(u':');
    if (colon > 0) {
        const QString tail = h.mid(colon + 1);
        bool digits = !tail.isEmpty();
        for (QChar c : tail)
            digits = digits && c.isDigit();
        const bool v6Bare = h.count(u':') > 1 && !h.startsWith(u'[');
        if (digits && !v6Bare) {
            port = tail.toUtf8();
            h = h.left(colon);
        }
    }
    if (h.startsWith(u'[') && h.endsWith(u']'))
        h = h.mid(1, h.size() - 2);
    host = h.toUtf8();
}

QString Scrub(QString text, const QString& password) {
    if (!password.isEmpty())
        text.replace(password, QStringLiteral("****"));
    return text.trimmed();
}

bool IsTextType(Oid type) {
    return type == kBpchar || type == kVarchar || type == kText || type == kName;
}

// The statement with its trailing ORDER BY in SQLite's order: text columns compared byte by byte
// (COLLATE "C") and nulls first going up, so both engines give rows, and files, in one order.
// Only a list of plain column names, each with an optional ASC or DESC, is rewritten; anything
// else (positions, expressions, LIMIT) comes back unchanged. described holds the result columns.
QString InSqliteOrder(const QString& sql, const PGresult* described) {
    const qsizetype begin = db::TrailingOrderByItems(sql);
    if (begin < 0)
        return sql;
    qsizetype end = sql.size();
    while (end > begin && (sql[end - 1].isSpace() || sql[end - 1] == u';'))
        --end;
    static const QRegularExpression item(
        QStringLiteral("^\\s*((?:[A-Za-z_][A-Za-z0-9_$]*\\.)?([A-Za-z_][A-Za-z0-9_$]*))"
                       "(?:\\s+(ASC|DESC))?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList rewritten;
    for (const QString& part : sql.mid(begin, end - begin).split(u',')) {
        const QRegularExpressionMatch m = item.match(part);
        if (!m.hasMatch())
            return sql;
        const QString column = m.captured(2);
        static const QStringList kWords{"ASC", "DESC", "NULLS", "COLLATE", "USING", "LIMIT"};
        if (kWords.contains(column, Qt::CaseInsensitive))
            return sql;
        QString text = m.captured(1);
        const int field = PQfnumber(described, column.toLower().toUtf8().constData());
        if (field >= 0 && IsTextType(PQftype(described, field)))
            text += QStringLiteral(" COLLATE \"C\"");
        const bool descending =
            m.captured(3).compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0;
        text += descending ? QStringLiteral(" DESC NULLS LAST") : QStringLiteral(" NULLS FIRST");
        rewritten << text;
    }
    return sql.left(begin) + u' ' + rewritten.join(QStringLiteral(", ")) + sql.mid(end);
}

// Why a connection failed, in Spanish, for the failures a person meets and can act on. libpq
// gives these only as texts (no SQLSTATE before the session exists); any other text, or one that
// libpq has translated already, is kept as it came.
QString ConnectCause(PGconn* conn, const QString& text, const QString& user) {
    auto has = [&text](const char* part) { return text.contains(QLatin1String(part)); };
    if (PQconnectionNeedsPassword(conn))
        return QStringLiteral("el servidor pide una contraseña y no se dio ninguna (póngala en "
                              "VELTRA_PG_PASSWORD o en PGPASSWORD, en el archivo de contraseñas "
                              "de libpq, PGPASSFILE o %1, que sirve a cron y a systemd, o "
                              "escríbala cuando se pida)")
            .arg(os::FolderNamesForHelp().passwordPath);
    if (has("password authentication failed"))
        return QStringLiteral("el servidor rechazó la contraseña del usuario '%1'").arg(user);
    if (has("role \"") && has("does not exist"))
        return QStringLiteral("el usuario '%1' no existe en el servidor").arg(user);
    if (has("database \"") && has("does not exist"))
        return QStringLiteral("la base de datos no existe en el servidor");
    if (has("no pg_hba.conf entry"))
        return QStringLiteral("el servidor no admite conexiones de este usuario desde este equipo "
                              "(pg_hba.conf)");
    if (has("Connection refused"))
        return QStringLiteral("no hay ningún servidor PostgreSQL escuchando en esa dirección y "
                              "puerto");
    if (has("No such file or directory") && has("socket"))
        return QStringLiteral("no hay ningún servidor PostgreSQL en esa carpeta de socket y "
                              "puerto");
    if (has("could not translate host name"))
        return QStringLiteral("no se encontró el nombre del servidor");
    if (has("timeout expired"))
        return QStringLiteral("el servidor no respondió en 10 s");
    if (has("channel binding required") || has("channel binding is required"))
        return QStringLiteral("channel_binding=require exige channel binding (SCRAM sobre SSL) y "
                              "el servidor no lo ofreció en esta conexión");
    if (has("server does not support SSL"))
        return QStringLiteral("el servidor no admite SSL y sslmode lo exige (sslmode=require o "
                              "más)");
    if (has("too many connections") || has("remaining connection slots"))
        return QStringLiteral("el servidor no admite más conexiones en este momento");
    if (has("the database system is starting up") || has("the database system is shutting down"))
        return QStringLiteral("el servidor está arrancando o deteniéndose; inténtelo de nuevo");
    return QStringLiteral("el servidor respondió: %1").arg(text);
}

// A request's failure as the server classed it (SQLSTATE), in Spanish; the server's own text
// follows, since it names the table, column or token concerned.
QString RequestCause(const char* state) {
    if (!state)
        return QString();
    const QByteArray s(state);
    if (s == "42P01")
        return QStringLiteral("la tabla o vista no existe");
    if (s == "42703")
        return QStringLiteral("la columna no existe");
    if (s == "42883")
        return QStringLiteral("la función u operador no existe para esos tipos");
    if (s == "42601")
        return QStringLiteral("la sentencia tiene un error de sintaxis");
    if (s == "42804" || s == "22P02" || s == "42846")
        return QStringLiteral("un valor no es del tipo que la sentencia espera");
    if (s == "42501")
        return QStringLiteral("el usuario no tiene permiso de lectura");
    if (s == "57014")
        return QStringLiteral("la consulta fue cancelada");
    if (s == "22012")
        return QStringLiteral("división por cero");
    if (s.startsWith("22"))
        return QStringLiteral("un valor está fuera de rango o no es válido");
    if (s.startsWith("53"))
        return QStringLiteral("el servidor no tiene recursos suficientes (memoria, disco o "
                              "conexiones)");
    if (s.startsWith("57P"))
        return QStringLiteral("el servidor terminó la sesión");
    if (s.startsWith("40"))
        return QStringLiteral("el servidor interrumpió la transacción");
    if (s.startsWith("42"))
        return QStringLiteral("la sentencia no es válida");
    return QString();
}

} // namespace

void PgResultClear::operator()(PGresult* result) const {
    PQclear(result);
}

struct PgConnection::Binding {
    std::vector<const db::Param*> params;
    std::vector<Oid> types;
    QString key; // the statement's text and its parameters' types
};

struct PgConnection::Reader {
    std::vector<ColumnPlan> plans;
    std::vector<QString> names;
};

PgConnection::PgConnection(const ConnectionParams& params)
    : m_password(params.password), m_server(params.server), m_alias(params.alias),
      m_options(params.pg.value_or(DefaultPgClientOptions())) {
    QByteArray host, port;
    SplitServer(params.server, host, port);
    const QByteArray dbName = params.alias.toUtf8();
    const QByteArray user = params.user.toUtf8();
    const QByteArray password = params.password.toUtf8();
    const QByteArray sslMode = m_options.sslMode.toUtf8();
    const QByteArray channelBinding = m_options.channelBinding.toUtf8();
    std::vector<const char*> keys, values;
    auto add = [&](const char* key, const QByteArray& value) {
        if (!value.isEmpty()) {
            keys.push_back(key);
            values.push_back(value.constData());
        }
    };
    // Standard string literals whatever the server's setting: a backslash in a client's literal
    // is then just a character, as it is on SQLite.
    static const QByteArray options = "-c default_transaction_read_only=on -c DateStyle=ISO "
                                      "-c extra_float_digits=1 -c standard_conforming_strings=on";
    add("host", host);
    add("port", port);
    add("dbname", dbName);
    add("user", user);
    add("password", password);
    add("options", options);
    add("client_encoding", QByteArrayLiteral("UTF8"));
    add("application_name", QByteArrayLiteral("veltra-appserver"));
    add("connect_timeout", QByteArrayLiteral("10"));
    // Unset, libpq keeps its own defaults (and PGSSLMODE, PGCHANNELBINDING).
    add("sslmode", sslMode);
    add("channel_binding", channelBinding);
    keys.push_back(nullptr);
    values.push_back(nullptr);
    // expand_dbname 0: the alias is a database name, never a connection string.
    m_conn = PQconnectdbParams(keys.data(), values.data(), 0);
    if (!m_conn)
        throw rtl::Exception(QStringLiteral("No hay memoria para conectar con PostgreSQL"));
    const QString where = QStringLiteral("No se pudo conectar con la base de datos '%1' en el "
                                         "servidor PostgreSQL '%2' como '%3'")
                              .arg(params.alias, params.server, params.user);
    if (PQstatus(m_conn) != CONNECTION_OK) {
        const QString why = ConnectCause(
            m_conn, Scrub(QString::fromUtf8(PQerrorMessage(m_conn)), m_password), params.user);
        PQfinish(m_conn);
        m_conn = nullptr;
        throw rtl::Exception(where + QStringLiteral(": ") + why);
    }
    // Sends never block either: a server that stops reading is met by the same timeout.
    PQsetnonblocking(m_conn, 1);
    try {
        CheckPayrollTables();
    } catch (const rtl::Exception& e) {
        PQfinish(m_conn);
        m_conn = nullptr;
        throw rtl::Exception(where + QStringLiteral(": ") + e.Message());
    }
}

void PgConnection::CheckPayrollTables() {
    // Visible as the module's unqualified names are: by the session's search path.
    PgResult result =
        Exec("SELECT upper(c.relname) FROM pg_catalog.pg_class c WHERE c.relkind IN ('r', 'v', "
             "'m', 'p', 'f') AND pg_catalog.pg_table_is_visible(c.oid)");
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK)
        Fail(std::move(result), false);
    QStringList present;
    for (int r = 0; r < PQntuples(result.get()); ++r)
        present << QString::fromUtf8(PQgetvalue(result.get(), r, 0));
    result.reset();
    QStringList missing;
    for (const QString& table : PayrollTables())
        if (!present.contains(table))
            missing << table;
    if (!missing.isEmpty())
        throw rtl::Exception(NotPayrollDatabase(missing));
}

PgConnection::~PgConnection() {
    if (m_conn)
        PQfinish(m_conn);
}

QString PgConnection::QualifiedTable(const QString& table) const {
    return QStringLiteral("public.") + table.toLower();
}

QString PgConnection::ServerError(const PGresult* result) const {
    const char* text = result ? PQresultErrorMessage(result) : nullptr;
    if (!text || !*text)
        text = PQerrorMessage(m_conn);
    QString message = Scrub(QString::fromUtf8(text), m_password);
    // libpq's prefix says nothing a person needs.
    for (const QLatin1String prefix : {QLatin1String("ERROR:"), QLatin1String("FATAL:")})
        if (message.startsWith(prefix))
            message = message.mid(prefix.size()).trimmed();
    return message;
}

void PgConnection::WaitSocket(unsigned events) {
    const int seconds = m_options.requestTimeout;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        const int socket = PQsocket(m_conn);
        if (socket < 0)
            return; // libpq reports the broken connection itself
        // In slices of 100 ms: a long request asks its watcher between two of them.
        int wait = 100;
        bool last = false;
        if (seconds > 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  deadline - std::chrono::steady_clock::now())
                                  .count();
            last = left <= wait;
            wait = left > 0 ? int(std::min<long long>(left, wait)) : 0;
        }
        const os::SocketWait got = os::WaitSocket(socket, events, wait);
        // Between two slices, and as the rows of a long result come in.
        if (!db::KeepReading())
            Stop();
        if (got == os::SocketWait::Ready)
            return;
        if (got == os::SocketWait::Interrupted)
            continue;
        if (got == os::SocketWait::Failed)
            return; // libpq meets the same trouble when it reads
        if (!last)
            continue;
        GiveUp();
    }
}

void PgConnection::AwaitResult() {
    for (;;) {
        const int flushed = PQflush(m_conn);
        if (flushed < 0)
            return; // PQgetResult reports the failure
        if (flushed > 0) {
            // The server reads no more of the request until we read what it sends.
            WaitSocket(os::kSocketWritable | os::kSocketReadable);
            if (!PQconsumeInput(m_conn))
                return;
            continue;
        }
        if (!PQisBusy(m_conn))
            return;
        WaitSocket(os::kSocketReadable);
        if (!PQconsumeInput(m_conn))
            return;
    }
}

PGresult* PgConnection::NextResult() {
    AwaitResult();
    return PQgetResult(m_conn);
}

void PgConnection::Drain() {
    while (const PgResult rest{NextResult()}) {
    }
}

namespace {

// libpq's cancel request opens a connection of its own and waits for the server to close it,
// without a limit: a server frozen whole (postmaster too) would hold the run there for ever. It
// is sent from a thread of its own and waited for the request's deadline at most; one that does
// not come back by then is left to end on its own, owning what it uses.
void CancelWithin(PGcancel* cancel, int seconds) {
    struct Call {
        PGcancel* cancel;
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
    };
    auto call = std::make_shared<Call>();
    call->cancel = cancel;
    try {
        std::thread([call] {
            char error[256];
            PQcancel(call->cancel, error, sizeof error);
            PQfreeCancel(call->cancel);
            const std::lock_guard<std::mutex> lock(call->mutex);
            call->finished = true;
            call->done.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        PQfreeCancel(cancel); // no thread to send it: the session is abandoned all the same
        return;
    }
    std::unique_lock<std::mutex> lock(call->mutex);
    call->done.wait_for(lock, std::chrono::seconds(seconds), [&] { return call->finished; });
}

} // namespace

void PgConnection::CancelRequest() {
    // The server may yet be working: ask it to stop, and do not wait for its answer, which
    // the session then owes; the next request opens it anew.
    if (PGcancel* cancel = PQgetCancel(m_conn))
        CancelWithin(cancel, m_options.requestTimeout);
    m_abandoned = true;
}

void PgConnection::Stop() {
    CancelRequest();
    throw db::ERequestStopped();
}

void PgConnection::GiveUp() {
    CancelRequest();
    throw rtl::Exception(QStringLiteral("El servidor PostgreSQL no respondió en %1 s: se canceló "
                                        "la consulta a la base de datos '%2' en '%3'")
                             .arg(m_options.requestTimeout)
                             .arg(m_alias, m_server));
}

PgResult PgConnection::Exec(const QByteArray& command) {
    if (!PQsendQuery(m_conn, command.constData()))
        return nullptr;
    PgResult last;
    while (PGresult* result = NextResult())
        last.reset(result);
    return last;
}

void PgConnection::EnsureConnected() {
    if (PQstatus(m_conn) == CONNECTION_OK && !m_abandoned)
        return;
    // The server went away after an earlier request failed, or still owes the answer to one
    // given up: try once to come back, with no statement of the old session left.
    m_cache.Clear();
    m_abandoned = false;
    PQreset(m_conn);
    PQsetnonblocking(m_conn, 1);
    if (PQstatus(m_conn) != CONNECTION_OK)
        throw rtl::Exception(
            QStringLiteral("Se perdió la conexión con el servidor de base de datos PostgreSQL "
                           "'%1' y no se pudo volver a conectar: %2")
                .arg(m_server,
                     ConnectCause(m_conn,
                                  Scrub(QString::fromUtf8(PQerrorMessage(m_conn)), m_password),
                                  QString::fromUtf8(PQuser(m_conn)))));
}

void PgConnection::Fail(PgResult result, bool inTransaction) {
    QString message;
    const char* state = result ? PQresultErrorField(result.get(), PG_DIAG_SQLSTATE) : nullptr;
    const QString detail = ServerError(result.get());
    if (PQstatus(m_conn) != CONNECTION_OK) {
        const QString cause =
            state && QByteArray(state).startsWith("57P")
                ? QStringLiteral("el servidor terminó la sesión")
                : QStringLiteral("el servidor cerró la conexión o dejó de estar disponible");
        message = QStringLiteral("Se perdió la conexión con el servidor de base de datos "
                                 "PostgreSQL '%1': %2")
                      .arg(m_server, cause);
    } else if (state && std::strcmp(state, "25006") == 0) {
        message = ReadOnlyRefusal(detail);
    } else {
        const QString cause = RequestCause(state);
        message = cause.isEmpty()
                      ? QStringLiteral("Error del servidor de base de datos PostgreSQL '%1': %2")
                            .arg(m_server, detail)
                      : QStringLiteral("Error del servidor de base de datos PostgreSQL '%1': %2 "
                                       "(%3)")
                            .arg(m_server, cause, detail);
    }
    result.reset();
    // Drain whatever else the server sends for this request before the rollback.
    Drain();
    if (inTransaction && PQstatus(m_conn) == CONNECTION_OK)
        Exec("ROLLBACK");
    throw rtl::Exception(message);
}

void PgConnection::Command(const char* command) {
    PgResult result = Exec(command);
    if (PQresultStatus(result.get()) != PGRES_COMMAND_OK)
        Fail(std::move(result), std::strcmp(command, "BEGIN READ ONLY") != 0);
}

void PgConnection::ExecuteInPackets(const QString& sql, const db::Params& params, int packetRows,
                                    const PacketSink& sink) {
    if (db::HasSecondStatement(sql))
        throw rtl::Exception(SecondStatementRefusal());
    EnsureConnected();
    const db::PositionalSql positional = db::ToPositionalParams(sql);
    const Binding binding = Bind(sql, positional.names, params);
    const Prepared& prepared = Prepare(positional, binding);
    Run(prepared, binding);
    ReadPackets(packetRows, sink);
}

PgConnection::Binding PgConnection::Bind(const QString& sql, const QStringList& names,
                                         const db::Params& params) {
    // The key holds the parameter types too: the server fixed them when it prepared the text.
    Binding binding;
    binding.key = sql;
    for (const QString& name : names) {
        const db::Param* p = params.FindParam(name);
        if (!p)
            throw rtl::Exception(db::ParamNotFoundMessage(name));
        binding.params.push_back(p);
        binding.types.push_back(ParamOid(p->DataType()));
        binding.key += u'\x1f' + QString::number(binding.types.back());
    }
    return binding;
}

PgResult PgConnection::SendPrepare(const QByteArray& name, const QByteArray& text,
                                   const Binding& binding) {
    // Every wait on the server keeps the request's deadline.
    PgResult answer;
    if (PQsendPrepare(m_conn, name.constData(), text.constData(), int(binding.types.size()),
                      binding.types.data())) {
        answer.reset(NextResult());
        Drain();
    }
    return answer;
}

const PgConnection::Prepared& PgConnection::Prepare(const db::PositionalSql& positional,
                                                    const Binding& binding) {
    if (const Prepared* cached = m_cache.Find(binding.key))
        return *cached;
    // Making room first keeps the deallocation out of the request's transaction.
    Prepared entry{QByteArray("veltra_") + QByteArray::number(++m_nextStatement), positional.names};
    const Prepared& prepared = m_cache.Insert(
        binding.key, entry, [this](Prepared& old) { Exec("DEALLOCATE " + old.name); });
    if (PgResult result = SendPrepare(prepared.name, positional.text.toUtf8(), binding);
        PQresultStatus(result.get()) != PGRES_COMMAND_OK) {
        m_cache.Remove(binding.key);
        Fail(std::move(result), false);
    }
    PgResult described;
    if (PQsendDescribePrepared(m_conn, prepared.name.constData())) {
        described.reset(NextResult());
        Drain();
    }
    const bool query =
        PQresultStatus(described.get()) == PGRES_COMMAND_OK && PQnfields(described.get()) > 0;
    if (query)
        PrepareInSqliteOrder(prepared, positional.text, described.get(), binding);
    described.reset();
    if (!query) {
        Exec("DEALLOCATE " + prepared.name);
        m_cache.Remove(binding.key);
        throw rtl::Exception(ReadOnlyRefusal(QStringLiteral("no es una consulta")));
    }
    ++m_prepareCount;
    return prepared;
}

void PgConnection::PrepareInSqliteOrder(const Prepared& prepared, const QString& text,
                                        const PGresult* described, const Binding& binding) {
    const QString ordered = InSqliteOrder(text, described);
    if (ordered == text)
        return;
    // Prepared again in SQLite's order; a statement that refuses it (an ORDER BY of a UNION takes
    // no COLLATE) keeps its own.
    Exec("DEALLOCATE " + prepared.name);
    if (PQresultStatus(SendPrepare(prepared.name, ordered.toUtf8(), binding).get()) ==
        PGRES_COMMAND_OK)
        return;
    PgResult result = SendPrepare(prepared.name, text.toUtf8(), binding);
    if (PQresultStatus(result.get()) != PGRES_COMMAND_OK) {
        m_cache.Remove(binding.key);
        Fail(std::move(result), false);
    }
}

void PgConnection::Run(const Prepared& prepared, const Binding& binding) {
    const size_t count = binding.params.size();
    std::vector<QByteArray> texts(count);
    std::vector<const char*> values(count, nullptr);
    for (size_t i = 0; i < count; ++i) {
        if (binding.params[i]->IsNull())
            continue;
        texts[i] = ParamText(*binding.params[i]);
        values[i] = texts[i].constData();
    }
    Command("BEGIN READ ONLY");
    ++m_executeCount;
    if (!PQsendQueryPrepared(m_conn, prepared.name.constData(), int(values.size()), values.data(),
                             nullptr, nullptr, 0))
        Fail(nullptr, true);
    PQsetSingleRowMode(m_conn);
}

void PgConnection::PlanColumns(const PGresult* result, Reader& reader, db::RowSet& rows) {
    for (int c = 0; c < PQnfields(result); ++c) {
        reader.plans.push_back(PlanColumn(PQftype(result, c), PQfmod(result, c)));
        reader.names.push_back(QString::fromUtf8(PQfname(result, c)));
        rows.AddColumn(reader.names.back(), reader.plans.back().type, reader.plans.back().size);
    }
}

std::shared_ptr<db::RowSet> PgConnection::NewPacket(const Reader& reader) {
    auto rows = std::make_shared<db::RowSet>();
    for (size_t c = 0; c < reader.plans.size(); ++c)
        rows->AddColumn(reader.names[c], reader.plans[c].type, reader.plans[c].size);
    return rows;
}

int PgConnection::DecodeRow(const PGresult* result, int row, const Reader& reader,
                            db::RowSet& rows) {
    const int columns = PQnfields(result);
    for (int c = 0; c < columns; ++c) {
        if (PQgetisnull(result, row, c)) {
            rows.AppendNull(c);
            continue;
        }
        const char* text = PQgetvalue(result, row, c);
        size_t length = size_t(PQgetlength(result, row, c));
        const ColumnPlan& plan = reader.plans[size_t(c)];
        bool ok = true;
        switch (plan.type) {
        case db::FieldType::Smallint:
        case db::FieldType::Integer:
        case db::FieldType::Largeint: {
            long long value = 0;
            ok = std::from_chars(text, text + length, value).ec == std::errc();
            rows.AppendInteger(c, value);
            break;
        }
        case db::FieldType::Float: {
            double value = 0;
            ok = std::from_chars(text, text + length, value).ec == std::errc();
            rows.AppendFloat(c, value);
            break;
        }
        case db::FieldType::DateTime: {
            // A zone suffix (+hh, -hh:mm) is dropped: the time stays as the server wrote it.
            if (plan.zoned && length > 19) {
                const char* zone = std::strpbrk(text + 19, "+-");
                if (zone)
                    length = size_t(zone - text);
            }
            double value = 0;
            ok = db::TryParseIsoDateTime(text, length, value);
            rows.AppendDateTime(c, value);
            break;
        }
        default:
            if (plan.fixed)
                while (length > 0 && text[length - 1] == ' ')
                    --length;
            rows.AppendText(c, text, length);
        }
        if (!ok)
            return c;
    }
    return -1;
}

void PgConnection::Unreadable(PgResult result, int row, int column, const db::RowSet& rows) {
    const QString bad = QString::fromUtf8(PQgetvalue(result.get(), row, column));
    result.reset();
    Drain();
    Exec("ROLLBACK");
    throw rtl::Exception(QStringLiteral("La columna '%1' trae un valor que no se puede leer: '%2'")
                             .arg(rows.ColumnName(column), bad));
}

void PgConnection::HandPacket(PacketHand& hand, std::shared_ptr<db::RowSet>& rows,
                              const Reader& reader) {
    rows->Finish();
    // A sink that fails (a full disk under its spool) ends the request as a failed read does.
    try {
        hand(std::move(rows));
    } catch (...) {
        // The sink's own error is the one to tell, even if the server is slow to let go.
        try {
            Drain();
            Exec("ROLLBACK");
        } catch (...) {
        }
        throw;
    }
    rows = NewPacket(reader);
}

void PgConnection::ReadPackets(int packetRows, const PacketSink& sink) {
    Reader reader;
    auto rows = std::make_shared<db::RowSet>();
    PacketHand hand(sink);
    while (PgResult result{NextResult()}) {
        const ExecStatusType status = PQresultStatus(result.get());
        if (status != PGRES_SINGLE_TUPLE && status != PGRES_TUPLES_OK)
            Fail(std::move(result), true);
        if (reader.plans.empty() && rows->ColumnCount() == 0)
            PlanColumns(result.get(), reader, *rows);
        const int count = PQntuples(result.get());
        for (int r = 0; r < count; ++r) {
            if (const int bad = DecodeRow(result.get(), r, reader, *rows); bad >= 0)
                Unreadable(std::move(result), r, bad, *rows);
            rows->EndRow();
            if (packetRows > 0 && rows->RowCount() == packetRows)
                HandPacket(hand, rows, reader);
        }
    }
    if (PQstatus(m_conn) != CONNECTION_OK)
        Fail(nullptr, false);
    // Rolled back, not committed: a setting that the statement changed (set_config) goes with
    // its transaction, so no request leaves the session other than it found it.
    Command("ROLLBACK");
    HandPacket(hand, rows, reader);
}

} // namespace appserver
