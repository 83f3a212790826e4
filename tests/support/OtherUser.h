#pragma once
// A test that runs the batch host as another user (a Linux build's test): what that user can
// reach, and where it runs the host from.
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <sys/types.h>

namespace testenv {

// Whether user uid may read (and, for a program, run) every path, its folders entered on the way.
bool ReachableBy(uid_t uid, const QStringList& paths);

// Where user uid runs the batch host from: the build's own folder when that user can reach it;
// else (a clone in a folder others cannot enter) a copy of the host, its library and the module
// in a fresh folder of the temporary folder that anyone may enter, alive as long as copy. Empty,
// with why, when neither can be reached.
QString BinDirFor(uid_t uid, std::unique_ptr<QTemporaryDir>& copy, QString& why);

} // namespace testenv
