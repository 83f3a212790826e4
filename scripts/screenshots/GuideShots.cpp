// The pictures of the user guide: the module loaded as a host loads it, on a real X display
// (scripts/screenshots.sh runs this under Xvfb), driven as a person drives it with the scripted
// dialogs answering, each window grabbed at the moment the guide describes.
// Usage: nmirbto-guide-shots DEMO.sqlite OUTPUT_FOLDER
#include "ConnectionDialog.h"

#include "support/ModuleHost.h"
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
#include <QLabel>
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

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "Uso: nmirbto-guide-shots DEMO.sqlite CARPETA\n");
        return 2;
    }
    const QString db = QString::fromLocal8Bit(argv[1]);
    g_out = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(g_out);
    testenv::PinFormatSettings();
    const auto work = testenv::NewTempDir();

    {
        // The connection dialog of the first start, filled in.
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

    testenv::ModuleHost host;
    QWidget* form = host.Load(testenv::SqliteSession(db, 1));
    if (!form)
        return 1;
    host.ShowMainForm();
    auto* base = qobject_cast<veltra::TFrmFormaProcesos*>(form);

    // Nómina of December, prototype 1, and the list of prototypes behind the lookup button.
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

    // The query-by-example with a condition, then the preview it opens.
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

    // A run: the progress window half way, then the status panel.
    const QRect lowerPart(0, 296, form->width(), 118);
    {
        GrabProgress progress(QStringLiteral("progreso.png"));
        host.Accept(QDir(work->path()).filePath(QStringLiteral("nomina-2024-12.csv")));
        Expect(progress.Done(), "la ventana de progreso");
    }
    host.Reactivate();
    Expect(base && !base->ResultadoConAlerta(), "un asiento que cuadra");
    Save(form, QStringLiteral("resultado.png"), lowerPart);

    // Only the debit accounts: an entry that does not balance.
    host.Type(QStringLiteral("EdtCodProt"), QStringLiteral("1"));
    host.OpenPreview(
        {{QStringLiteral("COD_CUEN"), QStringLiteral("Empieza por"), QStringLiteral("5")}});
    host.Accept(QDir(work->path()).filePath(QStringLiteral("solo-debitos.csv")));
    host.Reactivate();
    Expect(base && base->ResultadoConAlerta(), "un asiento que no cuadra");
    Save(form, QStringLiteral("resultado-descuadre.png"), lowerPart);

    for (const QString& error : host.Dialogs().ErrorTexts()) {
        std::fprintf(stderr, "cuadro de error: %s\n", qPrintable(error));
        ++g_failures;
    }
    host.Unload();
    return g_failures == 0 ? 0 : 1;
}
