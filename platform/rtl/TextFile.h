#pragma once
// Text lines saved as the Windows ANSI code page (Windows-1252): every line ends with CR LF, no
// byte-order mark. The file is written beside the target and renamed over it only when complete,
// so a failed save never damages an existing file.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace rtl {

// Characters outside Windows-1252 take the closest letter (accents dropped), else '?'.
QByteArray ToWindows1252(const QString& text);
QString FromWindows1252(const QByteArray& bytes);

// Characters replaced so far in this process for want of a Windows-1252 letter (a closest letter
// or '?'): a host reads it before and after a run to tell how many a run's files lost.
long long ReplacedCharacters();

QByteArray EncodeLines(const QStringList& lines);

// Raises rtl::Exception naming the file when it cannot be written.
void SaveLinesToFile(const QStringList& lines, const QString& fileName);

} // namespace rtl
