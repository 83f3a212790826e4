/*
 * Reads the settings file after checking its type, owner and access list, and gives a saved file a
 * list that passes the check. ReadSettingsFile asks one open handle for type, security and bytes,
 * so the file read is the one checked even if the path comes to name another. MayWrite decides
 * which accounts are acceptable, for the owner directly and for the access list through
 * OtherWriter. A missing file gives an empty optional; refusals and read errors are thrown with
 * the path in front.
 */
#include "os/SettingsFile.h"

#include "os/SettingsRead.h"

#include "rtl/Errors.h"

#include <QDir>
#include <aclapi.h>
#include <memory>
#include <sddl.h>
#include <windows.h>

namespace os {

namespace {

rtl::Exception Bad(const QString& path, const QString& what) {
    return rtl::Exception(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), what));
}

struct HandleCloser {
    void operator()(void* h) const { CloseHandle(h); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// Security descriptors from the calls below are allocated by the system and must be released with
// LocalFree.
struct LocalFreer {
    void operator()(void* p) const { LocalFree(p); }
};

// "DOMINIO\nombre" as the system names the account, else the SID's text.
QString AccountName(PSID sid) {
    // A name too long for these buffers makes the lookup fail, as does an account that no longer
    // exists; the SID's text is used then.
    wchar_t name[256], domain[256];
    DWORD nameLen = 256, domainLen = 256;
    SID_NAME_USE use{};
    // An account without a domain is shown by its bare name, with no leading backslash.
    if (LookupAccountSidW(nullptr, sid, name, &nameLen, domain, &domainLen, &use))
        return domainLen ? QString::fromWCharArray(domain) + u'\\' + QString::fromWCharArray(name)
                         : QString::fromWCharArray(name);
    LPWSTR text = nullptr;
    if (ConvertSidToStringSidW(sid, &text)) {
        const QString s = QString::fromWCharArray(text);
        LocalFree(text);
        return s;
    }
    return QStringLiteral("(desconocido)");
}

// The account this process runs as.
std::unique_ptr<BYTE[]> ProcessUser() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return nullptr;
    Handle closer(token);
    DWORD size = 0;
    // This call is expected to fail and only reports the size needed, since a SID varies in
    // length.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    auto buffer = std::make_unique<BYTE[]>(size ? size : 1);
    if (!GetTokenInformation(token, TokenUser, buffer.get(), size, &size))
        return nullptr;
    return buffer;
}

bool IsWellKnown(PSID sid, WELL_KNOWN_SID_TYPE type) {
    return IsWellKnownSid(sid, type) != FALSE;
}

// The user, the machine's administrators and the system itself: whoever else may write the file
// could send the password to a server of their choosing.
bool MayWrite(PSID sid, PSID user) {
    // The Owner Rights SID stands for whoever owns the file, so accepting it relies on
    // ReadSettingsFile having checked the owner before the list.
    return EqualSid(sid, user) || IsWellKnown(sid, WinBuiltinAdministratorsSid) ||
           IsWellKnown(sid, WinLocalSystemSid) || IsWellKnown(sid, WinCreatorOwnerRightsSid);
}

// DELETE, WRITE_DAC and WRITE_OWNER count as writing because they let an account replace the file
// or grant itself the rest. A plain read grant, 0x120089, shares no bit with this mask.
constexpr ACCESS_MASK kWriting = FILE_WRITE_DATA | FILE_APPEND_DATA | WRITE_DAC | WRITE_OWNER |
                                 DELETE | GENERIC_WRITE | GENERIC_ALL;

// The first account other than those that the access list lets write (or change the list); empty
// when there is none. A missing list lets everybody do everything.
QString OtherWriter(PACL dacl, PSID user) {
    // A missing list is not an empty one: with AceCount 0 nobody is granted anything, the loop
    // does not run and the result is empty.
    if (!dacl)
        return QStringLiteral("Todos");
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* raw = nullptr;
        if (!GetAce(dacl, i, &raw))
            continue;
        const auto* header = static_cast<const ACE_HEADER*>(raw);
        // An inherit-only entry is there to be passed on to children and grants nothing on this
        // object.
        if (header->AceFlags & INHERIT_ONLY_ACE)
            continue;
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE &&
            header->AceType != ACCESS_ALLOWED_CALLBACK_ACE_TYPE)
            continue; // denials only take away
        // Both accepted types start with the same header, mask and SID, so one struct reads
        // either. SidStart is just the first part of the SID, which runs on past the struct.
        auto* ace = static_cast<ACCESS_ALLOWED_ACE*>(raw);
        PSID sid = reinterpret_cast<PSID>(&ace->SidStart);
        if ((ace->Mask & kWriting) && !MayWrite(sid, user))
            return AccountName(sid);
    }
    return QString();
}

} // namespace

std::optional<QByteArray> ReadSettingsFile(const QString& path, qint64 maxBytes) {
    const QString native = QDir::toNativeSeparators(path);
    const auto* wide = reinterpret_cast<LPCWSTR>(native.utf16());
    // Attributes come first because CreateFileW, without FILE_FLAG_BACKUP_SEMANTICS, answers a
    // folder with access denied, and the message would then blame permissions.
    const DWORD attributes = GetFileAttributesW(wide);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return std::nullopt;
        if (error == ERROR_ACCESS_DENIED)
            throw Bad(path, QStringLiteral("no tiene permiso para leerlo"));
        throw Bad(path, QStringLiteral("no se puede abrir (error %1 del sistema)").arg(error));
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        throw Bad(path, QStringLiteral("es una carpeta, no un archivo de texto con la conexión; "
                                       "bórrela y guarde la conexión de nuevo"));
    // READ_CONTROL is what lets GetSecurityInfo read the owner and the access list through this
    // handle.
    HANDLE raw = CreateFileW(wide, GENERIC_READ | READ_CONTROL,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (raw == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // The file can vanish between the two calls; that still counts as having no settings file.
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return std::nullopt;
        if (error == ERROR_ACCESS_DENIED)
            throw Bad(path, QStringLiteral("no tiene permiso para leerlo"));
        if (error == ERROR_SHARING_VIOLATION)
            throw Bad(path, QStringLiteral("otro programa lo tiene abierto; ciérrelo y vuelva a "
                                           "intentarlo"));
        throw Bad(path, QStringLiteral("no se puede abrir (error %1 del sistema)").arg(error));
    }
    // From here on, each return or throw closes the handle.
    Handle file(raw);
    if (GetFileType(raw) != FILE_TYPE_DISK)
        throw Bad(path, QStringLiteral("es un dispositivo, no un archivo de texto con la conexión; "
                                       "bórrelo y guarde la conexión de nuevo"));

    // owner and dacl will point into descriptor, so they are not freed on their own and are valid
    // only while freeDescriptor lives.
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD got =
        GetSecurityInfo(raw, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                        &owner, nullptr, &dacl, nullptr, &descriptor);
    if (got != ERROR_SUCCESS)
        throw Bad(path,
                  QStringLiteral("no se pueden leer sus permisos (error %1 del sistema)").arg(got));
    std::unique_ptr<void, LocalFreer> freeDescriptor(descriptor);
    const std::unique_ptr<BYTE[]> token = ProcessUser();
    if (!token)
        throw Bad(path, QStringLiteral("no se sabe con qué usuario corre este programa (error %1 "
                                       "del sistema)")
                            .arg(GetLastError()));
    // The SID lies inside token's buffer, so token has to outlive user.
    PSID user = reinterpret_cast<TOKEN_USER*>(token.get())->User.Sid;
    const QString me = AccountName(user);
    // The fix: the access list of a file saved in the user's folder, which lets only the user,
    // the administrators and the system in.
    const QString fix = QStringLiteral("icacls \"%1\" /inheritance:r /grant:r \"%2:F\" "
                                       "*S-1-5-32-544:F *S-1-5-18:F")
                            .arg(native, me);
    // The owner is judged as well as the list, because ownership normally carries the right to
    // change the list.
    if (owner && !MayWrite(owner, user))
        throw Bad(path, QStringLiteral("pertenece al usuario %1, no a usted (%2), y podría llevar "
                                       "su contraseña a otro servidor; si es suyo, tómelo a su "
                                       "nombre (como administrador: takeown /f \"%3\", y luego %4) "
                                       "o bórrelo y guarde la conexión de nuevo")
                            .arg(AccountName(owner), me, native, fix));
    if (const QString other = OtherWriter(dacl, user); !other.isEmpty())
        throw Bad(path, QStringLiteral("otros usuarios pueden modificarlo (%1 tiene permiso de "
                                       "escritura) y llevar su contraseña a otro servidor; "
                                       "quíteles la escritura: %2")
                            .arg(other, fix));

    LARGE_INTEGER size{};
    // A size that cannot be had is no error here: -1 is passed on, and maxBytes still goes with
    // it.
    const qint64 known = GetFileSizeEx(raw, &size) ? size.QuadPart : -1;
    // At the end of the file ReadFile succeeds with zero bytes, so 0 is returned; only a failed
    // call throws.
    const auto readSome = [&](char* into, qint64 room) -> qint64 {
        DWORD n = 0;
        if (!ReadFile(raw, into, static_cast<DWORD>(room), &n, nullptr))
            throw Bad(path, settings::ReadFailedText(GetLastError()));
        return n;
    };
    // An empty result here means more than maxBytes, unlike the empty optional for a missing file
    // above.
    if (std::optional<QByteArray> bytes = settings::ReadAtMost(known, maxBytes, readSome))
        return bytes;
    throw Bad(path, settings::TooLargeText(maxBytes));
}

// Replaces the access list of an existing file and leaves its owner alone. The list is written as
// SDDL text around the process user's SID, then converted to the binary descriptor that the system
// takes.
void KeepSettingsFileToUser(const QString& path) {
    const std::unique_ptr<BYTE[]> token = ProcessUser();
    LPWSTR me = nullptr;
    if (!token ||
        !ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(token.get())->User.Sid, &me))
        throw Bad(path, QStringLiteral("no se sabe con qué usuario corre este programa (error %1 "
                                       "del sistema)")
                            .arg(GetLastError()));
    // Three full-access entries: the user, the administrators (BA) and the system (SY), each
    // accepted by MayWrite, so OtherWriter finds nobody else in the list.
    const QString sddl =
        QStringLiteral("D:P(A;;FA;;;%1)(A;;FA;;;BA)(A;;FA;;;SY)").arg(QString::fromWCharArray(me));
    // sddl holds its own copy of the SID text by now.
    LocalFree(me);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(
            reinterpret_cast<LPCWSTR>(sddl.utf16()), SDDL_REVISION_1, &descriptor, nullptr))
        throw Bad(path, QStringLiteral("no se le pueden dar sus permisos (error %1 del sistema)")
                            .arg(GetLastError()));
    std::unique_ptr<void, LocalFreer> freeDescriptor(descriptor);
    const QString native = QDir::toNativeSeparators(path);
    // Protected ("P"): the folder's own list (in a shared folder, everybody's) no longer reaches
    // it.
    if (!SetFileSecurityW(reinterpret_cast<LPCWSTR>(native.utf16()), DACL_SECURITY_INFORMATION,
                          descriptor))
        throw Bad(path, QStringLiteral("no se le pueden dar sus permisos (error %1 del sistema)")
                            .arg(GetLastError()));
}

} // namespace os
