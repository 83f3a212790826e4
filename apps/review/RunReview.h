#pragma once
// After a run, what both hosts do with the files it wrote: verify them, record the run in the
// history and compare it with the earlier runs of the same period. The run's keys are read from
// the main window as the person left it, and the files' names from its save dialog.
#include "RunHistory.h"
#include "Verification.h"

#include <QString>
#include <QStringList>

class QWidget;

namespace hosts {

// The report type, period, prototype and company of the run the main window is set up for.
RunRecord FormRun(QWidget& form);
// Whether the main window's report type writes a journal pair.
bool FormIsJournal(QWidget& form);
// The file the save dialog last gave; empty before any run.
QString FormChosenFile(QWidget& form);
// Whether the last run saved chosenFile: the status panel's line of files names it.
bool FormWrote(QWidget& form, const QString& chosenFile);
// The header file beside a journal's lines file.
QString HeaderFileOf(const QString& linesFile);

struct RunReview {
    Verification verification;
    RunRecord record;
    QString overlap;      // the warning against an earlier run, if any
    QString historyError; // why the history could not be read or written, if so
};

// Verifies the files the run wrote and records it; run holds FormRun's keys.
RunReview ReviewRun(RunRecord run, const QString& chosenFile, bool journal, int decimals,
                    long long replaced, const RunHistory& history, bool byAccount = true);

} // namespace hosts
