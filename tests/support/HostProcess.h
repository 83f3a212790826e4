#pragma once
// A host program run by a test as a person or a scheduler would: its exit, what it printed, and
// a runtime folder of its own so that Qt has nothing to warn about on standard error.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <string>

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

} // namespace testenv
