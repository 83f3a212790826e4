/*
 * Builds the JSON documents of a run, of the history and of a usage error, and keeps the real
 * standard output apart for them. The run's steps fill the one Summary; at the end RunJson turns
 * it into a document, writing null for what the run never reached, so the main keys are there
 * however early it stopped. ReserveStandardOutput has to come before any output that must stay out
 * of the document, since it redirects only what is written afterwards.
 */
#include "JsonSummary.h"

#include "CommandLine.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <unistd.h>

namespace hosts {

namespace {

constexpr const char* kProgram = "nmirbto-export";

// Null until a reservation succeeds; MachineOutput falls back on stdout while it is.
FILE* g_reserved = nullptr;

// Empty text becomes null, so a reader need not tell an empty string from a missing value.
QJsonValue TextOrNull(const QString& text) {
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

QJsonValue DateOrNull(const QDate& date) {
    return date.isValid() ? QJsonValue(date.toString(Qt::ISODate)) : QJsonValue(QJsonValue::Null);
}

QJsonArray Texts(const QStringList& texts) {
    QJsonArray array;
    for (const QString& t : texts)
        array.append(t);
    return array;
}

// Rejects leaves the switch and shares the final return, so a value outside the enumeration also
// reads as an error.
QString SeverityKey(Severity s) {
    switch (s) {
    case Severity::Warning:
        return QStringLiteral("warning");
    case Severity::Unbalanced:
        return QStringLiteral("unbalanced");
    case Severity::Rejects:
        break;
    }
    return QStringLiteral("error");
}

// Sizes and line counts go out as doubles, which hold whole numbers exactly up to 2^53. Relative
// paths are resolved against the working directory at the time of the call.
QJsonArray Files(const QList<WrittenFile>& files) {
    QJsonArray array;
    for (const WrittenFile& f : files)
        array.append(QJsonObject{{"path", QFileInfo(f.path).absoluteFilePath()},
                                 {"size", double(f.size)},
                                 {"sha256", QString::fromLatin1(f.sha256)},
                                 {"lines", double(f.lines)}});
    return array;
}

// The session as it names the database: never the password, which the program does not keep.
QJsonObject Database(const SessionOptions& s) {
    // For sqlite the server field holds the database file's path, so it is made absolute and no
    // server or user is given.
    if (s.protocol == QStringLiteral("sqlite"))
        return {{"engine", s.protocol}, {"file", QFileInfo(s.server).absoluteFilePath()}};
    return {{"engine", s.protocol},
            {"server", TextOrNull(s.server)},
            {"database", TextOrNull(s.alias)},
            {"user", TextOrNull(s.user)}};
}

QJsonObject ReportJson(const ReportType& r) {
    return {{"name", r.name}, {"caption", r.caption}, {"journal", r.journal}};
}

QJsonObject VerificationJson(const Verification& v) {
    QJsonArray findings;
    for (const Finding& f : v.findings)
        findings.append(QJsonObject{{"file", f.file},
                                    {"row", double(f.row)},
                                    {"column", TextOrNull(f.column)},
                                    {"rule", f.rule},
                                    {"severity", SeverityKey(f.severity)}});
    return {{"findings", findings},
            {"counts", QJsonObject{{"error", v.Count(Severity::Rejects)},
                                   {"unbalanced", v.Count(Severity::Unbalanced)},
                                   {"warning", v.Count(Severity::Warning)}}},
            {"rejected", v.Rejected()},
            {"rows", double(v.rows)},
            {"replaced_characters", double(v.replaced)}};
}

// Null for a report that is not a journal. For a journal whose sums are unknown the object stays,
// with "known" false and both amounts null, so that no reader takes a missing total for zero.
QJsonValue Totals(const Verification& v) {
    if (!v.journal)
        return QJsonValue::Null;
    QJsonObject totals{{"known", v.totalsKnown},
                       {"decimals", v.decimals},
                       {"balanced", v.Balanced()},
                       {"debit", QJsonValue::Null},
                       {"credit", QJsonValue::Null}};
    if (v.totalsKnown) {
        // Amounts are written as text with a decimal point, which spares them the rounding of a
        // JSON number read as a double.
        totals["debit"] = v.debit.ToString(u'.', v.decimals);
        totals["credit"] = v.credit.ToString(u'.', v.decimals);
    }
    return totals;
}

QJsonArray ByAccount(const Verification& v) {
    QJsonArray rows;
    for (const AccountTotal& t : v.totals)
        rows.append(QJsonObject{{"account", t.account},
                                {"third_party", t.thirdParty},
                                {"debit", t.debit.ToString(u'.', v.decimals)},
                                {"credit", t.credit.ToString(u'.', v.decimals)},
                                {"lines", double(t.lines)}});
    return rows;
}

QJsonObject RunRecordJson(const RunRecord& r) {
    QStringList filters;
    // Splitting an empty string would give one empty filter instead of an empty list.
    if (!r.filters.isEmpty())
        filters = r.filters.split(u'\n');
    return {{"id", double(r.id)},
            {"time", r.time.toString(Qt::ISODate)},
            {"program", r.host},
            {"company", r.company},
            {"report", r.report},
            {"from", DateOrNull(r.from)},
            {"to", DateOrNull(r.to)},
            {"prototype", TextOrNull(r.prototype)},
            {"filters", Texts(filters)},
            {"lines", double(r.lines)},
            {"totals_known", r.totalsKnown},
            {"debit", TextOrNull(r.debit)},
            {"credit", TextOrNull(r.credit)},
            {"files", Files(r.files)}};
}

QJsonObject Head(int status, const QString& meaning) {
    return {{"program", QLatin1String(kProgram)},
            {"version", Version()},
            {"status", status},
            {"status_meaning", meaning}};
}

QByteArray Document(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

} // namespace

// Created at the first call and kept until the process ends. It holds only a pointer to the
// options, so these must outlive its last use.
BatchSummary& Summary() {
    static BatchSummary summary;
    return summary;
}

FILE* ReserveStandardOutput() {
    if (g_reserved)
        return g_reserved;
    // Text still in the buffer belongs to the old destination; unflushed, it would come out on
    // standard error after the switch.
    std::fflush(stdout);
    // The copy keeps the real output open when descriptor 1 is pointed elsewhere below. If the
    // copy or its stream fails, nothing is redirected, and both this function and MachineOutput
    // give plain stdout.
    const int kept = dup(STDOUT_FILENO);
    if (kept < 0)
        return stdout;
    FILE* stream = fdopen(kept, "w");
    if (!stream) {
        // A failed fdopen leaves the descriptor with the caller, so it is closed here.
        close(kept);
        return stdout;
    }
    // Standard output now leads where standard error does.
    dup2(STDERR_FILENO, STDOUT_FILENO);
    g_reserved = stream;
    return g_reserved;
}

FILE* MachineOutput() {
    return g_reserved ? g_reserved : stdout;
}

// These texts describe a run; HistoryJson words its own failure, because status 1 here speaks of
// the module and its files.
QString StatusMeaning(int status) {
    switch (status) {
    case 0:
        return QStringLiteral("terminado");
    case 1:
        return QStringLiteral("el módulo informó un error o no se pudo cargar; no se escribió "
                              "ningún archivo de líneas");
    case 2:
        return QStringLiteral("error de uso, o no hay base de datos");
    case 3:
        return QStringLiteral("archivos escritos, pero no se muestra que el asiento cuadre");
    case 4:
        return QStringLiteral("archivos escritos, pero la verificación halló algo que SAP "
                              "Business One rechaza");
    case 5:
        return QStringLiteral("el período ya se generó; no se escribió nada");
    default:
        return QStringLiteral("estado desconocido");
    }
}

QByteArray RunJson(const BatchSummary& s, int status) {
    QJsonObject doc = Head(status, StatusMeaning(status));
    const ExportOptions* o = s.options;
    // The verified record wins over the keys read from the form, and both win over the command
    // line, which is all there is when the run stopped before the form was filled. With none of
    // them the fields below become null.
    const RunRecord* keys = s.recorded ? &*s.recorded : s.run ? &*s.run : nullptr;
    doc["company"] = keys                                 ? QJsonValue(keys->company)
                     : o && !o->session.company.isEmpty() ? QJsonValue(o->session.company.toInt())
                                                          : QJsonValue(QJsonValue::Null);
    doc["report"] =
        o && o->report ? QJsonValue(ReportJson(*o->report)) : QJsonValue(QJsonValue::Null);
    doc["period"] = QJsonObject{{"from", DateOrNull(keys ? keys->from
                                                    : o  ? o->from
                                                         : QDate())},
                                {"to", DateOrNull(keys ? keys->to
                                                  : o  ? o->to
                                                       : QDate())}};
    doc["prototype"] = TextOrNull(keys ? keys->prototype : o ? o->prototype : QString());
    // Taken from the options and not from the record, so the filters appear even when the run
    // never reached the form; they have the same shape as in the history.
    QStringList filters;
    if (o)
        for (const QbeFilter& f : o->filters)
            filters << QStringList{f.column, FilterOperatorTokens().value(int(f.op)), f.value}
                           .join(u' ')
                           .trimmed();
    doc["filters"] = Texts(filters);
    doc["database"] = o && o->session.HasDatabase() ? QJsonValue(Database(o->session))
                                                    : QJsonValue(QJsonValue::Null);
    doc["output"] = o && !o->out.isEmpty() ? QJsonValue(o->out) : QJsonValue(QJsonValue::Null);
    // Without a verification "files" is an empty array, while "totals" and "verification" are
    // null: the document then claims nothing about files that may be on disk.
    if (s.verification) {
        doc["files"] = Files(s.verification->files);
        doc["totals"] = Totals(*s.verification);
        doc["verification"] = VerificationJson(*s.verification);
        // The key is left out, not null, unless totals were asked for and the report is a journal.
        // AfterRun requests the totals by account under the same option.
        if (o && !o->totals.isEmpty() && s.verification->journal)
            doc["by_account"] = ByAccount(*s.verification);
    } else {
        doc["files"] = QJsonArray();
        doc["totals"] = QJsonValue::Null;
        doc["verification"] = QJsonValue::Null;
    }
    // "stopped" tells a run held back by the check from one that went ahead and was only warned.
    doc["duplicate"] =
        s.duplicate.isEmpty()
            ? QJsonValue(QJsonValue::Null)
            : QJsonValue(QJsonObject{{"message", s.duplicate}, {"stopped", s.duplicateStopped}});
    doc["history_error"] = TextOrNull(s.historyError);
    doc["result"] = Texts(s.result);
    doc["messages"] = Texts(s.messages);
    doc["errors"] = Texts(s.errors);
    return Document(doc);
}

QByteArray HistoryJson(const QString& path, const QList<RunRecord>& runs, const QString& error) {
    // The status follows from the error alone: an empty history that could be read is 0, with an
    // empty "runs" array.
    const int status = error.isEmpty() ? 0 : 1;
    QJsonObject doc =
        Head(status, status == 0 ? StatusMeaning(0)
                                 : QStringLiteral("el historial de corridas no se pudo leer"));
    doc["history"] = QFileInfo(path).absoluteFilePath();
    QJsonArray array;
    for (const RunRecord& r : runs)
        array.append(RunRecordJson(r));
    doc["runs"] = array;
    doc["errors"] = Texts(error.isEmpty() ? QStringList() : QStringList{error});
    return Document(doc);
}

QByteArray UsageErrorJson(const QString& message) {
    // Starts from a fresh summary, since no options could be read: the document carries status 2
    // and the message, with the run's fields null or empty.
    BatchSummary empty;
    empty.errors << message;
    return RunJson(empty, 2);
}

// Matches the whole word only; an argument that merely begins with it does not count.
bool AsksForJson(const QStringList& arguments) {
    return arguments.contains(QStringLiteral("--json"));
}

} // namespace hosts
