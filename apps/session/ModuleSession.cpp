#include "ModuleSession.h"

#include "ConnectionSettings.h"
#include "RunHistory.h"

#include "rtl/Errors.h"
#include "rtl/TextFile.h"
#include "vcl/Handles.h"

#include <QWidget>

namespace hosts {

namespace {

const char16_t* Utf16(const QString& text) {
    // QString keeps its characters zero-terminated.
    return reinterpret_cast<const char16_t*>(text.utf16());
}

QString Identity(nmirbto::GetServerWFn getter) {
    const char16_t* value = nullptr;
    getter(&value);
    return value ? QString::fromUtf16(value) : QString();
}

} // namespace

ModuleSession::~ModuleSession() = default;

void ModuleSession::LoadLibrary(const QString& path) {
    m_library.Load(path);
    m_entries = nmirbto::Entries::From(m_library);
    m_loaded = true;
}

const nmirbto::Entries& ModuleSession::Checked() const {
    if (!m_loaded)
        throw rtl::Exception(QStringLiteral("el módulo no está cargado"));
    return m_entries;
}

QWidget* ModuleSession::Open(const SessionOptions& session, const QString& password,
                             const QString& versionAndDate) {
    const nmirbto::Entries& e = Checked();
    if (m_open)
        throw rtl::Exception(QStringLiteral("el módulo ya está abierto"));
    // No run of the module may save over the hosts' connection settings, nor over the history
    // that warns before a month goes twice.
    rtl::ProtectFromSaves(ConnectionSettingsPath(), false);
    rtl::ProtectFromSaves(RunHistory::DefaultPath(), true,
                          QStringLiteral("Es el historial de corridas."),
                          QStringLiteral("Es un archivo de trabajo del historial de corridas."));
    // The session's own database, also for the hosts' saves before any run (a screenshot).
    if (session.protocol.compare(QStringLiteral("sqlite"), Qt::CaseInsensitive) == 0)
        rtl::ProtectFromSaves(session.server, true);
    // A load that fails half-way leaves what it created; the unload frees that too.
    m_open = true;
    // The strings live until the call returns; the module copies what it keeps.
    m_handle = e.VOpLoadDllW(0, Utf16(session.protocol), Utf16(session.alias),
                             Utf16(session.server), Utf16(session.user), Utf16(password),
                             Utf16(session.company), Utf16(session.params), Utf16(versionAndDate));
    QWidget* form = vcl::WidgetFromHandle(m_handle);
    if (!form)
        throw rtl::Exception(
            QStringLiteral("el módulo devolvió el manejador %1, que no es de ninguna ventana")
                .arg(m_handle));
    return form;
}

QWidget* ModuleSession::MainForm() const {
    return m_open ? vcl::WidgetFromHandle(m_handle) : nullptr;
}

QString ModuleSession::ServerGuidNet() const {
    return Identity(Checked().getServerGuidNetW);
}

QString ModuleSession::ServerNameNet() const {
    return Identity(Checked().getServerNameNetW);
}

QString ModuleSession::ServerPublicToken() const {
    return Identity(Checked().getServerPublicTW);
}

void ModuleSession::Resize(int width, int height) {
    if (m_open)
        Checked().CambiarTamano(width, height);
}

QString ModuleSession::Close() noexcept {
    if (!m_open)
        return {};
    m_open = false;
    m_handle = 0;
    try {
        m_entries.VOpUnLoadDll();
    } catch (const std::exception& e) {
        return rtl::ExceptionMessage(e);
    } catch (...) {
        return QStringLiteral("error desconocido");
    }
    return {};
}

} // namespace hosts
