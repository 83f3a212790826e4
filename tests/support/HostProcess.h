#pragma once
// A host program run by a test as a person or a scheduler would: its exit, what it printed, and
// a runtime folder of its own so that Qt has nothing to warn about on standard error.
#include <QProcess>
#include <QProcessEnvironment>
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

// The environment of a scheduler that starts nmirbto-export: no display asked for, the regional
// settings of `locale` (C.UTF-8: the toolkit's dd/MM/yyyy and '.'), no password around, a runtime
// folder of its own in `folder`, and never the saved connection nor the history of runs of the
// person who runs the tests: the configuration in folder/config, the data in `dataHome`
// (folder/data when empty).
QProcessEnvironment SchedulerEnvironment(const QString& folder, const QString& dataHome = {},
                                         const QString& locale = QStringLiteral("C.UTF-8"));

} // namespace testenv
