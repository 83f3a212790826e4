/*
 * Looks up report types by index through one bounds-checked function, so an index outside the
 * table never reads past it.
 */
#include "journal/ReportTypes.h"

namespace journal {

const ReportType* ReportTypeAt(int reportType) {
    if (reportType < 0 || reportType >= kReportCount)
        return nullptr;
    return &kReportTypes[std::size_t(reportType)];
}

QStringList ReportCaptions() {
    QStringList captions;
    for (const ReportType& t : kReportTypes)
        captions << QString::fromUtf8(t.caption);
    return captions;
}

bool UsesPrototype(int reportType) {
    const ReportType* t = ReportTypeAt(reportType);
    return t && t->prototype != PrototypeRule::None;
}

bool WritesJournal(int reportType) {
    const ReportType* t = ReportTypeAt(reportType);
    // A missing row counts as a journal run: -1 gives true here but false in UsesPrototype.
    return !t || t->writer == Writer::Journal;
}

} // namespace journal
