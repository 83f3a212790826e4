#pragma once
// The operating system's side of saving a file, for the save rules and the pair commit: folders
// opened once so that the checks and the renames name the same folder whatever is swapped in the
// path meanwhile, a file's identity, the hidden temporary file beside a target, its flush, the
// exchange or rename over the target, and the lock on a folder. Each system has its form of these
// (rtl/posix/ today); the rules above them are the same everywhere.
//
// Failures are system error numbers in errno's terms (0 is success): another system's form gives
// its own codes as the nearest of these, so that SystemErrorText words them.
#include <QByteArray>
#include <QList>
#include <QString>
#include <compare>
#include <cstdint>
#include <functional>
#include <memory>

namespace rtl::savesys {

// Two names of one file have the same identity.
struct FileId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileId&) const = default;
    auto operator<=>(const FileId&) const = default;
};

enum class Kind { Regular, Folder, Link, Other };

// A name within a folder, its link not followed.
struct Entry {
    FileId id;
    Kind kind = Kind::Other;
    unsigned mode = 0; // the system's type and permission bits, for FileKindText
    unsigned owner = 0;
    unsigned group = 0;
    long long size = 0;
};

// An opened folder.
class Folder {
public:
    Folder() = default;
    explicit Folder(std::intptr_t handle) : m_handle(handle) {}
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    Folder(Folder&& o) noexcept : m_handle(o.m_handle) { o.m_handle = -1; }
    Folder& operator=(Folder&& o) noexcept;
    ~Folder();
    std::intptr_t Handle() const { return m_handle; }
    // The handle, no longer closed by this folder.
    std::intptr_t Release() {
        const std::intptr_t h = m_handle;
        m_handle = -1;
        return h;
    }

private:
    std::intptr_t m_handle = -1;
};

// Opens path as a folder: relative to at (the current folder when at is null), at itself when
// path is empty. With noFollow, a step of a walk: no link is followed (a link gives ELOOP or
// ENOTDIR, so that every link of the walk is seen), only the right to pass through the folder is
// needed, and the folder may be walked from and looked into but not locked or written into.
int OpenFolder(const Folder* at, const QByteArray& path, Folder& out, bool noFollow = false);

struct FolderInfo {
    FileId id;
    unsigned owner = 0;
    // Sticky and writable by others (/tmp): where the kernel's protected_symlinks rule applies.
    bool sharedSticky = false;
};
int StatFolder(const Folder& folder, FolderInfo& info);

// ENOENT when the folder holds no such name.
int StatEntry(const Folder& folder, const QByteArray& name, Entry& entry);
// A path's identity, its links followed.
int StatPath(const QByteArray& path, FileId& id);
int ReadLink(const Folder& folder, const QByteArray& name, QByteArray& target);
// False only when the system refuses this user the right to write the existing file.
bool MayWrite(const Folder& folder, const QByteArray& name);
// The user the process acts as, as Entry::owner gives it.
unsigned CurrentUser();
// A user's name for messages, else the number.
QString UserName(unsigned user);

// A name free in folder for a hidden temporary file: ".nmirbto-<kind>-<process>-<random>.tmp",
// so that a later save can tell the files of a process that is gone.
QByteArray TempName(const Folder& folder, const char* kind);
// Such a name, not yet checked against the folder (both systems' forms make theirs with it).
QByteArray NewTempName(const char* kind);
// The process that such a name says made it; 0 for a name that is no such file's.
long long MakerOfTempName(const QByteArray& name);

// A file being written before it is put in place.
class TempFile {
public:
    TempFile() = default;
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    TempFile(TempFile&& o) noexcept;
    TempFile& operator=(TempFile&& o) noexcept;
    // Closes the file; a file made by CreateBeside that was never named goes with it.
    ~TempFile();

    // A new file of that name in folder, refused if the name exists (a link included).
    static int Create(const Folder& folder, const QByteArray& name, TempFile& out);
    // A file without a name in the folder of path, for a file written as a run goes (a hidden
    // name of its own where the disk has no unnamed files), so that a run ended any way but by
    // its save leaves nothing behind.
    static int CreateBeside(const QByteArray& folderPath, TempFile& out);

    bool IsOpen() const { return m_handle >= 0; }
    int Write(const char* data, long long size);
    // The bytes on the disk: a short write of a full disk may show only here.
    int Flush();
    int Close();
    // The replaced file's owner and mode, as far as this user may give them: root keeps any owner,
    // another user at least the group and the mode.
    void TakeOwnerAndMode(const Entry& replaced);
    // Gives a file made by CreateBeside the name within folder; EXDEV-like errors when it cannot.
    int NameIn(const Folder& folder, const QByteArray& name);

private:
    std::intptr_t m_handle = -1;
    QByteArray m_named; // CreateBeside's fallback name, until NameIn
};

// The two names' files swap places; EOPNOTSUPP when the file system cannot.
int Exchange(const Folder& folder, const QByteArray& a, const QByteArray& b);
int Rename(const Folder& folder, const QByteArray& from, const QByteArray& to);
// A second name for the file.
int Link(const Folder& folder, const QByteArray& from, const QByteArray& to);
int Remove(const Folder& folder, const QByteArray& name);

// The folder's entries made durable: a rename or a removal in it survives a power cut.
int FlushFolder(const Folder& folder);
// The names in the folder (no "." or "..").
int ListNames(const Folder& folder, QList<QByteArray>& names);
// The file's bytes, a block at a time (its links not followed).
int ReadBlocks(const Folder& folder, const QByteArray& name,
               const std::function<void(const char* data, long long size)>& block);

// This process, and whether another process still runs (a temporary file names its maker).
long long ProcessId();
bool ProcessAlive(long long id);

// Held against other saves of this machine into the same folder; leaves no lock file behind.
void LockFolder(const Folder& folder);
void UnlockFolder(const Folder& folder);

// While one lives, the signals that end a process on request (an interrupt, a termination, a
// hang-up) wait, and act when it goes: a pair is replaced whole or not at all.
class HeldTermination {
public:
    HeldTermination();
    ~HeldTermination();
    HeldTermination(const HeldTermination&) = delete;
    HeldTermination& operator=(const HeldTermination&) = delete;

private:
    struct Saved;
    std::unique_ptr<Saved> m_saved;
};

} // namespace rtl::savesys
