#pragma once
// The schema files split into their statements: tables first, indexes after the data, which
// builds them in one pass instead of row by row.
#include <string>
#include <vector>

namespace demodb {

struct TSchema {
    std::vector<std::string> tables;  // CREATE TABLE and anything else but indexes
    std::vector<std::string> indexes; // CREATE INDEX
};

// Reads dir/sqlite.sql or dir/postgresql.sql; raises rtl::Exception when it cannot.
TSchema LoadSchema(const std::string& dir, const std::string& fileName);

} // namespace demodb
