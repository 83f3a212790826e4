/*
 * Writes the commit record, and uses it to repair a folder after an interrupted save.
 * RecoverFolder reads the record, compares the files on disk with the recorded sizes and hashes,
 * and moves the whole set forward or back. It then clears the leftovers, the record, and the
 * temporary files of dead processes. What was done is queued as notes until TakeSaveNotes collects
 * them.
 */
#include "rtl/SaveRecord.h"

#include "rtl/SaveRules.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <algorithm>
#include <cerrno>

namespace rtl {
namespace {

const QByteArray kRecordName = ".nmirbto-registro";
const QByteArray kHeading = "nmirbto-registro 1";

QMutex gNotesMutex;
QStringList gNotes;

void Note(const QString& text) {
    QMutexLocker lock(&gNotesMutex);
    gNotes << text;
}

struct Content {
    bool exists = false;
    long long size = 0;
    QByteArray sha256;
};

// Anything but a regular file read to its end comes back with exists false, so a missing name, a
// link or a read error can never pass for the new file.
Content ContentOf(const savesys::Folder& folder, const QByteArray& name) {
    Content c;
    savesys::Entry entry;
    if (name.isEmpty() || savesys::StatEntry(folder, name, entry) != 0 ||
        entry.kind != savesys::Kind::Regular)
        return c;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (savesys::ReadBlocks(folder, name, [&](const char* data, long long size) {
            hash.addData(QByteArrayView(data, qsizetype(size)));
            c.size += size;
        }) != 0)
        return c;
    c.exists = true;
    c.sha256 = hash.result().toHex();
    return c;
}

bool IsNew(const Content& c, const RecordEntry& e) {
    return c.exists && c.size == e.size && c.sha256 == e.sha256;
}

// A file of this user: in a folder others may write, only what this user made is trusted or moved.
bool Mine(const savesys::Folder& folder, const QByteArray& name) {
    savesys::Entry entry;
    return !name.isEmpty() && savesys::StatEntry(folder, name, entry) == 0 &&
           entry.kind == savesys::Kind::Regular && entry.owner == savesys::CurrentUser();
}

// Returns no entries when the record is absent, belongs to another user or has another heading.
// The caller still learns through found that there is a record to remove.
std::vector<RecordEntry> ReadRecord(const savesys::Folder& folder, bool& found) {
    QByteArray text;
    found = Mine(folder, kRecordName) &&
            savesys::ReadBlocks(folder, kRecordName, [&](const char* data, long long size) {
                text.append(data, qsizetype(size));
            }) == 0;
    std::vector<RecordEntry> entries;
    const QList<QByteArray> lines = text.split('\n');
    if (!found || lines.value(0) != kHeading)
        return entries;
    // Entries start at the third line, after the heading and the process number. The empty piece
    // after the last newline has one field and is skipped.
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QList<QByteArray> f = lines[i].split(' ');
        if (f.size() != 6)
            continue;
        RecordEntry e;
        e.target = QByteArray::fromHex(f[0]);
        e.temp = QByteArray::fromHex(f[1]);
        e.backup = f[2] == "-" ? QByteArray() : QByteArray::fromHex(f[2]);
        e.hadOld = f[3] == "1";
        e.size = f[4].toLongLong();
        e.sha256 = f[5];
        // A name with a slash would lead out of the folder, so its entry is dropped.
        if (!e.target.isEmpty() && !e.target.contains('/') && !e.temp.contains('/') &&
            !e.backup.contains('/'))
            entries.push_back(e);
    }
    return entries;
}

QString Names(const std::vector<RecordEntry>& entries) {
    QStringList names;
    for (const RecordEntry& e : entries)
        names << QStringLiteral("\"%1\"").arg(QFile::decodeName(e.target));
    return names.join(QStringLiteral(", "));
}

void RemoveStaleTemporaries(const savesys::Folder& folder, const QString& shown) {
    QList<QByteArray> names;
    if (savesys::ListNames(folder, names) != 0)
        return;
    int removed = 0;
    for (const QByteArray& name : names) {
        // A maker of 0 means the name is not a temporary one. Files of this process or of one
        // still running may be in use and stay.
        const long long maker = savesys::MakerOfTempName(name);
        if (maker == 0 || maker == savesys::ProcessId() || savesys::ProcessAlive(maker) ||
            !Mine(folder, name))
            continue;
        if (savesys::Remove(folder, name) == 0)
            ++removed;
    }
    if (removed)
        Note(QStringLiteral("Se quitaron %1 archivos temporales que corridas interrumpidas dejaron "
                            "en %2.")
                 .arg(removed)
                 .arg(QDir::toNativeSeparators(shown)));
}

} // namespace

int WriteCommitRecord(const savesys::Folder& folder, const std::vector<RecordEntry>& entries) {
    // Names are written in hex because they may hold spaces or newlines, which separate fields and
    // entries here: "a.csv" becomes 612e637376. A lone "-" stands for no backup.
    QByteArray text = kHeading + '\n' + QByteArray::number(savesys::ProcessId()) + '\n';
    for (const RecordEntry& e : entries)
        text += e.target.toHex() + ' ' + e.temp.toHex() + ' ' +
                (e.backup.isEmpty() ? QByteArray("-") : e.backup.toHex()) + ' ' +
                (e.hadOld ? "1 " : "0 ") + QByteArray::number(e.size) + ' ' + e.sha256 + '\n';
    // The record is built under a temporary name and flushed before its rename, so a reader finds
    // it whole or not at all. Flushing the folder then makes the new name itself durable.
    const QByteArray temp = savesys::TempName(folder, "registro");
    savesys::TempFile file;
    int err = savesys::TempFile::Create(folder, temp, file);
    if (!err)
        err = file.Write(text.constData(), text.size());
    if (!err)
        err = file.Flush();
    if (file.IsOpen() && !err)
        err = file.Close();
    if (!err)
        err = savesys::Rename(folder, temp, kRecordName);
    if (!err)
        err = savesys::FlushFolder(folder);
    if (err)
        savesys::Remove(folder, temp);
    return err;
}

void RemoveCommitRecord(const savesys::Folder& folder) {
    savesys::Remove(folder, kRecordName);
    savesys::FlushFolder(folder);
}

void RecoverFolder(const savesys::Folder& folder, const QString& shown) {
    bool found = false;
    const std::vector<RecordEntry> entries = ReadRecord(folder, found);
    if (found && !entries.empty()) {
        std::vector<bool> targetNew, tempNew;
        // Going forward needs every new file whole, under its target or its temporary name; one
        // damaged file turns the whole set back.
        bool forward = true;
        for (const RecordEntry& e : entries) {
            targetNew.push_back(IsNew(ContentOf(folder, e.target), e));
            // The temporary name is tested only when the target is not new yet, since after an
            // exchange it holds the old file. With A renamed and B not, targetNew is {true, false}
            // and tempNew {false, true}: forward holds, and B's rename is finished. Were B's
            // temporary file cut short, A would be put back instead.
            tempNew.push_back(!targetNew.back() && IsNew(ContentOf(folder, e.temp), e));
            forward = forward && (targetNew.back() || tempNew.back());
        }
        for (size_t i = 0; i < entries.size(); ++i) {
            const RecordEntry& e = entries[i];
            if (forward && tempNew[i]) {
                if (Mine(folder, e.temp))
                    savesys::Rename(folder, e.temp, e.target);
            } else if (!forward && targetNew[i]) {
                // The old file is under the temporary name (after an exchange) or its second name.
                const QByteArray old = Mine(folder, e.temp)     ? e.temp
                                       : Mine(folder, e.backup) ? e.backup
                                                                : QByteArray();
                // With no old file to bring back, the new one is removed only if the record says
                // that the target did not exist before.
                if (!old.isEmpty())
                    savesys::Rename(folder, old, e.target);
                else if (!e.hadOld)
                    savesys::Remove(folder, e.target);
            }
        }
        // Runs after all the moves, because until then these names may hold the sole copy of an
        // old or new file. A name already renamed away fails Mine and is passed over.
        for (const RecordEntry& e : entries)
            for (const QByteArray& name : {e.temp, e.backup})
                if (Mine(folder, name))
                    savesys::Remove(folder, name);
        const QString where = QDir::toNativeSeparators(shown);
        Note(forward ? QStringLiteral("Un guardado interrumpido en %1 se terminó: %2 quedaron "
                                      "con el contenido nuevo, completo.")
                           .arg(where, Names(entries))
                     : QStringLiteral("Un guardado interrumpido en %1 se deshizo: %2 volvieron "
                                      "a su contenido anterior.")
                           .arg(where, Names(entries)));
    }
    // The record goes last: a recovery killed earlier finds it again and repeats the work. One
    // without usable entries is removed as well.
    if (found)
        RemoveCommitRecord(folder);
    RemoveStaleTemporaries(folder, shown);
}

void RecoverSaves(const QStringList& fileNames) {
    std::vector<savesys::FileId> done;
    for (const CheckedTarget& t : CheckTargets(fileNames)) {
        // Several targets may share a folder; comparing identities rather than paths recovers it
        // once, even when it is reached through different links.
        if (std::find(done.begin(), done.end(), t.dirInfo.id) != done.end())
            continue;
        done.push_back(t.dirInfo.id);
        savesys::LockFolder(t.dir);
        RecoverFolder(t.dir, QFileInfo(t.shown).absolutePath());
        savesys::UnlockFolder(t.dir);
    }
}

QStringList TakeSaveNotes() {
    QMutexLocker lock(&gNotesMutex);
    QStringList notes;
    // The swap empties the queue under the lock, so each note is handed out once.
    notes.swap(gNotes);
    return notes;
}

} // namespace rtl
