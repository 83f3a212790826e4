#pragma once
// A shared library loaded at run time and its entry points found by name. The one place that
// knows the platform's loader: its forms are posix/DynamicLibrary.cpp (dlopen) and
// win32/DynamicLibrary.cpp (LoadLibraryW).
#include <QString>

namespace win {

class DynamicLibrary {
public:
    DynamicLibrary() = default;
    ~DynamicLibrary();
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // Raises rtl::Exception naming the file and the loader's reason.
    void Load(const QString& path);
    void Unload();
    bool Loaded() const { return m_handle != nullptr; }
    // Raises rtl::Exception when the library has no entry of that name.
    void* Symbol(const char* name) const;

    template <typename Fn> Fn Entry(const char* name) const {
        return reinterpret_cast<Fn>(Symbol(name));
    }

    // The folder of the loaded library or program that holds address; empty when unknown.
    static QString FolderOf(const void* address);

private:
    // The platform's loader; Open gives null and the loader's reason when it fails.
    static void* Open(const QString& path, QString& reason);
    static void Close(void* handle);
    static void* Find(void* handle, const char* name);

    void* m_handle = nullptr;
    QString m_path;
};

} // namespace win
