/*
 * Chooses the backend for a session and keeps what the backends have in common. Open maps the
 * protocol text to a concrete connection. Execute and OpenRows both run on the backend's
 * ExecuteInPackets, so one reading loop serves whole results and spooled ones. The process-wide
 * PostgreSQL options, the checks of their values, the required tables and the refusal texts also
 * live here.
 */
#include "appserver/Connection.h"

#include "appserver/PgConnection.h"
#include "appserver/SqliteConnection.h"
#include "rtl/Errors.h"

namespace appserver {

std::unique_ptr<Connection> Connection::Open(const ConnectionParams& params) {
    // Case and outer spaces don't count, so " PostgreSQL " matches; the error below still quotes
    // the text as it was given.
    const QString protocol = params.protocol.trimmed().toLower();
    if (protocol.isEmpty() || protocol == QStringLiteral("sqlite"))
        return std::make_unique<SqliteConnection>(params.server);
    if (protocol == QStringLiteral("postgresql"))
        return std::make_unique<PgConnection>(params);
    throw rtl::Exception(QStringLiteral("Protocolo de conexión desconocido: '%1' (se admiten "
                                        "'sqlite' y 'postgresql')")
                             .arg(params.protocol));
}

// The reference is to one shared, writable object. PgConnection copies it when constructed, so a
// later change reaches only connections opened afterwards.
PgClientOptions& DefaultPgClientOptions() {
    static PgClientOptions options;
    return options;
}

bool IsSslMode(const QString& value) {
    static const QStringList modes = {QStringLiteral("disable"),   QStringLiteral("allow"),
                                      QStringLiteral("prefer"),    QStringLiteral("require"),
                                      QStringLiteral("verify-ca"), QStringLiteral("verify-full")};
    // An exact, case-sensitive match: "Require" and an empty string both give false, so a caller
    // that lets empty mean libpq's default must test for that first.
    return modes.contains(value);
}

bool IsChannelBinding(const QString& value) {
    static const QStringList modes = {QStringLiteral("disable"), QStringLiteral("prefer"),
                                      QStringLiteral("require")};
    return modes.contains(value);
}

const QStringList& PayrollTables() {
    // Names stay in upper case because PgConnection compares them with upper(relname), case
    // included.
    static const QStringList tables = {
        QStringLiteral("GN_EMPRE"), QStringLiteral("NM_NCMOV"), QStringLiteral("NM_NCIPR"),
        QStringLiteral("NM_TPROT"), QStringLiteral("NM_PROTO"), QStringLiteral("NM_NCMCO"),
        QStringLiteral("BI_EMPLE"), QStringLiteral("NM_CONTR"), QStringLiteral("GN_TERCE"),
        QStringLiteral("GN_DIVIP"), QStringLiteral("GN_PAISE"), QStringLiteral("GN_RELDP")};
    return tables;
}

QString NotPayrollDatabase(const QStringList& missing) {
    // Only the counts are compared, so missing must be a subset of PayrollTables() without
    // repeats. With all 12 missing the text names the first three; with 11 it lists those 11.
    if (missing.size() == PayrollTables().size())
        return QStringLiteral("no es una base de datos de nómina: no tiene ninguna de sus tablas "
                              "(%1, ...)")
            .arg(PayrollTables().mid(0, 3).join(QStringLiteral(", ")));
    return QStringLiteral("no es una base de datos de nómina completa: le faltan las tablas %1")
        .arg(missing.join(QStringLiteral(", ")));
}

std::shared_ptr<const db::RowSet> Connection::Execute(const QString& sql,
                                                      const db::Params& params) {
    std::shared_ptr<const db::RowSet> rows;
    // Packet size 0 asks for all rows in one packet; with a positive size each packet would
    // replace the one before.
    ExecuteInPackets(sql, params, 0,
                     [&rows](std::shared_ptr<db::RowSet> packet) { rows = std::move(packet); });
    return rows;
}

std::unique_ptr<db::RowSource> Connection::OpenRows(const QString& sql, const db::Params& params,
                                                    int packetRows, bool) {
    auto spool = std::make_unique<db::SpooledRowSource>();
    // forwardOnly is ignored here, since both cases are spooled whole. If the read throws, the
    // partial spool is destroyed with its unique_ptr.
    ExecuteInPackets(sql, params, packetRows, [&spool](std::shared_ptr<db::RowSet> packet) {
        spool->Add(std::move(packet));
    });
    spool->EndOfRows();
    return spool;
}

// PgConnection uses this both for the server's read-only error (SQLSTATE 25006) and for a
// statement that yields no columns.
QString ReadOnlyRefusal(const QString& detail) {
    return QStringLiteral("El servidor de aplicaciones solo admite consultas: la sentencia no está "
                          "permitida (%1)")
        .arg(detail);
}

QString SecondStatementRefusal() {
    return QStringLiteral("El servidor de aplicaciones admite una sola sentencia por solicitud");
}

} // namespace appserver
