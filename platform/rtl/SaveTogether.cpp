#include "rtl/SaveTogether.h"

#include "rtl/LinesFile.h"
#include "rtl/SaveRecord.h"
#include "rtl/SaveRules.h"
#include "rtl/SaveSystem.h"
#include "rtl/SystemErrors.h"
#include "rtl/Windows1252.h"

#include <QCryptographicHash>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>

namespace rtl {
namespace {

using savesys::Folder;

// A file being saved: its temporary name beside the target, and how to undo its rename.
struct Pending {
    CheckedTarget* target = nullptr;
    QByteArray temp; // holds the new bytes, then (after an exchange) the old ones
    bool tempLive = false;
    enum class Undo { None, Exchange, Remove, Backup } undo = Undo::None;
    QByteArray backup;  // the old file's second name, when the exchange is not available
    long long size = 0; // the new file's bytes and their SHA-256, for the commit's record
    QByteArray sha256;
};

// One lock per folder, taken in a fixed order: a second run into the same folder waits here and
// then replaces the whole pair.
class FolderLocks {
public:
    explicit FolderLocks(const std::vector<CheckedTarget>& targets) {
        for (const CheckedTarget& t : targets)
            if (std::none_of(m_folders.begin(), m_folders.end(),
                             [&](const CheckedTarget* f) { return f->dirInfo.id == t.dirInfo.id; }))
                m_folders.push_back(&t);
        std::sort(m_folders.begin(), m_folders.end(),
                  [](const CheckedTarget* a, const CheckedTarget* b) {
                      return a->dirInfo.id < b->dirInfo.id;
                  });
        for (const CheckedTarget* f : m_folders)
            savesys::LockFolder(f->dir);
    }
    ~FolderLocks() {
        for (const CheckedTarget* f : m_folders)
            savesys::UnlockFolder(f->dir);
    }
    FolderLocks(const FolderLocks&) = delete;
    FolderLocks& operator=(const FolderLocks&) = delete;

private:
    std::vector<const CheckedTarget*> m_folders;
};

// The new file's bytes under its temporary name: the lines written during the run, named here
// within the folder the checks saw, or the lines given, written now. The system error number, 0
// when the file is whole on the disk.
int WriteTemporary(const SaveTarget& file, const CheckedTarget& t, Pending& p) {
    const QByteArray& temp = p.temp;
    const bool replaces = t.exists && t.file.kind == savesys::Kind::Regular;
    if (LinesFile* written = file.written) {
        int err = written->Finish();
        if (!err && replaces)
            written->TakeOwnerAndMode(t.file);
        if (!err)
            err = written->LinkInto(t.dir, temp);
        p.tempLive = !err;
        p.size = written->Size();
        p.sha256 = written->Sha256();
        return err;
    }
    savesys::TempFile out;
    if (const int err = savesys::TempFile::Create(t.dir, temp, out))
        return err;
    p.tempLive = true;
    if (replaces)
        out.TakeOwnerAndMode(t.file);
    const QByteArray bytes = EncodeLines(file.lines);
    p.size = bytes.size();
    p.sha256 = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    int err = out.Write(bytes.constData(), bytes.size());
    // The bytes reach the disk before the rename: a short write of a small file (a full disk)
    // shows only here, and the rename would otherwise put the cut file in place.
    if (!err)
        err = out.Flush();
    if (!err)
        err = out.Close();
    return err;
}

// Puts one file in place; the system error number when it cannot.
int PutInPlace(Pending& p) {
    const CheckedTarget& t = *p.target;
    if (!t.exists) {
        if (const int err = savesys::Rename(t.dir, p.temp, t.name))
            return err;
        p.tempLive = false;
        p.undo = Pending::Undo::Remove;
        return 0;
    }
    const int exchanged = savesys::Exchange(t.dir, p.temp, t.name);
    if (exchanged == 0) {
        p.undo = Pending::Undo::Exchange; // the temporary name now holds the old file
        return 0;
    }
    if (exchanged != EOPNOTSUPP)
        return exchanged;
    // No exchange on this file system: a second name keeps the old file.
    if (p.backup.isEmpty())
        p.backup = savesys::TempName(t.dir, "old");
    if (savesys::Link(t.dir, t.name, p.backup) != 0)
        p.backup.clear();
    if (const int err = savesys::Rename(t.dir, p.temp, t.name)) {
        if (!p.backup.isEmpty())
            savesys::Remove(t.dir, p.backup);
        return err;
    }
    p.tempLive = false;
    p.undo = p.backup.isEmpty() ? Pending::Undo::None : Pending::Undo::Backup;
    return 0;
}

void UndoRenames(std::vector<Pending>& pending, size_t upTo) {
    for (size_t i = upTo; i-- > 0;) {
        Pending& p = pending[i];
        const Folder& dir = p.target->dir;
        switch (p.undo) {
        case Pending::Undo::Exchange:
            savesys::Exchange(dir, p.temp, p.target->name);
            break;
        case Pending::Undo::Backup:
            savesys::Rename(dir, p.backup, p.target->name);
            p.backup.clear();
            break;
        case Pending::Undo::Remove:
            savesys::Remove(dir, p.target->name);
            break;
        case Pending::Undo::None:
            break;
        }
        p.undo = Pending::Undo::None;
    }
}

void RemoveTemporaries(std::vector<Pending>& pending) {
    for (Pending& p : pending)
        if (p.tempLive)
            savesys::Remove(p.target->dir, p.temp);
}

} // namespace

void SaveFilesTogether(const std::vector<SaveTarget>& files) {
    QStringList names;
    for (const SaveTarget& f : files)
        names << f.fileName;
    std::vector<CheckedTarget> targets = CheckTargets(names);

    FolderLocks locks(targets);
    savesys::HeldTermination held;
    // A commit killed earlier in these folders is put right before this one begins.
    for (size_t i = 0; i < targets.size(); ++i)
        if (std::none_of(
                targets.begin(), targets.begin() + qsizetype(i),
                [&](const CheckedTarget& o) { return o.dirInfo.id == targets[i].dirInfo.id; }))
            RecoverFolder(targets[i].dir, QFileInfo(targets[i].shown).absolutePath());
    std::vector<Pending> pending(targets.size());

    for (size_t i = 0; i < targets.size(); ++i) {
        Pending& p = pending[i];
        CheckedTarget& t = targets[i];
        p.target = &t;
        // Refreshed under the lock: another save may have created or replaced the file meanwhile.
        t.exists = savesys::StatEntry(t.dir, t.name, t.file) == 0;
        if (t.exists && t.file.kind == savesys::Kind::Folder) {
            RemoveTemporaries(pending);
            RefuseSave(t.shown, SystemErrorText(EISDIR));
        }
        p.temp = savesys::TempName(t.dir, i == 0 ? "a" : "b");
        if (const int err = WriteTemporary(files[i], t, p)) {
            RemoveTemporaries(pending);
            RefuseSave(t.shown, SystemErrorText(err));
        }
    }

    // The record of what goes where, before the first rename: a kill between the renames leaves
    // it for the next save to finish or undo. Files of one folder only, as a pair always is.
    const bool recorded = std::all_of(targets.begin(), targets.end(), [&](const CheckedTarget& t) {
        return t.dirInfo.id == targets.front().dirInfo.id;
    });
    if (recorded) {
        std::vector<RecordEntry> entries;
        for (Pending& p : pending) {
            if (p.target->exists)
                p.backup = savesys::TempName(p.target->dir, "old");
            entries.push_back(
                {p.target->name, p.temp, p.backup, p.target->exists, p.size, p.sha256});
        }
        if (const int err = WriteCommitRecord(targets.front().dir, entries)) {
            RemoveTemporaries(pending);
            RefuseSave(targets.front().shown, SystemErrorText(err));
        }
    }
    for (size_t i = 0; i < targets.size(); ++i) {
        if (const int err = PutInPlace(pending[i])) {
            UndoRenames(pending, i);
            RemoveTemporaries(pending);
            for (Pending& q : pending)
                if (q.undo == Pending::Undo::None && !q.backup.isEmpty())
                    savesys::Remove(q.target->dir, q.backup);
            if (recorded)
                RemoveCommitRecord(targets.front().dir);
            RefuseSave(targets[i].shown, SystemErrorText(err));
        }
    }
    if (recorded)
        RemoveCommitRecord(targets.front().dir);
    // Every file is in place: the old contents go.
    for (Pending& p : pending)
        if (p.undo == Pending::Undo::Backup)
            savesys::Remove(p.target->dir, p.backup);
    RemoveTemporaries(pending);
}

void SaveLinesToFile(const QStringList& lines, const QString& fileName) {
    SaveFilesTogether({SaveTarget{fileName, lines}});
}

} // namespace rtl
