/*
 * Surrounds a batch run with its history check and its verification, and lists past runs. MayRun
 * takes the run's keys from the filled form and may stop it before anything is accepted; AfterRun
 * then reviews the written files with those keys and settles the exit status. Both leave their
 * results in the shared Summary, from which the JSON document is later built, and say the same in
 * prose on standard error.
 */
#include "BatchReview.h"

#include "ConsoleDialogs.h"
#include "JsonSummary.h"
#include "RunReview.h"
#include "rtl/Decimal.h"

#include <QStringList>
#include <cstdio>

namespace hosts {

namespace {

void Say(const QString& text) {
    PrintLine(stderr, QStringLiteral("nmirbto-export: ") + text);
}

// One filter per line, as column, operator and value; trimming drops the trailing blank when the
// value is empty. The JSON history splits this text at the line breaks again.
QString FiltersText(const QList<QbeFilter>& filters) {
    QStringList lines;
    for (const QbeFilter& f : filters)
        lines << QStringList{f.column, FilterOperatorTokens().value(int(f.op)), f.value}
                     .join(u' ')
                     .trimmed();
    return lines.join(u'\n');
}

} // namespace

bool MayRun(QWidget& form, const ExportOptions& o, RunRecord& run) {
    run = FormRun(form);
    run.host = QStringLiteral("nmirbto-export");
    run.database = DatabaseOf(o.session);
    run.filters = FiltersText(o.filters);
    // Stored before the duplicate check, so that a stopped run still reports its keys.
    Summary().run = run;
    if (!o.noDuplicate)
        return true;
    QString error;
    const std::optional<RunRecord> earlier = RunHistory().Overlapping(run, error);
    if (!error.isEmpty()) {
        // A history that cannot be read stops nothing.
        Say(error);
        Summary().historyError = error;
        return true;
    }
    if (!earlier)
        return true;
    Summary().duplicate = OverlapWarning(*earlier, nullptr);
    Summary().duplicateStopped = true;
    Say(Summary().duplicate + QStringLiteral("; --no-duplicate: no se escribió nada"));
    return false;
}

int AfterRun(int status, const RunRecord& run, const QString& chosenFile, const ExportOptions& o,
             long long replaced) {
    const RunReview review =
        // The totals by account only when they are to be printed: they grow with the file.
        ReviewRun(run, chosenFile, o.report->journal, rtl::AmountDecimals(), replaced, RunHistory(),
                  !o.totals.isEmpty());
    const Verification& v = review.verification;
    BatchSummary& summary = Summary();
    summary.verification = v;
    summary.recorded = review.record;
    summary.duplicate = review.overlap;
    summary.historyError = review.historyError;
    for (const Finding& f : v.findings)
        Say(FindingText(f));
    if (v.Rejected())
        Say(VerdictText(v));
    // Text totals follow standard output wherever it leads, which is standard error once the real
    // one is reserved. Only the CSV asks for the reserved stream, and not when JSON needs it.
    if (o.report->journal && o.totals == QStringLiteral("text"))
        std::fputs(TotalsTable(v).toUtf8().constData(), stdout);
    else if (o.report->journal && o.totals == QStringLiteral("csv")) {
        // Alone on standard output, for a program to read; beside a JSON document it is prose.
        FILE* csv = o.json ? stdout : MachineOutput();
        std::fputs(TotalsCsv(v).toUtf8().constData(), csv);
        std::fflush(csv);
    }
    std::fflush(stdout);
    if (!review.overlap.isEmpty())
        Say(review.overlap);
    if (!review.historyError.isEmpty())
        Say(review.historyError + QStringLiteral("; la corrida no quedó en el historial"));
    // Rejection outranks imbalance: files with both faults end in 4, not 3. The incoming status
    // survives only when neither holds.
    if (v.Rejected())
        return 4;
    if (!v.Balanced())
        return 3;
    return status;
}

int ListHistory(bool all, bool json) {
    QString error;
    const RunHistory history;
    // A limit of -1 asks for the whole history.
    const QList<RunRecord> records = history.All(error, all ? -1 : kListedRuns);
    if (json) {
        if (!error.isEmpty())
            Say(error);
        // A failed read still yields a document, with no runs and the error in it, and returns 1.
        const QByteArray doc =
            HistoryJson(history.Path(), error.isEmpty() ? records : QList<RunRecord>(), error);
        std::fwrite(doc.constData(), 1, size_t(doc.size()), stdout);
        std::fflush(stdout);
        return error.isEmpty() ? 0 : 1;
    }
    if (!error.isEmpty()) {
        Say(error);
        return 1;
    }
    for (const RunRecord& r : records)
        PrintLine(stdout, HistoryText(r));
    return 0;
}

} // namespace hosts
