/*
 * Sends a dataset's opening to a provider on its remote server, as one row set from Fetch or, when
 * PacketRecords is positive, in packets from OpenSource.
 */
#include "veltra/SClientDataSet.h"

#include "rtl/Errors.h"
#include "vcl/Application.h"

namespace veltra {

SClientDataSet::SClientDataSet(QObject* parent) : db::DataSet(parent) {}

int SClientDataSet::RequestCompany() const {
    // Read again for each request, so a changed tag counts from the next opening.
    return m_company != 0 ? m_company : int(vcl::Application().Tag());
}

void SClientDataSet::CheckServer() const {
    // The QPointer turns null when the connection object is destroyed, so that case raises here
    // too.
    if (!m_remoteServer)
        throw rtl::Exception(
            QStringLiteral("%1: el conjunto de datos no tiene servidor remoto").arg(objectName()));
    if (m_providerName.isEmpty())
        throw rtl::Exception(
            QStringLiteral("%1: el conjunto de datos no tiene proveedor").arg(objectName()));
}

std::shared_ptr<const db::RowSet> SClientDataSet::Fetch() {
    CheckServer();
    return m_remoteServer->Request(m_providerName, CommandText(), Params(), RequestCompany());
}

std::unique_ptr<db::RowSource> SClientDataSet::OpenSource() {
    if (PacketRecords() <= 0)
        return db::DataSet::OpenSource();
    CheckServer();
    return m_remoteServer->RequestRows(m_providerName, CommandText(), Params(), RequestCompany(),
                                       PacketRecords(), UniDirectional());
}

} // namespace veltra
