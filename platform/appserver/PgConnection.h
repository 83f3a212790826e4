#pragma once
// The PostgreSQL backend through libpq. The session is read-only by its connection options and
// every request runs in its own read-only transaction; :NAME parameters go to the server as $n.
// Rows are fetched one at a time from the wire into the row store, so no second copy of a large
// result is held. Every wait for the server is bounded: a server that stays silent for the set
// seconds has its request cancelled, and the request fails (one thread: the wait is a poll on the
// connection's socket, not a second thread).
#include "appserver/Connection.h"
#include "appserver/StatementCache.h"
#include "db/SqlText.h"

#include <QByteArray>
#include <QStringList>
#include <memory>
#include <vector>

typedef struct pg_conn PGconn;
typedef struct pg_result PGresult;

namespace appserver {

// The owner of one result of libpq: cleared when it goes, on every path.
struct PgResultClear {
    void operator()(PGresult* result) const;
};
using PgResult = std::unique_ptr<PGresult, PgResultClear>;

class PgConnection : public Connection {
public:
    explicit PgConnection(const ConnectionParams& params);
    ~PgConnection() override;

    void ExecuteInPackets(const QString& sql, const db::Params& params, int packetRows,
                          const PacketSink& sink) override;
    QString Protocol() const override { return QStringLiteral("postgresql"); }
    QString QualifiedTable(const QString& table) const override;

private:
    struct Prepared {
        QByteArray name;
        QStringList params; // the name behind each $n
    };
    struct Binding; // the request's parameters behind each $n, with their types
    struct Reader;  // how each column of the result is read

    // A request reads in these steps, named as the SQLite backend names its own: Bind, Prepare,
    // Run, then DecodeRow for each row and HandPacket (through a PacketHand) for each packet.
    // Binding comes first here: the parameters' types are part of the prepared statement.
    static Binding Bind(const QString& sql, const QStringList& names, const db::Params& params);
    const Prepared& Prepare(const db::PositionalSql& positional, const Binding& binding);
    // Sends the parameters' texts inside a read-only transaction; the rows come one at a time.
    void Run(const Prepared& prepared, const Binding& binding);
    void ReadPackets(int packetRows, const PacketSink& sink);
    static void PlanColumns(const PGresult* result, Reader& reader, db::RowSet& rows);
    // The row's values appended to rows; the column of a value that cannot be read, else -1.
    static int DecodeRow(const PGresult* result, int row, const Reader& reader, db::RowSet& rows);
    static std::shared_ptr<db::RowSet> NewPacket(const Reader& reader);
    // The finished packet handed on, and a new empty one with the same columns in its place.
    void HandPacket(PacketHand& hand, std::shared_ptr<db::RowSet>& rows, const Reader& reader);
    // Sends one text to be prepared as name; the server's answer.
    PgResult SendPrepare(const QByteArray& name, const QByteArray& text, const Binding& binding);
    // A prepared query made again in SQLite's row order, where the server takes it.
    void PrepareInSqliteOrder(const Prepared& prepared, const QString& text,
                              const PGresult* described, const Binding& binding);
    // Ends the read at a value that cannot be read: rolled back, then raised.
    [[noreturn]] void Unreadable(PgResult result, int row, int column, const db::RowSet& rows);

    void EnsureConnected();
    void CheckPayrollTables();
    // A command of the connection itself (BEGIN, ROLLBACK); its failure raised.
    void Command(const char* command);
    // A statement without parameters, its last result returned.
    PgResult Exec(const QByteArray& command);
    // The request's next result once the server has sent it whole; null when the request is done.
    PGresult* NextResult();
    void Drain();
    // Sends what libpq holds and waits until a whole result is in, within the request timeout.
    void AwaitResult();
    void WaitSocket(short events);
    [[noreturn]] void GiveUp();
    // The person stopped the request: cancelled as GiveUp does, raising ERequestStopped.
    [[noreturn]] void Stop();
    void CancelRequest();
    QString ServerError(const PGresult* result) const;
    [[noreturn]] void Fail(PgResult result, bool inTransaction);

    PGconn* m_conn = nullptr;
    QString m_password; // only to keep it out of error texts
    QString m_server;
    QString m_alias;
    PgClientOptions m_options;
    // A request was given up while the server still owed its answer: the session is opened anew
    // before the next one.
    bool m_abandoned = false;
    StatementCache<Prepared> m_cache{kStatementCacheSize};
    int m_nextStatement = 0;
};

} // namespace appserver
