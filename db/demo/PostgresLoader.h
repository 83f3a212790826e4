#pragma once
// Loads the demo rows into a PostgreSQL database: one transaction, COPY FROM STDIN per table,
// indexes after the data, identity counters moved past the loaded numbers, statistics at the
// end. The password is the target's (VELTRA_PG_PASSWORD, as the hosts read it), else libpq's own
// sources (PGPASSWORD, the password file).
#include "DemoRows.h"
#include "DemoSchema.h"

#include <string>

typedef struct pg_conn PGconn;

namespace demodb {

struct TPgTarget {
    std::string host; // host name or socket folder; empty: libpq's default
    std::string port;
    std::string database;
    std::string user;
    std::string password; // empty: libpq's own sources
};

class TPostgresLoader : public TRowSink {
public:
    // Raises rtl::Exception when the connection fails, or when the tables exist and overwrite is
    // false.
    TPostgresLoader(const TPgTarget& target, bool overwrite, TSchema schema);
    ~TPostgresLoader() override;
    TPostgresLoader(const TPostgresLoader&) = delete;
    TPostgresLoader& operator=(const TPostgresLoader&) = delete;

    void BeginTable(const TTable& table) override;
    void Row(const TValue* values) override;
    void EndTable() override;

    void Finish();

private:
    void Exec(const std::string& sql);
    void Flush();
    [[noreturn]] void Fail(const std::string& what);

    TSchema m_schema;
    PGconn* m_conn = nullptr;
    std::string m_buffer;
    int m_columns = 0;
};

} // namespace demodb
