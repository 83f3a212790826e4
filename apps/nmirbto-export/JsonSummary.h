#pragma once
// --json: what a scheduler or a monitoring script reads of a run, as one JSON document on standard
// output, filled in as the run goes and written once at the end. The prose (the module's boxes, the
// status panel, the findings and warnings) then goes to standard error, as it does for people.
#include "ExportOptions.h"
#include "RunHistory.h"
#include "Verification.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <optional>

namespace hosts {

struct BatchSummary {
    const ExportOptions* options = nullptr;
    std::optional<RunRecord> run;      // the main window's keys, once it was filled
    std::optional<RunRecord> recorded; // the run with its files and totals, once verified
    std::optional<Verification> verification;
    QString duplicate; // the warning against an earlier run of the period
    bool duplicateStopped = false;
    QString historyError;
    QStringList messages; // the module's message boxes
    QStringList errors;   // its error boxes and the program's own complaints
    QStringList result;   // the status panel's lines
};

// The one summary of this process.
BatchSummary& Summary();

// Standard output kept for one document: from here on anything written to it (by Qt, the module or
// this program) lands on standard error; the returned stream is the real standard output. Called
// once; later calls return the same stream.
FILE* ReserveStandardOutput();
// The reserved stream; stdout when nothing was reserved.
FILE* MachineOutput();

// "terminado", "error de uso, o no hay base de datos"... for the exit status of a run.
QString StatusMeaning(int status);

// The document of a run that ended with status.
QByteArray RunJson(const BatchSummary& summary, int status);
// The document of --history --json: every run, or why the history could not be read.
QByteArray HistoryJson(const QString& historyPath, const QList<RunRecord>& runs,
                       const QString& error);
// A usage error's document, for a command line that asked for --json but could not be read.
QByteArray UsageErrorJson(const QString& message);

// Whether the raw arguments ask for --json: an unreadable command line still answers in JSON.
bool AsksForJson(const QStringList& arguments);

} // namespace hosts
