/*
 * Judges a file by its permission bits: exactly 0600 passes, while even the stricter 0400 is
 * reported, as "mode 400".
 */
#include "support/UserOnly.h"

#include <QFile>
#include <sys/stat.h>

namespace testenv {

QString OthersMayUse(const QString& path) {
    struct stat st {};
    if (stat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("no stat");
    if ((st.st_mode & 0777) != 0600)
        return QStringLiteral("mode %1").arg(st.st_mode & 0777, 0, 8);
    return QString();
}

} // namespace testenv
