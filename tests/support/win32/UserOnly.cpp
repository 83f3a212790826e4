/*
 * Reads the access list of a file and returns a text about the first entry that lets somebody else
 * read or write it. The process's own user, the Administrators group and the LocalSystem account
 * don't count as somebody else. An empty text means that no such entry was found, while a list
 * that can't be read, or a null one, gives a text too.
 */
#include "support/UserOnly.h"

#include <QDir>
#include <aclapi.h>
#include <memory>
#include <sddl.h>
#include <windows.h>

namespace testenv {

namespace {

QString SidText(PSID sid) {
    LPWSTR text = nullptr;
    if (!ConvertSidToStringSidW(sid, &text))
        return QStringLiteral("?");
    const QString s = QString::fromWCharArray(text);
    LocalFree(text);
    return s;
}

QString ProcessUserSid() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return QString();
    DWORD size = 0;
    // This call has no buffer and only writes the needed length into size; the second call fills
    // the buffer.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    auto buffer = std::make_unique<BYTE[]>(size ? size : 1);
    QString sid;
    if (GetTokenInformation(token, TokenUser, buffer.get(), size, &size))
        sid = SidText(reinterpret_cast<TOKEN_USER*>(buffer.get())->User.Sid);
    CloseHandle(token);
    return sid;
}

} // namespace

QString OthersMayUse(const QString& path) {
    const QString native = QDir::toNativeSeparators(path);
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD got = GetNamedSecurityInfoW(reinterpret_cast<LPCWSTR>(native.utf16()),
                                            SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                            nullptr, &dacl, nullptr, &descriptor);
    if (got != ERROR_SUCCESS)
        return QStringLiteral("no access list (error %1)").arg(got);
    // dacl points into the descriptor's memory, so the descriptor must live until the loop below
    // has ended.
    std::unique_ptr<void, decltype(&LocalFree)> freeDescriptor(descriptor, &LocalFree);
    // A null list grants everybody full access. An empty list is something else: AceCount is 0 and
    // the loop reports nobody.
    if (!dacl)
        return QStringLiteral("no access list: everybody");
    const QString me = ProcessUserSid();
    constexpr ACCESS_MASK kUse = FILE_READ_DATA | FILE_WRITE_DATA | FILE_APPEND_DATA |
                                 GENERIC_READ | GENERIC_WRITE | GENERIC_ALL;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* raw = nullptr;
        if (!GetAce(dacl, i, &raw))
            continue;
        const auto* header = static_cast<const ACE_HEADER*>(raw);
        // An inherit-only entry applies to children, not to this object.
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE))
            continue;
        auto* ace = static_cast<ACCESS_ALLOWED_ACE*>(raw);
        PSID sid = reinterpret_cast<PSID>(&ace->SidStart);
        if (!(ace->Mask & kUse) || SidText(sid) == me ||
            IsWellKnownSid(sid, WinBuiltinAdministratorsSid) ||
            IsWellKnownSid(sid, WinLocalSystemSid))
            continue;
        return QStringLiteral("%1 may use it (0x%2)").arg(SidText(sid)).arg(ace->Mask, 0, 16);
    }
    return QString();
}

} // namespace testenv
