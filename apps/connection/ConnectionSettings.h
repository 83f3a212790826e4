#pragma once
// The connection a person saves once, so that veltra-host starts without options and a scheduled
// nmirbto-export needs only the report options: the database (a SQLite file, or a PostgreSQL
// server, database and user), the company and, when given, the places of the amounts' precision
// (Decimales=), in the user's configuration folder. Never a password: that is asked for at each
// start and kept in memory only.
#include "CommandLine.h"

#include <QString>
#include <optional>

namespace hosts {

// $XDG_CONFIG_HOME/veltra/conexion.ini, by default ~/.config/veltra/conexion.ini.
QString ConnectionSettingsPath();

// The stored session (protocol, server, alias, user, company; for PostgreSQL also sslmode,
// channel_binding and TiempoDeEspera), or nothing when the file does not exist. Raises
// rtl::Exception naming the file when it holds no usable connection or a password, when it is no
// regular file or passes 64 KiB, and when another user than the caller or root owns it or others
// may write it (the file decides which server gets the password).
std::optional<SessionOptions> ReadConnectionSettings(const QString& path);

// Writes the session's database and company, readable by the user alone, replacing the file
// whole. Raises rtl::Exception naming the file.
void WriteConnectionSettings(const QString& path, const SessionOptions& session);

// The stored database under what the command line adds: its company (when given), extra
// parameters and module.
SessionOptions WithStoredConnection(const SessionOptions& commandLine,
                                    const SessionOptions& stored);

// What a command line without a database falls back on: the stored connection under what the
// command line adds, none when nothing is stored, or why the stored file cannot be used.
struct StoredFallback {
    std::optional<SessionOptions> session;
    QString error;
};
StoredFallback FallBackOnStoredConnection(const SessionOptions& commandLine, const QString& path);

// The error of a host that has neither a database on its command line nor one stored at path.
QString MissingDatabaseMessage(const QString& path);

} // namespace hosts
