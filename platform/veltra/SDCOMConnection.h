#pragma once
// The connection to the application server: which server class (ServerName or ServerGUID) on
// which database (the session's protocol, server, alias, user and password). Every remote dataset
// of a form sends its requests through one of these.
#include "appserver/Connection.h"
#include "appserver/RemoteServer.h"
#include "db/Params.h"
#include "db/RowSet.h"

#include <QObject>
#include <QString>
#include <memory>

namespace veltra {

class SDCOMConnection : public QObject {
    Q_OBJECT
public:
    explicit SDCOMConnection(QObject* parent = nullptr);
    ~SDCOMConnection() override;

    const QString& ServerGUID() const { return m_serverGuid; }
    void SetServerGUID(const QString& guid);
    const QString& ServerName() const { return m_serverName; }
    void SetServerName(const QString& name);

    // Connects to the server that the session globals name (gStProtocolo, gStParSrv,
    // gStAliasCnx, gStParUsu, gStParPas). Does nothing when already connected. Raises
    // rtl::Exception with a Spanish text that names the server and never the password.
    void Open();
    // The same with the session given explicitly.
    void Open(const appserver::ConnectionParams& params);
    void Close();
    bool Connected() const { return m_server != nullptr; }
    void SetConnected(bool connected);

    // The open connection and server; raise when not connected.
    appserver::Connection& GetConnection() const;
    appserver::RemoteServer& GetServer() const;

    // Runs a provider's statement on the server, connecting first when needed.
    std::shared_ptr<const db::RowSet> Request(const QString& providerName,
                                              const QString& commandText, const db::Params& params,
                                              int companyCode);

    // The same in packets, for a dataset that fetches on demand (appserver::Connection::OpenRows).
    std::unique_ptr<db::RowSource> RequestRows(const QString& providerName,
                                               const QString& commandText, const db::Params& params,
                                               int companyCode, int packetRows, bool forwardOnly);

    // One read of the database for the requests that follow, until ReleaseRead (see
    // appserver::Connection::HoldRead); connects first when needed. A connection closed meanwhile
    // takes its hold with it, and the release then does nothing.
    void HoldRead();
    void ReleaseRead();

private:
    QString ServerId() const;
    void CheckClosed(const char* what) const;

    QString m_serverGuid;
    QString m_serverName;
    std::unique_ptr<appserver::Connection> m_connection;
    std::unique_ptr<appserver::RemoteServer> m_server;
};

} // namespace veltra
