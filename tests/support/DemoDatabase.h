#pragma once
// The demo payroll (nmirbto-demo-db of the build) made for a test: into a SQLite file, or into a
// database of the test server. The arguments are the generator's own (--employees, --months,
// --seed, --to-month, --quiet ...). The result fails the test with the generator's error output
// when it does not end, or ends other than with 0.
#include "support/TestDatabase.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace testenv {

// The generator given the longest of the tests' payrolls (a million movements) in time.
inline constexpr int kDemoDatabaseWaitMs = 300000;

// The demo payroll in the SQLite file `file` (made, or filled, by the generator).
testing::AssertionResult DemoDatabase(const QString& file, const QStringList& args);
// The demo payroll in `pg`, the generator signing in as its owner.
testing::AssertionResult DemoDatabase(const testdb::PgDatabase& pg, const QStringList& args);

} // namespace testenv
