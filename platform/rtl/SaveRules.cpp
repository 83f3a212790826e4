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

savesys::Folder OpenFolder(const savesys::Folder* at, const QByteArray& path,
                           const QString& shown) {
    savesys::Folder folder;
    if (const int err = savesys::OpenFolder(at, path, folder))
        RefuseSave(shown, SystemErrorText(err));
    return folder;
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

CheckedTarget Resolve(const QString& fileName) {
    CheckedTarget r;
    r.shown = fileName;
    if (fileName.isEmpty() || fileName.endsWith(u'/') || NoFileName(QFileInfo(fileName).fileName()))
        RefuseSave(fileName, fileName.endsWith(u'/') && fileName.trimmed() != QStringLiteral("/")
                                 ? QStringLiteral("Es una carpeta, no un nombre de archivo.")
                                 : QStringLiteral("Falta el nombre del archivo."));
    QByteArray folder;
    SplitLast(Encoded(QFileInfo(fileName).absoluteFilePath()), folder, r.name);
    r.dir = OpenFolder(nullptr, folder, fileName);
    // Each link of the last component is followed the way the kernel's protected_symlinks rule
    // would: in a sticky folder that others may write, only a link of this user or of the folder's
    // owner, so a link planted there cannot aim a save at another file.
    for (int hops = 0;; ++hops) {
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
        if (hops >= 40)
            RefuseSave(fileName, SystemErrorText(ELOOP));
        if (r.dirInfo.sharedSticky && r.file.owner != savesys::CurrentUser() &&
            r.file.owner != r.dirInfo.owner)
            RefuseSave(fileName, QStringLiteral("Es un enlace simbólico de otro usuario en una "
                                                "carpeta compartida; no se sigue."));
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
            r.dir = OpenFolder(&r.dir, linkFolder, fileName);
    }
    if (r.file.kind == savesys::Kind::Folder)
        RefuseSave(fileName, SystemErrorText(EISDIR));
    // A device or pipe must never be replaced by a regular file through the rename.
    if (r.file.kind != savesys::Kind::Regular)
        RefuseSave(fileName, QStringLiteral("No es un archivo normal."));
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
        const QString why = p.database ? QStringLiteral("Es la base de datos de la sesión.")
                            : !p.why.isEmpty() ? p.why
                                               : QStringLiteral("Es el archivo de configuración de "
                                                                "la conexión.");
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
                        RefuseSave(r.shown, QStringLiteral("Es un archivo de trabajo de la base "
                                                           "de datos de la sesión."));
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
    CheckTargets(fileNames);
}

} // namespace rtl
