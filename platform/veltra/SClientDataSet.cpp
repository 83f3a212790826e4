#include "veltra/SClientDataSet.h"

#include "rtl/Errors.h"
#include "vcl/Application.h"

namespace veltra {

SClientDataSet::SClientDataSet(QObject* parent) : db::DataSet(parent) {}

int SClientDataSet::RequestCompany() const {
    return m_company != 0 ? m_company : int(vcl::Application().Tag());
}

std::shared_ptr<const db::RowSet> SClientDataSet::Fetch() {
    if (!m_remoteServer)
        throw rtl::Exception(
            QStringLiteral("%1: el conjunto de datos no tiene servidor remoto").arg(objectName()));
    if (m_providerName.isEmpty())
        throw rtl::Exception(
            QStringLiteral("%1: el conjunto de datos no tiene proveedor").arg(objectName()));
    return m_remoteServer->Request(m_providerName, CommandText(), Params(), RequestCompany());
}

} // namespace veltra
