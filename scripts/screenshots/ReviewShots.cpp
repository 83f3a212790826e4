// The user guide's pictures of the verification, the totals by account and the history: a
// December "Nómina" run written by nmirbto-export on the demo database, then the same files
// verified as veltra-host does after a run, each window grabbed.
// Usage: nmirbto-review-shots DEMO.sqlite OUTPUT_FOLDER
#include "ReviewWindows.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>

namespace {

void Settle() {
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
}

bool Save(QWidget& w, const QString& folder, const QString& name) {
    Settle();
    if (!w.grab().save(QDir(folder).filePath(name), "PNG")) {
        std::fprintf(stderr, "no se pudo guardar %s\n", qPrintable(name));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "uso: nmirbto-review-shots DEMO.sqlite CARPETA\n");
        return 2;
    }
    QTemporaryDir work;
    // A history of its own, so that the pictures show one earlier run and nobody's own.
    qputenv("XDG_DATA_HOME", QDir(work.path()).filePath("data").toUtf8());
    qputenv("XDG_STATE_HOME", QDir(work.path()).filePath("data").toUtf8());
    QApplication app(argc, argv);
    const QString db = QString::fromLocal8Bit(argv[1]);
    const QString out = QString::fromLocal8Bit(argv[2]);
    const QString lines = QDir(work.path()).filePath("nomina-2024-12.csv");

    QProcess batch;
    batch.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    batch.start(QDir(testenv::BinDir()).filePath("nmirbto-export"),
                {"--db", db, "--company", "1", "--report", "nomina", "--prototype", "1", "--from",
                 "2024-12-01", "--to", "2024-12-31", "--out", lines, "--quiet", "-platform",
                 "offscreen"});
    if (!batch.waitForFinished(300000) || batch.exitStatus() != QProcess::NormalExit ||
        batch.exitCode() > 4) {
        std::fprintf(stderr, "nmirbto-export falló\n");
        return 1;
    }

    hosts::RunRecord run;
    run.host = QStringLiteral("veltra-host");
    run.company = 1;
    run.report = QStringLiteral("Nómina");
    run.from = QDate(2024, 12, 1);
    run.to = QDate(2024, 12, 31);
    run.prototype = QStringLiteral("1");
    hosts::SessionOptions session;
    session.protocol = QStringLiteral("sqlite");
    session.server = db;
    run.database = hosts::DatabaseOf(session);
    const hosts::RunReview review = hosts::ReviewRun(run, lines, true, 2, 0, hosts::RunHistory());

    hosts::VerificationWindow verification;
    verification.Show(review);
    verification.show();
    bool ok = Save(verification, out, QStringLiteral("verificacion.png"));
    verification.findChild<QTabWidget*>()->setCurrentIndex(1);
    ok = Save(verification, out, QStringLiteral("totales.png")) && ok;

    hosts::HistoryWindow history;
    history.Reload();
    history.show();
    ok = Save(history, out, QStringLiteral("historial.png")) && ok;
    return ok ? 0 : 1;
}
