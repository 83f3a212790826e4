#pragma once
// Text lines saved as the Windows ANSI code page (Windows-1252): every line ends with CR LF, no
// byte-order mark. Each file is written beside its target and renamed over it only when complete,
// and files saved together are put in place together, so a failed save never damages or mismatches
// an existing file. A target that would destroy the session's own files is refused.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace rtl {

// Characters outside Windows-1252 take the closest letter (accents dropped), else '?'.
QByteArray ToWindows1252(const QString& text);
QString FromWindows1252(const QByteArray& bytes);

// Characters replaced so far in this process for want of a Windows-1252 letter (a closest letter
// or '?'): a host reads it before and after a run to tell how many a run's files lost.
long long ReplacedCharacters();

// The text in the files' code page (FilesCodePage): Windows-1252 as ToWindows1252 writes it, or
// another page through the system's converter; its replacements are counted alike.
QByteArray ToFilesCodePage(const QString& text);

QByteArray EncodeLines(const QStringList& lines);

// Raises rtl::Exception naming the file when it cannot be written.
void SaveLinesToFile(const QStringList& lines, const QString& fileName);

class LinesFile;

struct SaveTarget {
    QString fileName;
    QStringList lines;
    // The file already written as the run went, put in place instead of lines; a failure of its
    // writing is the failure of this save.
    LinesFile* written = nullptr;
};

// Files that no save may replace, for the life of the process: the session's database (with its
// -journal, -wal and -shm files when database is true), the connection settings file and the
// hosts' other files of their own, each refused with why (by default, as the settings file).
void ProtectFromSaves(const QString& path, bool database, const QString& why = QString());

// Raises rtl::Exception naming the file and the cause when a name may not be written, and writes
// nothing: no file name, a folder, a special file, a protected file, two names for one file, or a
// link planted by another user in a shared folder (the kernel's protected_symlinks rule).
void CheckSaveTargets(const QStringList& fileNames);

// Writes every file to a temporary file beside its target, then, with the targets' folders locked
// against other saves, renames them in the given order; when one cannot be put in place, those
// already replaced get their old content back (or go, when there was none). A replaced file keeps
// its owner and mode where this user may set them. Termination signals wait until it is done.
void SaveFilesTogether(const std::vector<SaveTarget>& files);

// The Spanish text of a system error number, for the messages of saves.
QString SystemErrorText(int errorNumber);

// What a file that is not a regular file is, from its st_mode ("una tubería con nombre", ...), for
// the messages that refuse it.
QString FileKindText(unsigned mode);

} // namespace rtl
