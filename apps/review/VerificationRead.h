#pragma once
// The verification's reading: a written file read back from disk as a stream of lines, its
// SHA-256 on a second stream of its own, and its records split as the writers quote them.
// Of the verification's own files only; users include Verification.h.
#include "VerificationRules.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <thread>
#include <vector>

namespace hosts::verify {

// Reads a file as a stream of lines (CR LF or LF), 1 MiB at a time.
class LineReader {
public:
    explicit LineReader(const QString& path) : m_file(path) {}
    bool Open() { return m_file.open(QIODevice::ReadOnly); }
    // Why the open failed, in the system errors' one table where the system says it.
    QString OpenError() const;
    // Why a read failed.
    QString Error() const { return m_file.errorString(); }
    // The next line without its line break; a view into the reader, valid until the next call.
    bool Next(View& line);
    bool Failed() const { return m_failed; }
    qint64 Size() const { return m_size; }

private:
    static constexpr qsizetype kChunk = 1 << 20;
    QFile m_file;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    qint64 m_size = 0;
    bool m_eof = false;
    bool m_failed = false;
};

// The file's SHA-256, read as a stream of its own beside the check: the hash costs about as much
// as the reading of the rows, and the two need not wait for each other. The thread opens its own
// QFile and touches nothing else until Hex or the destructor joins it; no Qt object, signal or
// event loop is shared with the thread that made it.
class FileHash {
public:
    explicit FileHash(const QString& path);
    ~FileHash();
    FileHash(const FileHash&) = delete;
    FileHash& operator=(const FileHash&) = delete;
    // Empty when the file could not be opened.
    QByteArray Hex();

private:
    QByteArray m_hex;
    std::thread m_thread;
};

// A file read back: opened, its column row read, then its data rows one by one; the rest is the
// caller's.
struct FileRead {
    LineReader reader;
    WrittenFile facts;
    Columns columns;
    std::vector<View> row;
    QByteArray scratch;
    QByteArray joined; // a row whose quoted value holds a line break
    long long rowNo = 0;
    bool open = false;

    FileHash hash;

    FileRead(const QString& path, Findings& findings);
    // The next data row; the second column row is checked for its count only.
    bool NextRow(Findings& findings);
    // The file's facts (size, SHA-256, data rows) added to files; a read that failed on the way
    // is a finding.
    void Finish(Findings& findings, QList<WrittenFile>& files);

private:
    void Values(View line);
};

} // namespace hosts::verify
