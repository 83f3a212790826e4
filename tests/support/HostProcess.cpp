/*
 * Collects the result of a host process and prepares the environment it runs in. Finish turns an
 * ended process into a HostResult, which Show formats; SchedulerEnvironment redirects the
 * configuration, data and runtime folders.
 */
#include "support/HostProcess.h"

#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace testenv {

HostResult Finish(QProcess& p) {
    // A timeout marks the test as failed but still collects the output so far. A process already
    // seen as finished makes the wait return false too, so call this once per run.
    EXPECT_TRUE(p.waitForFinished(300000));
    HostResult r;
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

std::string Show(const HostResult& r) {
    // Both outputs go in through one arg call, so a "%3" printed by the program stays as it is.
    return QStringLiteral("status %1\n--- stdout\n%2--- stderr\n%3")
        .arg(r.status)
        .arg(r.out, r.err)
        .toStdString();
}

QString PrivateRuntimeDir(const QString& folder) {
    QString runtime = QDir(folder).filePath(QStringLiteral("run"));
    QDir().mkpath(runtime);
    // mkpath creates the folder under the umask, so the mode is set afterwards.
    QFile::setPermissions(runtime,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return runtime;
}

QProcessEnvironment SchedulerEnvironment(const QString& folder, const QString& dataHome,
                                         const QString& locale) {
    const QString data =
        dataHome.isEmpty() ? QDir(folder).filePath(QStringLiteral("data")) : dataHome;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), PrivateRuntimeDir(folder));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("LC_ALL"), locale);
    // The copy starts from the test's own environment, so a password set there must be taken out.
    env.remove(QStringLiteral("VELTRA_PG_PASSWORD"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir(folder).filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), data);
    env.insert(QStringLiteral("XDG_STATE_HOME"), data);
    return env;
}

} // namespace testenv
