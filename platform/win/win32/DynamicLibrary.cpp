#include "win/DynamicLibrary.h"

#include <QFileInfo>
#include <windows.h>

namespace win {

void* DynamicLibrary::Open(const QString& path, QString& reason) {
    // The library's own folder first for the DLLs it imports, as the loader of a program does
    // for the program's folder; never the current folder.
    const QString native = QFileInfo(path).absoluteFilePath().replace(u'/', u'\\');
    HMODULE module = LoadLibraryExW(reinterpret_cast<LPCWSTR>(native.utf16()), nullptr,
                                    LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module) {
        reason = QStringLiteral("código %1").arg(GetLastError());
        return nullptr;
    }
    // The module's texts end up in process-wide state that outlives an unload (the session
    // globals, Qt's font cache), so a library once loaded stays mapped, as the Linux build links
    // the module to stay.
    HMODULE pinned = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                       reinterpret_cast<LPCWSTR>(module), &pinned);
    return reinterpret_cast<void*>(module);
}

void DynamicLibrary::Close(void* handle) {
    FreeLibrary(reinterpret_cast<HMODULE>(handle));
}

void* DynamicLibrary::Find(void* handle, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(handle), name));
}

QString DynamicLibrary::FolderOf(const void* address) {
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(address), &module))
        return QString();
    wchar_t name[32768];
    const DWORD n = GetModuleFileNameW(module, name, DWORD(std::size(name)));
    if (n == 0 || n >= std::size(name))
        return QString();
    return QFileInfo(QString::fromWCharArray(name, int(n))).absolutePath();
}

} // namespace win
