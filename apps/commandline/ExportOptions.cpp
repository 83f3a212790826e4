/*
 * Reads the command line of the windowless export into ExportOptions and produces its help text.
 * Four builders and the session's own group form one option table, which ParseExportOptions uses
 * to read and ExportUsage to describe. Reading mostly stores text in ExportArguments; CheckRun
 * interprets it afterwards, when the chosen report is known and can decide which other options are
 * required or refused. Flags, --totals and --history write straight into the options. Failed
 * checks are raised as UsageError, and --help, --version and --history skip the checks on session
 * and report.
 */
#include "ExportOptions.h"

#include "os/UserFolders.h"
#include "rtl/Decimal.h"

#include <optional>

namespace hosts {

std::optional<int> ParseAmountDecimals(const QString& text) {
    // The length is tested first, so text[0] is never read from an empty string. One character is
    // the whole format: "2" gives 2, while "02", "-1" and "" give nothing. This holds only while
    // kMaxAmountDecimals is 9 or less, since the upper bound is built as a single character.
    if (text.size() != 1 || text[0] < u'0' || text[0] > QChar(u'0' + rtl::kMaxAmountDecimals))
        return std::nullopt;
    // The digits are consecutive in Unicode, so u'2' - u'0' is 2.
    return text[0].unicode() - u'0';
}

// The option comes without its dashes, as it serves only the error message.
QDate ParseIsoDate(const QString& option, const QString& text) {
    static const QString digits = QStringLiteral("0123456789");
    // The size test comes first and guards the fixed positions 4 and 7. The loop then asks for
    // ASCII digits everywhere else and stops at the first failure. "2024-1-5" fails here on its
    // length of 8.
    bool shape = text.size() == 10 && text[4] == u'-' && text[7] == u'-';
    for (int i = 0; shape && i < 10; ++i)
        if (i != 4 && i != 7)
            shape = digits.contains(text[i]);
    // The right shape is not yet a real date: "2024-02-30" gets this far and fromString returns an
    // invalid date. Text of the wrong shape gets a null date, which is invalid too, so both end in
    // the same error below.
    const QDate date = shape ? QDate::fromString(text, Qt::ISODate) : QDate();
    if (!date.isValid())
        throw UsageError(
            QStringLiteral("--%1 lleva una fecha AAAA-MM-DD, no '%2'").arg(option, text));
    return date;
}

namespace {

// What the command line gives, kept while it is read.
struct ExportArguments {
    ExportOptions options;
    SessionArguments session;
    // Optional, so that CheckRun can tell an option left out, which may have a default, from one
    // given with a wrong or empty value.
    std::optional<QString> report, from, to, prototype, out, decimals;
    // A list, because --filter may be repeated; the conditions keep the order in which they were
    // typed.
    QStringList filters;
};

// Each entry only stores text in a, which must outlive the group. The filter entry is written out
// by hand because it appends where ValueOption fills a single value; its callback dereferences the
// value without a test and so relies on OptionValue::Required.
OptionGroup ReportOptions(ExportArguments& a) {
    return {
        QStringLiteral("Reporte:\n"),
        {ValueOption(QStringLiteral("report"), a.report, QStringLiteral("--report NOMBRE"),
                     QStringLiteral("nomina, terceros, parafiscales, seguridad-social,\n"
                                    "provisiones, registro-terceros, o el título del reporte\n"
                                    "(\"Nómina\", \"Seguridad Social\", ...)")),
         ValueOption(QStringLiteral("from"), a.from, QStringLiteral("--from AAAA-MM-DD"),
                     QStringLiteral("fecha inicial (por omisión, el primer día del mes)")),
         ValueOption(QStringLiteral("to"), a.to, QStringLiteral("--to AAAA-MM-DD"),
                     QStringLiteral("fecha final (por omisión, el último día del mes)")),
         ValueOption(QStringLiteral("prototype"), a.prototype, QStringLiteral("--prototype CÓDIGO"),
                     QStringLiteral("prototipo que separa Nómina de Terceros; lo necesitan\n"
                                    "nomina y terceros, los demás no lo admiten")),
         {{QStringLiteral("filter")},
          OptionValue::Required,
          false,
          [&a](const std::optional<QString>& value) { a.filters << *value; },
          QStringLiteral("--filter \"COLUMNA OPERADOR VALOR\""),
          QStringLiteral("una condición de la consulta por ejemplo de la vista\n"
                         "previa, una por columna: COLUMNA es una columna\n"
                         "de la vista previa (COD_CUEN, VAL_TRAN, ...),\n"
                         "OPERADOR uno de = <> > < >= <= begins contains\n"
                         "empty, y VALOR el resto, escrito como en el\n"
                         "editor (las fechas en el formato corto de la\n"
                         "región); solo para los reportes contables")},
         ValueOption(QStringLiteral("out"), a.out, QStringLiteral("--out ARCHIVO"),
                     QStringLiteral("el nombre que se responde al diálogo de guardar; el\n"
                                    "encabezado del asiento va al lado, como\n"
                                    "ENCABEZADO_<nombre>"))}};
}

OptionGroup OutputOptions(ExportArguments& a) {
    ExportOptions& o = a.options;
    // o is a local reference, but capturing it by reference binds to a.options itself, so the
    // callback stays valid after this function returns, for as long as a lives.
    const auto totals = [&o](const std::optional<QString>& value) {
        // A bare --totals arrives without a value and means "text"; "--totals=csv" arrives with
        // "csv". Any other word is refused while reading, and o.totals changes only after that
        // check.
        const QString format = value.value_or(QStringLiteral("text"));
        if (format != QStringLiteral("text") && format != QStringLiteral("csv"))
            throw UsageError(QStringLiteral("--totals lleva text o csv, no '%1'").arg(format));
        o.totals = format;
    };
    return {QStringLiteral("Salida:\n"),
            {ValueOption(QStringLiteral("decimals"), a.decimals, QStringLiteral("--decimals N"),
                         QStringLiteral("decimales de la precisión de los importes (0 a 6; por\n"
                                        "omisión Decimales= de la conexión guardada, o 2): el\n"
                                        "asiento cuadra cuando Débito y Crédito difieren en\n"
                                        "menos de media unidad de esa precisión, y los totales\n"
                                        "se muestran redondeados a ella")),
             FlagOption({QStringLiteral("quiet")}, o.quiet, QStringLiteral("--quiet"),
                        QStringLiteral("sin barra de progreso (solo se dibuja, en la salida de\n"
                                       "errores, cuando esta es una terminal)")),
             {{QStringLiteral("totals")},
              OptionValue::Inline,
              false,
              totals,
              QStringLiteral("--totals[=csv]"),
              QStringLiteral("tras un reporte contable, Débito y Crédito por cuenta y\n"
                             "tercero (COD_TREL) de lo escrito, con los totales: una\n"
                             "tabla alineada, o CSV con --totals=csv (solo en la\n"
                             "salida estándar; lo demás va a la de errores)")},
             FlagOption({QStringLiteral("json")}, o.json, QStringLiteral("--json"),
                        QStringLiteral("el resultado como un documento JSON, solo en la salida\n"
                                       "estándar (los mensajes van a la de errores): estado,\n"
                                       "reporte, período, base de datos, archivos con tamaño,\n"
                                       "SHA-256 y líneas, totales, hallazgos, duplicado; con\n"
                                       "--history, las corridas. Su esquema es\n"
                                       "nmirbto-export.schema.json, en la documentación"))}};
}

OptionGroup HistoryOptions(ExportOptions& o) {
    const auto history = [&o](const std::optional<QString>& which) {
        // The value is optional: a bare --history is accepted, and with a value only "all" is.
        if (which && *which != QStringLiteral("all"))
            throw UsageError(QStringLiteral("--history lleva all o nada, no '%1'").arg(*which));
        o.history = true;
        // Past the check above, a value can only be "all", so its presence is answer enough. Both
        // flags are set on each use, so a later bare --history undoes an earlier --history=all.
        o.historyAll = which.has_value();
    };
    // The arg call belongs to this heading alone and puts in the path of the history file; the
    // option texts that follow have no placeholders.
    return {QStringLiteral(
                "Verificación e historial:\n"
                "  Tras cada corrida que escribe archivos, estos se leen de nuevo del disco y se\n"
                "  comparan con los límites de SAP Business One (largo de cada columna, fechas\n"
                "  AAAAMMDD, importes, columnas por fila); cada hallazgo va a la salida de\n"
                "  errores con archivo, fila, columna y regla. La corrida queda en el historial\n"
                "  (%1) con sus archivos, tamaños, SHA-256,\n"
                "  líneas y totales, y se avisa si el mismo reporte y empresa ya se generó para\n"
                "  un período que se cruza. Un historial dañado o bloqueado se informa y la\n"
                "  corrida sigue.\n")
                .arg(os::FolderNamesForHelp().historyFile),
            {{{QStringLiteral("history")},
              OptionValue::Inline,
              false,
              history,
              QStringLiteral("--history[=all]"),
              QStringLiteral("lista las últimas 200 corridas del historial (todas con\n"
                             "=all) y termina")},
             FlagOption({QStringLiteral("no-duplicate")}, o.noDuplicate,
                        QStringLiteral("--no-duplicate"),
                        QStringLiteral("no ejecuta (estado 5) si el historial ya tiene una\n"
                                       "corrida de la misma base, reporte y empresa cuyo\n"
                                       "período se cruza con este; no se escribe nada"))}};
}

std::vector<OptionGroup> ExportTable(ExportArguments& a) {
    ExportOptions& o = a.options;
    // Created with its heading and no options, because AddHelpAndVersion appends to an existing
    // group. It goes last in the table so that these two close the help.
    OptionGroup others{QStringLiteral("Otras:\n"), {}};
    AddHelpAndVersion(others, o.help, o.version);
    return {a.session.Options(), ReportOptions(a), OutputOptions(a), HistoryOptions(o),
            std::move(others)};
}

// The report and what goes with it, once every option is read; raises UsageError.
void CheckRun(ExportArguments& a) {
    // Runs after the whole command line has been read, since --prototype and --filter depend on
    // the report, wherever it was typed. The checks go report, dates, prototype, filters,
    // decimals, output name, and the first failure is the one the person sees.
    ExportOptions& o = a.options;
    // Read-only names for the raw texts: results go into o, and a's own fields are left as they
    // were typed.
    const std::optional<QString>&report = a.report, &from = a.from, &to = a.to,
          &prototype = a.prototype, &out = a.out, &decimals = a.decimals;
    if (!report)
        throw UsageError(QStringLiteral("falta --report: uno de %1").arg(ReportNames()));
    // This comes before the other checks because they read o.report's fields, which needs a report
    // that was found.
    o.report = FindReport(*report);
    if (!o.report)
        throw UsageError(QStringLiteral("reporte desconocido '%1': use uno de %2, o su título")
                             .arg(*report, ReportNames()));
    // Without the option o.from is left untouched, and the same goes for o.to; the defaults that
    // the help describes are not worked out here.
    if (from)
        o.from = ParseIsoDate(QStringLiteral("from"), *from);
    if (to)
        o.to = ParseIsoDate(QStringLiteral("to"), *to);

    if (prototype) {
        // The report decides in both directions: one without a prototype refuses the option, and
        // one with a prototype can't do without it. Dropping either test would let a run start
        // with a code that is ignored or missing.
        if (!o.report->prototype)
            throw UsageError(QStringLiteral("--prototype solo se usa con nomina y terceros; "
                                            "%1 no lleva prototipo")
                                 .arg(o.report->name));
        // Starts false for an empty value, where the loop has nothing to visit, so "" is refused.
        // Once a character fails, as the "a" in "12a" does, the result stays false.
        bool digitsOnly = !prototype->isEmpty();
        for (QChar c : *prototype)
            digitsOnly = digitsOnly && c >= u'0' && c <= u'9';
        // The code edit takes digits only; anything else would be dropped key by key.
        if (!digitsOnly)
            throw UsageError(
                QStringLiteral("--prototype lleva un código numérico, no '%1'").arg(*prototype));
        o.prototype = *prototype;
    } else if (o.report->prototype) {
        throw UsageError(QStringLiteral("%1 necesita --prototype CÓDIGO").arg(o.report->name));
    }

    // The conditions are parsed before the report is considered, and the parsed list, not the raw
    // one, decides whether a journal report is required.
    o.filters = ParseQbeFilters(a.filters);
    if (!o.filters.isEmpty() && !o.report->journal)
        throw UsageError(QStringLiteral("--filter solo se usa con los reportes contables; %1 "
                                        "no tiene vista previa")
                             .arg(o.report->name));

    if (decimals) {
        // The test below asks for presence, so "--decimals 0" is accepted as zero places. Without
        // the option o.decimals is not set here, which leaves room for the value from the settings
        // file.
        const std::optional<int> places = ParseAmountDecimals(*decimals);
        if (!places)
            throw UsageError(QStringLiteral("--decimals lleva un número de decimales de 0 a %1, "
                                            "no '%2'")
                                 .arg(rtl::kMaxAmountDecimals)
                                 .arg(*decimals));
        o.decimals = places;
    }

    // A missing name and an empty one get the same error, unlike --module, where an absent option
    // has a meaning of its own.
    if (!out || out->isEmpty())
        throw UsageError(
            QStringLiteral("falta --out ARCHIVO: el nombre que recibe el diálogo de guardar"));
    o.out = *out;
}

} // namespace

ExportOptions ParseExportOptions(const QStringList& arguments) {
    ExportArguments a;
    ReadOptions(arguments, ExportTable(a));
    ExportOptions& o = a.options;
    // Listing the history needs neither a report nor a database, so it returns here together with
    // help and version. o.session is then still in its default state, even if session options were
    // typed, and callers must look at these three flags before using the session or the report.
    if (o.help || o.version || o.history)
        return o;
    // The session is checked first, so a contradictory database is reported before a missing
    // --report. A session with no database at all passes, because the stored connection can supply
    // it.
    o.session = a.session.Finish();
    CheckRun(a);
    return o;
}

QString ExportUsage() {
    // Only gives the table something to refer to, as in DesktopUsage; its fields are never read.
    ExportArguments unread;
    // The closing arg call applies only to the last literal, because a member call binds tighter
    // than +. The option help in the middle is therefore not searched for placeholders, and a "%"
    // in it would stay as it is. In that last literal %1 becomes the password file and %2 the
    // block of environment variables; a new placeholder there needs its own argument in the same
    // call.
    return QStringLiteral(
               "Uso: nmirbto-export [SESIÓN] --report NOMBRE [--from AAAA-MM-DD]\n"
               "                     [--to AAAA-MM-DD] [--prototype CÓDIGO]\n"
               "                     [--filter \"COLUMNA OPERADOR VALOR\"]... --out ARCHIVO\n"
               "                     [--decimals N] [--quiet] [--totals[=csv]] [--no-duplicate]\n"
               "                     [--json]\n"
               "       nmirbto-export --history[=all] [--json] | --help | --version\n"
               "\n"
               "Ejecuta la interfaz contable de nómina CNmIRbto.odvl sin pantalla: carga el\n"
               "módulo, llena su ventana principal como lo haría una persona y escribe los\n"
               "archivos para el Data Transfer Workbench de SAP Business One. Los mensajes del\n"
               "módulo se escriben en la salida estándar y sus errores en la de errores.\n"
               "\n") +
           OptionsHelp(ExportTable(unread)) +
           QStringLiteral(
               "\n"
               "Al terminar se escribe lo que muestra el panel de estado de la ventana: los\n"
               "archivos escritos y, tras un reporte contable, el número de líneas y los\n"
               "totales Débito y Crédito del archivo de líneas, con \"NO CUADRA\" cuando\n"
               "difieren.\n"
               "\n"
               "Ejemplos:\n"
               "  nmirbto-export --report parafiscales --from 2024-12-01 --to 2024-12-31 \\\n"
               "      --out parafiscales-2024-12.csv\n"
               "      (con la conexión guardada por veltra-host)\n"
               "  nmirbto-export --db nomina.sqlite --company 1 --report nomina --prototype 1 \\\n"
               "      --from 2024-12-01 --to 2024-12-31 --out nomina-2024-12.csv\n"
               "  nmirbto-export --db nomina.sqlite --report parafiscales --from 2024-12-01 \\\n"
               "      --to 2024-12-31 --filter \"COD_CONT = 3\" --out parafiscales.csv\n"
               "      (solo la contabilización 3, con sus débitos y sus créditos)\n"
               "  VELTRA_PG_PASSWORD=... nmirbto-export --pg-host /run/postgresql \\\n"
               "      --pg-db nomina --pg-user contab --report registro-terceros \\\n"
               "      --from 2024-01-01 --to 2024-12-31 --out terceros-2024.csv\n"
               "\n"
               "Entorno:\n"
               "  VELTRA_PG_PASSWORD    la contraseña de PostgreSQL; si falta, la de\n"
               "                        PGPASSWORD; si falta, la del archivo de contraseñas de\n"
               "                        libpq (PGPASSFILE, %1: la forma para cron y\n"
               "                        systemd); si falta, en una terminal se pide. Las dos\n"
               "                        variables se borran del entorno en cuanto se leen\n"
               "%2"
               "\n"
               "Estado de salida:\n"
               "  0  terminado\n"
               "  1  el módulo informó un error (un cuadro de error) o no se pudo cargar\n"
               "  2  error de uso, o no hay base de datos (ni opciones ni conexión guardada)\n"
               "  3  archivos escritos, pero no se muestra que el asiento cuadre: Débito y\n"
               "     Crédito difieren, o sus totales no están disponibles\n"
               "  4  archivos escritos, pero la verificación halló algo que SAP Business One\n"
               "     rechaza (un largo sobre su límite, una línea sin AccountCode, un CardCode\n"
               "     repetido, una fecha que no es AAAAMMDD, una fila con otro número de\n"
               "     columnas, un importe exponencial, de más de 6 decimales o con coma\n"
               "     decimal); va antes que 3\n"
               "  5  --no-duplicate: el período ya se generó; no se escribió nada\n"
               "\n"
               "Manual: man nmirbto-export\n")
               .arg(os::FolderNamesForHelp().passwordFile, os::FolderNamesForHelp().variables);
}

} // namespace hosts
