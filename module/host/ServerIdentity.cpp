/*
 * Settles the identity texts of the application server and hands them out unchanged for as long as
 * the module is loaded. ReadToken passes silently over a candidate that IsToken refuses, so a
 * mistyped setting gives way to the next source. PublicKeyToken keeps the one answer, and
 * PublicKeyTokenW widens that same answer.
 */
#include "host/ServerIdentity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <dlfcn.h>

namespace nmirbto {
namespace {

bool IsToken(const QString& text) {
    static const QRegularExpression shape(QStringLiteral("^[0-9a-f]{16}$"));
    return shape.match(text).hasMatch();
}

// The folder of the loaded module itself, where the deployment puts its files.
QString ModuleFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ModuleFolder), &info) && info.dli_fname)
        return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
    return QString();
}

QString ReadToken() {
    QString fromEnv = qEnvironmentVariable(kPublicKeyTokenVariable).trimmed();
    if (IsToken(fromEnv))
        return fromEnv;
    QFile file(QDir(ModuleFolder()).filePath(QString::fromLatin1(kPublicKeyTokenFile)));
    if (file.open(QIODevice::ReadOnly)) {
        // Just the first line counts, and at most 64 bytes of it; a token on the second line is
        // ignored.
        QString fromFile = QString::fromLatin1(file.readLine(64)).trimmed();
        if (IsToken(fromFile))
            return fromFile;
    }
    return QString::fromLatin1(kDefaultPublicKeyToken);
}

} // namespace

QString PublicKeyToken() {
    static const QString token = ReadToken();
    return token;
}

const char16_t* ServerGuidNetW() {
    return kServerGuidNetText;
}
const char16_t* ServerNameNetW() {
    return kServerNameNetText;
}
const char16_t* PublicKeyTokenW() {
    // Static, so the pointer from c_str stays valid after the return.
    static const std::u16string token = PublicKeyToken().toStdU16String();
    return token.c_str();
}

} // namespace nmirbto
