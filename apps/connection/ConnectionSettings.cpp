/*
 * Turns a short text of KEY=VALUE lines into a SessionOptions and back, and combines the result
 * with what the command line gave. Reading first gathers the lines into a hash and then checks
 * them by database kind, so the order of keys in the file does not matter. Writing uses the same
 * key names, which lets the reader take back what the writer produced. A file that cannot be used
 * raises an exception that starts with its path; FallBackOnStoredConnection turns that exception
 * into text for its caller.
 */
#include "ConnectionSettings.h"

#include "ExportOptions.h"

#include "rtl/Convert.h"
#include "rtl/Decimal.h"
#include "rtl/Errors.h"
#include "rtl/TextFile.h"

#include "appserver/Connection.h"
#include "os/SettingsFile.h"
#include "os/UserFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace hosts {

namespace {

const QString kMotor = QStringLiteral("Motor");
const QString kArchivo = QStringLiteral("Archivo");
const QString kServidor = QStringLiteral("Servidor");
const QString kBase = QStringLiteral("BaseDeDatos");
const QString kUsuario = QStringLiteral("Usuario");
const QString kEmpresa = QStringLiteral("Empresa");
const QString kDecimales = QStringLiteral("Decimales");
const QString kSslMode = QStringLiteral("sslmode");
const QString kChannelBinding = QStringLiteral("channel_binding");
const QString kTiempo = QStringLiteral("TiempoDeEspera");

// A saved connection is a few lines; anything larger is not one.
constexpr qint64 kMaxSettingsBytes = qint64(64) * 1024;

// Returns the exception instead of throwing it, so the throw stays visible at each check. Both
// arguments go into one arg call, which keeps a path that contains "%2" from being taken for a
// placeholder.
rtl::Exception Bad(const QString& path, const QString& what) {
    return rtl::Exception(QStringLiteral("%1: %2").arg(path, what));
}

// Matches without regard to case, and by the prefix "contrase", so that Contraseña, contrasena and
// a spelling whose ñ was damaged by another encoding are all caught.
bool IsPasswordKey(const QString& key) {
    const QString k = key.toLower();
    return k.startsWith(QStringLiteral("contrase")) || k == QStringLiteral("clave") ||
           k == QStringLiteral("password");
}

} // namespace

QString ConnectionSettingsPath() {
    return QDir(os::SettingsFolder()).filePath(QStringLiteral("veltra/conexion.ini"));
}

std::optional<SessionOptions> ReadConnectionSettings(const QString& path) {
    const std::optional<QByteArray> bytes = os::ReadSettingsFile(path, kMaxSettingsBytes);
    if (!bytes)
        return std::nullopt;
    // Keys are matched exactly, case included. A key given twice keeps its last value, and a key
    // that nothing below looks up is ignored.
    QHash<QString, QString> values;
    int lineNo = 0;
    for (const QString& raw : QString::fromUtf8(*bytes).split(u'\n')) {
        ++lineNo;
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#') || line.startsWith(u';') ||
            line.startsWith(u'['))
            continue;
        // No equals sign gives -1 and an empty key gives 0; both are refused. The split is at the
        // first sign, so Archivo=/data/a=b.db keeps /data/a=b.db whole as its value.
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            throw Bad(path, QStringLiteral("la línea %1 no es CLAVE=VALOR").arg(lineNo));
        const QString key = line.left(eq).trimmed();
        // A password at rest is readable by whoever gets the file; it is never taken from here.
        if (IsPasswordKey(key))
            throw Bad(path, QStringLiteral("la línea %1 guarda una contraseña; quítela: la "
                                           "contraseña se pide al empezar")
                                .arg(lineNo));
        values.insert(key, line.mid(eq + 1).trimmed());
    }

    SessionOptions s;
    // Lower case here lets Motor=SQLite pass, and the session then carries the lower-case name
    // that WriteConnectionSettings compares with. A missing Motor reads as empty and ends in the
    // last branch's error.
    const QString motor = values.value(kMotor).toLower();
    if (motor == QStringLiteral("sqlite")) {
        s.protocol = motor;
        s.server = values.value(kArchivo);
        if (s.server.isEmpty())
            throw Bad(path, QStringLiteral("falta %1, el archivo de la base SQLite").arg(kArchivo));
    } else if (motor == QStringLiteral("postgresql")) {
        s.protocol = motor;
        s.server = values.value(kServidor);
        s.alias = values.value(kBase);
        s.user = values.value(kUsuario);
        if (s.server.isEmpty())
            throw Bad(path, QStringLiteral("falta %1 de PostgreSQL").arg(kServidor));
        if (s.alias.isEmpty())
            throw Bad(path, QStringLiteral("falta %1 de PostgreSQL").arg(kBase));
        // An absent or empty option stays empty in the session, meaning not chosen; only a value
        // that was given is checked.
        s.sslMode = values.value(kSslMode);
        if (!s.sslMode.isEmpty() && !appserver::IsSslMode(s.sslMode))
            throw Bad(path, QStringLiteral("%1 debe ser disable, allow, prefer, require, "
                                           "verify-ca o verify-full, no '%2'")
                                .arg(kSslMode, s.sslMode));
        s.channelBinding = values.value(kChannelBinding);
        if (!s.channelBinding.isEmpty() && !appserver::IsChannelBinding(s.channelBinding))
            throw Bad(path, QStringLiteral("%1 debe ser disable, prefer o require, no '%2'")
                                .arg(kChannelBinding, s.channelBinding));
        if (const QString seconds = values.value(kTiempo); !seconds.isEmpty()) {
            // The test below asks whether a number was parsed, not whether it is zero: 0 is a
            // valid answer, while an absent key leaves the field unset.
            s.requestTimeout = ParseRequestTimeout(seconds);
            if (!s.requestTimeout)
                throw Bad(path, QStringLiteral("%1 lleva los segundos de espera, de 0 (sin "
                                               "límite) a 86400, no '%2'")
                                    .arg(kTiempo, seconds));
        }
    } else {
        throw Bad(path, QStringLiteral("%1 debe ser sqlite o postgresql, no '%2'")
                            .arg(kMotor, values.value(kMotor)));
    }
    if (const QString company = values.value(kEmpresa); !company.isEmpty()) {
        int32_t code = 0;
        if (!rtl::TryStrToInt(company, code))
            throw Bad(
                path,
                QStringLiteral("%1 lleva un código de empresa, no '%2'").arg(kEmpresa, company));
        // Stored from the parsed number, so the session holds plain decimal digits however the
        // file spelled the code.
        s.company = QString::number(code);
    }
    if (const QString places = values.value(kDecimales); !places.isEmpty()) {
        s.amountDecimals = ParseAmountDecimals(places);
        if (!s.amountDecimals)
            throw Bad(path, QStringLiteral("%1 lleva un número de decimales de 0 a %2, no '%3'")
                                .arg(kDecimales)
                                .arg(rtl::kMaxAmountDecimals)
                                .arg(places));
    }
    return s;
}

void WriteConnectionSettings(const QString& path, const SessionOptions& s) {
    QStringList lines{
        QStringLiteral("# Conexión de Veltra (veltra-host y nmirbto-export)."),
        QStringLiteral("# La contraseña nunca se guarda aquí: se pide al empezar o se toma de "
                       "VELTRA_PG_PASSWORD."),
        QStringLiteral("[Conexion]"),
        kMotor + u'=' + s.protocol,
    };
    // Optional settings are written only when they are set, so that reading the file again leaves
    // the others unset. A timeout or a number of decimals of 0 is set, and is therefore written.
    if (s.protocol == QStringLiteral("postgresql")) {
        lines << kServidor + u'=' + s.server << kBase + u'=' + s.alias << kUsuario + u'=' + s.user;
        if (!s.sslMode.isEmpty())
            lines << kSslMode + u'=' + s.sslMode;
        if (!s.channelBinding.isEmpty())
            lines << kChannelBinding + u'=' + s.channelBinding;
        if (s.requestTimeout)
            lines << kTiempo + u'=' + QString::number(*s.requestTimeout);
    } else {
        lines << kArchivo + u'=' + s.server;
    }
    if (!s.company.isEmpty())
        lines << kEmpresa + u'=' + s.company;
    if (s.amountDecimals)
        lines << kDecimales + u'=' + QString::number(*s.amountDecimals);

    if (!QDir().mkpath(QFileInfo(path).path()))
        throw Bad(path, QStringLiteral("no se puede crear la carpeta"));
    // The text goes to a temporary file that takes the place of the old one at commit; a failure
    // before that leaves the stored connection as it was. The permissions are narrowed before the
    // first byte is written.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Bad(path, file.errorString());
    // It names a server and a user: nobody else's business.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The result needs no check here: QSaveFile remembers a failed write and commit then returns
    // false.
    file.write((lines.join(u'\n') + u'\n').toUtf8());
    if (!file.commit())
        throw Bad(path, file.errorString());
    // Windows keeps no mode: there the file in place gets its own access list.
    os::KeepSettingsFileToUser(path);
}

SessionOptions WithStoredConnection(const SessionOptions& commandLine,
                                    const SessionOptions& stored) {
    // Starts from the stored session and replaces single fields. A company stored as 3 gives way
    // to 5 from the command line but stays 3 when none was given. Parameters and module path are
    // taken even when empty, since the settings file has no keys for them.
    SessionOptions s = stored;
    if (!commandLine.company.isEmpty())
        s.company = commandLine.company;
    s.params = commandLine.params;
    s.modulePath = commandLine.modulePath;
    if (commandLine.requestTimeout)
        s.requestTimeout = commandLine.requestTimeout;
    return s;
}

// Has three outcomes: a session, an error text, or neither when no file is stored. Callers must
// look at the error too, because an empty session alone does not tell a missing file from a
// refused one.
StoredFallback FallBackOnStoredConnection(const SessionOptions& commandLine, const QString& path) {
    StoredFallback fallback;
    try {
        if (std::optional<SessionOptions> stored = ReadConnectionSettings(path))
            fallback.session = WithStoredConnection(commandLine, *stored);
    } catch (const std::exception& e) {
        fallback.error = rtl::ExceptionMessage(e);
    }
    return fallback;
}

QString MissingDatabaseMessage(const QString& path) {
    return QStringLiteral("falta la base de datos: --db ARCHIVO, o --pg-host y --pg-db, o una "
                          "conexión guardada en %1 (veltra-host la pide y la guarda cuando "
                          "empieza sin opciones)")
        .arg(QDir::toNativeSeparators(path));
}

} // namespace hosts
