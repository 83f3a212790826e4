#pragma once
// The hosts' command lines: the arguments as text, and the session options that both hosts
// share, read by the option table. Reading runs before the Qt application exists, so --help and
// usage errors need no display.
#include "OptionTable.h"
#include "UsageError.h"

#include "appserver/Connection.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace hosts {

// The arguments after the program name, as the process received them.
QStringList ArgumentsOf(int argc, char** argv);

// The arguments for Qt without "-platform NAME" (in its forms with one or two dashes and '='),
// for a host that runs on one platform: argv's own strings, null-terminated as Qt expects.
std::vector<char*> WithoutPlatformOption(int argc, char** argv);

// The session the module is loaded with.
struct SessionOptions {
    QString modulePath; // empty: CNmIRbto.odvl beside the executable
    QString protocol;   // "sqlite" or "postgresql"
    QString server;     // the SQLite file; host[:port] or socket folder
    QString alias;      // PostgreSQL database
    QString user;
    QString company;
    QString params; // the extra-parameter string, as given
    // Decimales= of the settings file: the places of the amounts' precision; nothing when absent.
    std::optional<int> amountDecimals;
    // PostgreSQL only: libpq's sslmode and channel_binding (empty: libpq's defaults), and the
    // seconds a request may wait for a silent server (none: 900; 0: no limit).
    QString sslMode;
    QString channelBinding;
    std::optional<int> requestTimeout;

    bool NeedsPassword() const { return protocol == QStringLiteral("postgresql"); }
    // False when the command line named no database: the stored connection gives it.
    bool HasDatabase() const { return !protocol.isEmpty(); }
};

// The session options as the command line gives them, then checked as a whole.
class SessionArguments {
public:
    // The options, under the help's heading; what they take is kept here.
    OptionGroup Options();
    // Raises UsageError for a contradictory or incomplete database; none at all is no error.
    SessionOptions Finish() const;

private:
    std::optional<QString> m_module, m_db, m_pgHost, m_pgPort, m_pgDb, m_pgUser, m_pgTimeout,
        m_company, m_params;
};

// -h, --help and --version, the last options in both hosts' help.
void AddHelpAndVersion(OptionGroup& group, bool& help, bool& version);

// A request timeout in whole seconds, 0 to 86400; nothing when text is no such number.
std::optional<int> ParseRequestTimeout(const QString& text);

// What the PostgreSQL connections of the process are to use for the session.
appserver::PgClientOptions PgClientOptionsOf(const SessionOptions& session);

// Where the module is looked for when --module is not given: beside the executable (the build
// folder, a copied folder), then in the installed library folder.
QStringList ModuleCandidates();
// The first candidate that exists, else the first.
QString DefaultModulePath();

// The product's version, as the package carries it.
QString Version();

// The ninth load argument: the host's version, ";", today's date as YYYY-MM-DD.
QString VersionAndDate();

} // namespace hosts
