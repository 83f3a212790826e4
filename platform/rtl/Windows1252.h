#pragma once
// Text as the Windows ANSI code page (Windows-1252), the encoding of every file a run writes: one
// byte per character, CR LF after every line, no byte-order mark.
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

// The lines' bytes, each line ended by CR LF.
QByteArray EncodeLines(const QStringList& lines);

} // namespace rtl
