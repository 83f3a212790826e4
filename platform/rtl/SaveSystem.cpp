#include "rtl/SaveSystem.h"

#include <utility>

// What both systems' forms share: a temporary file's handle and name move as one.
namespace rtl::savesys {

TempFile::TempFile(TempFile&& o) noexcept : m_handle(o.m_handle), m_named(std::move(o.m_named)) {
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

} // namespace rtl::savesys
