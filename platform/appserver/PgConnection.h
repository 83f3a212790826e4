#pragma once
// The PostgreSQL backend through libpq. The session is read-only by its connection options and
// every request runs in its own read-only transaction; :NAME parameters go to the server as $n.
// Rows are fetched one at a time from the wire into the row store, so no second copy of a large
// result is held.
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
    void Run(const char* command);
    QString ServerError(PGresult* result) const;
    [[noreturn]] void Fail(PGresult* result, bool inTransaction);

    PGconn* m_conn = nullptr;
    QString m_password; // only to keep it out of error texts
    StatementCache<Prepared> m_cache{kStatementCacheSize};
    int m_nextStatement = 0;
    std::vector<QString> m_columnNames; // of the request being read
};

} // namespace appserver
