/*
 * Reads a run's keys out of the main window, whose controls it finds by object name, then checks
 * and records what that run wrote. The keys come from FormRun, the file from FormChosenFile, and
 * FormWrote tells whether the last run saved that file. ReviewRun verifies the files, adds their
 * totals to the keys and passes the record through the history.
 */
#include "RunReview.h"

#include "ControlNames.h"
#include "Reports.h"

#include "rtl/Convert.h"
#include "vcl/Application.h"
#include "vcl/Edit.h"
#include "vcl/RadioGroup.h"
#include "vcl/SaveDialog.h"
#include "veltra/FrmFormaProcesos.h"

#include <QDir>
#include <QFileInfo>
#include <QWidget>
#include <cmath>

namespace hosts {

namespace {

QDate EditDate(QWidget& form, const QString& name) {
    auto* edit = form.findChild<vcl::TEdit*>(name);
    rtl::TDateTime value = 0;
    if (!edit || !rtl::TryStrToDate(edit->Text(), value))
        return {};
    // A TDateTime counts days from 30 December 1899 and floor drops the time of day: 45627.5 gives
    // 1 December 2024.
    return QDate(1899, 12, 30).addDays(qint64(std::floor(value)));
}

// The report type the radio group has selected; nullptr when none is.
const ReportType* FormReport(QWidget& form) {
    auto* group = form.findChild<vcl::TRadioGroup*>(names::ReportType());
    return group ? ReportAt(group->ItemIndex()) : nullptr;
}

} // namespace

// Host, database, filters and time stay at their defaults here.
RunRecord FormRun(QWidget& form) {
    RunRecord r;
    r.company = vcl::Application().Tag();
    if (auto* group = form.findChild<vcl::TRadioGroup*>(names::ReportType()))
        r.report = group->Items().value(group->ItemIndex());
    r.from = EditDate(form, names::FirstDay());
    r.to = EditDate(form, names::LastDay());
    // Only Nómina and Terceros are run with a prototype.
    if (const ReportType* type = FormReport(form); type && type->prototype)
        if (auto* edit = form.findChild<vcl::TEdit*>(names::Prototype()))
            r.prototype = edit->Text();
    return r;
}

bool FormIsJournal(QWidget& form) {
    const ReportType* type = FormReport(form);
    return type && type->journal;
}

QString FormChosenFile(QWidget& form) {
    auto* dialog = form.findChild<vcl::TSaveDialog*>(names::SaveDialog());
    return dialog ? dialog->FileName() : QString();
}

bool FormWrote(QWidget& form, const QString& chosenFile) {
    auto* base = qobject_cast<veltra::TFrmFormaProcesos*>(&form);
    if (!base || chosenFile.isEmpty())
        return false;
    // "Archivos: ENCABEZADO_enero.csv, enero.csv" or "Archivo: terceros.csv".
    const QString files = base->Resultado().value(0);
    const qsizetype colon = files.indexOf(QStringLiteral(": "));
    if (colon < 0 || !files.startsWith(QStringLiteral("Archivo")))
        return false;
    // Whole names are compared, so ENCABEZADO_enero.csv in the line does not count as enero.csv.
    return files.mid(colon + 2)
        .split(QStringLiteral(", "))
        .contains(QFileInfo(chosenFile).fileName());
}

QString HeaderFileOf(const QString& linesFile) {
    const QFileInfo info(linesFile);
    return info.dir().filePath(QStringLiteral("ENCABEZADO_") + info.fileName());
}

RunReview ReviewRun(RunRecord run, const QString& chosenFile, bool journal, int decimals,
                    long long replaced, const RunHistory& history, bool byAccount) {
    RunReview review;
    review.verification =
        journal ? VerifyJournal(chosenFile, HeaderFileOf(chosenFile), decimals, replaced, byAccount)
                : VerifyPartners(chosenFile, replaced);
    const RunRecord facts = RecordOf(review.verification);
    // RecordOf leaves the keys blank, so only the results are copied and the keys in run survive.
    run.lines = facts.lines;
    run.totalsKnown = facts.totalsKnown;
    run.debit = facts.debit;
    run.credit = facts.credit;
    run.files = facts.files;
    if (!run.time.isValid())
        run.time = QDateTime::currentDateTime();
    QString error;
    // The search comes before Add, or the run could overlap with its own record.
    if (const std::optional<RunRecord> earlier = history.Overlapping(run, error))
        review.overlap = OverlapWarning(*earlier, &run);
    // After a failed read the run is not added, and the read error is the one reported.
    if (error.isEmpty())
        error = history.Add(run);
    review.historyError = error;
    review.record = run;
    return review;
}

} // namespace hosts
