// veltra-host's verification and history after runs made at the main window: a real click on
// accept, the files read back, the "Verificación" window, the history on a temporary data folder
// and the warning when the same month goes again.
#include "DesktopReview.h"
#include "support/FileCompare.h"
#include "support/ModuleHost.h"
#include "support/TestDatabase.h"
#include "support/TestEnv.h"

#include "rtl/FormatSettings.h"
#include "veltra/FrmFormaProcesos.h"

#include <QAction>
#include <QDir>
#include <QLocale>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// After the worked examples, whose movements are all 'N': January's "Parafiscales" is this pair
// alone, a balanced one whose debit account is longer than SAP Business One takes.
const char* const kParafiscales = R"SQL(
INSERT INTO NM_NCMOV (COD_EMPR, COD_CONT, FEC_PROC, COD_IPRO, COD_CONC, COD_CUEN, TIP_CONT,
                      VAL_TRAN, NAT_TRAN, COD_TERC, COD_TREL, CCO_RELA, CAM_RELA) VALUES
  (1, 4, '2024-01-31 00:00:00', 1, 300, '5105700101234567', 'A', 100000, 'D', 860007336,
   '860007336', 'CC-101', 'CAJA'),
  (1, 4, '2024-01-31 00:00:00', 1, 300, '23700501', 'A', 100000, 'C', 860007336, '860007336',
   NULL, 'CAJA');
)SQL";

struct DesktopReviewTest : testing::Test {
    std::unique_ptr<QTemporaryDir> dir = testenv::NewTempDir();
    const bool hadStateHome = qEnvironmentVariableIsSet("XDG_STATE_HOME");
    const QByteArray savedStateHome = qgetenv("XDG_STATE_HOME");
    testenv::ModuleHost host;
    QMainWindow window;

    QString Path(const QString& name) const { return QDir(dir->path()).filePath(name); }

    QString database; // as the history names it
    QString file;     // the payroll database

    void SetUp() override {
        qputenv("XDG_STATE_HOME", Path("data").toUtf8());
        file = testdb::SqliteFromSchema(dir->path(), testenv::WorkedExampleSql() +
                                                         QString::fromUtf8(kParafiscales));
        hosts::SessionOptions session;
        session.protocol = QStringLiteral("sqlite");
        session.server = file;
        database = hosts::DatabaseOf(session);
        host.Load(testenv::SqliteSession(file));
        ASSERT_NE(host.MainForm(), nullptr);
        host.ShowMainForm();
        // The menu Archivo of veltra-host's window, with its Salir.
        window.menuBar()->addMenu(QStringLiteral("&Archivo"))->addAction(QStringLiteral("&Salir"));
    }
    void TearDown() override {
        if (hadStateHome)
            qputenv("XDG_STATE_HOME", savedStateHome);
        else
            qunsetenv("XDG_STATE_HOME");
    }

    void RunJanuary(const QString& name, const QString& to = QStringLiteral("31/01/2024"),
                    const QString& from = QStringLiteral("01/01/2024")) {
        host.ChooseReport(2); // Parafiscales
        host.Type("EdtFecInic", from);
        host.Type("EdtFecFina", to);
        host.LeaveFocus();
        host.OpenPreview();
        host.Accept(Path(name));
        QApplication::processEvents();
    }

    // Opens the history anew on each call, so the count comes from what was stored and not from
    // what the review holds in memory. The error is checked so that an unreadable history is not
    // taken for an empty one.
    int Recorded() {
        QString error;
        const int n = int(hosts::RunHistory().All(error).size());
        EXPECT_EQ(error, QString());
        return n;
    }
};

TEST_F(DesktopReviewTest, ARunIsVerifiedRecordedAndItsRepetitionNamed) {
    hosts::DesktopReview review(window, *host.MainForm(), database);
    const QStringList items = [&] {
        QStringList texts;
        for (QAction* a : window.menuBar()->findChild<QMenu*>()->actions())
            texts << a->text();
        return texts;
    }();
    EXPECT_EQ(items,
              (QStringList{"&Verificación de la última corrida", "&Historial", "", "&Salir"}));

    RunJanuary("enero.csv");
    ASSERT_TRUE(host.Dialogs().ErrorTexts().isEmpty())
        << host.Dialogs().ErrorTexts().join('\n').toStdString();
    ASSERT_TRUE(review.Last().has_value());
    EXPECT_TRUE(review.Verification()->isVisible());
    EXPECT_TRUE(review.Last()->verification.Rejected()); // the 16-character account
    QTableWidget* findings = review.Verification()->Findings();
    bool named = false;
    for (int r = 0; r < findings->rowCount(); ++r)
        named = named || (findings->item(r, 0)->text() == QStringLiteral("enero.csv") &&
                          findings->item(r, 2)->text() == QStringLiteral("AccountCode") &&
                          findings->item(r, 3)->text() == QStringLiteral("error"));
    EXPECT_TRUE(named);
    EXPECT_EQ(review.Last()->overlap, QString());
    EXPECT_EQ(Recorded(), 1);
    // Closed, it opens again from the status panel's result.
    review.Verification()->close();
    ASSERT_FALSE(review.Verification()->isVisible());
    QWidget* result = host.MainForm()->findChild<QWidget*>(QStringLiteral("LblResultado"));
    ASSERT_NE(result, nullptr);
    QTest::mouseClick(result, Qt::LeftButton);
    EXPECT_TRUE(review.Verification()->isVisible());
    QString error;
    EXPECT_EQ(hosts::RunHistory().All(error).value(0).host, QStringLiteral("veltra-host"));

    // A refused accept (the dates the wrong way round) writes nothing and records nothing.
    host.Type("EdtFecInic", "01/02/2024");
    host.LeaveFocus();
    host.Accept(Path("nada.csv"));
    QApplication::processEvents();
    EXPECT_FALSE(host.Dialogs().ErrorTexts().isEmpty());
    EXPECT_EQ(Recorded(), 1);

    // The same month again: recorded, and named in a warning that does not block.
    RunJanuary("enero-otra-vez.csv");
    EXPECT_EQ(Recorded(), 2);
    ASSERT_TRUE(review.Last().has_value());
    EXPECT_TRUE(review.Last()->overlap.startsWith(
        QStringLiteral("Atención: la interfaz Parafiscales de la empresa 1 del 01/01/2024 al "
                       "31/01/2024 ya se generó el ")));
    EXPECT_TRUE(review.Last()->overlap.endsWith(QStringLiteral(", con los mismos totales")));
    auto* box = review.Verification()->findChild<QMessageBox*>(QStringLiteral("AvisoDuplicado"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), review.Last()->overlap);
    EXPECT_TRUE(box->isVisible());
    box->close();
}

// On a Colombian desktop: the status panel says, beside the run's own figures with the decimal
// comma, what the verification of the files found, and the "Verificación" window opens by itself
// only when there is something in it.
TEST_F(DesktopReviewTest, ThePanelSaysWhatTheVerificationFound) {
    testdb::SqliteExec(
        file,
        QStringLiteral(
            "INSERT INTO NM_NCMOV (COD_EMPR, COD_CONT, FEC_PROC, COD_IPRO, COD_CONC, COD_CUEN,"
            " TIP_CONT, VAL_TRAN, NAT_TRAN, COD_TERC, COD_TREL, CCO_RELA, CAM_RELA) VALUES"
            " (1, 4, '2024-02-29 00:00:00', 1, 300, '51057001', 'A', 100000.5, 'D', 860007336,"
            " '860007336', 'CC-101', 'CAJA'),"
            " (1, 4, '2024-02-29 00:00:00', 1, 300, '23700501', 'A', 100000.5, 'C', 860007336,"
            " '860007336', NULL, 'CAJA'),"
            " (1, 4, '2024-03-29 00:00:00', 1, 300, '51057001', 'A', 7, 'D', 860007336,"
            " '860007336', 'CC-101', 'CAJA'),"
            " (1, 4, '2024-03-29 00:00:00', 1, 300, '23700501', 'A', NULL, 'C', 860007336,"
            " '860007336', NULL, 'CAJA');"));
    rtl::LoadFormatSettings(QLocale(QStringLiteral("es_CO")));
    hosts::DesktopReview review(window, *host.MainForm(), database);
    auto* base = qobject_cast<veltra::TFrmFormaProcesos*>(host.MainForm());
    ASSERT_NE(base, nullptr);
    struct Row {
        const char* name;
        const char* from;
        const char* to;
        const char* figures; // the panel's second line
        bool alert;
        bool windowOpens;
    };
    const Row rows[] = {
        // The 16-character account is both AccountCode and ContraAccount of its line.
        {"a file SAP would reject", "1/01/2024", "31/01/2024",
         "2 líneas · Débito 100000 · Crédito 100000 · cuadra · 2 errores de verificación", true,
         true},
        {"a clean file", "1/02/2024", "29/02/2024",
         "2 líneas · Débito 100000,5 · Crédito 100000,5 · cuadra · Verificación: sin hallazgos",
         false, false},
        // A null sum: the panel and the verification both say the totals are not there.
        {"an empty amount", "1/03/2024", "31/03/2024",
         "2 líneas · Débito y Crédito: totales no disponibles (una línea no tiene importe) · 1 "
         "error de verificación",
         true, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        review.Verification()->close();
        RunJanuary(QStringLiteral("%1.csv").arg(QLatin1String(r.from).mid(2, 2)),
                   QString::fromLatin1(r.to), QString::fromLatin1(r.from));
        ASSERT_TRUE(host.Dialogs().ErrorTexts().isEmpty())
            << host.Dialogs().ErrorTexts().join('\n').toStdString();
        ASSERT_TRUE(review.Last().has_value());
        EXPECT_EQ(base->Resultado().value(1), QString::fromUtf8(r.figures));
        EXPECT_EQ(base->ResultadoConAlerta(), r.alert);
        EXPECT_EQ(review.Verification()->isVisible(), r.windowOpens);
        EXPECT_EQ(review.Last()->verification.totalsKnown,
                  QLatin1String(r.name) != "an empty amount");
    }
    testenv::PinFormatSettings();
}

} // namespace
