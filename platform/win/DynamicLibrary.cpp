/*
 * Holds at most one library handle: loading replaces it, lookups go through it, and destruction
 * closes it.
 */
#include "win/DynamicLibrary.h"

#include "rtl/Errors.h"

namespace win {

DynamicLibrary::~DynamicLibrary() {
    Unload();
}

void DynamicLibrary::Load(const QString& path) {
    // The old library goes first, so a failed load leaves none loaded.
    Unload();
    QString reason;
    m_handle = Open(path, reason);
    if (!m_handle)
        throw rtl::Exception(
            QStringLiteral("No se pudo cargar el módulo \"%1\": %2").arg(path, reason));
    m_path = path;
}

void DynamicLibrary::Unload() {
    if (!m_handle)
        return;
    Close(m_handle);
    m_handle = nullptr;
}

void* DynamicLibrary::Symbol(const char* name) const {
    void* entry = m_handle ? Find(m_handle, name) : nullptr;
    // With nothing loaded, this raises the same error as a missing entry.
    if (!entry)
        throw rtl::Exception(QStringLiteral("El módulo \"%1\" no tiene la entrada %2")
                                 .arg(m_path, QString::fromLatin1(name)));
    return entry;
}

} // namespace win
