// The settings file on Windows: obeyed only when its access list lets nobody but the user, the
// administrators and the system write it, since it says which server gets the password; and the
// help that names where it is.
#include "DesktopOptions.h"
#include "ExportOptions.h"
#include "os/SettingsFile.h"
#include "rtl/Errors.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <memory>
#include <windows.h>

#include <sddl.h>

namespace {

QString CurrentUserSid() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return QString();
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    auto buffer = std::make_unique<BYTE[]>(size);
    QString sid;
    LPWSTR text = nullptr;
    if (GetTokenInformation(token, TokenUser, buffer.get(), size, &size) &&
        ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.get())->User.Sid, &text)) {
        sid = QString::fromWCharArray(text);
        LocalFree(text);
    }
    CloseHandle(token);
    return sid;
}

// Gives the file the access list that sddl describes. Wine keeps of it what its file's mode can
// say (the owner, everybody else), so the cases here are those a mode holds.
bool SetAccessList(const QString& path, const QString& sddl) {
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(
            reinterpret_cast<LPCWSTR>(sddl.utf16()), SDDL_REVISION_1, &sd, nullptr))
        return false;
    const bool ok =
        SetFileSecurityW(reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(path).utf16()),
                         DACL_SECURITY_INFORMATION, sd);
    LocalFree(sd);
    return ok;
}

} // namespace

TEST(WindowsSettings, OnlyTheUserTheAdministratorsAndTheSystemMayWriteIt) {
    const QString me = CurrentUserSid();
    ASSERT_FALSE(me.isEmpty());
    struct Case {
        const char* name;
        QString dacl;
        bool obeyed;
    };
    const Case cases[] = {
        {"the user alone", QStringLiteral("D:P(A;;FA;;;%1)").arg(me), true},
        {"the user, the administrators and the system",
         QStringLiteral("D:P(A;;FA;;;%1)(A;;FA;;;BA)(A;;FA;;;SY)").arg(me), true},
        {"everybody may read it", QStringLiteral("D:P(A;;FA;;;%1)(A;;FR;;;WD)").arg(me), true},
        {"everybody may write it", QStringLiteral("D:P(A;;FA;;;%1)(A;;FA;;;WD)").arg(me), false},
        {"everybody may append to it",
         QStringLiteral("D:P(A;;FA;;;%1)(A;;FR;;;WD)(A;;0x4;;;WD)").arg(me), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto dir = testenv::NewTempDir();
        const QString path = dir->filePath(QStringLiteral("conexion.ini"));
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("Motor=sqlite\n");
        }
        ASSERT_TRUE(SetAccessList(path, c.dacl)) << GetLastError();
        try {
            const std::optional<QByteArray> bytes = os::ReadSettingsFile(path, 64 * 1024);
            EXPECT_TRUE(c.obeyed) << "read although others may write it";
            EXPECT_EQ(bytes.value_or("(nada)"), QByteArray("Motor=sqlite\n"));
        } catch (const rtl::Exception& e) {
            EXPECT_FALSE(c.obeyed) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(QStringLiteral("otros usuarios pueden modificarlo")))
                << e.Message().toStdString();
            // The fix, with the file's own name.
            EXPECT_TRUE(e.Message().contains(
                QStringLiteral("icacls \"%1\"").arg(QDir::toNativeSeparators(path))))
                << e.Message().toStdString();
        }
        SetAccessList(path, QStringLiteral("D:P(A;;FA;;;%1)").arg(me));
    }
}

TEST(WindowsSettings, AMissingFileIsNoSettingsAndAFolderIsRefused) {
    const auto dir = testenv::NewTempDir();
    EXPECT_FALSE(os::ReadSettingsFile(dir->filePath(QStringLiteral("no-hay.ini")), 1024));
    EXPECT_FALSE(os::ReadSettingsFile(dir->filePath(QStringLiteral("no-hay/conexion.ini")), 1024));
    ASSERT_TRUE(QDir(dir->path()).mkdir(QStringLiteral("carpeta.ini")));
    EXPECT_THROW(os::ReadSettingsFile(dir->filePath(QStringLiteral("carpeta.ini")), 1024),
                 rtl::Exception);
}

// The help names the places a Windows user knows (the stored connection, the history, libpq's
// password file), not Linux's folders.
TEST(WindowsSettings, TheHelpNamesWindowsFolders) {
    for (const QString& help : {hosts::DesktopUsage(), hosts::ExportUsage()}) {
        EXPECT_TRUE(help.contains(QStringLiteral("%APPDATA%\\veltra\\conexion.ini")));
        EXPECT_TRUE(help.contains(QStringLiteral("pgpass.conf")));
        for (const char* word : {"~/.config", "~/.pgpass", "XDG_", "~/.local"})
            EXPECT_FALSE(help.contains(QLatin1String(word))) << word;
    }
    EXPECT_TRUE(
        hosts::ExportUsage().contains(QStringLiteral("%LOCALAPPDATA%\\veltra\\historial.sqlite")));
}
