#pragma once
// The engines a backend-parametrized test runs on: SQLite always, and PostgreSQL whenever the test
// command started a server; each instance is named after its engine.
#include "support/TestDatabase.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace testdb {

enum class Backend { Sqlite, Postgres };

inline std::vector<Backend> Backends() {
    std::vector<Backend> backends{Backend::Sqlite};
    if (PgAvailable())
        backends.push_back(Backend::Postgres);
    return backends;
}

inline std::string BackendName(const testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::Sqlite ? "sqlite" : "postgresql";
}

} // namespace testdb
