#include "DesktopOptions.h"

namespace hosts {

DesktopOptions ParseDesktopOptions(const QStringList& arguments) {
    DesktopOptions o;
    ArgumentReader reader(arguments);
    SessionOptionsParser session;
    std::optional<QString> screenshot;
    while (reader.Next()) {
        const QString& name = reader.Name();
        if (name == QStringLiteral("help") || name == QStringLiteral("h")) {
            reader.NoValue();
            o.help = true;
        } else if (name == QStringLiteral("check")) {
            reader.NoValue();
            o.check = true;
        } else if (name == QStringLiteral("version")) {
            reader.NoValue();
            o.version = true;
        } else if (name == QStringLiteral("connect")) {
            reader.NoValue();
            o.connect = true;
        } else if (name == QStringLiteral("screenshot")) {
            TakeOnce(reader, screenshot);
        } else if (!session.Take(reader)) {
            throw UsageError(QStringLiteral("opción desconocida '--%1'").arg(name));
        }
    }
    if (o.help || o.version)
        return o; // asking for help needs nothing else
    o.session = session.Finish();
    if (screenshot) {
        if (screenshot->isEmpty())
            throw UsageError(QStringLiteral("--screenshot necesita un nombre de archivo"));
        if (o.check)
            throw UsageError(QStringLiteral("--check y --screenshot se excluyen"));
        o.screenshot = *screenshot;
    }
    if (o.connect && (o.check || screenshot))
        throw UsageError(QStringLiteral("--connect abre un diálogo: no va con --check ni con "
                                        "--screenshot"));
    return o;
}

QString DesktopUsage() {
    return QStringLiteral(
               "Uso: veltra-host [--db ARCHIVO | --pg-host SERVIDOR --pg-db NOMBRE\n"
               "                  [--pg-user USUARIO]] [--company N] [--params TEXTO]\n"
               "                  [--module RUTA] [--connect | --check | --screenshot ARCHIVO]\n"
               "       veltra-host --help | --version\n"
               "\n"
               "Carga la interfaz contable de nómina CNmIRbto.odvl con una sesión y muestra su\n"
               "ventana principal dentro de la ventana de Veltra. Sin opciones de sesión usa la\n"
               "conexión guardada; la primera vez la pide en un diálogo y la guarda (sin la\n"
               "contraseña, que se pide en cada inicio).\n"
               "\n") +
           SessionOptionsParser::Help() +
           QStringLiteral(
               "\n"
               "Modos:\n"
               "  --connect             abre el diálogo de conexión aunque haya una\n"
               "                        guardada, y guarda lo que se escriba en él\n"
               "  --check               carga el módulo, escribe la sesión, la identidad\n"
               "                        de su servidor y el título de la ventana\n"
               "                        principal, lo descarga y termina; no necesita\n"
               "                        pantalla (usa la plataforma offscreen)\n"
               "  --screenshot ARCHIVO  muestra la ventana, guarda una imagen PNG de ella\n"
               "                        y termina\n"
               "  -h, --help            esta ayuda\n"
               "  --version             la versión del programa\n"
               "\n"
               "Las opciones propias de Qt (-platform offscreen, -display :1, ...) pasan a Qt.\n"
               "\n"
               "Ejemplos:\n"
               "  veltra-host\n"
               "  veltra-host --db nomina.sqlite --company 1\n"
               "  VELTRA_PG_PASSWORD=... veltra-host --pg-host db.ejemplo:5432 --pg-db nomina \\\n"
               "      --pg-user contab --company 1\n"
               "  veltra-host --check --db nomina.sqlite --company 1\n"
               "\n"
               "Estado de salida:\n"
               "  0  terminado (también si se cancela el diálogo de conexión)\n"
               "  1  el módulo no se pudo cargar o informó un error\n"
               "  2  error de uso, o no hay base de datos (ni opciones ni conexión guardada)\n");
}

} // namespace hosts
