#pragma once
// The report types of the main window's RdgTipRepo, by the short name a command line uses and by
// the caption the person sees. The hosts see the module only through its exports, so the table is
// the hosts' own; its order and captions are the module's items, which a test compares through the
// window.
#include <QList>
#include <QString>

namespace hosts {

// The radio group's items, in their order: the value is the item index.
enum class Report {
    Nomina,
    Terceros,
    Parafiscales,
    SeguridadSocial,
    Provisiones,
    RegistroTerceros,
};

struct ReportType {
    Report report;
    QString name;    // "seguridad-social"
    QString caption; // "Seguridad Social", the item's caption in RdgTipRepo
    bool journal;    // journal header and lines files; otherwise the business partner file
    bool prototype;  // the run takes a prototype (Nómina, Terceros)

    int ItemIndex() const { return int(report); }
};

// In the order of the radio group's items.
const QList<ReportType>& ReportTypes();

// By name or caption, letter case aside; nullptr when none matches.
const ReportType* FindReport(const QString& nameOrCaption);

// By the radio group's item index; nullptr for -1 (nothing selected) and past the items.
const ReportType* ReportAt(int itemIndex);

// "nomina, terceros, ...", for messages and help.
QString ReportNames();

} // namespace hosts
