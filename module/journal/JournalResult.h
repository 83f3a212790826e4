#pragma once
// What a journal run leaves behind, told at a glance in the main window's status panel (and by
// the batch host): the files written, the number of lines and the Debit and Credit totals of the
// lines file, and whether they balance, since SAP Business One refuses an unbalanced entry. The
// totals only report: nothing in them stops or changes a run.
#include "rtl/Decimal.h"

#include <QString>
#include <QStringList>

namespace journal {

struct RunResult {
    QString chosenFile; // the lines file's name, as the save dialog gave it
    QString caption;    // the report type's caption, for the stop's wording
    QString headerFile; // set once the header file is written
    bool linesSaved = false;
    bool stopped = false; // the person stopped the run
    long long lines = 0;  // movement lines built
    rtl::TDecimal debit;  // of the lines built, summed exactly as they are written
    rtl::TDecimal credit;
    bool totalsAvailable = true; // false once an amount or a total outgrew the exact sum
    bool amountMissing = false;  // a line was written without an amount (a null sum)
    int decimals = 2;            // places of the amounts' precision

    // Adds a line's amount, as its text is written (the point as separator), under Debit or
    // Credit.
    void AddAmount(const QString& amountText, bool underDebit);
    // A line written without an amount: no total holds it.
    void AddMissingAmount();
    // Debit and Credit differ by less than half a unit of the precision.
    bool Balanced() const;
    // Saved and balanced: nothing the person must look into.
    bool Good() const { return linesSaved && Balanced(); }
};

// Two lines: the files written, then the figures (or why the lines file is missing).
QStringList SummaryLines(const RunResult& result);

// What a stopped run says, in its closing box and in the status panel.
QString StoppedMessage(const QString& reportCaption);

} // namespace journal
