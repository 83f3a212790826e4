#pragma once
// The code page the interface files are written in. The import tool reads them in the ANSI code
// page of its Windows machine: Windows-1252 on the accountants' machines, whose own encoder
// (ToWindows1252) keeps the closest-letter rule; another page goes through the system's converter.
#include <QByteArray>
#include <QStringView>

namespace rtl {

// The system's ANSI code page (GetACP) on Windows; 1252 on Linux, which has none.
unsigned FilesCodePage();

// text in codePage, a page other than 1252, through the system's converter: a character the page
// has no letter for becomes '?', and replaced counts them. Raises rtl::Exception where the system
// has no such converter (Linux, whose files are always Windows-1252).
QByteArray ToCodePage(unsigned codePage, QStringView text, long long& replaced);

} // namespace rtl
