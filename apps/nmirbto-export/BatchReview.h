#pragma once
// The batch host's side of the verification and the history: the check for --no-duplicate before
// a run, the findings, totals and overlap warning after it, and --history.
#include "ExportOptions.h"
#include "RunHistory.h"

class QWidget;

namespace hosts {

// The run's keys from the main window once it is filled, with the command line's filters. False
// (and why, on standard error) when --no-duplicate finds an overlapping earlier run.
bool MayRun(QWidget& form, const ExportOptions& options, RunRecord& run);

// After a run that wrote its files: verifies, prints, records; returns the exit status, which
// becomes 4 when SAP would reject the files and 3 when the entry is not shown to balance.
int AfterRun(int status, const RunRecord& run, const QString& chosenFile,
             const ExportOptions& options, long long replaced);

// --history: the last kListedRuns recorded runs (every one when all) on standard output, as text
// or as one JSON document; 1 when the history cannot be read.
constexpr long long kListedRuns = 200;
int ListHistory(bool all, bool json);

} // namespace hosts
