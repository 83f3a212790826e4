#include "appserver/Connection.h"

#include "appserver/PgConnection.h"
#include "appserver/SqliteConnection.h"
#include "rtl/Errors.h"

namespace appserver {

std::unique_ptr<Connection> Connection::Open(const ConnectionParams& params) {
    const QString protocol = params.protocol.trimmed().toLower();
    if (protocol.isEmpty() || protocol == QStringLiteral("sqlite"))
        return std::make_unique<SqliteConnection>(params.server);
    if (protocol == QStringLiteral("postgresql"))
        return std::make_unique<PgConnection>(params);
    throw rtl::Exception(QStringLiteral("Protocolo de conexión desconocido: '%1' (se admiten "
                                        "'sqlite' y 'postgresql')")
                             .arg(params.protocol));
}

QString ReadOnlyRefusal(const QString& detail) {
    return QStringLiteral("El servidor de aplicaciones solo admite consultas: la sentencia no está "
                          "permitida (%1)")
        .arg(detail);
}

QString SecondStatementRefusal() {
    return QStringLiteral("El servidor de aplicaciones admite una sola sentencia por solicitud");
}

} // namespace appserver
