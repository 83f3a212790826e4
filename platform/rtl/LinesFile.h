#pragma once
// A text file written line by line as a run builds it (Windows-1252, CR LF, no byte-order mark),
// into a file without a name in its target's folder, so that a run of millions of lines never
// holds them in memory and a run that ends any way but by its closing save (an error, a stop, a
// signal, a crash) leaves nothing behind. The closing save gives it a name and puts it in place;
// until then the target is untouched. A write that fails is kept, not raised: the run goes on, and
// the closing save reports it as its own failure.
#include "rtl/SaveSystem.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>
#include <QStringList>

namespace rtl {

class LinesFile {
public:
    explicit LinesFile(const QString& targetName);
    ~LinesFile();
    LinesFile(const LinesFile&) = delete;
    LinesFile& operator=(const LinesFile&) = delete;

    const QString& TargetName() const { return m_target; }

    void Append(const QString& line);
    void Append(const QStringList& lines);
    // Lines appended so far.
    long long LineCount() const { return m_lines; }

    // Writes what is buffered and makes it durable; the system error number of the first failure
    // of the file (its creation included), 0 when every byte is on disk.
    int Finish();
    int Error() const { return m_error; }
    // The bytes written, and their SHA-256 (hex), once Finish has written them all.
    long long Size() const { return m_size; }
    QByteArray Sha256() const;
    // The replaced file's owner and mode, given before the file is put in place.
    void TakeOwnerAndMode(const savesys::Entry& replaced);

    // Gives the finished file the name within the folder open as dirFd (the target's); the system
    // error number when it cannot (another folder or disk than the one it was made in, for one).
    int LinkInto(int dirFd, const QByteArray& name);
    int LinkInto(const savesys::Folder& folder, const QByteArray& name);

private:
    void Flush();

    QString m_target;
    savesys::TempFile m_file;
    int m_error = 0;
    QByteArray m_buffer;
    long long m_lines = 0;
    long long m_size = 0;
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
};

} // namespace rtl
