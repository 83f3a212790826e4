#pragma once
// A shared library loaded at run time and its entry points found by name. The one place that
// knows the platform's loader (dlopen here, LoadLibrary on Windows).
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

private:
    void* m_handle = nullptr;
    QString m_path;
};

} // namespace win
