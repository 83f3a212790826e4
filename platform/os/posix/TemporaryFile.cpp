/*
 * Creates a temporary file that has no name left by the time the caller gets it.
 */
#include "os/TemporaryFile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace os {

// A file without a name in the temporary folder ($TMPDIR).
std::FILE* UnnamedTemporaryFile() {
    const QByteArray folder = QFile::encodeName(QDir::tempPath());
    int fd = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        // If O_TMPFILE fails, for instance on a file system without it, a named file is made and
        // unlinked at once; its data lasts until the descriptor closes.
        QByteArray name = folder + "/nmirbto-XXXXXX";
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0)
            return nullptr;
        ::unlink(name.constData());
    }
    std::FILE* file = ::fdopen(fd, "w+b");
    if (!file)
        ::close(fd);
    return file;
}

} // namespace os
