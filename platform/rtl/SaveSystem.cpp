/*
 * Moves a temporary file's handle between objects, and builds and parses the hidden names such
 * files carry, so the process id put into a name can be read back.
 */
#include "rtl/SaveSystem.h"

#include <QList>
#include <QRandomGenerator>
#include <utility>

// What both systems' forms share: a temporary file's handle and name move as one.
namespace rtl::savesys {

TempFile::TempFile(TempFile&& o) noexcept : m_handle(o.m_handle), m_named(std::move(o.m_named)) {
    // IsOpen takes -1 as no file, so the handle keeps one owner.
    o.m_handle = -1;
    o.m_named.clear();
}

TempFile& TempFile::operator=(TempFile&& o) noexcept {
    if (this != &o) {
        this->~TempFile();
        m_handle = o.m_handle;
        m_named = std::move(o.m_named);
        o.m_handle = -1;
        o.m_named.clear();
    }
    return *this;
}

QByteArray NewTempName(const char* kind) {
    return QByteArray(".nmirbto-") + kind + '-' + QByteArray::number(ProcessId()) + '-' +
           QByteArray::number(QRandomGenerator::system()->generate64(), 36) + ".tmp";
}

long long MakerOfTempName(const QByteArray& name) {
    if (!name.startsWith(".nmirbto-") || !name.endsWith(".tmp"))
        return 0;
    // ".nmirbto-a-1234-k9x.tmp" gives four parts, parts[2] being 1234; a kind holding '-' would
    // give five and return 0.
    const QList<QByteArray> parts = name.chopped(4).split('-');
    if (parts.size() != 4)
        return 0;
    bool ok = false;
    const long long id = parts[2].toLongLong(&ok);
    return ok ? id : 0;
}

} // namespace rtl::savesys
