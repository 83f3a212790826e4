/*
 * Turns the argument list into a TDemoOptions and supplies the help text and the default schema
 * folder. ParseOptions starts from the default folder, walks the list once from left to right, and
 * raises rtl::Exception at the first argument it can't accept. Rules that concern several options
 * together, such as having exactly one destination, are checked after the walk, when the order of
 * the options no longer matters. A repeated option that takes a value keeps the last one given.
 */
#include "DemoOptions.h"

#include "rtl/Errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace demodb {

namespace {

// Both limits are included in the range. Text that is empty, not a decimal number or too big for
// 64 bits clears ok and fails like a value out of range. The user's text is put into the message
// last, so a %1 typed in it is not taken for a placeholder.
int64_t Number(const QString& option, const QString& text, int64_t low, int64_t high) {
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    if (!ok || value < low || value > high)
        throw rtl::Exception(QStringLiteral("%1 espera un número entre %2 y %3, no «%4»")
                                 .arg(option)
                                 .arg(low)
                                 .arg(high)
                                 .arg(text));
    return value;
}

} // namespace

// The accented text is stored as UTF-8 bytes, hence fromUtf8. The folder at the end is worked out
// on each call through applicationDirPath, which needs the QCoreApplication to exist already.
QString HelpText() {
    return QString::fromUtf8(
               "Uso: nmirbto-demo-db (--sqlite ARCHIVO | --postgresql [--pg-host H] [--pg-port P]\n"
               "                       [--pg-db BD] [--pg-user U]) [opciones]\n"
               "\n"
               "Escribe una base de datos de nómina de demostración (dos empresas) con el esquema "
               "de\n"
               "la nómina (sqlite.sql o postgresql.sql de la carpeta del esquema, al final). Los\n"
               "mismos valores de las opciones dan siempre los mismos datos.\n"
               "\n"
               "Destino:\n"
               "  --sqlite ARCHIVO        archivo SQLite nuevo (no reemplaza uno existente sin "
               "--force)\n"
               "  --postgresql            carga en PostgreSQL por COPY; la contraseña se toma de\n"
               "                          VELTRA_PG_PASSWORD, como en los otros programas, o de "
               "las\n"
               "                          fuentes de libpq: PGPASSWORD o su archivo de "
               "contraseñas\n"
               "                          (PGPASSFILE, ~/.pgpass); nunca de la línea de órdenes\n"
               "  --pg-host H             servidor o carpeta del socket (por omisión, los de "
               "libpq)\n"
               "  --pg-port P             puerto\n"
               "  --pg-db BD              base de datos, ya creada\n"
               "  --pg-user U             usuario\n"
               "  --force                 reemplaza el archivo o las tablas que ya existan\n"
               "\n"
               "Datos:\n"
               "  --employees N           empleados de la empresa 1 (300); con 0 en ambas empresas "
               "se\n"
               "                          escribe el esquema vacío\n"
               "  --employees2 N          empleados de la empresa 2 (la quinta parte de "
               "--employees)\n"
               "  --hires N               empleados de la empresa 1 contratados dentro de los "
               "meses\n"
               "                          (la décima parte, y al menos uno por mes); la empresa 2 "
               "en "
               "la\n"
               "                          misma proporción. Los demás ingresaron antes.\n"
               "  --months M              meses con movimientos (12)\n"
               "  --to-month AAAA-MM      último mes (2024-12)\n"
               "  --movements-per-employee K\n"
               "                          movimientos de cada empleado en cada mes desde su "
               "ingreso "
               "(25);\n"
               "                          el último mes tiene exactamente empleados x K por "
               "empresa\n"
               "  --seed S                semilla (1)\n"
               "\n"
               "Otras:\n"
               "  --schema-dir DIR        carpeta de sqlite.sql y postgresql.sql (por omisión, la\n"
               "                          del esquema instalado, al final)\n"
               "  --quiet                 sin resumen\n"
               "  --help                  esta ayuda\n"
               "  --version               la versión del programa\n"
               "\n"
               "Ejemplos:\n"
               "  nmirbto-demo-db --sqlite demo.sqlite --employees 300 --months 12 --seed 7\n"
               "  nmirbto-demo-db --sqlite mes.sqlite --employees 40000 --months 1   (1.000.000 "
               "movimientos)\n"
               "  VELTRA_PG_PASSWORD=... nmirbto-demo-db --postgresql --pg-host /run/postgresql "
               "\\\n"
               "      --pg-db nomina --pg-user contab --employees 300\n"
               "\n"
               "Esquema por omisión: ") +
           DefaultSchemaDir() + u'\n';
}

QString DefaultSchemaDir() {
    // Installed, the schema files sit in the data folder; in the build, in the source tree.
    QString installed = QDir::cleanPath(QDir(QCoreApplication::applicationDirPath())
                                            .filePath(QStringLiteral(NMIRBTO_SCHEMA_FROM_BIN)));
    // Only sqlite.sql is looked for, and it stands for the whole folder. The fallback below is
    // returned without a check, so a wrong folder shows up when the schema is read.
    if (QFileInfo::exists(QDir(installed).filePath(QStringLiteral("sqlite.sql"))))
        return installed;
    return QStringLiteral(NMIRBTO_SCHEMA_DIR "/schema");
}

TDemoOptions ParseOptions(const QStringList& arguments) {
    TDemoOptions o;
    o.schemaDir = DefaultSchemaDir().toStdString();
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        // The reference stays on the option's own element when value moves i forward, so messages
        // still name the option and not its value.
        const QString& a = arguments[i];
        // Takes the next argument as it is and moves the loop past it, even if it looks like an
        // option: "--sqlite --force" names a file called --force. Call it once per option, because
        // each call consumes one argument.
        auto value = [&]() -> QString {
            if (i + 1 >= arguments.size())
                throw rtl::Exception(QStringLiteral("%1 espera un valor").arg(a));
            return arguments[++i];
        };
        if (a == u"--help" || a == u"-h") {
            o.help = true;
        } else if (a == u"--version") {
            o.version = true;
        } else if (a == u"--sqlite") {
            o.sqlitePath = value().toStdString();
        } else if (a == u"--postgresql") {
            o.postgresql = true;
        } else if (a == u"--pg-host") {
            o.pg.host = value().toStdString();
        } else if (a == u"--pg-port") {
            // The port is checked as a number and stored as text again, which also normalises it:
            // 05432 becomes 5432.
            o.pg.port = std::to_string(Number(a, value(), 1, 65535));
        } else if (a == u"--pg-db") {
            o.pg.database = value().toStdString();
        } else if (a == u"--pg-user") {
            o.pg.user = value().toStdString();
        } else if (a == u"--force") {
            o.force = true;
        } else if (a == u"--quiet") {
            o.quiet = true;
        } else if (a == u"--schema-dir") {
            o.schemaDir = value().toStdString();
        } else if (a == u"--employees") {
            // Ten million fits in an int, so the cast loses nothing. The lower limit of 0 matters
            // for the second company and the hires: TDemoPayroll reads a negative number there as
            // "not given" and works out a default, while 0 is a real count.
            o.settings.employees1 = static_cast<int>(Number(a, value(), 0, 10000000));
        } else if (a == u"--employees2") {
            o.settings.employees2 = static_cast<int>(Number(a, value(), 0, 10000000));
        } else if (a == u"--hires") {
            o.settings.hires1 = static_cast<int>(Number(a, value(), 0, 10000000));
        } else if (a == u"--months") {
            o.settings.months = static_cast<int>(Number(a, value(), 1, 600));
        } else if (a == u"--movements-per-employee") {
            o.settings.movementsPerEmployee = static_cast<int>(Number(a, value(), 0, 1000));
        } else if (a == u"--seed") {
            // Number works with signed 64-bit values, so the seed is converted on its own to reach
            // the full unsigned range.
            bool ok = false;
            const QString text = value();
            o.settings.seed = text.toULongLong(&ok);
            if (!ok)
                throw rtl::Exception(
                    QStringLiteral("--seed espera un número entero, no «%1»").arg(text));
        } else if (a == u"--to-month") {
            const QString text = value();
            // The pattern checks only the form; the range check below does the rest. 2024-13 has
            // the right form and is refused for its month, while 2024-1 does not match, leaves
            // year and month at 0 and is refused by the same test.
            static const QRegularExpression shape(QStringLiteral("^(\\d{4})-(\\d{2})$"));
            const auto match = shape.match(text);
            const int year = match.hasMatch() ? match.captured(1).toInt() : 0;
            const int month = match.hasMatch() ? match.captured(2).toInt() : 0;
            if (year < 1900 || month < 1 || month > 12)
                throw rtl::Exception(
                    QStringLiteral("--to-month espera AAAA-MM, no «%1»").arg(text));
            o.settings.lastYear = year;
            o.settings.lastMonth = month;
        } else if (a.startsWith(u"--pg-pass") || a == u"--password") {
            // Any option that begins with --pg-pass ends here and not among the unknown ones, so
            // the user learns where the password goes. The message does not repeat what was typed.
            throw rtl::Exception(
                QStringLiteral("La contraseña no se pasa en la línea de órdenes: use "
                               "VELTRA_PG_PASSWORD, PGPASSWORD o el archivo de contraseñas de "
                               "libpq"));
        } else {
            throw rtl::Exception(QStringLiteral("Opción desconocida: %1").arg(a));
        }
    }
    // Help and version need no destination, so they leave before the checks below. The arguments
    // have all been read by now, so an unknown option beside --help still raises.
    if (o.help || o.version)
        return o;
    // The two sides are equal when neither destination or both were given: with neither, true ==
    // true; with both, false == false. An empty file name counts as no SQLite destination.
    if (o.sqlitePath.empty() == !o.postgresql)
        throw rtl::Exception(QStringLiteral("Indique un destino: --sqlite ARCHIVO o --postgresql"));
    if (!o.postgresql &&
        (!o.pg.host.empty() || !o.pg.port.empty() || !o.pg.database.empty() || !o.pg.user.empty()))
        throw rtl::Exception(QStringLiteral("Las opciones --pg-* van con --postgresql"));
    return o;
}

} // namespace demodb
