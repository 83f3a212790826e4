#pragma once
// Loads the demo rows into a new SQLite file: one transaction, prepared inserts, no journal
// while building, indexes and statistics at the end. The file appears under its name only when
// complete, so a failed run never leaves half a database behind.
#include "DemoRows.h"
#include "DemoSchema.h"

#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace demodb {

class TSqliteLoader : public TRowSink {
public:
    // Raises rtl::Exception when path exists (unless overwrite) or cannot be written.
    TSqliteLoader(std::string path, bool overwrite, TSchema schema);
    ~TSqliteLoader() override;
    TSqliteLoader(const TSqliteLoader&) = delete;
    TSqliteLoader& operator=(const TSqliteLoader&) = delete;

    void BeginTable(const TTable& table) override;
    void Row(const TValue* values) override;
    void EndTable() override;

    // Builds the indexes, commits, gathers statistics and puts the file in place.
    void Finish();

private:
    void Exec(const std::string& sql);
    void Discard(); // closes and removes the partial file
    [[noreturn]] void Fail(const std::string& what);

    std::string m_path, m_partial;
    TSchema m_schema;
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_insert = nullptr;
    int m_columns = 0;
};

} // namespace demodb
