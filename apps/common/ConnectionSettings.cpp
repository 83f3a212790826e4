#include "ConnectionSettings.h"

#include "ExportOptions.h"

#include "rtl/Convert.h"
#include "rtl/Decimal.h"
#include "rtl/Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace hosts {

namespace {

const QString kMotor = QStringLiteral("Motor");
const QString kArchivo = QStringLiteral("Archivo");
const QString kServidor = QStringLiteral("Servidor");
const QString kBase = QStringLiteral("BaseDeDatos");
const QString kUsuario = QStringLiteral("Usuario");
const QString kEmpresa = QStringLiteral("Empresa");
const QString kDecimales = QStringLiteral("Decimales");

rtl::Exception Bad(const QString& path, const QString& what) {
    return rtl::Exception(QStringLiteral("%1: %2").arg(path, what));
}

bool IsPasswordKey(const QString& key) {
    const QString k = key.toLower();
    return k.startsWith(QStringLiteral("contrase")) || k == QStringLiteral("clave") ||
           k == QStringLiteral("password");
}

} // namespace

QString ConnectionSettingsPath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("veltra/conexion.ini"));
}

std::optional<SessionOptions> ReadConnectionSettings(const QString& path) {
    QFile file(path);
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw Bad(path, file.errorString());
    QHash<QString, QString> values;
    int lineNo = 0;
    for (const QString& raw : QString::fromUtf8(file.readAll()).split(u'\n')) {
        ++lineNo;
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#') || line.startsWith(u';') ||
            line.startsWith(u'['))
            continue;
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
    } else {
        lines << kArchivo + u'=' + s.server;
    }
    if (!s.company.isEmpty())
        lines << kEmpresa + u'=' + s.company;
    if (s.amountDecimals)
        lines << kDecimales + u'=' + QString::number(*s.amountDecimals);

    if (!QDir().mkpath(QFileInfo(path).path()))
        throw Bad(path, QStringLiteral("no se puede crear la carpeta"));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Bad(path, file.errorString());
    // It names a server and a user: nobody else's business.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write((lines.join(u'\n') + u'\n').toUtf8());
    if (!file.commit())
        throw Bad(path, file.errorString());
}

SessionOptions WithStoredConnection(const SessionOptions& commandLine,
                                    const SessionOptions& stored) {
    SessionOptions s = stored;
    if (!commandLine.company.isEmpty())
        s.company = commandLine.company;
    s.params = commandLine.params;
    s.modulePath = commandLine.modulePath;
    return s;
}

} // namespace hosts
