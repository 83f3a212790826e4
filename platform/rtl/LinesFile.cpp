/*
 * Collects encoded lines in a buffer and writes them to the temporary file in blocks of about 1
 * MiB, hashing the bytes as they go. The first error is kept in m_error and turns later writes
 * into no-ops. Finish must run before LinkInto, which does not write out what is still buffered.
 */
#include "rtl/LinesFile.h"

#include "rtl/Windows1252.h"

#include <QFile>
#include <QFileInfo>

namespace rtl {
namespace {

constexpr qsizetype kBlock = 1 << 20; // bytes written at a time

} // namespace

LinesFile::LinesFile(const QString& targetName) : m_target(targetName) {
    m_error = savesys::TempFile::CreateBeside(
        QFile::encodeName(QFileInfo(targetName).absolutePath()), m_file);
    m_buffer.reserve(kBlock + 4096);
}

LinesFile::~LinesFile() = default;

void LinesFile::Append(const QString& line) {
    // Counted before the error check, so the count stays right after a failed write.
    ++m_lines;
    if (m_error)
        return;
    m_buffer += ToWindows1252(line);
    m_buffer += "\r\n";
    if (m_buffer.size() >= kBlock)
        Flush();
}

void LinesFile::Append(const QStringList& lines) {
    for (const QString& line : lines)
        Append(line);
}

void LinesFile::Flush() {
    if (!m_error)
        m_error = m_file.Write(m_buffer.constData(), m_buffer.size());
    if (!m_error) {
        // Size and hash cover just the blocks written without error.
        m_hash.addData(m_buffer);
        m_size += m_buffer.size();
    }
    // Cleared after a failure too, so the buffer cannot keep growing.
    m_buffer.clear();
}

QByteArray LinesFile::Sha256() const {
    return m_hash.result().toHex();
}

int LinesFile::Finish() {
    if (!m_error)
        Flush();
    // The bytes reach the disk before the rename: a full disk may show only here.
    if (!m_error)
        m_error = m_file.Flush();
    return m_error;
}

void LinesFile::TakeOwnerAndMode(const savesys::Entry& replaced) {
    // The file is not open when its creation failed.
    if (m_file.IsOpen())
        m_file.TakeOwnerAndMode(replaced);
}

int LinesFile::LinkInto(const savesys::Folder& folder, const QByteArray& name) {
    if (m_error)
        return m_error;
    return m_file.NameIn(folder, name);
}

int LinesFile::LinkInto(int dirFd, const QByteArray& name) {
    savesys::Folder folder(dirFd);
    const int err = LinkInto(folder, name);
    folder.Release(); // the caller's descriptor
    return err;
}

} // namespace rtl
