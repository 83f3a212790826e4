/*
 * Turns a process's raw arguments into a checked session and supplies the module path and version
 * strings that go with it. ArgumentsOf decodes argv into text; an option table that includes the
 * group from SessionArguments::Options then fills that object's optional fields, and Finish checks
 * how they combine and returns a SessionOptions. The same object must serve both calls, with the
 * reading done between them. Bad input leaves as a UsageError, whose text PrintUsageError can put
 * on stderr. PgClientOptionsOf later carries the session's PostgreSQL settings over to the client.
 */
#include "CommandLine.h"

#include "ConsoleText.h"

#include "os/UserFolders.h"
#include "rtl/Convert.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace hosts {

// Both texts go in through one arg call, so a "%1" that the person typed and the message quotes is
// not taken for a placeholder. The program name fills both places where %1 stands.
void PrintUsageError(const char* program, const QString& message) {
    PrintLine(stderr,
              QStringLiteral("%1: %2\nPruebe '%1 --help'.").arg(QLatin1String(program), message));
}

// Needs argc of at least 1, because argv[0] is copied unconditionally. The result borrows argv's
// strings and ends in a null pointer, so the argument count for Qt is size() - 1. For example "p
// -platform xcb --db a" becomes "p --db a".
std::vector<char*> WithoutPlatformOption(int argc, char** argv) {
    std::vector<char*> kept{argv[0]};
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        // Whole-word comparison, with the '=' forms tested apart below, keeps longer names such as
        // -platformtheme. When the option comes last, skipping its value moves i past argc and the
        // loop simply ends.
        if (a == "-platform" || a == "--platform") {
            ++i; // its value
            continue;
        }
        if (a.startsWith("-platform=") || a.startsWith("--platform="))
            continue;
        kept.push_back(argv[i]);
    }
    kept.push_back(nullptr);
    return kept;
}

namespace {

// Qt reads and writes file names as UTF-8 on this system, whatever the locale says.
const char* FileNameEncoding() {
    // Serves only the wording of the messages; the conversion itself goes through QFile.
    return "UTF-8";
}

// Bytes as a person can read them back: printable ASCII as it is, the rest as \xHH.
QString Escaped(const QByteArray& bytes) {
    QString out;
    for (const char c : bytes) {
        // A plain char may be signed, and byte 0xf1 would then be negative and fail the range test
        // for the wrong reason. As unsigned it is 241, outside 0x20 to 0x7e, and prints as \xf1; a
        // line feed prints as \x0a.
        const auto b = static_cast<unsigned char>(c);
        out += b >= 0x20 && b < 0x7f ? QString(QChar(b))
                                     : QStringLiteral("\\x%1").arg(b, 2, 16, QLatin1Char('0'));
    }
    return out;
}

// Text that the locale's file-name encoding reads back as the same bytes: any other would be
// decoded with replacement characters, and a file of another name written or read.
bool DecodesExactly(const QByteArray& bytes) {
    // A lone byte 0xf1, which is ñ in Latin-1, is not valid UTF-8: it decodes to U+FFFD, which
    // encodes as three other bytes, so the comparison fails.
    return QFile::encodeName(QFile::decodeName(bytes)) == bytes;
}

} // namespace

QStringList ArgumentsOf(int argc, char** argv) {
    QStringList result;
    for (int i = 1; i < argc; ++i) {
        const QByteArray bytes(argv[i]);
        // Checked on the raw bytes before decoding, since the loss can't be seen in the decoded
        // text. The message shows the bytes escaped for the same reason.
        if (!DecodesExactly(bytes))
            throw UsageError(QStringLiteral("el argumento '%1' no es texto válido en la "
                                            "codificación de los nombres de archivo (%2): ese "
                                            "nombre no se puede usar tal cual; escríbalo en %2")
                                 .arg(Escaped(bytes), QString::fromLatin1(FileNameEncoding())));
        result << QString::fromLocal8Bit(bytes);
    }
    // The folders the hosts' own files live in come from the environment the same way.
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"}) {
        // An unset variable reads as an empty array, which passes the check, so only a variable
        // with undecodable bytes stops the program.
        const QByteArray value = qgetenv(name);
        if (!DecodesExactly(value))
            throw UsageError(QStringLiteral("la variable %1 ('%2') no es texto válido en la "
                                            "codificación de los nombres de archivo (%3)")
                                 .arg(QLatin1String(name), Escaped(value),
                                      QString::fromLatin1(FileNameEncoding())));
    }
    return result;
}

// The entries write into this object's fields, so it must stay alive and in place until the table
// has been read. Values are kept as typed: apart from the refused password, their checks wait for
// Finish, because the order of options on the command line is free.
OptionGroup SessionArguments::Options() {
    // Anything on a command line is visible to every user of the machine.
    const os::FoldersInHelp& folders = os::FolderNamesForHelp();
    // Throws while the options are still being read, so Finish is never reached. The parameter is
    // left unnamed and the message doesn't quote it, which keeps a typed password out of the error
    // output.
    const auto refusePassword = [](const std::optional<QString>&) {
        throw UsageError(
            QStringLiteral("la contraseña nunca se toma de la línea de órdenes: póngala en "
                           "VELTRA_PG_PASSWORD o en PGPASSWORD, en el archivo de contraseñas de "
                           "libpq (PGPASSFILE, %1), o escríbala cuando se pida")
                .arg(os::FolderNamesForHelp().passwordPath));
    };
    return {
        QStringLiteral("Sesión (sin --db ni --pg-*, la conexión guardada en\n"
                       "%1, que veltra-host pide y guarda):\n")
            .arg(folders.settingsFile),
        {ValueOption(QStringLiteral("db"), m_db, QStringLiteral("--db ARCHIVO"),
                     QStringLiteral("base de datos de nómina SQLite")),
         ValueOption(QStringLiteral("pg-host"), m_pgHost,
                     QStringLiteral("--pg-host SERVIDOR[:PUERTO]|CARPETA"),
                     QStringLiteral("servidor PostgreSQL: nombre, nombre:puerto o la\n"
                                    "carpeta de su socket Unix")),
         ValueOption(QStringLiteral("pg-port"), m_pgPort, QStringLiteral("--pg-port PUERTO"),
                     QStringLiteral("puerto de PostgreSQL, si --pg-host no lo trae")),
         ValueOption(QStringLiteral("pg-db"), m_pgDb, QStringLiteral("--pg-db NOMBRE"),
                     QStringLiteral("base de datos de PostgreSQL")),
         ValueOption(QStringLiteral("pg-user"), m_pgUser, QStringLiteral("--pg-user USUARIO"),
                     QStringLiteral("usuario de PostgreSQL. La contraseña se toma de\n"
                                    "VELTRA_PG_PASSWORD, de PGPASSWORD, del archivo de\n"
                                    "contraseñas de libpq (PGPASSFILE, %1) o, en\n"
                                    "una terminal, se pide sin eco; nunca de la línea\n"
                                    "de órdenes")
                         .arg(folders.passwordFile)),
         ValueOption(QStringLiteral("pg-timeout"), m_pgTimeout,
                     QStringLiteral("--pg-timeout SEGUNDOS"),
                     QStringLiteral("cuánto se espera a un servidor PostgreSQL que no\n"
                                    "responde antes de cancelar la consulta (por\n"
                                    "omisión 900; 0, sin límite)")),
         ValueOption(QStringLiteral("company"), m_company, QStringLiteral("--company N"),
                     QStringLiteral("código de la empresa (por omisión, el de la\n"
                                    "conexión guardada o la primera de la base)")),
         ValueOption(QStringLiteral("params"), m_params, QStringLiteral("--params TEXTO"),
                     QStringLiteral("cadena de parámetros adicionales para el módulo")),
         ValueOption(QStringLiteral("module"), m_module, QStringLiteral("--module RUTA"),
                     QStringLiteral(
                         "el módulo que se carga (por omisión,\n"
                         "CNmIRbto.odvl junto a este programa o en\n" NMIRBTO_MODULE_FROM_BIN ")")),
         // Refused as soon as it is named, with a value or without one.
         {{QStringLiteral("pg-password"), QStringLiteral("password")},
          OptionValue::Inline,
          false,
          refusePassword,
          {},
          {}}}};
}

void AddHelpAndVersion(OptionGroup& group, bool& help, bool& version) {
    group.options.push_back(FlagOption({QStringLiteral("help"), QStringLiteral("h")}, help,
                                       QStringLiteral("-h, --help"), QStringLiteral("esta ayuda")));
    group.options.push_back(FlagOption({QStringLiteral("version")}, version,
                                       QStringLiteral("--version"),
                                       QStringLiteral("la versión del programa")));
}

namespace {

// ASCII digits only. It is stricter than toInt, which also takes a sign and surrounding blanks;
// empty text is no number.
bool AllDigits(const QString& text) {
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// "host:5432", "[::1]:5432", "/run/pg:5433": a port already written in the server.
bool HasPort(const QString& server) {
    // Only what follows the last colon can be a port. "db:5432" has one; "[::1]" does not, as "1]"
    // isn't all digits; "::1" has several colons and no bracket, so its last group is part of the
    // address. No colon gives -1, and a colon at 0 has no server before it.
    const qsizetype colon = server.lastIndexOf(u':');
    if (colon <= 0)
        return false;
    const bool bareV6 = server.count(u':') > 1 && !server.startsWith(u'[');
    return !bareV6 && AllDigits(server.mid(colon + 1));
}

} // namespace

SessionOptions SessionArguments::Finish() const {
    SessionOptions s;
    s.modulePath = m_module.value_or(QString());
    // An empty modulePath means the default module, so a name given as empty has to be refused
    // here or it would pass for no option at all.
    if (m_module && s.modulePath.isEmpty())
        throw UsageError(QStringLiteral("--module necesita un nombre de archivo"));
    // One of these four is enough to choose PostgreSQL, and a host and a database are then
    // required. --pg-timeout is left out: alone it selects no database, and it may accompany --db.
    const bool pg = m_pgHost || m_pgPort || m_pgDb || m_pgUser;
    if (m_pgTimeout) {
        s.requestTimeout = ParseRequestTimeout(*m_pgTimeout);
        // Tests whether there is a value, not whether it is zero: 0 is valid and means no limit.
        if (!s.requestTimeout)
            throw UsageError(QStringLiteral("--pg-timeout lleva los segundos de espera, de 0 (sin "
                                            "límite) a 86400, no '%1'")
                                 .arg(*m_pgTimeout));
    }
    if (m_db && pg)
        throw UsageError(QStringLiteral("--db y las opciones --pg-* se excluyen"));
    if (m_db) {
        if (m_db->isEmpty())
            throw UsageError(QStringLiteral("--db necesita un nombre de archivo"));
        s.protocol = QStringLiteral("sqlite");
        s.server = *m_db;
    } else if (pg) {
        if (!m_pgHost || m_pgHost->trimmed().isEmpty())
            throw UsageError(QStringLiteral(
                "falta --pg-host: un servidor, servidor:puerto o la carpeta del socket"));
        if (!m_pgDb || m_pgDb->trimmed().isEmpty())
            throw UsageError(QStringLiteral("falta --pg-db: el nombre de la base de datos"));
        s.protocol = QStringLiteral("postgresql");
        s.server = m_pgHost->trimmed();
        if (m_pgPort) {
            // AllDigits refuses "+5432" and " 5432", which toInt would accept; toInt then clears
            // ok for a number too large for int. The range leaves 1 to 65535, so "0" and "65536"
            // are refused.
            bool ok = AllDigits(*m_pgPort);
            const int port = ok ? m_pgPort->toInt(&ok) : 0;
            if (!ok || port < 1 || port > 65535)
                throw UsageError(
                    QStringLiteral("--pg-port lleva un número de puerto, no '%1'").arg(*m_pgPort));
            if (HasPort(s.server))
                throw UsageError(
                    QStringLiteral("el puerto aparece dos veces: en --pg-host y en --pg-port"));
            s.server += u':' + QString::number(port);
        }
        s.alias = m_pgDb->trimmed();
        s.user = m_pgUser.value_or(QString());
    }
    // Without a database the hosts take the connection the person saved.
    if (m_company) {
        int32_t code = 0;
        if (!rtl::TryStrToInt(*m_company, code))
            throw UsageError(
                QStringLiteral("--company lleva un código de empresa, no '%1'").arg(*m_company));
        // Written back from the parsed number, so the session holds plain decimal digits whatever
        // form was typed.
        s.company = QString::number(code);
    }
    s.params = m_params.value_or(QString());
    return s;
}

std::optional<int> ParseRequestTimeout(const QString& text) {
    // Five characters hold at most 99999, so toInt below can't overflow and needs no ok flag.
    // "86400" passes, "86401" fails the limit, and "000090" is refused for its length.
    if (!AllDigits(text) || text.size() > 5)
        return std::nullopt;
    const int seconds = text.toInt();
    if (seconds > 86400)
        return std::nullopt;
    return seconds;
}

// A missing timeout leaves the client's own default in place, while a 0 is copied as it stands.
appserver::PgClientOptions PgClientOptionsOf(const SessionOptions& session) {
    appserver::PgClientOptions options;
    options.sslMode = session.sslMode;
    options.channelBinding = session.channelBinding;
    if (session.requestTimeout)
        options.requestTimeout = *session.requestTimeout;
    return options;
}

// applicationDirPath needs the QCoreApplication object, so call this only once it exists; reading
// the options and printing the help don't depend on it. cleanPath folds any ".." in the configured
// folder.
QStringList ModuleCandidates() {
    const QDir here(QCoreApplication::applicationDirPath());
    return {
        here.filePath(QStringLiteral("CNmIRbto.odvl")),
        QDir::cleanPath(here.filePath(QStringLiteral(NMIRBTO_MODULE_FROM_BIN "/CNmIRbto.odvl")))};
}

// The result is never empty, but the path may not exist: this only looks for the file, so a
// missing or unusable module shows up when it is loaded.
QString DefaultModulePath() {
    const QStringList candidates = ModuleCandidates();
    for (const QString& path : candidates)
        if (QFileInfo::exists(path))
            return path;
    return candidates.first();
}

QString Version() {
    return QStringLiteral(NMIRBTO_VERSION);
}

// The date is the local one at the moment of the call, and the ISO format doesn't vary with the
// locale.
QString VersionAndDate() {
    return QStringLiteral(NMIRBTO_VERSION) + u';' + QDate::currentDate().toString(Qt::ISODate);
}

} // namespace hosts
