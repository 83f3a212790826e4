/*
 * Reads a command line word by word and builds from it the session a host opens. ArgumentReader
 * steps over Qt's options and stops at each of the host's; the caller then asks it for a value or
 * states that there is none. SessionOptionsParser collects the session's options in optional slots
 * as they come, in any order. Only Finish, called after the last word, checks how they combine and
 * fills the SessionOptions. Whatever is refused on the way raises UsageError.
 */
#include "CommandLine.h"

#include "rtl/Convert.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>

namespace hosts {

// Starts at 1 to leave out the program's name, which the reader would refuse as an unexpected
// argument.
QStringList ArgumentsOf(int argc, char** argv) {
    QStringList result;
    for (int i = 1; i < argc; ++i)
        result << QString::fromLocal8Bit(argv[i]);
    return result;
}

// On true, takesValue tells Next whether the following word belongs to Qt as well: it does for
// "-style fusion", not for "-style=fusion" or "-reverse".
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
            // With "-platform" as the last word this moves one past the end of the list, so the
            // position is compared with < and >= and never for equality.
            if (takesValue)
                ++m_pos;
            continue;
        }
        // Forgets the value of the option before, which stays set when nobody asked for it.
        m_hasInline = false;
        m_inlineValue.clear();
        if (word == QStringLiteral("-h")) {
            m_name = QStringLiteral("h");
            return true;
        }
        // The size test refuses a bare "--", which has no name after its dashes.
        if (!word.startsWith(QStringLiteral("--")) || word.size() == 2)
            throw UsageError(QStringLiteral("unexpected argument '%1'").arg(word));
        m_name = word.mid(2);
        // Splits at the first '=' only, so "--params=a=b" gives the name "params" and the value
        // "a=b".
        if (const qsizetype eq = m_name.indexOf(u'='); eq >= 0) {
            m_inlineValue = m_name.mid(eq + 1);
            m_name = m_name.left(eq);
            m_hasInline = true;
        }
        return true;
    }
    return false;
}

// To be called once per option: the text after '=' is used up by the first call, and a second one
// would take the next word. That word is taken whatever it looks like, so "--db --check" makes
// "--check" the file name.
QString ArgumentReader::Value() {
    if (m_hasInline) {
        m_hasInline = false;
        return m_inlineValue;
    }
    if (m_pos >= m_args.size())
        throw UsageError(QStringLiteral("--%1 needs a value").arg(m_name));
    return m_args[m_pos++];
}

// Catches only "--check=1". In "--check 1" the "1" is left for Next, which refuses it.
void ArgumentReader::NoValue() const {
    if (m_hasInline)
        throw UsageError(QStringLiteral("--%1 takes no value").arg(m_name));
}

// A slot holding an empty string still counts as given, so "--db= --db x" is refused as a
// repetition.
void TakeOnce(ArgumentReader& reader, std::optional<QString>& slot) {
    if (slot)
        throw UsageError(QStringLiteral("--%1 is given more than once").arg(reader.Name()));
    slot = reader.Value();
}

// Returns false without consuming anything when the name is not a session option, so the caller
// can report it as unknown. The password names raise before their value is read, and the message
// does not repeat it.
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
    else if (name == QStringLiteral("company"))
        slot = &m_company;
    else if (name == QStringLiteral("params"))
        slot = &m_params;
    else if (name == QStringLiteral("pg-password") || name == QStringLiteral("password"))
        // Anything on a command line is visible to every user of the machine.
        throw UsageError(QStringLiteral("the password is never taken from the command line: set "
                                        "VELTRA_PG_PASSWORD, or type it at the prompt"));
    else
        return false;
    TakeOnce(reader, *slot);
    return true;
}

namespace {

// Stricter than toInt, which would let a sign or surrounding blanks through.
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
    // The last colon is the one that can precede a port; a text without a colon, or with its only
    // one in front, has none.
    const qsizetype colon = server.lastIndexOf(u':');
    if (colon <= 0)
        return false;
    // Several colons without a bracket are an IPv6 address, so "fe80::5432" has no port. "[::1]"
    // has none either, because "1]" is not all digits.
    const bool bareV6 = server.count(u':') > 1 && !server.startsWith(u'[');
    return !bareV6 && AllDigits(server.mid(colon + 1));
}

} // namespace

SessionOptions SessionOptionsParser::Finish() const {
    SessionOptions s;
    s.modulePath = m_module.value_or(QString());
    if (m_module && s.modulePath.isEmpty())
        throw UsageError(QStringLiteral("--module needs a file name"));
    // One --pg-* option is enough to choose PostgreSQL, so --pg-port alone leads to the message
    // asking for --pg-host.
    const bool pg = m_pgHost || m_pgPort || m_pgDb || m_pgUser;
    if (m_db && pg)
        throw UsageError(QStringLiteral("--db and the --pg-* options exclude each other"));
    if (m_db) {
        if (m_db->isEmpty())
            throw UsageError(QStringLiteral("--db needs a file name"));
        s.protocol = QStringLiteral("sqlite");
        s.server = *m_db;
    } else if (pg) {
        if (!m_pgHost || m_pgHost->trimmed().isEmpty())
            throw UsageError(
                QStringLiteral("--pg-host is needed: a host name, host:port or socket folder"));
        if (!m_pgDb || m_pgDb->trimmed().isEmpty())
            throw UsageError(QStringLiteral("--pg-db is needed: the database name"));
        s.protocol = QStringLiteral("postgresql");
        s.server = m_pgHost->trimmed();
        if (m_pgPort) {
            // AllDigits lets "99999999999" pass, but toInt then fails on the overflow and clears
            // ok. "0" and "65536" fall to the range test.
            bool ok = AllDigits(*m_pgPort);
            const int port = ok ? m_pgPort->toInt(&ok) : 0;
            if (!ok || port < 1 || port > 65535)
                throw UsageError(
                    QStringLiteral("--pg-port takes a port number, not '%1'").arg(*m_pgPort));
            if (HasPort(s.server))
                throw UsageError(
                    QStringLiteral("the port is given twice: in --pg-host and in --pg-port"));
            // The parsed number is appended, not the text: "05432" with host "db" gives "db:5432".
            s.server += u':' + QString::number(port);
        }
        s.alias = m_pgDb->trimmed();
        s.user = m_pgUser.value_or(QString());
    } else {
        throw UsageError(
            QStringLiteral("no database: give --db FILE, or --pg-host and --pg-db for PostgreSQL"));
    }
    // The code is written back from the integer, so the session carries plain decimal digits.
    // Without --company the field keeps its default.
    if (m_company) {
        int32_t code = 0;
        if (!rtl::TryStrToInt(*m_company, code))
            throw UsageError(
                QStringLiteral("--company takes a company code, not '%1'").arg(*m_company));
        s.company = QString::number(code);
    }
    s.params = m_params.value_or(QString());
    return s;
}

// This text is separate from the names Take compares, so an option added there has to be added
// here by hand.
QString SessionOptionsParser::Help() {
    return QStringLiteral(
        "Session:\n"
        "  --db FILE             SQLite payroll database\n"
        "  --pg-host HOST[:PORT]|DIR\n"
        "                        PostgreSQL server: a host name, host:port, or the folder of\n"
        "                        its Unix socket\n"
        "  --pg-port PORT        PostgreSQL port, when --pg-host has none\n"
        "  --pg-db NAME          PostgreSQL database\n"
        "  --pg-user USER        PostgreSQL user. The password comes from the environment\n"
        "                        variable VELTRA_PG_PASSWORD or, on a terminal, from a prompt\n"
        "                        that does not echo; never from the command line\n"
        "  --company N           company code (default: the first company of the database)\n"
        "  --params STRING       extra-parameter string handed to the module\n"
        "  --module PATH         the module to load (default: CNmIRbto.odvl beside this\n"
        "                        program)\n");
}

// Needs the QCoreApplication object to exist, since Qt works out the program's folder through it.
QString DefaultModulePath() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("CNmIRbto.odvl"));
}

// The date is that of the call, not of the build, written as YYYY-MM-DD after the semicolon.
QString VersionAndDate() {
    return QStringLiteral(NMIRBTO_VERSION) + u';' + QDate::currentDate().toString(Qt::ISODate);
}

} // namespace hosts
