#pragma once
// The embedded backend: a SQLite file opened read-only through the C API. An authorizer lets a
// statement only read, so anything that would write, attach or change a setting is refused while
// it is prepared; a second statement after the first is refused too.
#include "appserver/Connection.h"
#include "appserver/StatementCache.h"
#include "rtl/Errors.h"

#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace appserver {

class SqliteConnection : public Connection {
public:
    explicit SqliteConnection(const QString& fileName);
    ~SqliteConnection() override;

    void ExecuteInPackets(const QString& sql, const db::Params& params, int packetRows,
                          const PacketSink& sink) override;
    std::unique_ptr<db::RowSource> OpenRows(const QString& sql, const db::Params& params,
                                            int packetRows, bool forwardOnly) override;
    void HoldRead() override;
    void ReleaseRead() override;
    QString Protocol() const override { return QStringLiteral("sqlite"); }
    QString QualifiedTable(const QString& table) const override;

private:
    struct StatementDeleter {
        void operator()(sqlite3_stmt* stmt) const;
    };
    using StatementPtr = std::unique_ptr<sqlite3_stmt, StatementDeleter>;
    // A statement as the cache keeps it, with the names of its parameters (without the colon;
    // null for one that has none).
    struct Prepared {
        StatementPtr stmt;
        std::vector<QString> paramNames;
    };

    struct Reader; // how each column of a result is read
    class Cursor;

    void DetachCursors();
    // A request reads in these steps, named as the PostgreSQL backend names its own: Prepare
    // (below), Bind, then Run and DecodeRow for each row; ExecuteInPackets hands each packet on
    // through a PacketHand, a scrollable result's cursor returns it.
    // names: the statement's parameter names, as Prepare read them from its text.
    void Bind(sqlite3_stmt* stmt, const std::vector<QString>& names, const db::Params& params);
    // Runs the statement on to its next row: true with a row, false once it is done.
    bool Run(sqlite3_stmt* stmt);
    // The row's values appended to rows, each column as its plan reads it.
    void DecodeRow(sqlite3_stmt* stmt, Reader& reader, db::RowSet& rows);
    std::shared_ptr<db::RowSet> NewPacket(sqlite3_stmt* stmt, Reader& reader);
    // Runs up to maxRows rows (all when 0) into the packet; true once the statement is done.
    bool FillPacket(sqlite3_stmt* stmt, Reader& reader, db::RowSet& packet, int maxRows);

    static int Authorize(void* self, int action, const char* a, const char* b, const char* schema,
                         const char* trigger);
    Prepared& Prepare(const QString& sql);
    QString EngineError() const;
    // The payroll tables that the file does not hold.
    QStringList MissingTables();
    // The page cache size the connection opened with (PRAGMA cache_size), before the authorizer.
    int DefaultCacheSize();
    // One statement of the connection itself, past the authorizer; the engine's result code.
    int OwnStatement(const char* sql);
    // The read transaction shared by a run's hold and the open scrollable results; they nest.
    void BeginRead();
    void EndRead();
    // What went wrong with the file itself (locked, damaged, not a database, a writer's journal
    // left behind), in Spanish; the engine's text only where there is no cause to name.
    QString FileTrouble() const;
    // The read failed: the file's trouble, as the person reads it.
    rtl::Exception ReadFailure() const;

    sqlite3* m_db = nullptr;
    QString m_fileName;
    StatementCache<Prepared> m_cache{kStatementCacheSize};
    QString m_refused; // what the authorizer refused
    bool m_refusedSchemaWrite = false;
    int m_reads = 0;    // BeginRead without its EndRead yet
    int m_runHolds = 0; // HoldRead without its ReleaseRead yet
    int m_defaultCacheSize = -2000;
    std::vector<Cursor*> m_cursors; // open scrollable results, ended before the connection
    bool m_ownStatement = false;    // the connection's own statements pass the authorizer
};

} // namespace appserver
