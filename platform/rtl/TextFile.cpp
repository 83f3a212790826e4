#include "rtl/TextFile.h"

#include "rtl/CodePage.h"

#include "rtl/LinesFile.h"

#include "rtl/Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace rtl {
namespace {

// Code points of bytes 0x80 to 0x9F; 0 marks the five bytes that Windows-1252 leaves undefined.
constexpr char16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

int DirectByte(char16_t u) {
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    // The five undefined bytes stand for the control characters of the same code both ways, as
    // in Windows' own table, so every byte survives a read and a write.
    if (u >= 0x80 && u <= 0x9F && kHigh[u - 0x80] == 0)
        return u;
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] && kHigh[i] == u)
            return 0x80 + i;
    return -1;
}

int BestFit(char16_t u) {
    // Letters with a stroke or other marks that do not decompose.
    switch (u) {
    case 0x0141:
        return 'L';
    case 0x0142:
        return 'l';
    case 0x0110:
        return 'D';
    case 0x0111:
        return 'd';
    case 0x0131:
        return 'i';
    case 0x0126:
        return 'H';
    case 0x0127:
        return 'h';
    case 0x2212:
        return '-';
    case 0x00A0:
        return ' ';
    default:
        break;
    }
    // Only a letter or digit: the compatibility forms of punctuation (a fullwidth comma or quote)
    // would otherwise turn into the separators of the lines they stand in.
    const QString decomposed = QChar(u).decomposition();
    if (!decomposed.isEmpty()) {
        const int b = DirectByte(decomposed[0].unicode());
        if (b >= 0 && QChar(char16_t(b)).isLetterOrNumber())
            return b;
    }
    return '?';
}

} // namespace

namespace {

std::atomic<long long> replacedCharacters{0};

// Writes the text's bytes from out on and returns the end: never more bytes than code units.
char* PutWindows1252(QStringView text, char* out) {
    const char16_t* u = text.utf16();
    const qsizetype n = text.size();
    long long replaced = 0;
    for (qsizetype i = 0; i < n; ++i) {
        // Lines are mostly ASCII: four characters at a time while they are.
        while (i + 4 <= n) {
            uint64_t four;
            std::memcpy(&four, u + i, sizeof four);
            if (four & 0xFF80FF80FF80FF80ull)
                break;
            out[0] = char(u[i]);
            out[1] = char(u[i + 1]);
            out[2] = char(u[i + 2]);
            out[3] = char(u[i + 3]);
            out += 4;
            i += 4;
        }
        if (i == n)
            break;
        const char16_t c = u[i];
        if (c < 0x80) {
            *out++ = char(c);
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(u[i + 1])) {
            ++i; // one character outside the plane: one replacement
            *out++ = '?';
            ++replaced;
            continue;
        }
        int b = DirectByte(c);
        if (b < 0) {
            b = BestFit(c);
            ++replaced;
        }
        *out++ = char(b);
    }
    if (replaced)
        replacedCharacters += replaced;
    return out;
}

} // namespace

long long ReplacedCharacters() {
    return replacedCharacters.load();
}

QByteArray ToWindows1252(const QString& text) {
    QByteArray out(text.size(), Qt::Uninitialized);
    out.truncate(PutWindows1252(text, out.data()) - out.data());
    return out;
}

QString FromWindows1252(const QByteArray& bytes) {
    QString out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b >= 0x80 && b <= 0x9F && kHigh[b - 0x80])
            out += QChar(kHigh[b - 0x80]);
        else
            out += QChar(b);
    }
    return out;
}

QByteArray ToFilesCodePage(const QString& text) {
    static const unsigned page = FilesCodePage();
    if (page == 1252)
        return ToWindows1252(text);
    long long replaced = 0;
    QByteArray out = ToCodePage(page, text, replaced);
    replacedCharacters += replaced;
    return out;
}

QByteArray EncodeLines(const QStringList& lines) {
    if (FilesCodePage() != 1252) {
        QByteArray out;
        for (const QString& l : lines)
            out += ToFilesCodePage(l) + "\r\n";
        return out;
    }
    qsizetype total = 0;
    for (const QString& l : lines)
        total += l.size() + 2;
    QByteArray out(total, Qt::Uninitialized);
    char* p = out.data();
    for (const QString& l : lines) {
        p = PutWindows1252(l, p);
        *p++ = '\r';
        *p++ = '\n';
    }
    out.truncate(p - out.data());
    return out;
}

QString SystemErrorText(int errorNumber) {
    switch (errorNumber) {
    case ENOSPC:
        return QStringLiteral("No queda espacio en el disco.");
    case EDQUOT:
        return QStringLiteral("Se agotó la cuota de disco del usuario.");
    case EFBIG:
        return QStringLiteral("El archivo pasa del tamaño que el sistema permite escribir.");
    case EACCES:
        return QStringLiteral("Permiso denegado.");
    case EPERM:
        return QStringLiteral("La operación no está permitida (¿archivo protegido o inmutable?).");
    case EROFS:
        return QStringLiteral("El disco o la carpeta son de solo lectura.");
    case EISDIR:
        return QStringLiteral("Es una carpeta.");
    case ENOENT:
        return QStringLiteral("La carpeta no existe.");
    case ENOTDIR:
        return QStringLiteral("Una parte de la ruta no es una carpeta.");
    case ELOOP:
        return QStringLiteral("Demasiados enlaces simbólicos en la ruta.");
    case ENAMETOOLONG:
        return QStringLiteral("El nombre es demasiado largo.");
    case EIO:
        return QStringLiteral("Error de lectura o escritura en el disco.");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("Hay demasiados archivos abiertos.");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("El archivo está en uso.");
    case EXDEV:
        return QStringLiteral("El archivo y su carpeta están en discos distintos.");
    case ENOTEMPTY:
    case EEXIST:
        return QStringLiteral("Ya hay una carpeta o un archivo con ese nombre.");
    case ENOMEM:
        return QStringLiteral("No hay memoria suficiente.");
    default:
        return QStringLiteral("Error del sistema número %1.").arg(errorNumber);
    }
}

QString FileKindText(unsigned mode) {
    if (S_ISDIR(mode))
        return QStringLiteral("una carpeta");
    if (S_ISFIFO(mode))
        return QStringLiteral("una tubería con nombre");
    if (S_ISCHR(mode))
        return QStringLiteral("un dispositivo de caracteres");
    if (S_ISBLK(mode))
        return QStringLiteral("un dispositivo de bloques");
    if (S_ISSOCK(mode))
        return QStringLiteral("un socket");
    return QStringLiteral("un archivo especial");
}

namespace {

struct Protected {
    QString path; // absolute
    bool database = false;
    QString why;
};

QMutex gProtectedMutex;
std::vector<Protected> gProtected;

[[noreturn]] void Refuse(const QString& shown, const QString& why) {
    throw Exception(QStringLiteral("No se puede crear el archivo \"%1\". %2")
                        .arg(QDir::toNativeSeparators(shown), why));
}

QByteArray Encoded(const QString& path) {
    return QFile::encodeName(path);
}

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : m_fd(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& o) noexcept : m_fd(o.m_fd) { o.m_fd = -1; }
    Fd& operator=(Fd&& o) noexcept {
        if (this != &o) {
            Reset();
            m_fd = o.m_fd;
            o.m_fd = -1;
        }
        return *this;
    }
    ~Fd() { Reset(); }
    int Get() const { return m_fd; }
    int Release() {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void Reset() {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
};

bool SameInode(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A target as it will be written: its folder opened once, so that the checks and the rename name
// the same folder whatever is swapped in the path meanwhile.
struct Resolved {
    QString shown; // the name as given, for messages
    Fd dir;
    struct stat dirStat {};
    QByteArray name; // the last component, within dir
    bool exists = false;
    struct stat fileStat {};
};

// The part of a name before its extension, as the save dialog adds ".csv" to a bare name.
bool NoFileName(const QString& name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    QString stem = dot < 0 ? name : name.left(dot);
    stem.remove(u'.');
    return stem.trimmed().isEmpty();
}

Fd OpenFolder(int at, const QByteArray& path, const QString& shown) {
    const int fd =
        ::openat(at, path.isEmpty() ? "." : path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        Refuse(shown, SystemErrorText(errno));
    return Fd(fd);
}

void SplitLast(const QByteArray& path, QByteArray& folder, QByteArray& last) {
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0) {
        folder.clear();
        last = path;
    } else {
        folder = slash == 0 ? QByteArray("/") : path.left(slash);
        last = path.mid(slash + 1);
    }
}

Resolved Resolve(const QString& fileName) {
    Resolved r;
    r.shown = fileName;
    if (fileName.isEmpty() || fileName.endsWith(u'/') || NoFileName(QFileInfo(fileName).fileName()))
        Refuse(fileName, fileName.endsWith(u'/') && fileName.trimmed() != QStringLiteral("/")
                             ? QStringLiteral("Es una carpeta, no un nombre de archivo.")
                             : QStringLiteral("Falta el nombre del archivo."));
    QByteArray folder;
    SplitLast(Encoded(QFileInfo(fileName).absoluteFilePath()), folder, r.name);
    r.dir = OpenFolder(AT_FDCWD, folder, fileName);
    // Each link of the last component is followed the way the kernel's protected_symlinks rule
    // would: in a sticky folder that others may write, only a link of this user or of the folder's
    // owner, so a link planted there cannot aim a save at another file.
    for (int hops = 0;; ++hops) {
        if (::fstat(r.dir.Get(), &r.dirStat) != 0)
            Refuse(fileName, SystemErrorText(errno));
        if (::fstatat(r.dir.Get(), r.name.constData(), &r.fileStat, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                Refuse(fileName, SystemErrorText(errno));
            r.exists = false;
            return r;
        }
        r.exists = true;
        if (!S_ISLNK(r.fileStat.st_mode))
            break;
        if (hops >= 40)
            Refuse(fileName, SystemErrorText(ELOOP));
        const bool shared = (r.dirStat.st_mode & S_ISVTX) && (r.dirStat.st_mode & S_IWOTH);
        if (shared && r.fileStat.st_uid != ::geteuid() && r.fileStat.st_uid != r.dirStat.st_uid)
            Refuse(fileName, QStringLiteral("Es un enlace simbólico de otro usuario en una carpeta "
                                            "compartida; no se sigue."));
        QByteArray target(4096, Qt::Uninitialized);
        const ssize_t n =
            ::readlinkat(r.dir.Get(), r.name.constData(), target.data(), size_t(target.size()));
        if (n < 0 || n >= target.size())
            Refuse(fileName, SystemErrorText(n < 0 ? errno : ENAMETOOLONG));
        target.truncate(n);
        if (target.endsWith('/'))
            Refuse(fileName, SystemErrorText(EISDIR));
        QByteArray linkFolder;
        SplitLast(target, linkFolder, r.name);
        if (r.name.isEmpty() || r.name == "." || r.name == "..")
            Refuse(fileName, SystemErrorText(EISDIR));
        if (!linkFolder.isEmpty())
            r.dir = OpenFolder(r.dir.Get(), linkFolder, fileName);
    }
    if (S_ISDIR(r.fileStat.st_mode))
        Refuse(fileName, SystemErrorText(EISDIR));
    // A device or pipe must never be replaced by a regular file through the rename.
    if (!S_ISREG(r.fileStat.st_mode))
        Refuse(fileName, QStringLiteral("No es un archivo normal."));
    // A file the person may not write is left alone, although the folder would let the rename
    // replace it.
    if (::faccessat(r.dir.Get(), r.name.constData(), W_OK, AT_EACCESS) != 0 && errno == EACCES)
        Refuse(fileName, QStringLiteral("El archivo existente no tiene permiso de escritura."));
    return r;
}

// The folder's identity and the name of a protected path, as given and with its links resolved:
// the database's own files sit beside whichever name the engine used.
void CheckProtected(const Resolved& r) {
    std::vector<Protected> list;
    {
        QMutexLocker lock(&gProtectedMutex);
        list = gProtected;
    }
    for (const Protected& p : list) {
        const QString why = p.database ? QStringLiteral("Es la base de datos de la sesión.")
                            : !p.why.isEmpty() ? p.why
                                               : QStringLiteral("Es el archivo de configuración de "
                                                                "la conexión.");
        struct stat st {};
        if (r.exists && ::stat(Encoded(p.path).constData(), &st) == 0 && SameInode(st, r.fileStat))
            Refuse(r.shown, why);
        QStringList paths{p.path};
        const QString canonical = QFileInfo(p.path).canonicalFilePath();
        if (!canonical.isEmpty() && canonical != p.path)
            paths << canonical;
        for (const QString& path : paths) {
            const QFileInfo info(path);
            struct stat folder {};
            if (::stat(Encoded(info.absolutePath()).constData(), &folder) != 0 ||
                !SameInode(folder, r.dirStat))
                continue;
            const QByteArray name = Encoded(info.fileName());
            if (r.name == name)
                Refuse(r.shown, why);
            if (p.database)
                for (const char* suffix : {"-journal", "-wal", "-shm"})
                    if (r.name == name + suffix)
                        Refuse(r.shown, QStringLiteral("Es un archivo de trabajo de la base de "
                                                       "datos de la sesión."));
        }
    }
}

std::vector<Resolved> ResolveAll(const QStringList& fileNames) {
    std::vector<Resolved> all;
    for (const QString& name : fileNames) {
        Resolved r = Resolve(name);
        CheckProtected(r);
        for (const Resolved& other : all)
            if ((r.exists && other.exists && SameInode(r.fileStat, other.fileStat)) ||
                (SameInode(r.dirStat, other.dirStat) && r.name == other.name))
                Refuse(r.shown, QStringLiteral("Es el mismo archivo que \"%1\".")
                                    .arg(QDir::toNativeSeparators(other.shown)));
        all.push_back(std::move(r));
    }
    return all;
}

// Termination signals held back while files are put in place: a pair is replaced whole or not at
// all, and no temporary file is left behind.
class HeldSignals {
public:
    // A process-wide handler, not a signal mask: any thread of the process may be the one that a
    // signal sent to the process reaches.
    HeldSignals() {
        gArrived = 0;
        struct sigaction hold {};
        hold.sa_handler = &HeldSignals::Note;
        sigemptyset(&hold.sa_mask);
        hold.sa_flags = SA_RESTART;
        for (size_t i = 0; i < kCount; ++i)
            sigaction(kSignals[i], &hold, &m_old[i]);
    }
    ~HeldSignals() {
        for (size_t i = 0; i < kCount; ++i)
            sigaction(kSignals[i], &m_old[i], nullptr);
        for (size_t i = 0; i < kCount; ++i)
            if (gArrived & (1u << i))
                ::raise(kSignals[i]); // as if it came now, to whatever the process had set up
    }
    HeldSignals(const HeldSignals&) = delete;
    HeldSignals& operator=(const HeldSignals&) = delete;

private:
    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
    static constexpr size_t kCount = sizeof(kSignals) / sizeof(kSignals[0]);
    static inline volatile std::sig_atomic_t gArrived = 0;
    static void Note(int signal) {
        for (size_t i = 0; i < kCount; ++i)
            if (kSignals[i] == signal)
                gArrived = gArrived | int(1u << i);
    }
    struct sigaction m_old[kCount] {};
};

// A file being saved: its temporary name beside the target, and how to undo its rename.
struct Pending {
    Resolved* target = nullptr;
    QByteArray temp; // holds the new bytes, then (after an exchange) the old ones
    bool tempLive = false;
    enum class Undo { None, Exchange, Remove, Backup } undo = Undo::None;
    QByteArray backup; // the old file's second name, when the exchange is not available
};

QByteArray TempName(int dir, const char* kind) {
    for (;;) {
        const QByteArray name = QByteArray(".nmirbto-") + kind + '-' +
                                QByteArray::number(QRandomGenerator::system()->generate64(), 36) +
                                ".tmp";
        struct stat st {};
        if (::fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT)
            return name;
    }
}

void WriteAll(int fd, const QByteArray& bytes) {
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw errno;
        if (n == 0)
            throw int(ENOSPC);
        p += n;
        left -= n;
    }
}

} // namespace

void ProtectFromSaves(const QString& path, bool database, const QString& why) {
    if (path.trimmed().isEmpty())
        return;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QMutexLocker lock(&gProtectedMutex);
    for (const Protected& p : gProtected)
        if (p.path == absolute && p.database == database)
            return;
    gProtected.push_back({absolute, database, why});
}

void CheckSaveTargets(const QStringList& fileNames) {
    ResolveAll(fileNames);
}

void SaveFilesTogether(const std::vector<SaveTarget>& files) {
    QStringList names;
    for (const SaveTarget& f : files)
        names << f.fileName;
    std::vector<Resolved> targets = ResolveAll(names);

    // One lock per folder, taken in a fixed order: a second run into the same folder waits here
    // and then replaces the whole pair. flock on the folder itself leaves no lock file behind.
    std::vector<const Resolved*> folders;
    for (const Resolved& t : targets)
        if (std::none_of(folders.begin(), folders.end(),
                         [&](const Resolved* f) { return SameInode(f->dirStat, t.dirStat); }))
            folders.push_back(&t);
    std::sort(folders.begin(), folders.end(), [](const Resolved* a, const Resolved* b) {
        return std::tie(a->dirStat.st_dev, a->dirStat.st_ino) <
               std::tie(b->dirStat.st_dev, b->dirStat.st_ino);
    });
    for (const Resolved* f : folders)
        while (::flock(f->dir.Get(), LOCK_EX) != 0 && errno == EINTR) {
        }
    struct Unlock {
        const std::vector<const Resolved*>& folders;
        ~Unlock() {
            for (const Resolved* f : folders)
                ::flock(f->dir.Get(), LOCK_UN);
        }
    } unlock{folders};

    HeldSignals held;
    std::vector<Pending> pending(targets.size());
    auto cleanUp = [&] {
        for (Pending& p : pending)
            if (p.tempLive)
                ::unlinkat(p.target->dir.Get(), p.temp.constData(), 0);
    };
    auto undoRenames = [&](size_t upTo) {
        for (size_t i = upTo; i-- > 0;) {
            Pending& p = pending[i];
            const int dir = p.target->dir.Get();
            const char* name = p.target->name.constData();
            switch (p.undo) {
            case Pending::Undo::Exchange:
                ::renameat2(dir, p.temp.constData(), dir, name, RENAME_EXCHANGE);
                break;
            case Pending::Undo::Backup:
                ::renameat(dir, p.backup.constData(), dir, name);
                p.backup.clear();
                break;
            case Pending::Undo::Remove:
                ::unlinkat(dir, name, 0);
                break;
            case Pending::Undo::None:
                break;
            }
            p.undo = Pending::Undo::None;
        }
    };

    for (size_t i = 0; i < targets.size(); ++i) {
        Pending& p = pending[i];
        Resolved& t = targets[i];
        p.target = &t;
        // Refreshed under the lock: another save may have created or replaced the file meanwhile.
        t.exists =
            ::fstatat(t.dir.Get(), t.name.constData(), &t.fileStat, AT_SYMLINK_NOFOLLOW) == 0;
        if (t.exists && S_ISDIR(t.fileStat.st_mode)) {
            cleanUp();
            Refuse(t.shown, SystemErrorText(EISDIR));
        }
        p.temp = TempName(t.dir.Get(), i == 0 ? "a" : "b");
        if (LinesFile* written = files[i].written) {
            // Written during the run: finished, given the replaced file's owner and mode, and
            // named here, within the folder the checks saw.
            int err = written->Finish();
            if (!err && t.exists && S_ISREG(t.fileStat.st_mode)) {
                if (::fchown(written->Descriptor(), t.fileStat.st_uid, t.fileStat.st_gid) != 0)
                    (void)::fchown(written->Descriptor(), uid_t(-1), t.fileStat.st_gid);
                (void)::fchmod(written->Descriptor(), t.fileStat.st_mode & 0777);
            }
            if (!err)
                err = written->LinkInto(t.dir.Get(), p.temp);
            if (err) {
                cleanUp();
                Refuse(t.shown, SystemErrorText(err));
            }
            p.tempLive = true;
            continue;
        }
        Fd fd(::openat(t.dir.Get(), p.temp.constData(),
                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (fd.Get() < 0) {
            const int err = errno;
            cleanUp();
            Refuse(t.shown, SystemErrorText(err));
        }
        p.tempLive = true;
        try {
            if (t.exists && S_ISREG(t.fileStat.st_mode)) {
                // The replaced file's owner and mode, as far as this user may give them: root
                // keeps any owner, another user at least the group and the mode.
                if (::fchown(fd.Get(), t.fileStat.st_uid, t.fileStat.st_gid) != 0)
                    (void)::fchown(fd.Get(), uid_t(-1), t.fileStat.st_gid);
                (void)::fchmod(fd.Get(), t.fileStat.st_mode & 0777);
            }
            WriteAll(fd.Get(), EncodeLines(files[i].lines));
            // The bytes reach the disk before the rename: a short write of a small file (a full
            // disk) shows only here, and the rename would otherwise put the cut file in place.
            if (::fsync(fd.Get()) != 0)
                throw errno;
            if (::close(fd.Release()) != 0)
                throw errno;
        } catch (int err) {
            fd.Reset();
            cleanUp();
            Refuse(t.shown, SystemErrorText(err));
        }
    }

    for (size_t i = 0; i < targets.size(); ++i) {
        Pending& p = pending[i];
        const Resolved& t = targets[i];
        const int dir = t.dir.Get();
        const char* name = t.name.constData();
        int err = 0;
        if (t.exists) {
            if (::renameat2(dir, p.temp.constData(), dir, name, RENAME_EXCHANGE) == 0) {
                p.undo = Pending::Undo::Exchange; // the temporary name now holds the old file
            } else if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) {
                // No exchange on this file system: a second name keeps the old file.
                p.backup = TempName(dir, "old");
                if (::linkat(dir, name, dir, p.backup.constData(), 0) != 0)
                    p.backup.clear();
                if (::renameat(dir, p.temp.constData(), dir, name) == 0) {
                    p.tempLive = false;
                    p.undo = p.backup.isEmpty() ? Pending::Undo::None : Pending::Undo::Backup;
                } else {
                    err = errno;
                    if (!p.backup.isEmpty())
                        ::unlinkat(dir, p.backup.constData(), 0);
                }
            } else {
                err = errno;
            }
        } else if (::renameat(dir, p.temp.constData(), dir, name) == 0) {
            p.tempLive = false;
            p.undo = Pending::Undo::Remove;
        } else {
            err = errno;
        }
        if (err) {
            undoRenames(i);
            cleanUp();
            for (Pending& q : pending)
                if (q.undo == Pending::Undo::None && !q.backup.isEmpty())
                    ::unlinkat(q.target->dir.Get(), q.backup.constData(), 0);
            Refuse(t.shown, SystemErrorText(err));
        }
    }
    // Every file is in place: the old contents go.
    for (Pending& p : pending) {
        if (p.undo == Pending::Undo::Backup)
            ::unlinkat(p.target->dir.Get(), p.backup.constData(), 0);
    }
    cleanUp();
}

void SaveLinesToFile(const QStringList& lines, const QString& fileName) {
    SaveFilesTogether({SaveTarget{fileName, lines}});
}

} // namespace rtl
