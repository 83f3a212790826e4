#pragma once
// The PostgreSQL password of a session: from VELTRA_PG_PASSWORD when it is set (even empty), else
// from libpq's PGPASSWORD, else none when libpq's password file is there (libpq reads it), else
// typed at a prompt on the terminal with the echo off, else none (the server may not ask for one).
// Both variables are wiped from the process's environment once read.
#include <QString>

namespace hosts {

inline constexpr const char* kPasswordVariable = "VELTRA_PG_PASSWORD";
inline constexpr const char* kLibpqPasswordVariable = "PGPASSWORD";

// libpq's password file as libpq looks for it (PGPASSFILE, else ~/.pgpass) when it is a regular
// file; empty when there is none.
QString PasswordFile();

// Whether either variable holds a password for the session.
bool PasswordInEnvironment();

// prompt goes to standard error; the line is read from standard input when that is a terminal.
QString SessionPassword(const QString& prompt);

// Reads one line from the terminal fd without echo and puts the terminal back as it was, also
// when the read fails. The line break typed at the end is not part of the result.
QString ReadHiddenLine(int fd, const QString& prompt);

} // namespace hosts
