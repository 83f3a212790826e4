#include "CommandLine.h"

#include "ConsoleText.h"

#include "rtl/Convert.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace hosts {

void PrintUsageError(const char* program, const QString& message) {
    PrintLine(stderr,
              QStringLiteral("%1: %2\nPruebe '%1 --help'.").arg(QLatin1String(program), message));
}

std::vector<char*> WithoutPlatformOption(int argc, char** argv) {
    std::vector<char*> kept{argv[0]};
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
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
    return "UTF-8";
}

// Bytes as a person can read them back: printable ASCII as it is, the rest as \xHH.
QString Escaped(const QByteArray& bytes) {
    QString out;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        out += b >= 0x20 && b < 0x7f ? QString(QChar(b))
                                     : QStringLiteral("\\x%1").arg(b, 2, 16, QLatin1Char('0'));
    }
    return out;
}

// Text that the locale's file-name encoding reads back as the same bytes: any other would be
// decoded with replacement characters, and a file of another name written or read.
bool DecodesExactly(const QByteArray& bytes) {
    return QFile::encodeName(QFile::decodeName(bytes)) == bytes;
}

} // namespace

QStringList ArgumentsOf(int argc, char** argv) {
    QStringList result;
    for (int i = 1; i < argc; ++i) {
        const QByteArray bytes(argv[i]);
        if (!DecodesExactly(bytes))
            throw UsageError(QStringLiteral("el argumento '%1' no es texto válido en la "
                                            "codificación de los nombres de archivo (%2): ese "
                                            "nombre no se puede usar tal cual; escríbalo en %2")
                                 .arg(Escaped(bytes), QString::fromLatin1(FileNameEncoding())));
        result << QString::fromLocal8Bit(bytes);
    }
    // The folders the hosts' own files live in come from the environment the same way.
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"}) {
        const QByteArray value = qgetenv(name);
        if (!DecodesExactly(value))
            throw UsageError(QStringLiteral("la variable %1 ('%2') no es texto válido en la "
                                            "codificación de los nombres de archivo (%3)")
                                 .arg(QLatin1String(name), Escaped(value),
                                      QString::fromLatin1(FileNameEncoding())));
    }
    return result;
}

bool IsQtOption(const QString& word, bool& takesValue) {
    // QGuiApplication and QApplication read these with one dash or two.
    static const QStringList withValue = {
        QStringLiteral("platform"),        QStringLiteral("platformpluginpath"),
        QStringLiteral("platformtheme"),   QStringLiteral("plugin"),
        QStringLiteral("qwindowgeometry"), QStringLiteral("qwindowicon"),
        QStringLiteral("qwindowtitle"),    QStringLiteral("display"),
        QStringLiteral("geometry"),        QStringLiteral("style"),
        QStringLiteral("stylesheet"),      QStringLiteral("session")};
    static const QStringList withoutValue = {QStringLiteral("reverse"), QStringLiteral("nograb"),
                                             QStringLiteral("dograb"), QStringLiteral("sync"),
                                             QStringLiteral("widgetcount")};
    if (!word.startsWith(u'-'))
        return false;
    QString name = word.mid(word.startsWith(QStringLiteral("--")) ? 2 : 1);
    if (const qsizetype eq = name.indexOf(u'='); eq >= 0) {
        // "-style=fusion": the value is in the word.
        takesValue = false;
        return withValue.contains(name.left(eq));
    }
    if (withValue.contains(name)) {
        takesValue = true;
        return true;
    }
    if (withoutValue.contains(name)) {
        takesValue = false;
        return true;
    }
    return false;
}

bool ArgumentReader::Next() {
    while (m_pos < m_args.size()) {
        const QString word = m_args[m_pos++];
        bool takesValue = false;
        if (IsQtOption(word, takesValue)) {
            if (takesValue)
                ++m_pos;
            continue;
        }
        m_hasInline = false;
        m_inlineValue.clear();
        if (word == QStringLiteral("-h")) {
            m_name = QStringLiteral("h");
            return true;
        }
        if (!word.startsWith(QStringLiteral("--")) || word.size() == 2)
            throw UsageError(QStringLiteral("argumento inesperado '%1'").arg(word));
        m_name = word.mid(2);
        if (const qsizetype eq = m_name.indexOf(u'='); eq >= 0) {
            m_inlineValue = m_name.mid(eq + 1);
            m_name = m_name.left(eq);
            m_hasInline = true;
        }
        return true;
    }
    return false;
}

QString ArgumentReader::Value() {
    if (m_hasInline) {
        m_hasInline = false;
        return m_inlineValue;
    }
    if (m_pos >= m_args.size())
        throw UsageError(QStringLiteral("--%1 necesita un valor").arg(m_name));
    return m_args[m_pos++];
}

void ArgumentReader::NoValue() const {
    if (m_hasInline)
        throw UsageError(QStringLiteral("--%1 no lleva valor").arg(m_name));
}

void TakeOnce(ArgumentReader& reader, std::optional<QString>& slot) {
    if (slot)
        throw UsageError(QStringLiteral("--%1 aparece más de una vez").arg(reader.Name()));
    slot = reader.Value();
}

bool SessionOptionsParser::Take(ArgumentReader& reader) {
    const QString& name = reader.Name();
    std::optional<QString>* slot = nullptr;
    if (name == QStringLiteral("module"))
        slot = &m_module;
    else if (name == QStringLiteral("db"))
        slot = &m_db;
    else if (name == QStringLiteral("pg-host"))
        slot = &m_pgHost;
    else if (name == QStringLiteral("pg-port"))
        slot = &m_pgPort;
    else if (name == QStringLiteral("pg-db"))
        slot = &m_pgDb;
    else if (name == QStringLiteral("pg-user"))
        slot = &m_pgUser;
    else if (name == QStringLiteral("pg-timeout"))
        slot = &m_pgTimeout;
    else if (name == QStringLiteral("company"))
        slot = &m_company;
    else if (name == QStringLiteral("params"))
        slot = &m_params;
    else if (name == QStringLiteral("pg-password") || name == QStringLiteral("password"))
        // Anything on a command line is visible to every user of the machine.
        throw UsageError(
            QStringLiteral("la contraseña nunca se toma de la línea de órdenes: póngala en "
                           "VELTRA_PG_PASSWORD o en PGPASSWORD, en el archivo de contraseñas de "
                           "libpq (PGPASSFILE, ~/.pgpass), o escríbala cuando se pida"));
    else
        return false;
    TakeOnce(reader, *slot);
    return true;
}

namespace {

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
    const qsizetype colon = server.lastIndexOf(u':');
    if (colon <= 0)
        return false;
    const bool bareV6 = server.count(u':') > 1 && !server.startsWith(u'[');
    return !bareV6 && AllDigits(server.mid(colon + 1));
}

} // namespace

SessionOptions SessionOptionsParser::Finish() const {
    SessionOptions s;
    s.modulePath = m_module.value_or(QString());
    if (m_module && s.modulePath.isEmpty())
        throw UsageError(QStringLiteral("--module necesita un nombre de archivo"));
    const bool pg = m_pgHost || m_pgPort || m_pgDb || m_pgUser;
    if (m_pgTimeout) {
        s.requestTimeout = ParseRequestTimeout(*m_pgTimeout);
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
        s.company = QString::number(code);
    }
    s.params = m_params.value_or(QString());
    return s;
}

QString SessionOptionsParser::Help() {
    return QStringLiteral(
        "Sesión (sin --db ni --pg-*, la conexión guardada en\n"
        "~/.config/veltra/conexion.ini, que veltra-host pide y guarda):\n"
        "  --db ARCHIVO          base de datos de nómina SQLite\n"
        "  --pg-host SERVIDOR[:PUERTO]|CARPETA\n"
        "                        servidor PostgreSQL: nombre, nombre:puerto o la\n"
        "                        carpeta de su socket Unix\n"
        "  --pg-port PUERTO      puerto de PostgreSQL, si --pg-host no lo trae\n"
        "  --pg-db NOMBRE        base de datos de PostgreSQL\n"
        "  --pg-user USUARIO     usuario de PostgreSQL. La contraseña se toma de\n"
        "                        VELTRA_PG_PASSWORD, de PGPASSWORD, del archivo de\n"
        "                        contraseñas de libpq (PGPASSFILE, ~/.pgpass) o, en\n"
        "                        una terminal, se pide sin eco; nunca de la línea\n"
        "                        de órdenes\n"
        "  --pg-timeout SEGUNDOS cuánto se espera a un servidor PostgreSQL que no\n"
        "                        responde antes de cancelar la consulta (por\n"
        "                        omisión 900; 0, sin límite)\n"
        "  --company N           código de la empresa (por omisión, el de la\n"
        "                        conexión guardada o la primera de la base)\n"
        "  --params TEXTO        cadena de parámetros adicionales para el módulo\n"
        "  --module RUTA         el módulo que se carga (por omisión,\n"
        "                        CNmIRbto.odvl junto a este programa o en\n"
        "                        " NMIRBTO_MODULE_FROM_BIN ")\n");
}

std::optional<int> ParseRequestTimeout(const QString& text) {
    if (!AllDigits(text) || text.size() > 5)
        return std::nullopt;
    const int seconds = text.toInt();
    if (seconds > 86400)
        return std::nullopt;
    return seconds;
}

appserver::PgClientOptions PgClientOptionsOf(const SessionOptions& session) {
    appserver::PgClientOptions options;
    options.sslMode = session.sslMode;
    options.channelBinding = session.channelBinding;
    if (session.requestTimeout)
        options.requestTimeout = *session.requestTimeout;
    return options;
}

QStringList ModuleCandidates() {
    const QDir here(QCoreApplication::applicationDirPath());
    return {
        here.filePath(QStringLiteral("CNmIRbto.odvl")),
        QDir::cleanPath(here.filePath(QStringLiteral(NMIRBTO_MODULE_FROM_BIN "/CNmIRbto.odvl")))};
}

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

QString VersionAndDate() {
    return QStringLiteral(NMIRBTO_VERSION) + u';' + QDate::currentDate().toString(Qt::ISODate);
}

} // namespace hosts
