/*
 * Stores the connection as KEY=VALUE lines and reads it back. Reading has two stages:
 * ReadSettingsBytes decides whether the file may be believed, then ReadConnectionSettings parses
 * and validates its values. A missing file is an ordinary result and gives nothing, while a file
 * that exists but cannot be used raises an exception naming its path. WithStoredConnection lays
 * the command line over the stored session, and FallBackOnStoredConnection turns the exceptions
 * into a text for its caller. Keys are shared constants, so writer and reader stay in step.
 */
#include "ConnectionSettings.h"

#include "ExportOptions.h"

#include "rtl/Convert.h"
#include "rtl/Decimal.h"
#include "rtl/Errors.h"
#include "rtl/TextFile.h"

#include "appserver/Connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hosts {

namespace {

// These are the spellings on disk, matched exactly and with case; changing one makes the reader
// overlook that key in files already saved.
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
constexpr qint64 kMaxSettingsBytes = 64 * 1024;

// Builds the exception without throwing it, so that the throw stays visible where the check fails.
rtl::Exception Bad(const QString& path, const QString& what) {
    return rtl::Exception(QStringLiteral("%1: %2").arg(path, what));
}

// Ignores case, unlike the lookup of ordinary keys, so "PASSWORD" is caught too. The prefix stops
// before the ñ, so "Contraseña" and "contrasena" both match, even when the ñ was saved in another
// encoding.
bool IsPasswordKey(const QString& key) {
    const QString k = key.toLower();
    return k.startsWith(QStringLiteral("contrase")) || k == QStringLiteral("clave") ||
           k == QStringLiteral("password");
}

QString UserName(uid_t uid) {
    // An account can be missing from the user database, for instance after its removal; the
    // message then shows the number.
    if (const passwd* pw = getpwuid(uid))
        return QString::fromLocal8Bit(pw->pw_name);
    return QString::number(uid);
}

// The file's bytes, or nothing when it does not exist. Opened without blocking (a FIFO would wait
// for a writer, a device be read without end), and obeyed only when nobody but the user (or
// root) can have written it, as ssh treats its configuration: the file says which server gets
// the password.
std::optional<QByteArray> ReadSettingsBytes(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // Copied at once, since later calls may change errno.
        const int error = errno;
        // Only a file that is not there counts as no stored connection. ENOTDIR is reported
        // instead, because a broken path would also stop a later save.
        if (error == ENOENT)
            return std::nullopt;
        if (error == EACCES || error == EPERM)
            throw Bad(path, QStringLiteral("no tiene permiso para leerlo"));
        if (error == ENOTDIR)
            throw Bad(path, QStringLiteral("una parte de la ruta no es una carpeta"));
        throw Bad(path, QStringLiteral("no se puede abrir (error %1 del sistema)").arg(error));
    }
    // Closes the descriptor on every exit, including the throws below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    // Asks about the open descriptor, not the path, so the checks hold for the very file that is
    // read even if the path is replaced meanwhile.
    if (fstat(fd, &st) != 0)
        throw Bad(path,
                  QStringLiteral("no se puede leer su estado (error %1 del sistema)").arg(errno));
    if (!S_ISREG(st.st_mode))
        throw Bad(path, QStringLiteral("es %1, no un archivo de texto con la conexión; bórrelo y "
                                       "guarde la conexión de nuevo")
                            .arg(rtl::FileKindText(st.st_mode)));
    if (st.st_uid != getuid() && st.st_uid != 0)
        throw Bad(path,
                  QStringLiteral("pertenece al usuario %1, no a usted (%2), y podría llevar su "
                                 "contraseña a otro servidor; si es suyo, póngalo a su nombre "
                                 "(como root: chown %2 %3) o bórrelo y guarde la conexión de "
                                 "nuevo")
                      .arg(UserName(st.st_uid), UserName(getuid()), path));
    // Mode 0644 passes, since reading by others does no harm to the choice of server; 0664 is
    // refused because the group may write. The message shows the mode in octal, padded to four
    // digits.
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        throw Bad(path,
                  QStringLiteral("otros usuarios pueden modificarlo (permisos %1) y llevar "
                                 "su contraseña a otro servidor; quíteles la escritura: "
                                 "chmod 600 %2")
                      .arg(QString::number(st.st_mode & 07777, 8).rightJustified(4, u'0'), path));
    const QString tooLarge =
        QStringLiteral("pasa de %1 KiB: no es una conexión guardada").arg(kMaxSettingsBytes / 1024);
    // Refuses a large file before reading any of it; exactly 65536 bytes is still accepted.
    if (st.st_size > kMaxSettingsBytes)
        throw Bad(path, tooLarge);
    QByteArray bytes;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A signal may interrupt the read before any data arrives; that is no error, so it is
        // tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw Bad(path, QStringLiteral("no se pudo leer (error %1 del sistema)").arg(errno));
        if (n == 0)
            break;
        bytes.append(buffer, n);
        // The file may grow while it is read.
        if (bytes.size() > kMaxSettingsBytes)
            throw Bad(path, tooLarge);
    }
    return bytes;
}

} // namespace

QString ConnectionSettingsPath() {
    // The generic configuration folder does not depend on the application's name, so different
    // programs of the same user find the same file.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("veltra/conexion.ini"));
}

// Later lines win when a key is repeated, and unknown keys are ignored. Values are checked only
// for the engine in use, so a bad sslmode in a SQLite file goes unnoticed. The company and the
// decimals apply to both engines.
std::optional<SessionOptions> ReadConnectionSettings(const QString& path) {
    const std::optional<QByteArray> bytes = ReadSettingsBytes(path);
    if (!bytes)
        return std::nullopt;
    QHash<QString, QString> values;
    int lineNo = 0;
    for (const QString& raw : QString::fromUtf8(*bytes).split(u'\n')) {
        ++lineNo;
        // Trimming also removes the carriage return of files saved with Windows line ends.
        const QString line = raw.trimmed();
        // Section headers are skipped like comments, so keys mean the same under any section or
        // none.
        if (line.isEmpty() || line.startsWith(u'#') || line.startsWith(u';') ||
            line.startsWith(u'['))
            continue;
        // The first '=' divides, so a value may contain more of them. A line that starts with '='
        // has no key and is refused.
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
    // The engine name is accepted in any case and kept in lower case, the form the other
    // comparisons of protocol use. A file without this key ends in the last branch with an empty
    // value in the message.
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
        s.sslMode = values.value(kSslMode);
        // An empty or absent value is let through and leaves the choice to libpq; a misspelt one
        // is refused here, before any connection is tried.
        if (!s.sslMode.isEmpty() && !appserver::IsSslMode(s.sslMode))
            throw Bad(path, QStringLiteral("%1 debe ser disable, allow, prefer, require, "
                                           "verify-ca o verify-full, no '%2'")
                                .arg(kSslMode, s.sslMode));
        s.channelBinding = values.value(kChannelBinding);
        if (!s.channelBinding.isEmpty() && !appserver::IsChannelBinding(s.channelBinding))
            throw Bad(path, QStringLiteral("%1 debe ser disable, prefer o require, no '%2'")
                                .arg(kChannelBinding, s.channelBinding));
        // An empty value counts as absent, so "TiempoDeEspera=" keeps the default wait while
        // "TiempoDeEspera=0" removes the limit.
        if (const QString seconds = values.value(kTiempo); !seconds.isEmpty()) {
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

// Writes what ReadConnectionSettings takes back. The extra parameters and the module path are left
// out, as they belong to one start and not to the connection. Comments or unknown keys added by
// hand are not kept, since the file is written anew.
void WriteConnectionSettings(const QString& path, const SessionOptions& s) {
    QStringList lines{
        QStringLiteral("# Conexión de Veltra (veltra-host y nmirbto-export)."),
        QStringLiteral("# La contraseña nunca se guarda aquí: se pide al empezar o se toma de "
                       "VELTRA_PG_PASSWORD."),
        QStringLiteral("[Conexion]"),
        kMotor + u'=' + s.protocol,
    };
    if (s.protocol == QStringLiteral("postgresql")) {
        lines << kServidor + u'=' + s.server << kBase + u'=' + s.alias << kUsuario + u'=' + s.user;
        if (!s.sslMode.isEmpty())
            lines << kSslMode + u'=' + s.sslMode;
        if (!s.channelBinding.isEmpty())
            lines << kChannelBinding + u'=' + s.channelBinding;
        // Tests presence, not the number, so a stored 0 survives the round trip as no limit.
        if (s.requestTimeout)
            lines << kTiempo + u'=' + QString::number(*s.requestTimeout);
    } else {
        lines << kArchivo + u'=' + s.server;
    }
    if (!s.company.isEmpty())
        lines << kEmpresa + u'=' + s.company;
    if (s.amountDecimals)
        lines << kDecimales + u'=' + QString::number(*s.amountDecimals);

    // QSaveFile does not create folders, and on a first start the folder may not exist yet; mkpath
    // succeeds when it already does.
    if (!QDir().mkpath(QFileInfo(path).path()))
        throw Bad(path, QStringLiteral("no se puede crear la carpeta"));
    // Writes to a temporary file that takes the real name only on commit, so a failure part way
    // leaves the previous connection intact.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Bad(path, file.errorString());
    // It names a server and a user: nobody else's business.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write((lines.join(u'\n') + u'\n').toUtf8());
    // QSaveFile remembers a failed write and makes commit return false, so this one check covers
    // the write above too.
    if (!file.commit())
        throw Bad(path, file.errorString());
}

// The database always comes from the stored session, so this is for a command line that named
// none. Company and timeout replace the stored ones only when given: with 900 stored,
// "--pg-timeout 0" gives 0. Parameters and module path are taken even when empty, because the file
// holds neither.
SessionOptions WithStoredConnection(const SessionOptions& commandLine,
                                    const SessionOptions& stored) {
    SessionOptions s = stored;
    if (!commandLine.company.isEmpty())
        s.company = commandLine.company;
    s.params = commandLine.params;
    s.modulePath = commandLine.modulePath;
    if (commandLine.requestTimeout)
        s.requestTimeout = commandLine.requestTimeout;
    return s;
}

// Three outcomes: session is set when the file was usable, error is set when it was refused, and
// neither is set when there is no file. The caller has to look at error to tell a bad file from a
// missing one.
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

// Takes the path so that the message names the file that was actually looked for.
QString MissingDatabaseMessage(const QString& path) {
    return QStringLiteral("falta la base de datos: --db ARCHIVO, o --pg-host y --pg-db, o una "
                          "conexión guardada en %1 (veltra-host la pide y la guarda cuando "
                          "empieza sin opciones)")
        .arg(path);
}

} // namespace hosts
