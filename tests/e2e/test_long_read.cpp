// A month of a million movements: the summary is read whole before the save dialog, and that
// takes seconds. Meanwhile a window says so, with the seconds it has taken, and Esc or its
// "Detener" stop the read: no save dialog, no file, the main window's controls back, the panel
// saying that the run stopped, and no error box.
#include "support/DemoDatabase.h"
#include "support/ModuleHost.h"
#include "support/TestDatabase.h"
#include "support/TestEnv.h"

#include "vcl/Label.h"
#include "vcl/LongRead.h"
#include "veltra/FrmFormaProcesos.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// December 2024 of the demo payroll, 40,000 employees x 25 movements of company 1; made once.
QString MillionMovements() {
    static const auto dir = testenv::NewTempDir();
    static QString file;
    if (file.isEmpty()) {
        file = QDir(dir->path()).filePath(QStringLiteral("millon.sqlite"));
        EXPECT_TRUE(
            testenv::DemoDatabase(file, {"--employees", "40000", "--months", "1", "--quiet"}));
    }
    return file;
}

QWidget* LongReadWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QStringLiteral("FrmLecturaLarga") && w->isVisible())
            return w;
    return nullptr;
}

// Watches, while the event loop runs, for the long read's window: once `ready` holds of its words,
// keeps them and ends the wait with `stop`, once.
class StopTheWait {
public:
    StopTheWait(std::function<bool(const QString& shown)> ready,
                std::function<void(QWidget* window)> stop) {
        m_timer.setInterval(0);
        QObject::connect(
            &m_timer, &QTimer::timeout, [this, ready = std::move(ready), stop = std::move(stop)] {
                QWidget* window = LongReadWindow();
                if (m_stopped || !window)
                    return;
                const QString shown =
                    window->findChild<QLabel*>(QStringLiteral("LblLecturaLarga"))->text();
                if (!ready(shown))
                    return;
                m_stopped = true;
                m_shown = shown;
                stop(window);
            });
        m_timer.start();
    }
    bool Stopped() const { return m_stopped; }
    const QString& Shown() const { return m_shown; }

private:
    QTimer m_timer;
    bool m_stopped = false;
    QString m_shown;
};

TEST(LongRead, TheWaitShowsItsSecondsAndStops) {
    // The words, at any second.
    EXPECT_EQ(vcl::TLongRead::Text(QStringLiteral("Resumiendo los movimientos"), 12),
              QStringLiteral("Resumiendo los movimientos… 12 s"));
    const QString db = MillionMovements();
    auto out = testenv::NewTempDir();
    const QString lines = QDir(out->path()).filePath("diciembre.csv");
    struct Row {
        const char* name;
        bool escape; // else the Detener button
    };
    for (const Row& r : {Row{"Esc", true}, Row{"Detener", false}}) {
        SCOPED_TRACE(r.name);
        testenv::ModuleHost host;
        ASSERT_NE(host.Load(testenv::SqliteSession(db)), nullptr);
        host.ShowMainForm();
        host.ChooseReport(0);
        host.Type("EdtFecInic", "01/12/2024");
        host.Type("EdtFecFina", "31/12/2024");
        host.Type("EdtCodProt", "1");
        host.OpenPreview();
        auto* accept = host.Find<QAbstractButton>("BitBtnAcepta");
        QString shown;
        {
            // Not before its first second has been shown.
            StopTheWait wait(
                [](const QString& words) { return words.endsWith(QStringLiteral("1 s")); },
                [&](QWidget* window) {
                    if (r.escape)
                        QTest::keyClick(window, Qt::Key_Escape);
                    else
                        window->findChild<QAbstractButton*>(QStringLiteral("BtnDetenerLectura"))
                            ->click();
                });
            // No save name queued: a save dialog would be a scripting failure.
            accept->setFocus(Qt::TabFocusReason);
            QTest::keyClick(accept, Qt::Key_Space);
            host.Reactivate(); // the wait's window had the input
            ASSERT_TRUE(wait.Stopped())
                << "the wait was never shown (the read took under a second?)";
            shown = wait.Shown();
        }
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^Resumiendo los movimientos… [0-9]+ s$"))
                        .match(shown)
                        .hasMatch())
            << shown.toStdString();
        EXPECT_EQ(LongReadWindow(), nullptr);
        EXPECT_TRUE(host.Dialogs().SaveRequests().isEmpty());
        EXPECT_TRUE(host.Dialogs().Boxes().isEmpty()) << "a stop the person asked is no error";
        EXPECT_FALSE(QFileInfo::exists(lines));
        auto* form = qobject_cast<veltra::TFrmFormaProcesos*>(host.MainForm());
        EXPECT_EQ(form->Resultado(),
                  (QStringList{"Ningún archivo escrito",
                               "Interfaz Nómina detenida: no se guardó ningún archivo"}));
        EXPECT_TRUE(accept->isEnabled());
        EXPECT_TRUE(host.Find<QWidget>("EdtFecInic")->isEnabled());
        EXPECT_EQ(testenv::FocusedComponent(), "BitBtnAcepta");
        host.Unload();
    }
}

// PostgreSQL reads a preview whole before its first rows: on a month of a million movements the
// count's wait shows, and Esc leaves the preview closed, without a box.
TEST(LongRead, ThePreviewsCountStopsWithEsc) {
    if (!testdb::PgAvailable())
        GTEST_SKIP() << "no PostgreSQL server in this run";
    testdb::PgDatabase pg = testdb::PostgresEmpty();
    ASSERT_TRUE(testenv::DemoDatabase(pg, {"--employees", "40000", "--months", "1", "--quiet"}));
    testenv::ModuleHost host;
    ASSERT_NE(host.Load(testenv::PgSession(pg)), nullptr);
    host.ShowMainForm();
    host.ChooseReport(2); // Parafiscales: no prototype
    host.Type("EdtFecInic", "01/12/2024");
    host.Type("EdtFecFina", "31/12/2024");
    QString shown;
    {
        StopTheWait wait([](const QString&) { return true; },
                         [](QWidget* window) { QTest::keyClick(window, Qt::Key_Escape); });
        host.OpenPreview();
        host.Reactivate();
        ASSERT_TRUE(wait.Stopped()) << "the count's wait was never shown";
        shown = wait.Shown();
    }
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Contando los movimientos… ")))
        << shown.toStdString();
    EXPECT_TRUE(host.Dialogs().Boxes().isEmpty()) << "a stop the person asked is no error";
    EXPECT_EQ(host.Find<vcl::TLabel>("LblNroRegistros")->Caption(), "Nro. Registros: 0");
    // The session goes on: the next request is answered.
    host.ChooseReport(2);
    host.Type("EdtFecInic", "01/11/2024");
    host.Type("EdtFecFina", "30/11/2024");
    host.OpenPreview();
    EXPECT_TRUE(host.Dialogs().ErrorTexts().isEmpty())
        << host.Dialogs().ErrorTexts().join('\n').toStdString();
    host.Unload();
}

} // namespace
