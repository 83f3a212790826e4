#include "support/HostProcess.h"

#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testenv {

HostResult Finish(QProcess& p) {
    EXPECT_TRUE(p.waitForFinished(300000));
    HostResult r;
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

std::string Show(const HostResult& r) {
    return QStringLiteral("status %1\n--- stdout\n%2--- stderr\n%3")
        .arg(r.status)
        .arg(r.out, r.err)
        .toStdString();
}

QString PrivateRuntimeDir(const QString& folder) {
    QString runtime = QDir(folder).filePath(QStringLiteral("run"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return runtime;
}

bool ReachableBy(uid_t uid, const QStringList& paths) {
    std::vector<QByteArray> names;
    for (const QString& p : paths)
        names.push_back(QFile::encodeName(p));
    // The kernel's own answer, from a child that becomes the user: only calls that are safe
    // after a fork in a process with threads.
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setresgid(uid, uid, uid) != 0 ||
            setresuid(uid, uid, uid) != 0)
            _exit(2);
        for (const QByteArray& n : names)
            if (access(n.constData(), R_OK) != 0)
                _exit(1);
        _exit(0);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

QString BinDirFor(uid_t uid, std::unique_ptr<QTemporaryDir>& copy, QString& why) {
    const QStringList parts{QStringLiteral("nmirbto-export"), QStringLiteral("libveltra.so.1"),
                            QStringLiteral("CNmIRbto.odvl")};
    auto inside = [&](const QString& folder) {
        QStringList paths;
        for (const QString& part : parts)
            paths << QDir(folder).filePath(part);
        return paths;
    };
    if (ReachableBy(uid, inside(BinDir())))
        return BinDir();
    copy = std::make_unique<QTemporaryDir>(
        QDir(QStringLiteral("/tmp")).filePath("nmirbto-bin-XXXXXX"));
    if (!copy->isValid()) {
        why = QStringLiteral("no folder can be made in /tmp");
        return {};
    }
    QFile::setPermissions(copy->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                            QFileDevice::ExeOther | QFileDevice::ReadGroup |
                                            QFileDevice::ExeGroup);
    for (const QString& part : parts)
        if (!QFile::copy(QDir(BinDir()).filePath(part), QDir(copy->path()).filePath(part))) {
            why = QStringLiteral("cannot copy %1 to %2").arg(part, copy->path());
            return {};
        }
    if (!ReachableBy(uid, inside(copy->path()))) {
        why = QStringLiteral("user %1 can reach neither %2 nor /tmp").arg(uid).arg(BinDir());
        return {};
    }
    return copy->path();
}

} // namespace testenv
