#pragma once
// What a path names, found without reading it: a named pipe would block an open for reading
// until some writer came, and a device could be read without end.
#include <QString>

namespace os {

struct PathKind {
    int error = 0;     // errno's value when the path cannot be looked at
    unsigned mode = 0; // else the kind as stat's file type bits (S_IFREG, S_IFDIR, ...); 0: unknown
    // The file's identity, so that an open after the look can tell it met the same file.
    unsigned long long device = 0, inode = 0;
};

PathKind KindOfPath(const QString& absolutePath);

} // namespace os
