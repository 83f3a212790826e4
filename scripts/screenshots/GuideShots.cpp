// The pictures of the user guide: the module loaded as a host loads it, on a real X display
// (scripts/screenshots.sh runs this under Xvfb), driven as a person drives it with the scripted
// dialogs answering, each window grabbed at the moment the guide describes.
// Usage: nmirbto-guide-shots DEMO.sqlite OUTPUT_FOLDER [MONTH_OF_A_MILLION.sqlite]
#include "ConnectionDialog.h"
#include "DesktopReview.h"

#include "rtl/FormatSettings.h"
#include "support/ModuleHost.h"
#include "support/TestDatabase.h"
#include "support/TestEnv.h"
#include "vcl/ComboBox.h"
#include "vcl/Edit.h"
#include "vcl/Form.h"
#include "vcl/Label.h"
#include "veltra/FrmFormaProcesos.h"
#include "veltra/QbeEditor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QMainWindow>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <functional>

namespace {

QString g_out;
int g_failures = 0;

void Settle() {
    // Labels hold a change that came within a display frame of the last one until it ends.
    QTest::qWait(50);
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

void Save(QWidget* w, const QString& name, const QRect& part = {}) {
    Settle();
    const QPixmap picture = part.isNull() ? w->grab() : w->grab(part);
    const QString file = QDir(g_out).filePath(name);
    if (!picture.save(file, "PNG")) {
        std::fprintf(stderr, "no se puede escribir %s\n", qPrintable(file));
        ++g_failures;
        return;
    }
    std::printf("%s (%dx%d)\n", qPrintable(file), picture.width(), picture.height());
}

void Expect(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "falló: %s\n", what);
        ++g_failures;
    }
}

// A form the script grabs once it is on screen, then answers.
void GrabModal(testenv::ModuleHost& host, const QString& name,
               const std::function<void(vcl::TForm&)>& before,
               const std::function<void(vcl::TForm&)>& after) {
    host.Dialogs().QueueModalScript([=](vcl::TForm& form) {
        QApplication::setActiveWindow(&form);
        if (before)
            before(form);
        Save(&form, name);
        after(form);
    });
}

// The progress window, grabbed when the run has gone half way.
class GrabProgress {
public:
    explicit GrabProgress(const QString& name) {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this, name] {
            QWidget* window = testenv::ModuleHost::FindTopLevel<QWidget>("FrmInfoP50");
            if (m_done || !window || !window->isVisible())
                return;
            // The caption, which a label takes at once and shows at the end of the frame.
            auto* counter = window->findChild<vcl::TLabel*>(QStringLiteral("LItemActual"));
            const QStringList parts =
                counter ? counter->Caption().split(QStringLiteral(" de ")) : QStringList();
            if (parts.size() == 2 && parts[0].trimmed().toInt() * 2 >= parts[1].trimmed().toInt()) {
                m_done = true;
                Save(window, name);
            }
        });
        m_timer.start();
    }
    bool Done() const { return m_done; }

private:
    QTimer m_timer;
    bool m_done = false;
};

// The connection dialog of the first start, filled in.
void ShootConnectionDialog() {
    auto dialogs = std::make_shared<vcl::ScriptedDialogs>();
    vcl::TDialogsScope scope(dialogs);
    dialogs->QueueModalScript([](vcl::TForm& form) {
        auto& f = static_cast<hosts::TFrmConexion&>(form);
        QApplication::setActiveWindow(&f);
        f.RdgMotor->SetItemIndex(1);
        f.EdtServidor->SetText(QStringLiteral("nomina.brivanta.local:5432"));
        f.EdtBase->SetText(QStringLiteral("veltra"));
        f.EdtUsuario->SetText(QStringLiteral("contabilidad"));
        f.EdtContrasena->SetText(QStringLiteral("contraseña"));
        f.EdtEmpresa->SetText(QStringLiteral("1"));
        f.EdtContrasena->setFocus();
        Save(&f, QStringLiteral("conexion.png"));
        f.SetModalResult(vcl::mrCancel);
    });
    hosts::SessionOptions none;
    hosts::AskConnection(none, QStringLiteral("Se guardará en /home/contador/.config/veltra/"
                                              "conexion.ini para los próximos inicios."));
}

// The status panel under the fields, where a run's result shows.
QRect LowerPart(const QWidget& form) {
    return {0, 296, form.width(), 118};
}

// Nómina of December, prototype 1, and the list of prototypes behind the lookup button; the
// query-by-example with a condition, then the preview it opens.
void ShootTheChoices(testenv::ModuleHost& host, QWidget* form) {
    host.ChooseReport(0);
    host.Type(QStringLiteral("EdtFecInic"), QStringLiteral("01/12/2024"));
    host.Type(QStringLiteral("EdtFecFina"), QStringLiteral("31/12/2024"));
    GrabModal(host, QStringLiteral("lista-prototipos.png"), {}, [](vcl::TForm& lookup) {
        if (auto* ok = lookup.findChild<QAbstractButton*>(QStringLiteral("BitBtnAceptar")))
            ok->click();
    });
    host.Find<QAbstractButton>(QStringLiteral("VPFieldCodProt"))->click();
    host.Reactivate();
    Expect(host.Find<vcl::TEdit>(QStringLiteral("EdtCodProt"))->Text() == QStringLiteral("1"),
           "el prototipo 1 elegido en la lista");

    GrabModal(
        host, QStringLiteral("consulta-por-ejemplo.png"),
        [](vcl::TForm& editor) {
            auto* op = editor.findChild<vcl::TComboBox*>(
                veltra::TQbeEditor::OperatorComboName(QStringLiteral("COD_CUEN")));
            auto* value = editor.findChild<vcl::TEdit*>(
                veltra::TQbeEditor::ValueEditName(QStringLiteral("COD_CUEN")));
            if (op && value) {
                op->SetItemIndex(op->findText(QStringLiteral("Empieza por")));
                value->SetText(QStringLiteral("5"));
                value->setFocus();
            }
        },
        [](vcl::TForm& editor) {
            auto* value = editor.findChild<vcl::TEdit*>(
                veltra::TQbeEditor::ValueEditName(QStringLiteral("COD_CUEN")));
            if (value)
                value->SetText(QString()); // the guide's preview shows the whole month
            editor.findChild<QAbstractButton*>(QStringLiteral("BtnAceptar"))->click();
        });
    host.Find<QAbstractButton>(QStringLiteral("VLDBQbe1"))->click();
    host.Reactivate();
    Save(form, QStringLiteral("ventana-principal.png"));
}

// A run: the progress window half way, then the status panel; then only the debit accounts, an
// entry that does not balance.
void ShootTheRuns(testenv::ModuleHost& host, QWidget* form, const QString& work) {
    auto* base = qobject_cast<veltra::TFrmFormaProcesos*>(form);
    {
        GrabProgress progress(QStringLiteral("progreso.png"));
        host.Accept(QDir(work).filePath(QStringLiteral("nomina-2024-12.csv")));
        Expect(progress.Done(), "la ventana de progreso");
    }
    host.Reactivate();
    Expect(base && !base->ResultadoConAlerta(), "un asiento que cuadra");
    Save(form, QStringLiteral("resultado.png"), LowerPart(*form));

    host.Type(QStringLiteral("EdtCodProt"), QStringLiteral("1"));
    host.OpenPreview(
        {{QStringLiteral("COD_CUEN"), QStringLiteral("Empieza por"), QStringLiteral("5")}});
    host.Accept(QDir(work).filePath(QStringLiteral("solo-debitos.csv")));
    host.Reactivate();
    Expect(base && base->ResultadoConAlerta(), "un asiento que no cuadra");
    Save(form, QStringLiteral("resultado-descuadre.png"), LowerPart(*form));
}

// The main window of the demo's December: false when the module does not load.
bool ShootTheMainWindow(const QString& db, const QString& work) {
    testenv::ModuleHost host;
    QWidget* form = host.Load(testenv::SqliteSession(db, 1));
    if (!form)
        return false;
    host.ShowMainForm();
    ShootTheChoices(host, form);
    ShootTheRuns(host, form, work);
    for (const QString& error : host.Dialogs().ErrorTexts()) {
        std::fprintf(stderr, "cuadro de error: %s\n", qPrintable(error));
        ++g_failures;
    }
    host.Unload();
    return true;
}

// On a Colombian desktop (es_CO: the decimal comma in the windows), as veltra-host shows it
// after a run: the verification's count beside the figures. One account of the month is
// longer than SAP's 15 characters. False when the module does not load.
bool ShootTheColombianReview(const QString& db, const QString& work) {
    const QString copy = QDir(work).filePath(QStringLiteral("cuenta-larga.sqlite"));
    QFile::copy(db, copy);
    testdb::SqliteExec(copy, QStringLiteral("UPDATE NM_NCMOV SET COD_CUEN = '5105060101234567'"
                                            " WHERE COD_CUEN = '51050601' AND COD_EMPR = 1"));
    rtl::LoadFormatSettings(QLocale(QStringLiteral("es_CO")));
    testenv::ModuleHost colombia;
    QWidget* main = colombia.Load(testenv::SqliteSession(copy, 1));
    if (!main)
        return false;
    colombia.ShowMainForm();
    QMainWindow reviewHost;
    hosts::SessionOptions session;
    session.protocol = QStringLiteral("sqlite");
    session.server = copy;
    hosts::DesktopReview review(reviewHost, *main, hosts::DatabaseOf(session));
    colombia.ChooseReport(0);
    colombia.Type(QStringLiteral("EdtFecInic"), QStringLiteral("1/12/2024"));
    colombia.Type(QStringLiteral("EdtFecFina"), QStringLiteral("31/12/2024"));
    colombia.Type(QStringLiteral("EdtCodProt"), QStringLiteral("1"));
    colombia.OpenPreview();
    colombia.Accept(QDir(work).filePath(QStringLiteral("nomina-es-co.csv")));
    colombia.Reactivate();
    auto* panel = qobject_cast<veltra::TFrmFormaProcesos*>(main);
    Expect(panel && panel->Resultado().value(1).contains(QStringLiteral("errores de "
                                                                        "verificación")),
           "el panel con errores de verificación");
    Expect(panel && panel->Resultado().value(1).contains(u','), "la coma decimal de es_CO");
    if (review.Verification())
        review.Verification()->close();
    Save(main, QStringLiteral("resultado-verificacion.png"), LowerPart(*main));
    colombia.Unload();
    testenv::PinFormatSettings();
    return true;
}

// A month of a million movements: the wait while its summary is read, stopped with Esc. False
// when the module does not load.
bool ShootTheLongRead(const QString& million) {
    testenv::ModuleHost big;
    QWidget* main = big.Load(testenv::SqliteSession(million, 1));
    if (!main)
        return false;
    big.ShowMainForm();
    big.ChooseReport(0);
    big.Type(QStringLiteral("EdtFecInic"), QStringLiteral("01/12/2024"));
    big.Type(QStringLiteral("EdtFecFina"), QStringLiteral("31/12/2024"));
    big.Type(QStringLiteral("EdtCodProt"), QStringLiteral("1"));
    big.OpenPreview();
    bool grabbed = false;
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget* wait = testenv::ModuleHost::FindTopLevel<QWidget>("FrmLecturaLarga");
        if (grabbed || !wait || !wait->isVisible())
            return;
        auto* label = wait->findChild<QLabel*>(QStringLiteral("LblLecturaLarga"));
        if (!label || !label->text().endsWith(QStringLiteral("1 s")))
            return;
        grabbed = true;
        Save(wait, QStringLiteral("resumen-espera.png"));
        QTest::keyClick(wait, Qt::Key_Escape);
    });
    timer.start();
    auto* accept = big.Find<QAbstractButton>(QStringLiteral("BitBtnAcepta"));
    accept->setFocus(Qt::TabFocusReason);
    QTest::keyClick(accept, Qt::Key_Space);
    timer.stop();
    Expect(grabbed, "la espera del resumen");
    big.Unload();
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "Uso: nmirbto-guide-shots DEMO.sqlite CARPETA [MILLON.sqlite]\n");
        return 2;
    }
    const QString db = QString::fromLocal8Bit(argv[1]);
    g_out = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(g_out);
    testenv::PinFormatSettings();
    const auto work = testenv::NewTempDir();

    ShootConnectionDialog();
    if (!ShootTheMainWindow(db, work->path()) || !ShootTheColombianReview(db, work->path()))
        return 1;
    if (argc == 4 && !ShootTheLongRead(QString::fromLocal8Bit(argv[3])))
        return 1;
    return g_failures == 0 ? 0 : 1;
}
