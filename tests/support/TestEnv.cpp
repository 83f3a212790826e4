/*
 * Gives tests fixed regional settings, temporary folders, whole-file reading and writing, and the
 * project paths set by the build; file and folder failures are thrown as std::runtime_error.
 */
#include "support/TestEnv.h"

#include "rtl/FormatSettings.h"

#include <QFile>
#include <stdexcept>

namespace testenv {

void PinFormatSettings() {
    // Starts from a fresh record and replaces the global one whole, so changes made earlier to
    // other fields are dropped too.
    rtl::TFormatSettings s;
    s.ShortDateFormat = QStringLiteral("dd/MM/yyyy");
    s.DateSeparator = u'/';
    s.TimeSeparator = u':';
    s.DecimalSeparator = u'.';
    rtl::FormatSettings() = s;
}

std::unique_ptr<QTemporaryDir> NewTempDir() {
    auto dir = std::make_unique<QTemporaryDir>();
    if (!dir->isValid())
        throw std::runtime_error("cannot create a temporary folder");
    return dir;
}

QByteArray ReadFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(("cannot read " + path).toStdString());
    return f.readAll();
}

QString ReadText(const QString& path) {
    return QString::fromUtf8(ReadFile(path));
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // A write that takes fewer bytes than given counts as a failure, just like a file that cannot
    // be opened.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw std::runtime_error(("cannot write " + path).toStdString());
}

QString SourceDir() {
    return QStringLiteral(NMIRBTO_SOURCE_DIR);
}
QString BinDir() {
    return QStringLiteral(NMIRBTO_BIN_DIR);
}

} // namespace testenv
