#pragma once
// Written files against committed reference files. A missing reference is a failure, never a skip.
#include <QByteArray>
#include <QString>
#include <gtest/gtest.h>

namespace testenv {

QString ReferencePath(const QString& name); // tests/e2e/data/<name>

// Byte for byte.
testing::AssertionResult SameBytes(const QString& actualFile, const QString& referenceName);

// A journal lines file from a statement without ORDER BY: the two column rows byte for byte, the
// data lines as a set, and their line numbers running 1, 2, 3 in file order; CR LF everywhere.
testing::AssertionResult SameJournalLines(const QString& actualFile, const QString& referenceName);

} // namespace testenv
