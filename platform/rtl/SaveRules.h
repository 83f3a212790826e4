#pragma once
// Which names a save may write: none that would destroy the session's own files, nor one that a
// link planted by another user aims elsewhere. The checks resolve each name to an opened folder
// and a last component, which the commit then writes into, so that a path swapped meanwhile
// cannot redirect it.
#include "rtl/SaveSystem.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace rtl {

// Files that no save may replace, for the life of the process: the session's database (with its
// -journal, -wal and -shm files when database is true), the connection settings file and the
// hosts' other files of their own, each refused with why (by default, as the settings file). A
// database of the hosts' own (the runs' history) gives its why and, for its work files, workWhy.
void ProtectFromSaves(const QString& path, bool database, const QString& why = QString(),
                      const QString& workWhy = QString());

// Whether path, its links followed, is the session's database as it was protected.
bool IsSessionDatabase(const QString& path);

// Raises rtl::Exception naming the file and the cause when a name may not be written, and writes
// nothing: no file name, a folder, a special file, a protected file, two names for one file, or a
// link planted by another user in a shared folder (the kernel's protected_symlinks rule).
void CheckSaveTargets(const QStringList& fileNames);

// A target as it will be written: its folder opened once, so that the checks and the rename name
// the same folder whatever is swapped in the path meanwhile.
struct CheckedTarget {
    QString shown; // the name as given, for messages
    savesys::Folder dir;
    savesys::FolderInfo dirInfo;
    QByteArray name; // the last component, within dir
    bool exists = false;
    savesys::Entry file;
};

// The targets of one save, checked as CheckSaveTargets does.
std::vector<CheckedTarget> CheckTargets(const QStringList& fileNames);

// Raises the refusal of a save: "No se puede crear el archivo "<shown>". <why>".
[[noreturn]] void RefuseSave(const QString& shown, const QString& why);

} // namespace rtl
