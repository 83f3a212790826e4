#pragma once
// The report types of the main window's RdgTipRepo, in the order of its items: each item's
// caption, the accounting type (TIP_CONT) its journal keeps, its prototype rule and the writer that
// runs it. The item index is the report type; -1 (no item selected) is a journal run of every
// accounting type without a prototype.
#include <QString>
#include <QStringList>
#include <array>

namespace journal {

// Named item indices, in the order of the table.
enum ReportIndex : int {
    kNomina = 0,
    kTerceros,
    kParafiscales,
    kSeguridadSocial,
    kProvisiones,
    kRegistroTerceros,
    kReportCount
};

enum class Writer { Journal, Partners };

// How a journal run applies the prototype: Nómina keeps the concepts outside it, Terceros those
// inside it.
enum class PrototypeRule { None, Outside, Inside };

struct ReportType {
    const char* caption; // UTF-8
    char letter;         // the TIP_CONT kept; 0 for none
    PrototypeRule prototype;
    Writer writer;
};

inline constexpr std::array<ReportType, kReportCount> kReportTypes = {{
    {"Nómina", 'N', PrototypeRule::Outside, Writer::Journal},
    {"Terceros", 'N', PrototypeRule::Inside, Writer::Journal},
    {"Parafiscales", 'A', PrototypeRule::None, Writer::Journal},
    {"Seguridad Social", 'S', PrototypeRule::None, Writer::Journal},
    {"Provisiones", 'P', PrototypeRule::None, Writer::Journal},
    {"Registro de Terceros", 0, PrototypeRule::None, Writer::Partners},
}};

// The item's row, or nullptr for -1 and any other index outside the table.
const ReportType* ReportTypeAt(int reportType);
// The items' captions, for the radio group.
QStringList ReportCaptions();

// Whether the run takes a prototype (Nómina, Terceros).
bool UsesPrototype(int reportType);
// Whether the run writes the journal files, and so reads the preview: every type but Registro de
// Terceros, no selection included.
bool WritesJournal(int reportType);

} // namespace journal
