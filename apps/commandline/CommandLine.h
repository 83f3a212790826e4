#pragma once
// The hosts' command lines: a small reader for "--name value" and "--name=value" that leaves Qt's
// own options (-platform offscreen, -display :1, ...) to QApplication, and the session options
// that both hosts share. Parsing runs before the Qt application exists, so --help and usage errors
// need no display.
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

class ArgumentReader {
public:
    explicit ArgumentReader(QStringList arguments) : m_args(std::move(arguments)) {}

    // Moves to the next option of ours; false at the end. Qt's options are stepped over. A word
    // that is no option raises UsageError.
    bool Next();
    // The option's name without its dashes ("db", "h" for -h).
    const QString& Name() const { return m_name; }
    // The option's value: the text after '=' or the next argument, whatever it looks like.
    QString Value();
    // For options without a value: refuses "--quiet=yes".
    void NoValue() const;
    // For an option whose value is optional: only "--name=value" gives one.
    bool HasInlineValue() const { return m_hasInline; }

private:
    QStringList m_args;
    int m_pos = 0;
    QString m_name;
    QString m_inlineValue;
    bool m_hasInline = false;
};

// Whether a word is one of QApplication's own options, and whether it takes a value.
bool IsQtOption(const QString& word, bool& takesValue);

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

// Collects the session options as the reader meets them, then checks them as a whole.
class SessionOptionsParser {
public:
    // Takes the reader's current option when it is a session option.
    bool Take(ArgumentReader& reader);
    // Raises UsageError for a contradictory or incomplete database; none at all is no error.
    SessionOptions Finish() const;

    // The help lines of the session options.
    static QString Help();

private:
    std::optional<QString> m_module, m_db, m_pgHost, m_pgPort, m_pgDb, m_pgUser, m_pgTimeout,
        m_company, m_params;
};

// A request timeout in whole seconds, 0 to 86400; nothing when text is no such number.
std::optional<int> ParseRequestTimeout(const QString& text);

// What the PostgreSQL connections of the process are to use for the session.
appserver::PgClientOptions PgClientOptionsOf(const SessionOptions& session);

// Stores the reader's value in slot; an option given twice raises UsageError.
void TakeOnce(ArgumentReader& reader, std::optional<QString>& slot);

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
