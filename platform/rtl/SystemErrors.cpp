/*
 * Turns system error numbers and file modes into the Spanish wording of the messages. One switch
 * holds each error's sentence, and the clause form is cut from that sentence, so a new or changed
 * text there serves both. Nothing is stored between calls.
 */
#include "rtl/SystemErrors.h"

#include <cerrno>
#include <sys/stat.h>

namespace rtl {

// Takes an error already known to be a failure: 0 has no case and would read as "Error del sistema
// número 0."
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
    // EMFILE is the process's own limit of open files and ENFILE the whole system's; one text
    // serves both.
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
    // Keeps the number visible, so an error without its own text can still be looked up.
    default:
        return QStringLiteral("Error del sistema número %1.").arg(errorNumber);
    }
}

QString SystemErrorClause(int errorNumber) {
    QString text = SystemErrorText(errorNumber);
    // Relies on the sentences ending in a full stop: "Es una carpeta." becomes "es una carpeta".
    if (text.endsWith(u'.'))
        text.chop(1);
    // Indexing an empty string is invalid, hence the test.
    if (!text.isEmpty())
        text[0] = text[0].toLower();
    return text;
}

// Only the type bits decide, so permissions may stay in mode: octal 010644 is a named pipe.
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
    // Regular files and links land here too, so callers must rule out a regular file first.
    return QStringLiteral("un archivo especial");
}

} // namespace rtl
