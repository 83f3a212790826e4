#pragma once
// Written files against committed reference files. A missing reference is a failure, never a skip.
#include <QByteArray>
#include <QString>
#include <gtest/gtest.h>

namespace testenv {

QString ReferencePath(const QString& name); // tests/e2e/data/<name>

// Byte for byte.
testing::AssertionResult SameBytes(const QString& actualFile, const QString& referenceName);

} // namespace testenv
