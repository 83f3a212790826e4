/*
 * Keeps the fixed table of report types and finds entries in it by item index, by name or by
 * caption.
 */
#include "Reports.h"

#include <QStringList>

namespace hosts {

// The row order must follow the Report enum: ReportAt goes by position and ItemIndex by enum
// value, and both must name the same item. The list is static and const, so pointers to its rows
// stay valid after the lookups return.
const QList<ReportType>& ReportTypes() {
    static const QList<ReportType> types = {
        {Report::Nomina, QStringLiteral("nomina"), QStringLiteral("Nómina"), true, true},
        {Report::Terceros, QStringLiteral("terceros"), QStringLiteral("Terceros"), true, true},
        {Report::Parafiscales, QStringLiteral("parafiscales"), QStringLiteral("Parafiscales"), true,
         false},
        {Report::SeguridadSocial, QStringLiteral("seguridad-social"),
         QStringLiteral("Seguridad Social"), true, false},
        {Report::Provisiones, QStringLiteral("provisiones"), QStringLiteral("Provisiones"), true,
         false},
        {Report::RegistroTerceros, QStringLiteral("registro-terceros"),
         QStringLiteral("Registro de Terceros"), false, false},
    };
    return types;
}

const ReportType* ReportAt(int itemIndex) {
    const QList<ReportType>& types = ReportTypes();
    if (itemIndex < 0 || itemIndex >= types.size())
        return nullptr;
    return &types[itemIndex];
}

// Blanks around the text are dropped and the first match wins. Case is ignored but accents are
// not: "NOMINA" matches by name, "NÓMINA" by caption.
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
