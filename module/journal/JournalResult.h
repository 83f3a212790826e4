#pragma once
// What a journal run leaves behind, told at a glance in the main window's status panel (and by
// the batch host): the files written, the number of lines and the Debit and Credit totals of the
// lines file, and whether they balance, since SAP Business One refuses an unbalanced entry.
#include "rtl/Decimal.h"

#include <QString>
#include <QStringList>

namespace journal {

struct RunResult {
    QString chosenFile; // the lines file's name, as the save dialog gave it
    QString headerFile; // set once the header file is written
    bool linesSaved = false;
    bool stopped = false; // the person stopped the run
    long long lines = 0;  // movement lines built
    rtl::TDecimal debit;  // of the lines built, as they are written
    rtl::TDecimal credit;

    bool Balanced() const { return debit == credit; }
    // Saved and balanced: nothing the person must look into.
    bool Good() const { return linesSaved && Balanced(); }
};

// Two lines: the files written, then the figures (or why the lines file is missing).
QStringList SummaryLines(const RunResult& result);

} // namespace journal
