#pragma once
// Helpers every test may use: pinned regional settings, a fresh temporary folder, file reading.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <memory>

#include <QStringList>
#include <ostream>

// Readable values in test failures.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* os) {
    *os << '[' << list.join(QStringLiteral("; ")).toStdString() << ']';
}

namespace testenv {

// dd/MM/yyyy, '/', ':', '.'.
void PinFormatSettings();

// A new temporary folder, removed when the returned object goes.
std::unique_ptr<QTemporaryDir> NewTempDir();

QByteArray ReadFile(const QString& path);
// The file's bytes as UTF-8 text.
QString ReadText(const QString& path);
void WriteFile(const QString& path, const QByteArray& bytes);

QString SourceDir(); // the project's root
QString BinDir();    // build/bin

} // namespace testenv
