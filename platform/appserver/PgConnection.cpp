#include "appserver/PgConnection.h"

#include "db/DateTimeText.h"
#include "db/SqlText.h"
#include "rtl/Errors.h"

#include <charconv>
#include <cstring>
#include <libpq-fe.h>
#include <string>

namespace appserver {
namespace {

// Type OIDs of the server's built-in types (pg_type.dat).
constexpr Oid kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26, kFloat4 = 700, kFloat8 = 701,
              kBpchar = 1042, kDate = 1082, kTimestamp = 1114, kTimestampTz = 1184, kNumeric = 1700;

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

} // namespace

PgConnection::PgConnection(const ConnectionParams& params) : m_password(params.password) {
    QByteArray host, port;
    SplitServer(params.server, host, port);
    const QByteArray dbName = params.alias.toUtf8();
    const QByteArray user = params.user.toUtf8();
    const QByteArray password = params.password.toUtf8();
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
    keys.push_back(nullptr);
    values.push_back(nullptr);
    // expand_dbname 0: the alias is a database name, never a connection string.
    m_conn = PQconnectdbParams(keys.data(), values.data(), 0);
    if (!m_conn)
        throw rtl::Exception(QStringLiteral("No hay memoria para conectar con PostgreSQL"));
    if (PQstatus(m_conn) != CONNECTION_OK) {
        const QString why = Scrub(QString::fromUtf8(PQerrorMessage(m_conn)), m_password);
        PQfinish(m_conn);
        m_conn = nullptr;
        throw rtl::Exception(QStringLiteral("No se pudo conectar con la base de datos '%1' en el "
                                            "servidor PostgreSQL '%2' como '%3': %4")
                                 .arg(params.alias, params.server, params.user, why));
    }
}

PgConnection::~PgConnection() {
    if (m_conn)
        PQfinish(m_conn);
}

QString PgConnection::QualifiedTable(const QString& table) const {
    return QStringLiteral("public.") + table.toLower();
}

QString PgConnection::ServerError(PGresult* result) const {
    const char* text = result ? PQresultErrorMessage(result) : nullptr;
    if (!text || !*text)
        text = PQerrorMessage(m_conn);
    return Scrub(QString::fromUtf8(text), m_password);
}

void PgConnection::EnsureConnected() {
    if (PQstatus(m_conn) == CONNECTION_OK)
        return;
    // The server went away after an earlier request failed: try once to come back, with no
    // statement of the old session left.
    m_cache.Clear();
    PQreset(m_conn);
    if (PQstatus(m_conn) != CONNECTION_OK)
        throw rtl::Exception(
            QStringLiteral("Se perdió la conexión con el servidor de base de datos: %1")
                .arg(Scrub(QString::fromUtf8(PQerrorMessage(m_conn)), m_password)));
}

void PgConnection::Fail(PGresult* result, bool inTransaction) {
    QString message;
    if (PQstatus(m_conn) != CONNECTION_OK) {
        message = QStringLiteral("Se perdió la conexión con el servidor de base de datos: %1")
                      .arg(ServerError(result));
    } else {
        const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
        const QString detail = ServerError(result);
        if (state && std::strcmp(state, "25006") == 0)
            message = ReadOnlyRefusal(detail);
        else
            message = QStringLiteral("Error del servidor de base de datos: %1").arg(detail);
    }
    PQclear(result);
    // Drain whatever else the server sends for this request before the rollback.
    while (PGresult* rest = PQgetResult(m_conn))
        PQclear(rest);
    if (inTransaction && PQstatus(m_conn) == CONNECTION_OK)
        PQclear(PQexec(m_conn, "ROLLBACK"));
    throw rtl::Exception(message);
}

void PgConnection::Run(const char* command) {
    PGresult* result = PQexec(m_conn, command);
    if (PQresultStatus(result) != PGRES_COMMAND_OK)
        Fail(result, std::strcmp(command, "BEGIN READ ONLY") != 0);
    PQclear(result);
}

void PgConnection::ExecuteInPackets(const QString& sql, const db::Params& params,
                                    int packetRows, const PacketSink& sink) {
    if (db::HasSecondStatement(sql))
        throw rtl::Exception(SecondStatementRefusal());
    EnsureConnected();

    // The key holds the parameter types too: the server fixed them when it prepared the text.
    db::PositionalSql positional = db::ToPositionalParams(sql);
    std::vector<const db::Param*> bound;
    std::vector<Oid> types;
    QString key = sql;
    for (const QString& name : positional.names) {
        const db::Param* p = params.FindParam(name);
        if (!p)
            throw rtl::Exception(db::ParamNotFoundMessage(name));
        bound.push_back(p);
        types.push_back(ParamOid(p->DataType()));
        key += u'\x1f' + QString::number(types.back());
    }

    Prepared* prepared = m_cache.Find(key);
    if (!prepared) {
        // Making room first keeps the deallocation out of the request's transaction.
        Prepared entry{QByteArray("veltra_") + QByteArray::number(++m_nextStatement),
                       positional.names};
        prepared = &m_cache.Insert(key, entry, [this](Prepared& old) {
            PQclear(PQexec(m_conn, ("DEALLOCATE " + old.name).constData()));
        });
        const QByteArray text = positional.text.toUtf8();
        PGresult* result = PQprepare(m_conn, prepared->name.constData(), text.constData(),
                                     int(types.size()), types.data());
        if (PQresultStatus(result) != PGRES_COMMAND_OK) {
            m_cache.Remove(key);
            Fail(result, false);
        }
        PQclear(result);
        result = PQdescribePrepared(m_conn, prepared->name.constData());
        const bool query = PQresultStatus(result) == PGRES_COMMAND_OK && PQnfields(result) > 0;
        PQclear(result);
        if (!query) {
            PQclear(PQexec(m_conn, ("DEALLOCATE " + prepared->name).constData()));
            m_cache.Remove(key);
            throw rtl::Exception(ReadOnlyRefusal(QStringLiteral("no es una consulta")));
        }
        ++m_prepareCount;
    }

    std::vector<QByteArray> texts(bound.size());
    std::vector<const char*> values(bound.size(), nullptr);
    for (size_t i = 0; i < bound.size(); ++i) {
        const db::Param& p = *bound[i];
        if (p.IsNull())
            continue;
        switch (p.DataType()) {
        case db::FieldType::Smallint:
        case db::FieldType::Integer:
        case db::FieldType::Largeint:
            texts[i] = QByteArray::number(qlonglong(p.AsLargeInt()));
            break;
        case db::FieldType::Float: {
            char buffer[32];
            const auto end = std::to_chars(buffer, buffer + sizeof buffer, p.AsFloat()).ptr;
            texts[i] = QByteArray(buffer, int(end - buffer));
            break;
        }
        case db::FieldType::DateTime:
            texts[i] = db::IsoDateTimeText(p.AsDateTime());
            break;
        default:
            texts[i] = p.AsString().toUtf8();
        }
        values[i] = texts[i].constData();
    }

    Run("BEGIN READ ONLY");
    ++m_executeCount;
    if (!PQsendQueryPrepared(m_conn, prepared->name.constData(), int(values.size()), values.data(),
                             nullptr, nullptr, 0))
        Fail(nullptr, true);
    PQsetSingleRowMode(m_conn);

    auto rows = std::make_shared<db::RowSet>();
    std::vector<ColumnPlan> plans;
    bool first = true;
    // A packet is handed on whole; a sink that fails (a full disk under its spool) ends the
    // request as a failed read does.
    auto hand = [&](bool last) {
        rows->Finish();
        if (last && !first && rows->RowCount() == 0)
            return;
        first = false;
        try {
            sink(std::move(rows));
        } catch (...) {
            while (PGresult* rest = PQgetResult(m_conn))
                PQclear(rest);
            PQclear(PQexec(m_conn, "ROLLBACK"));
            throw;
        }
        rows = std::make_shared<db::RowSet>();
        for (int c = 0; c < int(plans.size()); ++c)
            rows->AddColumn(m_columnNames[size_t(c)], plans[size_t(c)].type,
                            plans[size_t(c)].size);
    };
    m_columnNames.clear();
    while (PGresult* result = PQgetResult(m_conn)) {
        const ExecStatusType status = PQresultStatus(result);
        if (status != PGRES_SINGLE_TUPLE && status != PGRES_TUPLES_OK)
            Fail(result, true);
        const int columns = PQnfields(result);
        if (plans.empty() && rows->ColumnCount() == 0) {
            for (int c = 0; c < columns; ++c) {
                plans.push_back(PlanColumn(PQftype(result, c), PQfmod(result, c)));
                m_columnNames.push_back(QString::fromUtf8(PQfname(result, c)));
                rows->AddColumn(m_columnNames.back(), plans.back().type, plans.back().size);
            }
        }
        const int count = PQntuples(result);
        for (int r = 0; r < count; ++r) {
            for (int c = 0; c < columns; ++c) {
                if (PQgetisnull(result, r, c)) {
                    rows->AppendNull(c);
                    continue;
                }
                const char* text = PQgetvalue(result, r, c);
                size_t length = size_t(PQgetlength(result, r, c));
                const ColumnPlan& plan = plans[size_t(c)];
                bool ok = true;
                switch (plan.type) {
                case db::FieldType::Smallint:
                case db::FieldType::Integer:
                case db::FieldType::Largeint: {
                    long long value = 0;
                    ok = std::from_chars(text, text + length, value).ec == std::errc();
                    rows->AppendInteger(c, value);
                    break;
                }
                case db::FieldType::Float: {
                    double value = 0;
                    ok = std::from_chars(text, text + length, value).ec == std::errc();
                    rows->AppendFloat(c, value);
                    break;
                }
                case db::FieldType::DateTime: {
                    // A zone suffix (+hh, -hh:mm) is dropped: the time stays as the server wrote
                    // it.
                    if (plan.zoned && length > 19) {
                        const char* zone = std::strpbrk(text + 19, "+-");
                        if (zone)
                            length = size_t(zone - text);
                    }
                    double value = 0;
                    ok = db::TryParseIsoDateTime(text, length, value);
                    rows->AppendDateTime(c, value);
                    break;
                }
                default:
                    if (plan.fixed)
                        while (length > 0 && text[length - 1] == ' ')
                            --length;
                    rows->AppendText(c, text, length);
                }
                if (!ok) {
                    const QString bad = QString::fromUtf8(PQgetvalue(result, r, c));
                    PQclear(result);
                    while (PGresult* rest = PQgetResult(m_conn))
                        PQclear(rest);
                    PQclear(PQexec(m_conn, "ROLLBACK"));
                    throw rtl::Exception(
                        QStringLiteral("La columna '%1' trae un valor que no se puede leer: '%2'")
                            .arg(rows->ColumnName(c), bad));
                }
            }
            rows->EndRow();
            if (packetRows > 0 && rows->RowCount() == packetRows) {
                try {
                    hand(false);
                } catch (...) {
                    PQclear(result);
                    throw;
                }
            }
        }
        PQclear(result);
    }
    if (PQstatus(m_conn) != CONNECTION_OK)
        Fail(nullptr, false);
    // Rolled back, not committed: a setting that the statement changed (set_config) goes with
    // its transaction, so no request leaves the session other than it found it.
    Run("ROLLBACK");
    hand(true);
}

} // namespace appserver
