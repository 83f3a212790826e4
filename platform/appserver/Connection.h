#pragma once
// A connection of the application server to the payroll database, opened from the session's
// protocol, server, alias, user and password. It runs one read-only statement per request with
// named parameters and returns the rows. Prepared statements are kept per text, so a loop that
// reopens one dataset per row parses its statement once.
#include "db/Params.h"
#include "db/RowSet.h"
#include "db/RowSource.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace appserver {

// How a PostgreSQL session guards its password and its time. libpq 15 has no require_auth, so
// what protects the password on the wire is TLS (sslmode) and SCRAM's channel binding.
struct PgClientOptions {
    QString sslMode;        // libpq's sslmode; empty: libpq's default (PGSSLMODE, else prefer)
    QString channelBinding; // libpq's channel_binding; empty: libpq's default (prefer)
    // Seconds the server may stay silent while a request waits for it before the request is
    // cancelled and fails; 0 waits without end.
    int requestTimeout = 900;
};

// What the PostgreSQL connections of this process use when their parameters bring none: the
// host sets it from its settings before the module connects.
PgClientOptions& DefaultPgClientOptions();

// The values libpq accepts, for the hosts' checks of their settings.
bool IsSslMode(const QString& value);
bool IsChannelBinding(const QString& value);

struct ConnectionParams {
    QString protocol; // "sqlite" (also when empty) or "postgresql"
    QString server;   // sqlite: the database file; postgresql: host[:port] or a socket folder
    QString alias;    // postgresql: the database name
    QString user;
    QString password;                                 // never logged, shown or put in an error text
    std::optional<PgClientOptions> pg = std::nullopt; // none: DefaultPgClientOptions()
};

class Connection {
public:
    virtual ~Connection() = default;

    // Raises rtl::Exception for an unknown protocol or a failed connection.
    static std::unique_ptr<Connection> Open(const ConnectionParams& params);

    // One SELECT statement; every :NAME it holds must be among params.
    std::shared_ptr<const db::RowSet> Execute(const QString& sql, const db::Params& params);

    // The same, with the rows handed on in packets of at most packetRows rows (all in one when 0)
    // as they are read; the first packet always comes, with the columns.
    using PacketSink = std::function<void(std::shared_ptr<db::RowSet> packet)>;
    virtual void ExecuteInPackets(const QString& sql, const db::Params& params, int packetRows,
                                  const PacketSink& sink) = 0;

    // A result for a dataset that fetches in packets, with its count. Read forward once, it is read
    // whole into a temporary file at once, so the engine's read ends before the first row is used.
    // Otherwise a backend may count it and keep its read open for the rows still to come (SQLite:
    // the count and the rows in one read transaction, until the last row is fetched or the source
    // is gone); by default it is read whole in the same way.
    virtual std::unique_ptr<db::RowSource> OpenRows(const QString& sql, const db::Params& params,
                                                    int packetRows, bool forwardOnly);

    // A run that sends many small requests may read all of them from one state of the database:
    // between HoldRead and ReleaseRead the requests share one read transaction where the backend
    // keeps one cheaply (SQLite: one shared lock for the run instead of one per request; writers
    // wait for the run). Holds nest; a release without a hold does nothing.
    virtual void HoldRead() {}
    virtual void ReleaseRead() {}

    virtual QString Protocol() const = 0;
    // How a statement names a table of the database itself, past any common table expression of
    // the same name (main.NM_NCMOV, public.nm_ncmov).
    virtual QString QualifiedTable(const QString& table) const = 0;

    // Statements parsed and statements run since the connection opened.
    int PrepareCount() const { return m_prepareCount; }
    int ExecuteCount() const { return m_executeCount; }

protected:
    // Prepared statements kept per connection; the oldest unused one goes first.
    static constexpr int kStatementCacheSize = 64;
    int m_prepareCount = 0;
    int m_executeCount = 0;
};

// Hands a request's packets to its sink as they are finished: the first always, since it carries
// the columns, and after it only those that hold rows, so a packet cut just before the end is
// followed by no empty one.
class PacketHand {
public:
    explicit PacketHand(const Connection::PacketSink& sink) : m_sink(sink) {}
    void operator()(std::shared_ptr<db::RowSet> packet) {
        if (!m_first && packet->RowCount() == 0)
            return;
        m_first = false;
        m_sink(std::move(packet));
    }

private:
    const Connection::PacketSink& m_sink;
    bool m_first = true;
};

// The common Spanish texts of both backends.
QString ReadOnlyRefusal(const QString& detail);
QString SecondStatementRefusal();

// The tables that a payroll database holds and the module reads; a database without them is
// refused when it is opened, rather than at its first statement.
const QStringList& PayrollTables();
// Why a database that lacks the tables missing is refused ("no es una base de datos de nómina"),
// naming them when it has some of the others.
QString NotPayrollDatabase(const QStringList& missing);

} // namespace appserver
