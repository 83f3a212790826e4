#pragma once
// The record a commit leaves beside its targets while it puts them in place (what goes where, the
// new files' sizes and SHA-256), so that a process killed between the renames (SIGKILL, the OOM
// killer, a power cut) leaves a pair that the next save into the folder puts back together:
// forward when every new file is whole, back to the old pair otherwise.
#include "rtl/SaveSystem.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace rtl {

struct RecordEntry {
    QByteArray target; // names within the folder
    QByteArray temp;   // the new file before its rename; the old one after an exchange
    QByteArray backup; // the old file's second name where the disk has no exchange
    bool hadOld = false;
    long long size = 0;
    QByteArray sha256; // hex, of the new file
};

// Written and made durable before the first rename; the system error number when it cannot be.
int WriteCommitRecord(const savesys::Folder& folder, const std::vector<RecordEntry>& entries);
// Removed after the last rename.
void RemoveCommitRecord(const savesys::Folder& folder);

// With the folder locked against other saves: puts back together a pair whose commit was killed,
// and removes the temporary files of processes that are gone. Only a record, and files, of this
// user are trusted: in a shared folder another user's planted record moves nothing. Says what it
// did in Spanish (shown: the folder as the person named it) through the save notes.
void RecoverFolder(const savesys::Folder& folder, const QString& shown);

// Locks each target's folder in turn and recovers it: for the names' check before a run.
void RecoverSaves(const QStringList& fileNames);

// What the saves of this process have put right since the last call, taken by the host that
// tells the person.
QStringList TakeSaveNotes();

} // namespace rtl
