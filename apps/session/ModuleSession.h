#pragma once
// CNmIRbto.odvl as a host holds it: the library, its twelve entries, one load with a session and
// the unload. The object must outlive the Qt application, since the module's code runs while Qt
// tears down its widgets; Close must run before the Qt application goes, and the destructor does
// not run it.
#include "CommandLine.h"

#include "nmirbto/CNmIRbtoApi.h"
#include "win/DynamicLibrary.h"

#include <QString>

class QWidget;

namespace hosts {

class ModuleSession {
public:
    ModuleSession() = default;
    ModuleSession(const ModuleSession&) = delete;
    ModuleSession& operator=(const ModuleSession&) = delete;
    ~ModuleSession();

    // Loads the library and finds its entries. Raises rtl::Exception.
    void LoadLibrary(const QString& path);
    // The twelve entries, for a caller that makes the calls itself (the tests of the entries).
    const nmirbto::Entries& Entries() const { return Checked(); }

    // VOpLoadDllW with the session; returns the main form's widget. Errors of the module leave
    // the call as they come (rtl::Exception and kin).
    QWidget* Open(const SessionOptions& session, const QString& password,
                  const QString& versionAndDate);
    bool IsOpen() const { return m_open; }
    QWidget* MainForm() const;

    // The identity values of the module's application server (the W getters).
    QString ServerGuidNet() const;
    QString ServerNameNet() const;
    QString ServerPublicToken() const;

    // The area the module's main form gets (CambiarTamano).
    void Resize(int width, int height);

    // VOpUnLoadDll once, if a load was made (also one that failed half-way); never raises: what
    // the unload raised is returned as text.
    QString Close() noexcept;

private:
    const nmirbto::Entries& Checked() const;

    win::DynamicLibrary m_library;
    nmirbto::Entries m_entries;
    bool m_loaded = false;
    bool m_open = false;
    win::HWND32 m_handle = 0;
};

} // namespace hosts
