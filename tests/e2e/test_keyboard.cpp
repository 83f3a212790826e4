// The main window without a mouse: Tab and Shift+Tab walk its controls in their tab order (the
// preview grid lets Tab through, a disabled button is skipped), F4 and Alt+Down in a date edit
// open its calendar and in the prototype edit its list, and Esc stops a run in the progress
// window.
#include "support/FileCompare.h"
#include "support/ModuleHost.h"
#include "support/ModuleTest.h"
#include "support/TestDatabase.h"
#include "support/TestEnv.h"

#include "rtl/Convert.h"
#include "rtl/DateTime.h"
#include "vcl/Edit.h"
#include "veltra/FrmFormaProcesos.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

struct Keyboard : testenv::WorkedExampleWindow {
    void SetUp() override { LoadWorkedExample(); }
    void TearDown() override { rtl::ResetClock(); }
    vcl::TEdit* Edit(const char* name) { return host.Find<vcl::TEdit>(QString::fromLatin1(name)); }

    // The components the focus visits, from the report type on, with key until it is back.
    QStringList Walk(Qt::KeyboardModifiers modifiers) {
        QApplication::focusWidget()->clearFocus();
        host.Find<QWidget>("RdgTipRepo")->setFocus(Qt::TabFocusReason);
        QStringList visited{testenv::FocusedComponent()};
        do {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
            visited << testenv::FocusedComponent();
        } while (visited.last() != "RdgTipRepo" && visited.size() < 20);
        return visited;
    }
};

TEST_F(Keyboard, TabWalksTheMainWindowInItsTabOrder) {
    struct Row {
        const char* name;
        int report;
        bool preview;
        QStringList order;
    };
    const Row rows[] = {
        {"Nómina with the preview's rows in the grid",
         0,
         true,
         {"RdgTipRepo", "EdtFecInic", "EdtFecFina", "EdtCodProt", "EdtNomProt", "DBGrid1",
          "BitBtnAcepta", "VLDBQbe1", "cmbEmpresa", "RdgTipRepo"}},
        {"Registro de Terceros: the disabled query-by-example is skipped",
         5,
         false,
         {"RdgTipRepo", "EdtFecInic", "EdtFecFina", "EdtCodProt", "EdtNomProt", "DBGrid1",
          "BitBtnAcepta", "cmbEmpresa", "RdgTipRepo"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        host.ChooseReport(r.report);
        host.Type("EdtFecInic", "01/01/2024");
        host.Type("EdtFecFina", "31/01/2024");
        if (r.preview) {
            host.Type("EdtCodProt", "5");
            host.OpenPreview();
            ASSERT_GT(host.Find<QAbstractItemView>("DBGrid1")->model()->rowCount(), 1);
            host.Find<QAbstractItemView>("DBGrid1")->setCurrentIndex(
                host.Find<QAbstractItemView>("DBGrid1")->model()->index(0, 0));
        }
        EXPECT_EQ(Walk(Qt::NoModifier), r.order);
        QStringList back = r.order;
        std::reverse(back.begin(), back.end());
        EXPECT_EQ(Walk(Qt::ShiftModifier), back);
        EXPECT_TRUE(host.Dialogs().ErrorTexts().isEmpty())
            << host.Dialogs().ErrorTexts().join('\n').toStdString();
    }
}

TEST_F(Keyboard, F4AndAltDownOpenThePickersFromTheirEdits) {
    const rtl::TDateTime today = rtl::EncodeDate(2024, 5, 17);
    rtl::SetClock([today] { return today; });
    struct Row {
        const char* name;
        const char* edit;
        const char* typed;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::optional<rtl::TDateTime> answer; // nothing: the calendar is cancelled
        const char* calendarStart;
        const char* result;
    };
    const Row rows[] = {
        {"F4 in the start date", "EdtFecInic", "15/03/2024", Qt::Key_F4, Qt::NoModifier,
         rtl::EncodeDate(2024, 3, 20), "15/03/2024", "20/03/2024"},
        {"Alt+Down in the end date", "EdtFecFina", "31/03/2024", Qt::Key_Down, Qt::AltModifier,
         rtl::EncodeDate(2024, 4, 30), "31/03/2024", "30/04/2024"},
        {"a date that is no date starts the calendar at today", "EdtFecFina", "31/0", Qt::Key_F4,
         Qt::NoModifier, std::nullopt, "17/05/2024", "17/05/2024"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        host.Type(r.edit, r.typed);
        if (r.answer)
            host.Dialogs().QueueDate(*r.answer);
        else
            host.Dialogs().QueueDateCancel();
        const qsizetype asked = host.Dialogs().DateRequests().size();
        QTest::keyClick(Edit(r.edit), r.key, r.modifiers);
        ASSERT_EQ(host.Dialogs().DateRequests().size(), asked + 1);
        EXPECT_EQ(rtl::DateToStr(host.Dialogs().DateRequests().last()), r.calendarStart);
        EXPECT_EQ(Edit(r.edit)->Text(), r.result);
        EXPECT_EQ(testenv::FocusedComponent(), r.edit); // the person goes on typing where they were
    }

    // The prototype's list, and Esc closes it without a choice. Without a prototype to choose
    // (Parafiscales) the key opens nothing: a modal form with no script would be a failure.
    host.ChooseReport(0);
    host.Type("EdtCodProt", "5");
    QString shown;
    host.Dialogs().QueueModalScript([&shown](vcl::TForm& form) {
        shown = form.objectName();
        QTest::keyClick(form.findChild<QWidget*>("edtBusqueda"), Qt::Key_Escape);
    });
    QTest::keyClick(Edit("EdtCodProt"), Qt::Key_F4);
    EXPECT_EQ(shown, "Captura");
    EXPECT_EQ(Edit("EdtCodProt")->Text(), "5");
    host.Reactivate();
    host.ChooseReport(2);
    QTest::keyClick(Edit("EdtCodProt"), Qt::Key_F4);
    EXPECT_TRUE(host.Dialogs().Failures().isEmpty())
        << host.Dialogs().Failures().join('\n').toStdString();
    EXPECT_TRUE(host.Dialogs().QueuesEmpty());
}

TEST_F(Keyboard, EscStopsTheRunInTheProgressWindow) {
    const QByteArray old = "contenido anterior\r\n";
    const QString lines = QDir(dir->path()).filePath("enero.csv");
    testenv::WriteFile(lines, old);
    host.ChooseReport(0);
    host.Type("EdtFecInic", "01/01/2024");
    host.Type("EdtFecFina", "31/01/2024");
    host.Type("EdtCodProt", "5");
    host.OpenPreview();
    // Esc as soon as the run lets the first item's messages through.
    bool pressed = false;
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget* window = testenv::ModuleHost::FindTopLevel<QWidget>("FrmInfoP50");
        if (pressed || !window || !window->isVisible())
            return;
        pressed = true;
        QTest::keyClick(window, Qt::Key_Escape);
    });
    timer.start();
    host.Accept(lines);
    timer.stop();
    ASSERT_TRUE(pressed);
    EXPECT_EQ(testenv::ReadFile(lines), old); // stopped: the lines file is not saved
    auto* form = qobject_cast<veltra::TFrmFormaProcesos*>(host.MainForm());
    EXPECT_EQ(form->Resultado(),
              (QStringList{"Ningún archivo escrito",
                           "Interfaz Nómina detenida: no se guardó ningún archivo"}));
    EXPECT_TRUE(form->ResultadoConAlerta());
}

} // namespace
