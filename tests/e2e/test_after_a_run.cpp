// What the main window shows and where the keyboard is once a run or its error box is over: the
// focus goes back to the control that had it (not to the company box, where an arrow key would
// change the company), and the record-count label follows the data module's events, the
// preview's and the summarized movements' openings and the summary's closing, and nothing else.
#include "support/FileCompare.h"
#include "support/ModuleHost.h"
#include "support/ModuleTest.h"
#include "support/TestDatabase.h"
#include "support/TestEnv.h"

#include "vcl/Label.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct AfterARun : testenv::WorkedExampleWindow {
    void SetUp() override { LoadWorkedExample(); }
    QString Count() const { return host.Find<vcl::TLabel>("LblNroRegistros")->Caption(); }
    int Rows() const { return host.Find<QTableView>("DBGrid1")->model()->rowCount(); }
    // Aceptar from the keyboard, as a person who tabbed to it presses it, or by a click that
    // leaves the focus where it was (the prototype's code), as a window manager's click-through
    // or a style without focus on click does; the save dialog, when the run gets that far,
    // answers saveAs (empty: cancel).
    void PressAceptar(bool asksFile, const QString& saveAs, bool mouse = false) {
        auto* accept = host.Find<QAbstractButton>("BitBtnAcepta");
        if (mouse)
            host.Find<QWidget>("EdtCodProt")->setFocus(Qt::MouseFocusReason);
        else
            accept->setFocus(Qt::TabFocusReason);
        if (asksFile && saveAs.isEmpty())
            host.Dialogs().QueueSaveCancel();
        else if (asksFile)
            host.Dialogs().QueueSaveName(saveAs);
        if (mouse)
            accept->click();
        else
            QTest::keyClick(accept, Qt::Key_Space);
        host.Reactivate();
    }
    // Nómina (with prototype 5) finds the worked example's movements; Parafiscales none.
    void January(int report) {
        host.ChooseReport(report);
        host.Type("EdtFecInic", "01/01/2024");
        host.Type("EdtFecFina", "31/01/2024");
        if (report == 0)
            host.Type("EdtCodProt", "5");
    }
};

TEST_F(AfterARun, TheFocusGoesBackToAceptar) {
    struct Case {
        const char* name;
        int report;
        bool preview;
        const char* saveAs;
        int errors; // error boxes the press adds
    };
    const Case cases[] = {
        {"a run that wrote its files", 0, true, "enero.csv", 0},
        {"a run whose save dialog was cancelled", 0, true, "", 0},
        {"the empty-result error", 2, true, "enero.csv", 1},
        {"a refused validation", 0, false, "enero.csv", 1},
    };
    for (const bool mouse : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (mouse ? ", clicked" : ", from the keyboard"));
            const auto before = host.Dialogs().ErrorTexts().size();
            January(c.report);
            if (c.preview)
                host.OpenPreview();
            const QString name = QString::fromLatin1(c.saveAs);
            PressAceptar(c.errors == 0, name.isEmpty() ? QString() : Out(name), mouse);
            EXPECT_EQ(host.Dialogs().ErrorTexts().size(), before + c.errors);
            EXPECT_TRUE(host.Dialogs().QueuesEmpty());
            EXPECT_EQ(testenv::FocusedComponent(), "BitBtnAcepta");
        }
}

// Each step of the table: what the label says beside what the grid holds. Where the events leave
// the label behind the grid (a closed preview, a run that stopped before its closing steps), it
// keeps the last count, as the events say.
TEST_F(AfterARun, TheRecordCountFollowsTheDataModuleEvents) {
    January(0);
    host.OpenPreview();
    EXPECT_EQ(Count(), "Nro. Registros: 4"); // the preview opened: its four movements
    EXPECT_EQ(Rows(), 4);

    // The summarized movements open with none of type A: 0, while the preview stays open.
    January(2);
    host.OpenPreview();
    PressAceptar(false, {});
    EXPECT_EQ(Count(), "Nro. Registros: 0");
    EXPECT_EQ(Rows(), 4);

    // A change of report type closes the preview and leaves the label as it was.
    host.OpenPreview();
    EXPECT_EQ(Count(), "Nro. Registros: 4");
    host.ChooseReport(4);
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(Count(), "Nro. Registros: 4");

    // A cancelled save dialog: the summary opened (its two sums counted) and both stay open.
    January(0);
    host.OpenPreview();
    host.Accept(QString());
    host.Reactivate();
    EXPECT_EQ(Rows(), 4);
    EXPECT_EQ(Count(), "Nro. Registros: 2");

    // A run that ends its closing steps closes both: 0 beside an empty grid.
    host.Accept(Out("enero.csv"));
    host.Reactivate();
    EXPECT_EQ(Count(), "Nro. Registros: 0");
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(host.Dialogs().ErrorTexts().size(), 1); // the empty result's
    EXPECT_TRUE(host.Dialogs().QueuesEmpty());
}

} // namespace
