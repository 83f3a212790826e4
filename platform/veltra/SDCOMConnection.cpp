/*
 * Holds one session with the application server and sends the datasets' requests through it.
 * Request, RequestRows and HoldRead open it on first use from the session globals, and it then
 * stays open until Close or destruction. m_connection and m_server are set together and cleared
 * together, so Connected can test just one of them. The server class has to be chosen before
 * opening, because its setters refuse a change while connected.
 */
#include "veltra/SDCOMConnection.h"

#include "rtl/Errors.h"
#include "veltra/SessionGlobals.h"

namespace veltra {

namespace {

// A backend's text should never carry the password; should one do so anyway, it goes no further.
QString WithoutPassword(QString text, const QString& password) {
    // Replacing an empty string would insert the asterisks between all the characters.
    if (!password.isEmpty())
        text.replace(password, QStringLiteral("****"));
    return text;
}

} // namespace

SDCOMConnection::SDCOMConnection(QObject* parent) : QObject(parent) {}

// Members are destroyed in reverse order of declaration, so m_server goes before m_connection, as
// in Close.
SDCOMConnection::~SDCOMConnection() = default;

void SDCOMConnection::CheckClosed(const char* what) const {
    if (Connected())
        throw rtl::Exception(QStringLiteral("No se puede cambiar %1 de una conexión abierta")
                                 .arg(QLatin1StringView(what)));
}

void SDCOMConnection::SetServerGUID(const QString& guid) {
    // Setting the same value again is allowed even while connected.
    if (guid == m_serverGuid)
        return;
    CheckClosed("el servidor");
    m_serverGuid = guid;
}

void SDCOMConnection::SetServerName(const QString& name) {
    if (name == m_serverName)
        return;
    CheckClosed("el servidor");
    m_serverName = name;
}

QString SDCOMConnection::ServerId() const {
    return m_serverName.isEmpty() ? m_serverGuid : m_serverName;
}

void SDCOMConnection::Open() {
    appserver::ConnectionParams p;
    p.protocol = gStProtocolo;
    p.server = gStParSrv;
    p.alias = gStAliasCnx;
    p.user = gStParUsu;
    p.password = gStParPas;
    Open(p);
}

void SDCOMConnection::Open(const appserver::ConnectionParams& params) {
    // An open connection is kept even if params differ; Close has to come first.
    if (Connected())
        return;
    const QString id = ServerId();
    if (id.isEmpty())
        throw rtl::Exception(
            QStringLiteral("No se ha indicado el servidor de aplicaciones de la conexión %1")
                .arg(objectName()));
    const QString where = QStringLiteral("servidor de aplicaciones %1 (protocolo \"%2\", servidor "
                                         "\"%3\", alias \"%4\", usuario \"%5\")")
                              .arg(id, params.protocol, params.server, params.alias, params.user);
    try {
        // Both objects are built in locals, so a failure in the second leaves the members null and
        // the object closed. Moving the unique_ptr leaves the connection at its address, so the
        // reference given to the server stays good.
        auto connection = appserver::Connection::Open(params);
        auto server = std::make_unique<appserver::RemoteServer>(*connection, id);
        m_connection = std::move(connection);
        m_server = std::move(server);
    } catch (const std::exception& e) {
        // The masking covers the whole message, so a user name equal to the password is starred as
        // well.
        throw rtl::Exception(WithoutPassword(QStringLiteral("No se pudo conectar con el %1: %2")
                                                 .arg(where, rtl::ExceptionMessage(e)),
                                             params.password));
    }
}

void SDCOMConnection::Close() {
    // The server was built on the connection, so it goes first.
    m_server.reset();
    m_connection.reset();
}

void SDCOMConnection::SetConnected(bool connected) {
    if (connected)
        Open();
    else
        Close();
}

appserver::Connection& SDCOMConnection::GetConnection() const {
    if (!m_connection)
        throw rtl::Exception(
            QStringLiteral("La conexión %1 con el servidor de aplicaciones no está "
                           "abierta")
                .arg(objectName()));
    return *m_connection;
}

appserver::RemoteServer& SDCOMConnection::GetServer() const {
    // Called only for its exception when closed.
    GetConnection();
    return *m_server;
}

std::shared_ptr<const db::RowSet> SDCOMConnection::Request(const QString& providerName,
                                                           const QString& commandText,
                                                           const db::Params& params,
                                                           int companyCode) {
    // Opens with the session globals, even if an earlier session was opened with explicit params.
    if (!Connected())
        Open();
    return m_server->Request(providerName, commandText, params, companyCode);
}

std::unique_ptr<db::RowSource> SDCOMConnection::RequestRows(const QString& providerName,
                                                            const QString& commandText,
                                                            const db::Params& params,
                                                            int companyCode, int packetRows,
                                                            bool forwardOnly) {
    if (!Connected())
        Open();
    return m_server->RequestRows(providerName, commandText, params, companyCode, packetRows,
                                 forwardOnly);
}

void SDCOMConnection::HoldRead() {
    if (!Connected())
        Open();
    m_connection->HoldRead();
}

void SDCOMConnection::ReleaseRead() {
    if (m_connection)
        m_connection->ReleaseRead();
}

} // namespace veltra
