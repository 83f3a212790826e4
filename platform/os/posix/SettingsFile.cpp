/*
 * Reads the settings file after checking its kind, owner and permissions, and narrows a saved file
 * to its user. ReadSettingsFile opens once and does every check on that descriptor, so the file
 * read is the one checked even if the path comes to name another. A missing file gives an empty
 * optional; refusals and read errors are thrown through Bad with the path in front.
 */
#include "os/SettingsFile.h"

#include "os/SettingsRead.h"

#include "rtl/Errors.h"
#include "rtl/SystemErrors.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os {

namespace {

rtl::Exception Bad(const QString& path, const QString& what) {
    return rtl::Exception(QStringLiteral("%1: %2").arg(path, what));
}

QString UserName(uid_t uid) {
    // getpwuid reuses its storage, so the name is copied at once; one message below asks for two
    // names.
    if (const passwd* pw = getpwuid(uid))
        return QString::fromLocal8Bit(pw->pw_name);
    return QString::number(uid);
}

} // namespace

// Opened without blocking (a FIFO would wait for a writer, a device be read without end), and
// obeyed only when nobody but the user (or root) can have written it.
std::optional<QByteArray> ReadSettingsFile(const QString& path, qint64 maxBytes) {
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // Kept now, because building the messages could change errno.
        const int error = errno;
        if (error == ENOENT)
            return std::nullopt;
        if (error == EACCES || error == EPERM)
            throw Bad(path, QStringLiteral("no tiene permiso para leerlo"));
        if (error == ENOTDIR)
            throw Bad(path, QStringLiteral("una parte de la ruta no es una carpeta"));
        throw Bad(path, QStringLiteral("no se puede abrir (error %1 del sistema)").arg(error));
    }
    // Closes the descriptor on every way out, including the throws below and those from readSome.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (fstat(fd, &st) != 0)
        throw Bad(path,
                  QStringLiteral("no se puede leer su estado (error %1 del sistema)").arg(errno));
    if (!S_ISREG(st.st_mode))
        throw Bad(path, QStringLiteral("es %1, no un archivo de texto con la conexión; bórrelo y "
                                       "guarde la conexión de nuevo")
                            .arg(rtl::FileKindText(st.st_mode)));
    if (st.st_uid != getuid() && st.st_uid != 0)
        throw Bad(path,
                  QStringLiteral("pertenece al usuario %1, no a usted (%2), y podría llevar su "
                                 "contraseña a otro servidor; si es suyo, póngalo a su nombre "
                                 "(como root: chown %2 %3) o bórrelo y guarde la conexión de "
                                 "nuevo")
                      .arg(UserName(st.st_uid), UserName(getuid()), path));
    // Only write bits matter: 0664 & 022 is 020 and is refused, while 0644 gives 0 and passes.
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        throw Bad(path,
                  QStringLiteral("otros usuarios pueden modificarlo (permisos %1) y llevar "
                                 "su contraseña a otro servidor; quíteles la escritura: "
                                 "chmod 600 %2")
                      .arg(QString::number(st.st_mode & 07777, 8).rightJustified(4, u'0'), path));
    // Zero means the end of the file; a read interrupted by a signal is simply repeated.
    const auto readSome = [&](char* into, qint64 room) -> qint64 {
        for (;;) {
            const ssize_t n = ::read(fd, into, static_cast<size_t>(room));
            if (n >= 0)
                return n;
            if (errno != EINTR)
                throw Bad(path, settings::ReadFailedText(errno));
        }
    };
    // An empty result here means more than maxBytes, not a missing file.
    if (std::optional<QByteArray> bytes = settings::ReadAtMost(st.st_size, maxBytes, readSome))
        return bytes;
    throw Bad(path, settings::TooLargeText(maxBytes));
}

void KeepSettingsFileToUser(const QString& path) {
    if (chmod(QFile::encodeName(path).constData(), S_IRUSR | S_IWUSR) != 0)
        throw Bad(path, rtl::SystemErrorText(errno));
}

} // namespace os
