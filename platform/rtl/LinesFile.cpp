#include "rtl/LinesFile.h"

#include "rtl/TextFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rtl {
namespace {

constexpr qsizetype kBlock = 1 << 20; // bytes written at a time

} // namespace

LinesFile::LinesFile(const QString& targetName) : m_target(targetName) {
    const QByteArray folder = QFile::encodeName(QFileInfo(targetName).absolutePath());
    m_fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (m_fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        // A disk without unnamed files: a hidden name of its own, removed however the run ends
        // but for a kill that gives no chance.
        for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
            m_named = folder + "/.nmirbto-lineas-" +
                      QByteArray::number(QRandomGenerator::system()->generate64(), 36) + ".tmp";
            m_fd = ::open(m_named.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          0666);
            if (m_fd < 0 && errno != EEXIST)
                break;
        }
        if (m_fd < 0)
            m_named.clear();
    }
    if (m_fd < 0)
        m_error = errno ? errno : EIO;
    m_buffer.reserve(kBlock + 4096);
}

LinesFile::~LinesFile() {
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_named.isEmpty())
        ::unlink(m_named.constData());
}

void LinesFile::Append(const QString& line) {
    ++m_lines;
    if (m_error)
        return;
    m_buffer += ToFilesCodePage(line);
    m_buffer += "\r\n";
    if (m_buffer.size() >= kBlock)
        Flush();
}

void LinesFile::Append(const QStringList& lines) {
    for (const QString& line : lines)
        Append(line);
}

void LinesFile::Flush() {
    const char* p = m_buffer.constData();
    qsizetype left = m_buffer.size();
    while (left > 0 && !m_error) {
        const ssize_t n = ::write(m_fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            m_error = n < 0 ? errno : ENOSPC;
        else {
            p += n;
            left -= n;
        }
    }
    m_buffer.clear();
}

int LinesFile::Finish() {
    if (!m_error)
        Flush();
    // The bytes reach the disk before the rename: a full disk may show only here.
    if (!m_error && ::fsync(m_fd) != 0)
        m_error = errno;
    return m_error;
}

int LinesFile::LinkInto(int dirFd, const QByteArray& name) {
    if (m_error)
        return m_error;
    if (!m_named.isEmpty()) {
        if (::renameat(AT_FDCWD, m_named.constData(), dirFd, name.constData()) != 0)
            return errno;
        m_named.clear();
        return 0;
    }
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", m_fd);
    if (::linkat(AT_FDCWD, self, dirFd, name.constData(), AT_SYMLINK_FOLLOW) != 0)
        return errno;
    return 0;
}

} // namespace rtl
