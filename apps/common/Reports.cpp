/*
 * Holds the fixed table of report types and the lookups over it. FindReport and ReportNames both
 * walk that one table, so a new row is at once accepted and listed in messages.
 */
#include "Reports.h"

#include <QStringList>

namespace hosts {

const QList<ReportType>& ReportTypes() {
    // Built on the first call and kept until the process ends, which is what lets FindReport hand
    // out pointers into it.
    static const QList<ReportType> types = {
        {QStringLiteral("nomina"), QStringLiteral("Nómina"), true, true},
        {QStringLiteral("terceros"), QStringLiteral("Terceros"), true, true},
        {QStringLiteral("parafiscales"), QStringLiteral("Parafiscales"), true, false},
        {QStringLiteral("seguridad-social"), QStringLiteral("Seguridad Social"), true, false},
        {QStringLiteral("provisiones"), QStringLiteral("Provisiones"), true, false},
        {QStringLiteral("registro-terceros"), QStringLiteral("Registro de Terceros"), false, false},
    };
    return types;
}

// "NOMINA" matches the name and "nómina" the caption; both give the first row.
const ReportType* FindReport(const QString& nameOrCaption) {
    const QString wanted = nameOrCaption.trimmed();
    for (const ReportType& t : ReportTypes())
        if (wanted.compare(t.name, Qt::CaseInsensitive) == 0 ||
            wanted.compare(t.caption, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

QString ReportNames() {
    QStringList names;
    for (const ReportType& t : ReportTypes())
        names << t.name;
    return names.join(QStringLiteral(", "));
}

} // namespace hosts
