#pragma once
// The application server classes this installation offers, found by class name (ProgID) or by
// CLSID, each with its named providers.
#include <QString>
#include <vector>

namespace appserver {

struct ProviderInfo {
    QString name;
    // Runs its statement over the request company's movements only.
    bool companyScoped = false;
};

struct ServerClassInfo {
    QString progId;
    QString clsid; // with braces, upper case
    std::vector<ProviderInfo> providers;

    // Any letter case; null when the class has no such provider.
    const ProviderInfo* FindProvider(const QString& name) const;
};

// By ProgID or CLSID (braces optional, any letter case); null when none is registered.
const ServerClassInfo* FindServerClass(const QString& nameOrClsid);
// Raises rtl::Exception naming the server when none is registered.
const ServerClassInfo& ServerClassByName(const QString& nameOrClsid);

const std::vector<ServerClassInfo>& ServerClasses();

} // namespace appserver
