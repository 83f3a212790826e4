/*
 * Runs the payroll generator as a child process and turns the way it ends into a gtest result. The
 * two overloads only build the arguments and the environment; one shared runner starts the program
 * from the build's bin folder, waits and judges the exit. The options naming the target database
 * come first, the caller's own after them.
 */
#include "support/DemoDatabase.h"

#include "support/TestEnv.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>

namespace testenv {
namespace {

testing::AssertionResult RunGenerator(const QStringList& args, const QProcessEnvironment& env) {
    QProcess demo;
    demo.setProcessEnvironment(env);
    demo.start(QDir(BinDir()).filePath(QStringLiteral("nmirbto-demo-db")), args);
    // Also false when the program could not be started, so a missing binary ends here too;
    // errorString tells that from a timeout.
    if (!demo.waitForFinished(kDemoDatabaseWaitMs)) {
        demo.kill();
        // Waits for the killed child to be gone, so the error output read below is complete.
        demo.waitForFinished();
        return testing::AssertionFailure()
               << "nmirbto-demo-db did not end: " << demo.errorString().toStdString() << "\n"
               << demo.readAllStandardError().toStdString();
    }
    // The exit code means nothing after a crash, so the exit status has to be checked as well.
    if (demo.exitStatus() != QProcess::NormalExit || demo.exitCode() != 0)
        return testing::AssertionFailure()
               << "nmirbto-demo-db ended with " << demo.exitCode() << ":\n"
               << demo.readAllStandardError().toStdString();
    return testing::AssertionSuccess();
}

} // namespace

testing::AssertionResult DemoDatabase(const QString& file, const QStringList& args) {
    return RunGenerator(QStringList{QStringLiteral("--sqlite"), file} + args,
                        QProcessEnvironment::systemEnvironment());
}

testing::AssertionResult DemoDatabase(const testdb::PgDatabase& pg, const QStringList& args) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The password travels only in the child's environment; the argument list below leaves it out.
    env.insert(QStringLiteral("PGPASSWORD"), pg.password);
    const QStringList server = {QStringLiteral("--postgresql"),
                                QStringLiteral("--pg-host"),
                                pg.host,
                                QStringLiteral("--pg-port"),
                                QString::number(pg.port),
                                QStringLiteral("--pg-db"),
                                pg.dbName,
                                QStringLiteral("--pg-user"),
                                pg.user};
    return RunGenerator(server + args, env);
}

} // namespace testenv
