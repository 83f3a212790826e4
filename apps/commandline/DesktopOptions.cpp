/*
 * Reads the desktop host's command line into DesktopOptions and builds its help from the same
 * option table. ParseDesktopOptions has ReadOptions fill a DesktopArguments through the table,
 * lets the session part check itself, and then rules out modes that can't go together.
 * DesktopUsage builds that table over an object nobody reads, so options and help can't drift
 * apart. Problems with the command line are raised as UsageError.
 */
#include "DesktopOptions.h"

namespace hosts {

namespace {

// What the command line gives, kept while it is read.
struct DesktopArguments {
    DesktopOptions options;
    SessionArguments session;
    // Stays optional until the checks, so that "--screenshot" with an empty name can be told from
    // no --screenshot; the plain string in DesktopOptions can't show the difference.
    std::optional<QString> screenshot;
};

// The entries refer to fields of a, so a must outlive the returned table and must not be moved
// while it is in use.
std::vector<OptionGroup> DesktopTable(DesktopArguments& a) {
    DesktopOptions& o = a.options;
    OptionGroup modes{
        QStringLiteral("Modos:\n"),
        {FlagOption({QStringLiteral("connect")}, o.connect, QStringLiteral("--connect"),
                    QStringLiteral("abre el diálogo de conexión aunque haya una\n"
                                   "guardada, y guarda lo que se escriba en él")),
         FlagOption({QStringLiteral("check")}, o.check, QStringLiteral("--check"),
                    QStringLiteral("carga el módulo, escribe la sesión, la identidad\n"
                                   "de su servidor y el título de la ventana\n"
                                   "principal, lo descarga y termina; no necesita\n"
                                   "pantalla (usa la plataforma offscreen)")),
         ValueOption(QStringLiteral("screenshot"), a.screenshot,
                     QStringLiteral("--screenshot ARCHIVO"),
                     QStringLiteral("muestra la ventana, guarda una imagen PNG de ella\n"
                                    "y termina"))}};
    // Appended after the modes, in the last group of the table, which puts them at the end of the
    // help.
    AddHelpAndVersion(modes, o.help, o.version);
    return {a.session.Options(), std::move(modes)};
}

} // namespace

DesktopOptions ParseDesktopOptions(const QStringList& arguments) {
    DesktopArguments a;
    ReadOptions(arguments, DesktopTable(a));
    DesktopOptions& o = a.options;
    // Returns before Finish, so "--help --pg-user ana" shows the help instead of complaining about
    // a missing --pg-host. What ReadOptions raises, such as the refusal of --pg-password, still
    // comes first.
    if (o.help || o.version)
        return o; // asking for help needs nothing else
    // Session errors are reported before conflicts between modes.
    o.session = a.session.Finish();
    if (a.screenshot) {
        if (a.screenshot->isEmpty())
            throw UsageError(QStringLiteral("--screenshot necesita un nombre de archivo"));
        if (o.check)
            throw UsageError(QStringLiteral("--check y --screenshot se excluyen"));
        o.screenshot = *a.screenshot;
    }
    // Both other modes end without waiting for a person, which a dialog would prevent. The test
    // uses a.screenshot, the option as given.
    if (o.connect && (o.check || a.screenshot))
        throw UsageError(QStringLiteral("--connect abre un diálogo: no va con --check ni con "
                                        "--screenshot"));
    return o;
}

QString DesktopUsage() {
    // Exists only to give the table's entries something to refer to; no argument is read into it.
    DesktopArguments unread;
    return QStringLiteral(
               "Uso: veltra-host [--db ARCHIVO | --pg-host SERVIDOR --pg-db NOMBRE\n"
               "                  [--pg-user USUARIO]] [--company N] [--params TEXTO]\n"
               "                  [--module RUTA] [--connect | --check | --screenshot ARCHIVO]\n"
               "       veltra-host --help | --version\n"
               "\n"
               "Carga la interfaz contable de nómina CNmIRbto.odvl con una sesión y muestra su\n"
               "ventana principal dentro de la ventana de Veltra. Sin opciones de sesión usa la\n"
               "conexión guardada; la primera vez la pide en un diálogo y la guarda (sin la\n"
               "contraseña, que se pide en cada inicio).\n"
               "\n") +
           OptionsHelp(DesktopTable(unread)) +
           QStringLiteral(
               "\n"
               "Las opciones propias de Qt (-platform offscreen, -display :1, ...) pasan a Qt.\n"
               "\n"
               "Ejemplos:\n"
               "  veltra-host\n"
               "  veltra-host --db nomina.sqlite --company 1\n"
               "  VELTRA_PG_PASSWORD=... veltra-host --pg-host db.ejemplo:5432 --pg-db nomina \\\n"
               "      --pg-user contab --company 1\n"
               "  veltra-host --check --db nomina.sqlite --company 1\n"
               "\n"
               "Estado de salida:\n"
               "  0  terminado (también si se cancela el diálogo de conexión)\n"
               "  1  el módulo no se pudo cargar o informó un error\n"
               "  2  error de uso, o no hay base de datos (ni opciones ni conexión guardada)\n");
}

} // namespace hosts
