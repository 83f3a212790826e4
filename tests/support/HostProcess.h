#pragma once
// A host program run by a test as a person or a scheduler would: its exit, what it printed, and
// a runtime folder of its own so that Qt has nothing to warn about on standard error.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <sys/types.h>

namespace testenv {

struct HostResult {
    int status = -1; // -1: ended by a signal
    QString out;
    QString err;
};

// Waits for p (five minutes at most) and takes its exit and output.
HostResult Finish(QProcess& p);

// "status N", then both outputs, for a failure message.
std::string Show(const HostResult& r);

// folder/run, created private (mode 0700) as XDG_RUNTIME_DIR must be.
QString PrivateRuntimeDir(const QString& folder);

// Whether user uid may read (and, for a program, run) every path, its folders entered on the way.
bool ReachableBy(uid_t uid, const QStringList& paths);

// Where user uid runs the batch host from: the build's own folder when that user can reach it;
// else (a clone in a folder others cannot enter) a copy of the host, its library and the module
// in a fresh folder of the temporary folder that anyone may enter, alive as long as copy. Empty,
// with why, when neither can be reached.
QString BinDirFor(uid_t uid, std::unique_ptr<QTemporaryDir>& copy, QString& why);

} // namespace testenv
