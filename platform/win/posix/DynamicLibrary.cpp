/*
 * Carries out the loader steps of DynamicLibrary with dlopen and its companions, and finds a
 * loaded file's folder from an address inside it.
 */
#include "win/DynamicLibrary.h"

#include <QFileInfo>
#include <dlfcn.h>

namespace win {

void* DynamicLibrary::Open(const QString& path, QString& reason) {
    // RTLD_NOW makes an unresolved function fail here, with a reason, not at its first call.
    void* handle = dlopen(path.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        reason = QString::fromLocal8Bit(dlerror());
    return handle;
}

void DynamicLibrary::Close(void* handle) {
    dlclose(handle);
}

void* DynamicLibrary::Find(void* handle, const char* name) {
    return dlsym(handle, name);
}

QString DynamicLibrary::FolderOf(const void* address) {
    Dl_info info{};
    if (dladdr(address, &info) && info.dli_fname)
        return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
    return QString();
}

} // namespace win
