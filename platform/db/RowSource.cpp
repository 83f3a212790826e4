/*
 * Hands out a result's rows packet by packet, from memory or through a temporary file. The spooled
 * source is filled first, by Add and then EndOfRows, which rewinds the file so that NextPacket can
 * read it in sequence. The packet spool mixes writes and reads on one file, so it seeks before
 * each and remembers where reading stopped.
 */
#include "db/RowSource.h"

#include "rtl/Errors.h"
#include "rtl/SystemErrors.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace db {
namespace {

// Reads errno, so it must run before another call can change it.
QString SpoolFailure() {
    return QStringLiteral("No se pudo guardar el resultado en un archivo temporal. %1")
        .arg(rtl::SystemErrorText(errno));
}

// A file without a name in the temporary folder ($TMPDIR): nothing is left behind however the
// process ends.
std::FILE* UnnamedTemporaryFile() {
    const QByteArray folder = QFile::encodeName(QDir::tempPath());
    int fd = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        // Not every file system supports O_TMPFILE; here the name is removed at once and the open
        // descriptor keeps the data.
        QByteArray name = folder + "/nmirbto-XXXXXX";
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0)
            return nullptr;
        ::unlink(name.constData());
    }
    std::FILE* file = ::fdopen(fd, "w+b");
    // fdopen takes over the descriptor only when it succeeds.
    if (!file)
        ::close(fd);
    return file;
}

} // namespace

WholeRowSource::WholeRowSource(std::shared_ptr<const RowSet> rows)
    : m_rows(std::move(rows)), m_count(m_rows ? m_rows->RowCount() : 0) {}

std::shared_ptr<const RowSet> WholeRowSource::NextPacket(int) {
    // The move leaves m_rows null, so the second call ends the result; m_count was taken earlier
    // for that reason.
    return std::move(m_rows);
}

SpooledRowSource::SpooledRowSource() = default;

SpooledRowSource::~SpooledRowSource() {
    if (m_file)
        std::fclose(m_file);
}

void SpooledRowSource::Add(std::shared_ptr<RowSet> packet) {
    m_count += packet->RowCount();
    // A packet is written only when its successor arrives: after three Adds, two are in the file
    // and the third is in memory.
    if (m_pending) {
        if (!m_file) {
            m_file = UnnamedTemporaryFile();
            if (!m_file)
                throw rtl::Exception(SpoolFailure());
        }
        if (!m_pending->WriteTo(m_file))
            throw rtl::Exception(SpoolFailure());
        ++m_packets;
    }
    m_pending = std::move(packet);
}

void SpooledRowSource::EndOfRows() {
    if (m_file && (std::fflush(m_file) != 0 || std::fseek(m_file, 0, SEEK_SET) != 0))
        throw rtl::Exception(SpoolFailure());
}

std::shared_ptr<const RowSet> SpooledRowSource::NextPacket(int) {
    if (m_read < m_packets) {
        ++m_read;
        m_first = false;
        std::shared_ptr<RowSet> packet = RowSet::ReadFrom(m_file);
        if (!packet)
            throw rtl::Exception(
                QStringLiteral("No se pudo leer el resultado guardado en un archivo temporal"));
        return packet;
    }
    if (m_pending) {
        // The last packet stays in memory; an empty result still gives its columns.
        auto last = std::move(m_pending);
        m_pending.reset();
        // An empty last packet is dropped when others went before it.
        if (last->RowCount() > 0 || m_first) {
            m_first = false;
            return last;
        }
    }
    m_first = false;
    return nullptr;
}

PacketSpool::~PacketSpool() {
    if (m_file)
        std::fclose(m_file);
}

void PacketSpool::Add(const RowSet& packet) {
    if (!m_file && !(m_file = UnnamedTemporaryFile()))
        throw rtl::Exception(SpoolFailure());
    // Next may have left the position mid-file, and C requires a seek between reading and writing
    // a stream. The flush brings a failed write to light here.
    if (std::fseek(m_file, 0, SEEK_END) != 0 || !packet.WriteTo(m_file) || std::fflush(m_file) != 0)
        throw rtl::Exception(SpoolFailure());
    ++m_written;
}

std::shared_ptr<RowSet> PacketSpool::Next() {
    if (!HasUnread())
        return nullptr;
    std::shared_ptr<RowSet> packet;
    if (std::fseek(m_file, m_readOffset, SEEK_SET) == 0)
        packet = RowSet::ReadFrom(m_file);
    if (!packet)
        throw rtl::Exception(
            QStringLiteral("No se pudo leer el resultado guardado en un archivo temporal"));
    m_readOffset = std::ftell(m_file);
    ++m_read;
    return packet;
}

} // namespace db
