#pragma once
// One server class of the application server over a connection: what a client connection holds.
// A request names a provider, sends the client's statement with its parameters and the session's
// company, and gets the rows back.
#include "appserver/Connection.h"
#include "appserver/ServerRegistry.h"

#include <memory>

namespace appserver {

class RemoteServer {
public:
    // Raises rtl::Exception when the server class is not registered.
    RemoteServer(Connection& connection, const QString& serverNameOrClsid);

    const ServerClassInfo& ServerClass() const { return *m_class; }
    Connection& GetConnection() const { return m_connection; }

    // Raises rtl::Exception naming an unknown provider, and passes on the backend's errors.
    std::shared_ptr<const db::RowSet> Request(const QString& providerName,
                                              const QString& commandText, const db::Params& params,
                                              int companyCode);

    // The same in packets of packetRows rows, with the count (see Connection::OpenRows).
    std::unique_ptr<db::RowSource> RequestRows(const QString& providerName,
                                               const QString& commandText, const db::Params& params,
                                               int companyCode, int packetRows, bool forwardOnly);

    // The statement a company-scoped provider runs: the client's text behind a common table
    // expression NM_NCMOV over the company's rows of the real table, with a reference to
    // NM_NCMOV.COD_EMPR read as the company parameter (the value it has on every such row).
    QString ScopedStatement(const QString& commandText) const;
    // The parameter that carries the company into the scoped statement.
    static QString CompanyParamName() { return QStringLiteral("VL_COD_EMPR_SESION"); }

private:
    const ProviderInfo& Provider(const QString& providerName) const;

    Connection& m_connection;
    const ServerClassInfo* m_class;
};

} // namespace appserver
