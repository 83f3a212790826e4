/*
 * Checks files a test wrote against the references in the source tree, and loads the worked
 * examples' SQL from the same folder. Files are compared whole and as raw bytes, so a different
 * line ending alone fails the test.
 */
#include "support/FileCompare.h"

#include "support/TestEnv.h"

#include <QDir>
#include <QFile>

namespace testenv {
namespace {

// False when the file cannot be opened, leaving bytes untouched; an empty file gives true, so it
// is not mistaken for a missing one.
bool Read(const QString& path, QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    bytes = f.readAll();
    return true;
}

} // namespace

QString ReferencePath(const QString& name) {
    return QDir(SourceDir()).filePath(QStringLiteral("tests/e2e/data/") + name);
}

QString WorkedExampleSql() {
    return ReadText(ReferencePath(QStringLiteral("worked_examples.sql")));
}

testing::AssertionResult SameBytes(const QString& actualFile, const QString& referenceName) {
    QByteArray actual, expected;
    // Read before the written file, so when both are absent the failure names the reference.
    if (!Read(ReferencePath(referenceName), expected))
        return testing::AssertionFailure()
               << "missing reference file " << referenceName.toStdString();
    if (!Read(actualFile, actual))
        return testing::AssertionFailure() << "no file written at " << actualFile.toStdString();
    if (actual != expected)
        return testing::AssertionFailure() << actualFile.toStdString() << " differs from "
                                           << referenceName.toStdString() << "\n--- written:\n"
                                           << actual.toStdString() << "\n--- expected:\n"
                                           << expected.toStdString();
    return testing::AssertionSuccess();
}

} // namespace testenv
