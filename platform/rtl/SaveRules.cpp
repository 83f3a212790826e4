#include "rtl/SaveRules.h"

#include "rtl/Errors.h"
#include "rtl/SystemErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <cerrno>

namespace rtl {
namespace {

struct Protected {
    QString path; // absolute
    bool database = false;
    QString why;
    QString workWhy;
};

QMutex gProtectedMutex;
std::vector<Protected> gProtected;

QByteArray Encoded(const QString& path) {
    return QFile::encodeName(path);
}

// The part of a name before its extension, as the save dialog adds ".csv" to a bare name.
bool NoFileName(const QString& name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    QString stem = dot < 0 ? name : name.left(dot);
    stem.remove(u'.');
    return stem.trimmed().isEmpty();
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

constexpr int kMaxLinks = 40; // the kernel's own bound on the links of one walk

// A link in folder is followed the way the kernel's protected_symlinks rule would: in a sticky
// folder that others may write, only a link of this user or of the folder's owner, so a link
// planted there cannot aim a save at another file.
void CheckLink(const savesys::Folder& folder, const savesys::Entry& link, const QString& shown,
               int& hops) {
    if (++hops > kMaxLinks)
        RefuseSave(shown, SystemErrorText(ELOOP));
    savesys::FolderInfo info;
    if (const int err = savesys::StatFolder(folder, info))
        RefuseSave(shown, SystemErrorText(err));
    if (info.sharedSticky && link.owner != savesys::CurrentUser() && link.owner != info.owner)
        RefuseSave(shown, QStringLiteral("Es un enlace simbólico de otro usuario en una carpeta "
                                         "compartida; no se sigue."));
}

// The folder path names, walked one part at a time from from (the current folder when null, the
// root for an absolute path), each link by the rule above wherever it stands in the path.
savesys::Folder Walk(const savesys::Folder* from, const QByteArray& path, const QString& shown,
                     int& hops) {
    savesys::Folder cur;
    QList<QByteArray> parts = path.split('/');
    const int err =
        savesys::OpenFolder(path.startsWith('/') ? nullptr : from,
                            path.startsWith('/') ? QByteArray("/") : QByteArray(), cur, true);
    if (err)
        RefuseSave(shown, SystemErrorText(err));
    while (!parts.isEmpty()) {
        const QByteArray part = parts.takeFirst();
        if (part.isEmpty() || part == ".")
            continue;
        savesys::Folder next;
        const int openErr = savesys::OpenFolder(&cur, part, next, true);
        if (openErr == 0) {
            cur = std::move(next);
            continue;
        }
        savesys::Entry entry;
        if ((openErr != ELOOP && openErr != ENOTDIR) || savesys::StatEntry(cur, part, entry) != 0 ||
            entry.kind != savesys::Kind::Link)
            RefuseSave(shown, SystemErrorText(openErr));
        CheckLink(cur, entry, shown, hops);
        QByteArray target;
        if (const int linkErr = savesys::ReadLink(cur, part, target))
            RefuseSave(shown, SystemErrorText(linkErr));
        parts = target.split('/') + parts;
        if (target.startsWith('/')) {
            savesys::Folder root;
            if (const int rootErr = savesys::OpenFolder(nullptr, "/", root, true))
                RefuseSave(shown, SystemErrorText(rootErr));
            cur = std::move(root);
        }
    }
    // The last folder opened whole: the commit writes into it and locks it.
    savesys::Folder folder;
    if (const int openErr = savesys::OpenFolder(&cur, QByteArray(), folder))
        RefuseSave(shown, SystemErrorText(openErr));
    return folder;
}

// Another user's file in a sticky folder that others may write is not this user's to replace
// (the kernel's protected_regular rule, whatever it is set to): that user could rewrite what a
// run verified.
void CheckOwner(const CheckedTarget& r) {
    if (r.exists && r.file.kind == savesys::Kind::Regular && r.dirInfo.sharedSticky &&
        r.file.owner != savesys::CurrentUser() && r.file.owner != r.dirInfo.owner)
        RefuseSave(r.shown, QStringLiteral("Es un archivo del usuario %1 en una carpeta "
                                           "compartida; no se reemplaza.")
                                .arg(savesys::UserName(r.file.owner)));
}

CheckedTarget Resolve(const QString& fileName) {
    CheckedTarget r;
    r.shown = fileName;
    if (fileName.isEmpty() || fileName.endsWith(u'/') || NoFileName(QFileInfo(fileName).fileName()))
        RefuseSave(fileName, fileName.endsWith(u'/') && fileName.trimmed() != QStringLiteral("/")
                                 ? QStringLiteral("Es una carpeta, no un nombre de archivo.")
                                 : QStringLiteral("Falta el nombre del archivo."));
    QByteArray folder;
    SplitLast(Encoded(QFileInfo(fileName).absoluteFilePath()), folder, r.name);
    int hops = 0;
    r.dir = Walk(nullptr, folder, fileName, hops);
    for (;;) {
        if (const int err = savesys::StatFolder(r.dir, r.dirInfo))
            RefuseSave(fileName, SystemErrorText(err));
        if (const int err = savesys::StatEntry(r.dir, r.name, r.file)) {
            if (err != ENOENT)
                RefuseSave(fileName, SystemErrorText(err));
            r.exists = false;
            return r;
        }
        r.exists = true;
        if (r.file.kind != savesys::Kind::Link)
            break;
        CheckLink(r.dir, r.file, fileName, hops);
        QByteArray target;
        if (const int err = savesys::ReadLink(r.dir, r.name, target))
            RefuseSave(fileName, SystemErrorText(err));
        if (target.endsWith('/'))
            RefuseSave(fileName, SystemErrorText(EISDIR));
        QByteArray linkFolder;
        SplitLast(target, linkFolder, r.name);
        if (r.name.isEmpty() || r.name == "." || r.name == "..")
            RefuseSave(fileName, SystemErrorText(EISDIR));
        if (!linkFolder.isEmpty())
            r.dir = Walk(&r.dir, linkFolder, fileName, hops);
    }
    if (r.file.kind == savesys::Kind::Folder)
        RefuseSave(fileName, SystemErrorText(EISDIR));
    // A device or pipe must never be replaced by a regular file through the rename.
    if (r.file.kind != savesys::Kind::Regular)
        RefuseSave(fileName, QStringLiteral("No es un archivo normal."));
    CheckOwner(r);
    // A file the person may not write is left alone, although the folder would let the rename
    // replace it.
    if (!savesys::MayWrite(r.dir, r.name))
        RefuseSave(fileName, QStringLiteral("El archivo existente no tiene permiso de escritura."));
    return r;
}

// The folder's identity and the name of a protected path, as given and with its links resolved:
// the database's own files sit beside whichever name the engine used.
void CheckProtected(const CheckedTarget& r) {
    std::vector<Protected> list;
    {
        QMutexLocker lock(&gProtectedMutex);
        list = gProtected;
    }
    for (const Protected& p : list) {
        const QString why = !p.why.isEmpty() ? p.why
                            : p.database     ? QStringLiteral("Es la base de datos de la sesión.")
                                             : QStringLiteral("Es el archivo de configuración de "
                                                                  "la conexión.");
        const QString workWhy = !p.workWhy.isEmpty()
                                    ? p.workWhy
                                    : QStringLiteral("Es un archivo de trabajo de la base de "
                                                     "datos de la sesión.");
        savesys::FileId id;
        if (r.exists && savesys::StatPath(Encoded(p.path), id) == 0 && id == r.file.id)
            RefuseSave(r.shown, why);
        QStringList paths{p.path};
        const QString canonical = QFileInfo(p.path).canonicalFilePath();
        if (!canonical.isEmpty() && canonical != p.path)
            paths << canonical;
        for (const QString& path : paths) {
            const QFileInfo info(path);
            savesys::FileId folder;
            if (savesys::StatPath(Encoded(info.absolutePath()), folder) != 0 ||
                folder != r.dirInfo.id)
                continue;
            const QByteArray name = Encoded(info.fileName());
            if (r.name == name)
                RefuseSave(r.shown, why);
            if (p.database)
                for (const char* suffix : {"-journal", "-wal", "-shm"})
                    if (r.name == name + suffix)
                        RefuseSave(r.shown, workWhy);
        }
    }
}

} // namespace

void RefuseSave(const QString& shown, const QString& why) {
    throw Exception(QStringLiteral("No se puede crear el archivo \"%1\". %2")
                        .arg(QDir::toNativeSeparators(shown), why));
}

std::vector<CheckedTarget> CheckTargets(const QStringList& fileNames) {
    std::vector<CheckedTarget> all;
    for (const QString& name : fileNames) {
        CheckedTarget r = Resolve(name);
        CheckProtected(r);
        for (const CheckedTarget& other : all)
            if ((r.exists && other.exists && r.file.id == other.file.id) ||
                (r.dirInfo.id == other.dirInfo.id && r.name == other.name))
                RefuseSave(r.shown, QStringLiteral("Es el mismo archivo que \"%1\".")
                                        .arg(QDir::toNativeSeparators(other.shown)));
        all.push_back(std::move(r));
    }
    return all;
}

void ProtectFromSaves(const QString& path, bool database, const QString& why,
                      const QString& workWhy) {
    if (path.trimmed().isEmpty())
        return;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QMutexLocker lock(&gProtectedMutex);
    for (const Protected& p : gProtected)
        if (p.path == absolute && p.database == database)
            return;
    gProtected.push_back({absolute, database, why, workWhy});
}

bool IsSessionDatabase(const QString& path) {
    savesys::FileId id;
    if (savesys::StatPath(Encoded(path), id) != 0)
        return false;
    std::vector<Protected> list;
    {
        QMutexLocker lock(&gProtectedMutex);
        list = gProtected;
    }
    for (const Protected& p : list) {
        savesys::FileId other;
        if (p.database && p.why.isEmpty() && savesys::StatPath(Encoded(p.path), other) == 0 &&
            other == id)
            return true;
    }
    return false;
}

void CheckSaveTargets(const QStringList& fileNames) {
    CheckTargets(fileNames);
}

} // namespace rtl
