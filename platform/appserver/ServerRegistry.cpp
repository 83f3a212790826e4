#include "appserver/ServerRegistry.h"

#include "rtl/Convert.h"
#include "rtl/Errors.h"

namespace appserver {
namespace {

QString NormalizedClsid(QString text) {
    text = text.trimmed().toUpper();
    if (!text.startsWith(u'{'))
        text.prepend(u'{');
    if (!text.endsWith(u'}'))
        text.append(u'}');
    return text;
}

} // namespace

const ProviderInfo* ServerClassInfo::FindProvider(const QString& name) const {
    const QString wanted = name.trimmed();
    // Names differ even without case, so the one spelled exactly is the one; a request names its
    // provider as the data module spells it.
    for (const ProviderInfo& p : providers)
        if (p.name == wanted)
            return &p;
    for (const ProviderInfo& p : providers)
        if (rtl::SameText(p.name, wanted))
            return &p;
    return nullptr;
}

const std::vector<ServerClassInfo>& ServerClasses() {
    // The data module of the accounting interface; the two movement providers read NM_NCMOV and
    // so are limited to the session's company.
    static const std::vector<ServerClassInfo> classes = {
        {QStringLiteral("VNmIRbto.VNmIRbtoDmr"),
         QStringLiteral("{3D259DCD-9404-4433-B469-C2778BB5214A}"),
         {{QStringLiteral("DtsPNmIRbto"), true},
          {QStringLiteral("DtsPNmNcmov"), true},
          {QStringLiteral("DtsPNmNcipr"), false},
          {QStringLiteral("DtsPNmProto"), false},
          {QStringLiteral("DtsPRegTerc"), false},
          {QStringLiteral("DtsPValContr"), false},
          {QStringLiteral("DtsPGnDivip"), false},
          {QStringLiteral("DtsPGnRelDP"), false},
          {QStringLiteral("DtsPNmNcmco"), false},
          {QStringLiteral("DtsPTemporal"), false}}},
    };
    return classes;
}

const ServerClassInfo* FindServerClass(const QString& nameOrClsid) {
    const QString name = nameOrClsid.trimmed();
    for (const ServerClassInfo& c : ServerClasses())
        if (c.progId.compare(name, Qt::CaseInsensitive) == 0 || c.clsid == NormalizedClsid(name))
            return &c;
    return nullptr;
}

const ServerClassInfo& ServerClassByName(const QString& nameOrClsid) {
    if (const ServerClassInfo* c = FindServerClass(nameOrClsid))
        return *c;
    throw rtl::Exception(
        QStringLiteral("El servidor de aplicaciones '%1' no está registrado").arg(nameOrClsid));
}

} // namespace appserver
