#pragma once
// The journal run: the summarized movements of the chosen report type, the header file, one line
// per summarized movement with its account key, progress and stop, and the closing steps.
#include "journal/JournalResult.h"
#include "rtl/DateTime.h"
#include "rtl/LinesFile.h"
#include "run/RunFrame.h"

#include <QHash>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace db {
class DataSet;
class Field;
} // namespace db

namespace journal {

struct MovementLine;

struct RunParameters {
    int reportType = -1;        // item index of the report type, -1 when none is selected
    QString reportCaption;      // its caption, for the closing message
    rtl::TDateTime fecInic = 0; // the validated dates
    rtl::TDateTime fecFina = 0;
    int codProt = 0;        // the validated prototype, for Nómina and Terceros
    int company = 0;        // the session's company code
    int amountDecimals = 2; // the precision of the Debit and Credit totals
};

// Closes the summary, replaces its statement in three steps (select with the carried-over
// condition; the report type's pieces, then P_COD_PROT; the grouping and its ordering), sets the
// dates (the final one to its day's last instant) and opens it.
void OpenSummary(db::DataSet& preview, db::DataSet& summary, const RunParameters& params);

struct RunContext {
    db::DataSet* preview = nullptr;     // QryNmIRbto, whose condition the summary carries over
    db::DataSet* summary = nullptr;     // QryNmNcmov
    db::DataSet* accountKeys = nullptr; // QryNmNcmco
    run::RunHost host;                  // the save dialog, the progress window, the closing box
    // What the run wrote, once it is known: before the closing message, and before an error of
    // the run or of the save passes on. Not called when nothing started (an empty result, a
    // cancelled dialog).
    std::function<void(const RunResult& result)> showResult;
};

class JournalRun : private run::RunFrame {
public:
    JournalRun(RunContext context, RunParameters params);

    // Composes and opens the summary from the parameters, raises the empty-result error before
    // any dialog, and the refusal of a name that may not be written before any window; an error
    // of the run itself passes on after the closing steps, with neither file saved and no success
    // message. A stopped run saves neither file.
    void Run();

    // The header file's three lines from the summary's current row; the run saves them with the
    // lines file at its end.
    static void BuildHeader(db::DataSet& summary, QStringList& list);

    const RunResult& Result() const { return m_result; }

private:
    QStringList Targets(const QString& chosenFile) override;
    void Write(run::IProgreso& progress) override;
    std::vector<rtl::SaveTarget> Files() override;
    void Ended(bool stopped, bool saved) override;
    void Release() override;
    void ShowResult() const override;
    QString ClosingMessage(bool stopped) const override;

    // The steps of Write.
    struct Columns;
    void WriteMovements(run::IProgreso& progress);
    MovementLine ReadMovement(const Columns& columns, long long lineNum) const;
    const QString& AccountKey(int codCont, const QString& codCuen);
    void AppendLine(long long lineNum, const MovementLine& movement, const QString& accountKey);

    RunContext m_context;
    RunParameters m_params;
    RunResult m_result;
    QString m_headerFile;
    QStringList m_header;
    // The lines go to their file as they are built, so that a year of a large company never holds
    // them in memory; the file appears only through the closing save, with the header.
    std::optional<rtl::LinesFile> m_lines;
    // The account keys do not change during a run: one lookup per code and account, not one per
    // line, so a month of a large company costs a few dozen round trips. A run whose accounts are
    // many forgets them every kKeysKept accounts: the summary's rows come ordered by code, date,
    // process and account, so a key is looked up again at most once per date and process, and
    // the memory of the run stays that of its packets.
    QHash<QPair<int, QString>, QString> m_keyOf;
    static constexpr qsizetype kKeysKept = 4096;
};

QString EmptyResultMessage();
QString ClosingMessage(const QString& reportCaption);

} // namespace journal
