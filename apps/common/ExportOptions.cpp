/*
 * Turns the batch host's argument list into an ExportOptions value, or raises UsageError at the
 * first thing that does not fit. Parsing has two stages: the loop only collects raw texts, since
 * options may come in any order, and the checks after it run once the report is known, because the
 * report decides whether a prototype or filters are allowed. Options with no branch here are
 * offered to the session parser, which shares the same reader. The usage text sits beside the
 * parser and has to be kept in step with it by hand.
 */
#include "ExportOptions.h"

#include <optional>

namespace hosts {

// Checks the written shape first and the calendar second, so both kinds of mistake end in the same
// message naming the option. "2024-1-05" fails on its length of 9; "2024-02-30" has the right
// shape but gives an invalid QDate.
QDate ParseIsoDate(const QString& option, const QString& text) {
    // Spelled out so that only ASCII digits pass; a general digit test would also let in those of
    // other scripts.
    static const QString digits = QStringLiteral("0123456789");
    // The length is tested first because the indexing after it, here and in the loop, relies on
    // there being exactly 10 characters.
    bool shape = text.size() == 10 && text[4] == u'-' && text[7] == u'-';
    for (int i = 0; shape && i < 10; ++i)
        if (i != 4 && i != 7)
            shape = digits.contains(text[i]);
    // A text of the wrong shape never reaches fromString, so the accepted form does not depend on
    // how lenient Qt's ISO parsing is.
    const QDate date = shape ? QDate::fromString(text, Qt::ISODate) : QDate();
    if (!date.isValid())
        throw UsageError(
            QStringLiteral("--%1 takes a date as YYYY-MM-DD, not '%2'").arg(option, text));
    return date;
}

// Help is answered before anything required is checked, so it works without a database or a
// report. The remaining checks go in a fixed order: session, report, dates, prototype, filters,
// output file. With several mistakes only the first is told.
ExportOptions ParseExportOptions(const QStringList& arguments) {
    ExportOptions o;
    ArgumentReader reader(arguments);
    SessionOptionsParser session;
    // Optionals keep "not given" apart from "given but empty", which the prototype and output
    // checks below treat on purpose.
    std::optional<QString> report, from, to, prototype, out;
    QStringList filters;
    while (reader.Next()) {
        const QString& name = reader.Name();
        if (name == QStringLiteral("help") || name == QStringLiteral("h")) {
            reader.NoValue();
            // The loop goes on after help, so an unknown option beside it still raises UsageError.
            o.help = true;
        } else if (name == QStringLiteral("quiet")) {
            reader.NoValue();
            o.quiet = true;
        } else if (name == QStringLiteral("report")) {
            TakeOnce(reader, report);
        } else if (name == QStringLiteral("from")) {
            TakeOnce(reader, from);
        } else if (name == QStringLiteral("to")) {
            TakeOnce(reader, to);
        } else if (name == QStringLiteral("prototype")) {
            TakeOnce(reader, prototype);
        } else if (name == QStringLiteral("out")) {
            TakeOnce(reader, out);
        } else if (name == QStringLiteral("filter")) {
            // Repeatable, unlike the options read with TakeOnce: the texts are gathered in order
            // and parsed together after the loop.
            filters << reader.Value();
        } else if (!session.Take(reader)) {
            // Reached only when neither this chain nor the session parser recognises the name.
            throw UsageError(QStringLiteral("unknown option '--%1'").arg(name));
        }
    }
    if (o.help)
        return o;
    // Must come after the loop, when the session parser has seen all its options, and after the
    // help return, which needs no session.
    o.session = session.Finish();

    if (!report)
        throw UsageError(QStringLiteral("--report is needed: one of %1").arg(ReportNames()));
    // The pointer refers to an entry of the static list in ReportTypes, so it stays valid in the
    // returned options and nobody has to free it.
    o.report = FindReport(*report);
    if (!o.report)
        throw UsageError(QStringLiteral("unknown report '%1': use one of %2, or the caption")
                             .arg(*report, ReportNames()));
    // Without the option the date stays a null QDate, which is invalid and so means "keep the
    // form's default". The two dates are independent: giving only --from leaves the end date to
    // the form.
    if (from)
        o.from = ParseIsoDate(QStringLiteral("from"), *from);
    if (to)
        o.to = ParseIsoDate(QStringLiteral("to"), *to);

    // The prototype and the report must agree both ways: parafiscales with --prototype is refused
    // here, and nomina without it is refused in the else branch.
    if (prototype) {
        if (!o.report->prototype)
            throw UsageError(QStringLiteral("--prototype applies to nomina and terceros only; "
                                            "%1 takes none")
                                 .arg(o.report->name));
        // Starts false for an empty text, because the loop below would have no character to reject
        // and would let it through.
        bool digitsOnly = !prototype->isEmpty();
        for (QChar c : *prototype)
            digitsOnly = digitsOnly && c >= u'0' && c <= u'9';
        // The code edit takes digits only; anything else would be dropped key by key.
        if (!digitsOnly)
            throw UsageError(
                QStringLiteral("--prototype takes a numeric code, not '%1'").arg(*prototype));
        o.prototype = *prototype;
    } else if (o.report->prototype) {
        throw UsageError(QStringLiteral("--prototype CODE is needed for %1").arg(o.report->name));
    }

    // The conditions are parsed before the report is looked at, so a malformed filter is reported
    // as such even for a report that takes none. registro-terceros is the one report with journal
    // false, hence the only one refused below.
    o.filters = ParseQbeFilters(filters);
    if (!o.filters.isEmpty() && !o.report->journal)
        throw UsageError(QStringLiteral("--filter applies to the journal reports; %1 has no "
                                        "preview")
                             .arg(o.report->name));

    // An empty name counts as missing, so --out "" gives the same message as leaving the option
    // out.
    if (!out || out->isEmpty())
        throw UsageError(QStringLiteral("--out FILE is needed: the name given to the save dialog"));
    o.out = *out;
    return o;
}

// Joins three pieces, with the session options' own help in the middle, so those are described in
// one place. The report names and the prototype rule are written out here rather than taken from
// ReportTypes; a change to that table needs the same change in this text.
QString ExportUsage() {
    return QStringLiteral(
               "Usage: nmirbto-export (--db FILE | --pg-host HOST --pg-db NAME [--pg-user USER])\n"
               "                      --report NAME [--from YYYY-MM-DD] [--to YYYY-MM-DD]\n"
               "                      [--prototype CODE] [--filter \"COLUMN OPERATOR VALUE\"]...\n"
               "                      --out FILE [--company N] [--params STRING] [--quiet]\n"
               "\n"
               "Runs the payroll accounting interface CNmIRbto.odvl without a display: loads the\n"
               "module, fills its main window as a person would, and writes the files for SAP\n"
               "Business One. Message boxes are printed on standard output, error boxes on\n"
               "standard error.\n"
               "\n") +
           SessionOptionsParser::Help() +
           QStringLiteral(
               "\n"
               "Run:\n"
               "  --report NAME         nomina, terceros, parafiscales, seguridad-social,\n"
               "                        provisiones, registro-terceros, or the caption\n"
               "                        (\"Nómina\", \"Seguridad Social\", ...)\n"
               "  --from YYYY-MM-DD     start date (default: the first day of this month)\n"
               "  --to YYYY-MM-DD       end date (default: the last day of this month)\n"
               "  --prototype CODE      prototype that splits Nómina from Terceros; needed by\n"
               "                        nomina and terceros, refused by the others\n"
               "  --filter \"COLUMN OPERATOR VALUE\"\n"
               "                        a condition of the preview's query-by-example, once per\n"
               "                        column; COLUMN is a column of the preview (COD_CUEN,\n"
               "                        VAL_TRAN, ...), OPERATOR one of = <> > < >= <= begins\n"
               "                        contains empty, VALUE the rest, typed as in the editor\n"
               "                        (dates in the short date format); journal reports only\n"
               "  --out FILE            the file name answered to the save dialog; the journal\n"
               "                        header goes beside it as ENCABEZADO_<name>\n"
               "\n"
               "Output:\n"
               "  --quiet               no progress bar (it is drawn on standard error only when\n"
               "                        that is a terminal)\n"
               "  -h, --help            this text\n"
               "\n"
               "After a journal run the number of lines and the Debit and Credit totals of the\n"
               "lines file are printed; unequal totals are reported on standard error.\n"
               "\n"
               "Examples:\n"
               "  nmirbto-export --db payroll.sqlite --company 1 --report nomina --prototype 1 \\\n"
               "      --from 2024-12-01 --to 2024-12-31 --out nomina-2024-12.csv\n"
               "  nmirbto-export --db payroll.sqlite --report parafiscales --from 2024-12-01 \\\n"
               "      --to 2024-12-31 --filter \"COD_CUEN begins 2370\" --out parafiscales.csv\n"
               "  VELTRA_PG_PASSWORD=... nmirbto-export --pg-host /run/postgresql --pg-db nomina "
               "\\\n"
               "      --report registro-terceros --from 2024-01-01 --to 2024-12-31 \\\n"
               "      --out terceros-2024.csv\n"
               "\n"
               "Exit status:\n"
               "  0  done\n"
               "  1  the module reported an error (an error box), or it could not be loaded\n"
               "  2  usage error\n");
}

} // namespace hosts
