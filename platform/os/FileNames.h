#pragma once
// A file's names: a second name that never replaces another file, whether two names are one file,
// a regular file judged by its own name, its bytes made durable. Failures are errno values.
#include <QByteArray>

namespace os {

// A second name of from at to: EEXIST when to exists (never replaced), EXDEV on another volume.
int LinkNew(const QByteArray& from, const QByteArray& to);
// Both names lead to one file.
bool SameFile(const QByteArray& a, const QByteArray& b);
// A regular file by its own name (a link to one is not).
bool IsRegularFile(const QByteArray& path);
// The file's bytes on the disk.
int SyncFile(const QByteArray& path);

} // namespace os
