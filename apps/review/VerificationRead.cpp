/*
 * Turns a file on disk into records while a second thread hashes the same path. FileRead's
 * constructor starts both and reads the column row, NextRow then yields data rows until the lines
 * run out, and Finish collects size, hash and row count. Finish belongs after the last NextRow,
 * because size and row count cover only what has been read by then. The views in row last only
 * until the next row is read.
 */
#include "VerificationRead.h"

#include "Sha256.h"

#include "os/PathKind.h"
#include "rtl/Csv.h"
#include "rtl/SystemErrors.h"

#include <QFileInfo>
#include <cerrno>
#include <sys/stat.h>

#include <algorithm>

namespace hosts::verify {

// Asks the system about the path first and falls back on Qt's text only when the path exists and
// is no directory.
QString LineReader::OpenError() const {
    const os::PathKind kind = os::KindOfPath(QFileInfo(m_file.fileName()).absoluteFilePath());
    // The table words ENOENT for a save into a missing folder; here the file itself is gone.
    if (kind.error == ENOENT)
        return QStringLiteral("el archivo no existe");
    if (kind.error)
        return rtl::SystemErrorClause(kind.error);
    if (S_ISDIR(kind.mode))
        return rtl::SystemErrorClause(EISDIR);
    return m_file.errorString();
}

bool LineReader::Next(View& line) {
    for (;;) {
        const qsizetype end = m_buffer.indexOf('\n', m_pos);
        if (end >= 0) {
            qsizetype len = end - m_pos;
            if (len > 0 && m_buffer[end - 1] == '\r')
                --len;
            line = View(m_buffer.constData() + m_pos, len);
            m_pos = end + 1;
            return true;
        }
        if (m_eof) {
            if (m_pos >= m_buffer.size())
                return false;
            line = View(m_buffer.constData() + m_pos, m_buffer.size() - m_pos);
            m_pos = m_buffer.size();
            return true;
        }
        // No full line is left: the unfinished one moves to the front and a chunk is read behind
        // it, so a line or a CR LF split between chunks is found whole on the next turn. This
        // shift is what invalidates the view given before.
        m_buffer.remove(0, m_pos);
        m_pos = 0;
        const qsizetype had = m_buffer.size();
        m_buffer.resize(had + kChunk);
        const qint64 got = m_file.read(m_buffer.data() + had, kChunk);
        m_buffer.resize(had + std::max<qint64>(got, 0));
        if (got > 0) {
            m_size += got;
        } else {
            // A failed read ends the stream as the end of the file does, after handing out what is
            // buffered; m_failed is what tells Finish the difference.
            m_eof = true;
            m_failed = got < 0;
        }
    }
}

// The thread starts while the members are being set up, so m_hex must stay declared before
// m_thread: it then exists before the thread writes it.
FileHash::FileHash(const QString& path)
    : m_thread([this, path] {
          QFile file(path);
          if (!file.open(QIODevice::ReadOnly))
              return;
          Sha256 hash;
          QByteArray chunk(1 << 20, Qt::Uninitialized);
          qint64 got;
          while ((got = file.read(chunk.data(), chunk.size())) > 0)
              hash.Add(chunk.constData(), size_t(got));
          m_hex = hash.Result().toHex();
      }) {}

FileHash::~FileHash() {
    // Needed when Hex was not called, as after a failed open: destroying a std::thread still
    // joinable ends the program.
    if (m_thread.joinable())
        m_thread.join();
}

QByteArray FileHash::Hex() {
    if (m_thread.joinable())
        m_thread.join();
    return m_hex;
}

FileRead::FileRead(const QString& path, Findings& findings) : reader(path), hash(path) {
    facts.path = path;
    open = reader.Open();
    if (!open) {
        findings.Whole({}, QStringLiteral("no se pudo leer el archivo: ") + reader.OpenError(),
                       Severity::Rejects);
        return;
    }
    View line;
    if (!reader.Next(line)) {
        findings.Whole({}, QStringLiteral("el archivo está vacío"), Severity::Rejects);
        open = false;
        return;
    }
    rowNo = 1;
    rtl::SplitCsvRecord(line, row, scratch);
    columns.Read(row);
}

// The line's values, joined with the lines that follow while a quoted value is open.
void FileRead::Values(View line) {
    if (rtl::SplitCsvRecord(line, row, scratch))
        return;
    // Copied before reading on, since the next call to the reader invalidates line. Each further
    // line is appended and the whole record split again.
    joined = line.toByteArray();
    View more;
    while (reader.Next(more)) {
        joined += '\n';
        joined += more;
        if (rtl::SplitCsvRecord(joined, row, scratch))
            return;
    }
    // The file ends inside a quoted value: its values as far as they go.
    joined += '"';
    rtl::SplitCsvRecord(joined, row, scratch);
}

bool FileRead::NextRow(Findings& findings) {
    View line;
    while (reader.Next(line)) {
        ++rowNo;
        // Asked before the values: joining the lines of a quoted line break reads on, and the
        // line's bytes may move.
        const bool quoted = line.contains('"');
        Values(line);
        // The second column row is no data, so it is not returned to the caller.
        if (rowNo == 2) {
            ColumnCountOk(row, columns, rowNo, findings);
            continue;
        }
        if (quoted)
            CheckLineBreaks(row, columns, rowNo, findings);
        return true;
    }
    return false;
}

void FileRead::Finish(Findings& findings, QList<WrittenFile>& files) {
    if (reader.Failed())
        findings.Whole(
            {}, QStringLiteral("no se pudo leer el archivo hasta el final: ") + reader.Error(),
            Severity::Rejects);
    facts.size = reader.Size();
    facts.sha256 = hash.Hex();
    // rowNo counts records, not physical lines, and includes both column rows: 7 gives 5 data
    // rows, and a file with just its first row gives 0.
    facts.lines = std::max<long long>(0, rowNo - 2);
    files << facts;
}

} // namespace hosts::verify
