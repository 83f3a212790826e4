/*
 * Wraps the platform's loader around a single handle, which Load replaces, Symbol searches and the
 * destructor releases. Pointers from Symbol hold only while the library stays loaded.
 */
#include "win/DynamicLibrary.h"

#include "rtl/Errors.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace win {

DynamicLibrary::~DynamicLibrary() {
    Unload();
}

void DynamicLibrary::Load(const QString& path) {
    // The old library goes first, so a failed load leaves nothing loaded.
    Unload();
#if defined(_WIN32)
    m_handle = reinterpret_cast<void*>(LoadLibraryW(reinterpret_cast<LPCWSTR>(path.utf16())));
    // Read straight after the failed call, before another system call can replace the code.
    const QString reason = m_handle ? QString() : QStringLiteral("código %1").arg(GetLastError());
#else
    // RTLD_NOW resolves undefined symbols here, so a missing one fails the load instead of a later
    // call.
    m_handle = dlopen(path.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    const QString reason = m_handle ? QString() : QString::fromLocal8Bit(dlerror());
#endif
    if (!m_handle)
        throw rtl::Exception(
            QStringLiteral("No se pudo cargar el módulo \"%1\": %2").arg(path, reason));
    m_path = path;
}

void DynamicLibrary::Unload() {
    if (!m_handle)
        return;
#if defined(_WIN32)
    FreeLibrary(reinterpret_cast<HMODULE>(m_handle));
#else
    dlclose(m_handle);
#endif
    // Makes a repeated Unload, such as the destructor's, do nothing.
    m_handle = nullptr;
}

void* DynamicLibrary::Symbol(const char* name) const {
    void* entry = nullptr;
    if (m_handle) {
#if defined(_WIN32)
        entry = reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(m_handle), name));
#else
        entry = dlsym(m_handle, name);
#endif
    }
    // With no library loaded entry is still null and raises the same exception.
    if (!entry)
        throw rtl::Exception(QStringLiteral("El módulo \"%1\" no tiene la entrada %2")
                                 .arg(m_path, QString::fromLatin1(name)));
    return entry;
}

} // namespace win
