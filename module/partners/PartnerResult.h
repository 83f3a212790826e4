#pragma once
// What a business partner run leaves behind, told in the main window's status panel (and by the
// batch host): the file written and the number of partners it registers.
#include <QString>
#include <QStringList>

namespace partners {

struct RunResult {
    QString chosenFile;
    int employees = -1; // employees hired in the range; -1 until they are read
    int rows = 0;       // partner rows built
    bool saved = false;
    bool stopped = false;

    // Saved, or nobody to register: nothing the person must look into.
    bool Good() const { return saved || (employees == 0 && !stopped); }
};

// Two lines: the file written, then the partners registered (or why there is no file).
QStringList SummaryLines(const RunResult& result);

} // namespace partners
