#include "support/FileCompare.h"

#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <algorithm>

namespace testenv {
namespace {

bool Read(const QString& path, QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    bytes = f.readAll();
    return true;
}

// Lines of a CR LF file; false when a line ends otherwise or the last line has no CR LF.
bool SplitCrLf(const QByteArray& bytes, QList<QByteArray>& lines) {
    lines.clear();
    qsizetype start = 0;
    while (start < bytes.size()) {
        const qsizetype lf = bytes.indexOf('\n', start);
        if (lf < 0 || lf == start || bytes[lf - 1] != '\r')
            return false;
        lines << bytes.mid(start, lf - 1 - start);
        start = lf + 1;
    }
    return true;
}

} // namespace

QString ReferencePath(const QString& name) {
    return QDir(SourceDir()).filePath(QStringLiteral("tests/e2e/data/") + name);
}

testing::AssertionResult SameBytes(const QString& actualFile, const QString& referenceName) {
    QByteArray actual, expected;
    if (!Read(ReferencePath(referenceName), expected))
        return testing::AssertionFailure() << "missing reference file " << referenceName.toStdString();
    if (!Read(actualFile, actual))
        return testing::AssertionFailure() << "no file written at " << actualFile.toStdString();
    if (actual != expected)
        return testing::AssertionFailure() << actualFile.toStdString() << " differs from "
                                           << referenceName.toStdString() << "\n--- written:\n"
                                           << actual.toStdString() << "\n--- expected:\n"
                                           << expected.toStdString();
    return testing::AssertionSuccess();
}

testing::AssertionResult SameJournalLines(const QString& actualFile, const QString& referenceName) {
    QByteArray actualBytes, expectedBytes;
    if (!Read(ReferencePath(referenceName), expectedBytes))
        return testing::AssertionFailure() << "missing reference file " << referenceName.toStdString();
    if (!Read(actualFile, actualBytes))
        return testing::AssertionFailure() << "no file written at " << actualFile.toStdString();
    QList<QByteArray> actual, expected;
    if (!SplitCrLf(actualBytes, actual))
        return testing::AssertionFailure() << "not CR LF throughout: " << actualBytes.toStdString();
    if (!SplitCrLf(expectedBytes, expected) || expected.size() < 2)
        return testing::AssertionFailure() << "bad reference file " << referenceName.toStdString();
    if (actual.size() != expected.size() || actual[0] != expected[0] || actual[1] != expected[1])
        return testing::AssertionFailure() << "column rows or line count differ:\n"
                                           << actualBytes.toStdString() << "\n--- expected:\n"
                                           << expectedBytes.toStdString();
    // "1,<n>,rest": n runs 1, 2, 3 in file order; the rests match as a multiset.
    auto rests = [](const QList<QByteArray>& lines, bool checkNumbers, QString& why) {
        QList<QByteArray> out;
        for (qsizetype i = 2; i < lines.size(); ++i) {
            const QByteArray prefix = "1," + QByteArray::number(i - 1) + ",";
            if (checkNumbers && !lines[i].startsWith(prefix))
                why = QStringLiteral("line %1 does not start with %2")
                          .arg(i + 1)
                          .arg(QString::fromLatin1(prefix));
            const qsizetype second = lines[i].indexOf(',', lines[i].indexOf(',') + 1);
            out << lines[i].mid(second + 1);
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    QString why;
    const QList<QByteArray> a = rests(actual, true, why);
    if (!why.isEmpty())
        return testing::AssertionFailure() << why.toStdString() << "\n" << actualBytes.toStdString();
    QString ignored;
    if (a != rests(expected, false, ignored))
        return testing::AssertionFailure() << "data lines differ:\n"
                                           << actualBytes.toStdString() << "\n--- expected:\n"
                                           << expectedBytes.toStdString();
    return testing::AssertionSuccess();
}

} // namespace testenv
