#pragma once
// The PostgreSQL backend through libpq. The session is read-only by its connection options and
// every request runs in its own read-only transaction; :NAME parameters go to the server as $n.
// Rows are fetched one at a time from the wire into the row store, so no second copy of a large
// result is held. Every wait for the server is bounded: a server that stays silent for the set
// seconds has its request cancelled, and the request fails (one thread: the wait is a poll on the
// connection's socket, not a second thread).
#include "appserver/Connection.h"
#include "appserver/StatementCache.h"

#include <QByteArray>
#include <QStringList>
#include <vector>

typedef struct pg_conn PGconn;
typedef struct pg_result PGresult;

namespace appserver {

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

    void EnsureConnected();
    void CheckPayrollTables();
    void Run(const char* command);
    // A statement without parameters, its last result returned (the caller clears it).
    PGresult* Exec(const QByteArray& command);
    // The request's next result once the server has sent it whole; null when the request is done.
    PGresult* NextResult();
    void Drain();
    // Sends what libpq holds and waits until a whole result is in, within the request timeout.
    void AwaitResult();
    void WaitSocket(unsigned events);
    [[noreturn]] void GiveUp();
    QString ServerError(PGresult* result) const;
    [[noreturn]] void Fail(PGresult* result, bool inTransaction);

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
    std::vector<QString> m_columnNames; // of the request being read
};

} // namespace appserver
