#pragma once
// The report types of the main window's RdgTipRepo, by the short name a command line uses and by
// the caption the person sees.
#include <QList>
#include <QString>

namespace hosts {

struct ReportType {
    QString name;    // "seguridad-social"
    QString caption; // "Seguridad Social", the item's caption in RdgTipRepo
    bool journal;    // journal header and lines files; otherwise the business partner file
    bool prototype;  // the run takes a prototype (Nómina, Terceros)
};

// In the order of the radio group's items.
const QList<ReportType>& ReportTypes();

// By name or caption, letter case aside; nullptr when none matches.
const ReportType* FindReport(const QString& nameOrCaption);

// "nomina, terceros, ...", for messages and help.
QString ReportNames();

} // namespace hosts
