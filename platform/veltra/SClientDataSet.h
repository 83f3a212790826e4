#pragma once
// The remote client dataset: its statement runs on a provider of the application server, reached
// through an SDCOMConnection, for the current company.
#include "db/DataSet.h"
#include "veltra/SDCOMConnection.h"

#include <QPointer>
#include <QString>

namespace veltra {

class SClientDataSet : public db::DataSet {
    Q_OBJECT
public:
    explicit SClientDataSet(QObject* parent = nullptr);

    const QString& ProviderName() const { return m_providerName; }
    void SetProviderName(const QString& name) { m_providerName = name; }

    SDCOMConnection* RemoteServer() const { return m_remoteServer; }
    void SetRemoteServer(SDCOMConnection* connection) { m_remoteServer = connection; }

    // The lookup dialog hands over the lookup button's data connection here; it becomes the
    // remote server of the next opening.
    void SetConexion(SDCOMConnection* connection) { SetRemoteServer(connection); }

    // 0 (the setting of every dataset of the module): the request carries the session's company,
    // the application object's tag when the dataset opens. Any other value pins that company.
    int Company() const { return m_company; }
    void SetCompany(int company) { m_company = company; }

    // The host's audit columns; the stand-in server keeps none, so this is only a setting.
    bool SAuditFields() const { return m_auditFields; }
    void SetSAuditFields(bool on) { m_auditFields = on; }

    // The company code that an opening now would send.
    int RequestCompany() const;

protected:
    // Sends CommandText and the parameter values to the provider. Raises when there is no remote
    // server or provider, and passes the server's errors on.
    std::shared_ptr<const db::RowSet> Fetch() override;
    // With PacketRecords set: the rows in packets, counted by the server at open.
    std::unique_ptr<db::RowSource> OpenSource() override;

private:
    void CheckServer() const;

    QString m_providerName;
    QPointer<SDCOMConnection> m_remoteServer;
    int m_company = 0;
    bool m_auditFields = false;
};

} // namespace veltra
