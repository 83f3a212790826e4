#pragma once
// The journal run: the summarized movements of the chosen report type, the header file, one line
// per summarized movement with its account key, progress and stop, and the closing steps.
#include "journal/JournalResult.h"
#include "rtl/DateTime.h"
#include "run/IProgreso.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace db {
class DataSet;
}

namespace journal {

struct RunParameters {
    int reportType = -1;        // item index of the report type, -1 when none is selected
    QString reportCaption;      // its caption, for the closing message
    rtl::TDateTime fecInic = 0; // the validated dates
    rtl::TDateTime fecFina = 0;
    int codProt = 0;        // the validated prototype, for report types 0 and 1
    int company = 0;        // the session's company code
    int amountDecimals = 2; // the precision of the Debit and Credit totals
};

// Closes the summary, replaces its statement in three steps (select with the carried-over
// condition; the report type's pieces, then P_COD_PROT; the grouping and its ordering), sets the
// dates (the final one to its day's last instant) and opens it.
void OpenSummary(db::DataSet& preview, db::DataSet& summary, const RunParameters& params);

struct RunContext {
    // ArmarConsultaMovimientos and GenerarEncabezado of the main form.
    std::function<void()> compose;
    std::function<void(QStringList& list)> buildHeader;
    db::DataSet* preview = nullptr;     // QryNmIRbto
    db::DataSet* summary = nullptr;     // QryNmNcmov
    db::DataSet* accountKeys = nullptr; // QryNmNcmco
    // The save dialog: the chosen file name, or false when the user cancels.
    std::function<bool(QString& fileName)> chooseFile;
    std::function<IProgreso*()> createProgress;
    std::function<void(const QString& text)> informEnd; // the closing message box
    // What the run wrote, once it is known: before the closing message, and before an error of
    // the run or of the save passes on. Not called when nothing started (an empty result, a
    // cancelled dialog).
    std::function<void(const RunResult& result)> showResult;
};

class JournalRun {
public:
    JournalRun(RunContext context, RunParameters params);

    // Raises the empty-result error before any dialog, and the refusal of a name that may not be
    // written before any window; an error of the run itself passes on after the closing steps,
    // with neither file saved and no success message. A stopped run saves neither file.
    void Run();

    // The header file's three lines from the summary's current row; the run saves them with the
    // lines file at its end.
    static void BuildHeader(db::DataSet& summary, QStringList& list);

    const RunResult& Result() const { return m_result; }

private:
    void ShowResult() const;

    RunContext m_context;
    RunParameters m_params;
    RunResult m_result;
};

QString EmptyResultMessage();
QString ClosingMessage(const QString& reportCaption);

} // namespace journal
