#pragma once
// Helpers every test may use: pinned regional settings, a fresh temporary folder, file reading.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace testenv {

// dd/MM/yyyy, '/', ':', '.'.
void PinFormatSettings();

// A new temporary folder, removed when the returned object goes.
std::unique_ptr<QTemporaryDir> NewTempDir();

QByteArray ReadFile(const QString& path);
void WriteFile(const QString& path, const QByteArray& bytes);

QString SourceDir(); // the project's root
QString BinDir();    // build/bin

} // namespace testenv
