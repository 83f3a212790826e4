/*
 * Turns the arguments of the desktop host into its options and holds its help text. The parser
 * handles its own few names and offers the others to the session parser, which shares the same
 * reader. Checks that depend on several options wait until all words are read, so the order of the
 * options does not matter.
 */
#include "DesktopOptions.h"

namespace hosts {

// Raises UsageError for anything it refuses; the caller gets a filled DesktopOptions or none.
DesktopOptions ParseDesktopOptions(const QStringList& arguments) {
    DesktopOptions o;
    ArgumentReader reader(arguments);
    SessionOptionsParser session;
    std::optional<QString> screenshot;
    while (reader.Next()) {
        const QString& name = reader.Name();
        if (name == QStringLiteral("help") || name == QStringLiteral("h")) {
            reader.NoValue();
            o.help = true;
        } else if (name == QStringLiteral("check")) {
            reader.NoValue();
            o.check = true;
        } else if (name == QStringLiteral("screenshot")) {
            TakeOnce(reader, screenshot);
        } else if (!session.Take(reader)) {
            throw UsageError(QStringLiteral("unknown option '--%1'").arg(name));
        }
    }
    // Must come before Finish, which would refuse a lone --help for lack of a database. The words
    // have all been read by then, so "--help --foo" is still refused.
    if (o.help)
        return o; // asking for help needs nothing else
    o.session = session.Finish();
    // The optional tells "--screenshot=", refused as empty, from no --screenshot at all, which
    // leaves the field at its default.
    if (screenshot) {
        if (screenshot->isEmpty())
            throw UsageError(QStringLiteral("--screenshot needs a file name"));
        if (o.check)
            throw UsageError(QStringLiteral("--check and --screenshot exclude each other"));
        o.screenshot = *screenshot;
    }
    return o;
}

// The session part comes from the parser that reads it; its option column has to line up with the
// one written here.
QString DesktopUsage() {
    return QStringLiteral(
               "Usage: veltra-host [--db FILE | --pg-host HOST --pg-db NAME [--pg-user USER]]\n"
               "                   [--company N] [--params STRING] [--module PATH]\n"
               "                   [--check | --screenshot FILE]\n"
               "\n"
               "Loads the payroll accounting interface CNmIRbto.odvl with a session and shows its\n"
               "main window inside the Veltra window.\n"
               "\n") +
           SessionOptionsParser::Help() +
           QStringLiteral(
               "\n"
               "Modes:\n"
               "  --check               load the module, print its server identity and the main\n"
               "                        window's caption, unload and exit; needs no display with\n"
               "                        -platform offscreen\n"
               "  --screenshot FILE     show the window, save a PNG of it, and exit\n"
               "  -h, --help            this text\n"
               "\n"
               "Qt's own options (-platform offscreen, -display :1, ...) are passed to Qt.\n"
               "\n"
               "Examples:\n"
               "  veltra-host --db payroll.sqlite --company 1\n"
               "  VELTRA_PG_PASSWORD=... veltra-host --pg-host db.example:5432 --pg-db nomina \\\n"
               "      --pg-user contab --company 1\n"
               "  veltra-host --db payroll.sqlite --check -platform offscreen\n"
               "\n"
               "Exit status: 0 done; 1 the module could not be loaded or reported an error;\n"
               "2 usage error.\n");
}

} // namespace hosts
