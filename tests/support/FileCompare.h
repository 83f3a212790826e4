#pragma once
// Written files against committed reference files. A missing reference is a failure, never a skip.
#include <QByteArray>
#include <QString>
#include <gtest/gtest.h>

namespace testenv {

QString ReferencePath(const QString& name); // tests/e2e/data/<name>
// The statements of the worked examples (worked_examples.sql): company 1's January 2024 payroll,
// with company 2's movements of the same days beside it.
QString WorkedExampleSql();

// Byte for byte.
testing::AssertionResult SameBytes(const QString& actualFile, const QString& referenceName);

} // namespace testenv
