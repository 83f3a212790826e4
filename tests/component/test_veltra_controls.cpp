// The host library's controls as the module uses them: the date picker between the form's
// mouse-down and click handlers with the scripted calendar, the code combo, the navigator over an
// open dataset, and the striped grid's colours as painted.
#include "VeltraSession.h"

#include "rtl/Convert.h"
#include "rtl/DateTime.h"
#include "vcl/Form.h"
#include "vcl/ScriptedDialogs.h"
#include "veltra/SClientDataSet.h"
#include "veltra/SDCOMConnection.h"
#include "veltra/VNavegador.h"
#include "veltra/VeltraDBgrid.h"
#include "veltra/VlCmbCodigo.h"
#include "veltra/VlFecha.h"

#include <QHeaderView>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Fixture for the picker and combo tests. It fixes the clock, puts scripted dialogs in place of
// real ones and shows a small host form; a test queues its dialog answers before the action that
// asks for them.
struct Controls : testing::Test {
    void SetUp() override {
        // A date is a whole number of days and the fraction is the time of day, so this is noon on
        // 10 February 2024. The picker case that starts "today" expects the bare date, so the half
        // day must not reach the calendar.
        rtl::SetClock([] { return rtl::EncodeDate(2024, 2, 10) + 0.5; });
        host.SetClientSize(300, 100);
        host.Show();
    }
    void TearDown() override {
        // The clock set above outlives the fixture object, so it has to be put back for the tests
        // that run later.
        rtl::ResetClock();
        EXPECT_TRUE(dialogs->Failures().isEmpty());
        // An answer still queued means an expected dialog never opened, which fails the test even
        // when its own checks passed.
        EXPECT_TRUE(dialogs->QueuesEmpty());
    }
    // Declaration order matters: the scope is built from the dialogs, and the form, declared last,
    // is destroyed first, while the scope is still in force.
    std::shared_ptr<vcl::ScriptedDialogs> dialogs = std::make_shared<vcl::ScriptedDialogs>();
    vcl::TDialogsScope scope{dialogs};
    vcl::TForm host;
};

TEST_F(Controls, DatePickerChoosesBetweenMouseDownAndClick) {
    struct Case {
        const char* name;
        QString written; // what the form writes on mouse-down
        std::optional<rtl::TDateTime> chosen;
        rtl::TDateTime calendarStart;
        QString read; // what the form reads on click
    };
    // Dates in the text are day first: "05/03/2021" must open the calendar on 5 March. The queued
    // choice of 2 January plus 0.75 (18:00) comes back as "02/01/2024", without its time.
    const Case cases[] = {
        {"a date chosen", "05/03/2021", rtl::EncodeDate(2021, 4, 20), rtl::EncodeDate(2021, 3, 5),
         "20/04/2021"},
        {"the time of the choice is dropped", "31/12/2023", rtl::EncodeDate(2024, 1, 2) + 0.75,
         rtl::EncodeDate(2023, 12, 31), "02/01/2024"},
        {"cancelled calendar keeps the text", "05/03/2021", std::nullopt,
         rtl::EncodeDate(2021, 3, 5), "05/03/2021"},
        {"no date in the text: the calendar starts today", "3x/1", rtl::EncodeDate(2024, 2, 29),
         rtl::EncodeDate(2024, 2, 10), "29/02/2024"},
    };
    veltra::TVlFecha picker(&host, QStringLiteral("VlFecInic"));
    picker.SetBounds(10, 10, 22, 22);
    EXPECT_TRUE(picker.Flat());
    // One picker serves all the cases, so each round replaces both handlers, and the text left by
    // the previous round is overwritten on mouse-down.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList events;
        QString read;
        picker.OnMouseDown = [&](QObject* sender, vcl::TMouseButton, vcl::TShiftState, int, int) {
            EXPECT_EQ(sender, &picker);
            // Each event carries the number of calendars asked for so far. "down 0" followed by
            // "click 1" proves that the calendar opened between the two handlers.
            events << QString("down %1").arg(dialogs->DateRequests().size());
            picker.SetText(c.written);
        };
        picker.OnClick = [&](QObject*) {
            events << QString("click %1").arg(dialogs->DateRequests().size());
            read = picker.Text();
        };
        // The request count keeps growing over the cases, so the second one expects "down 1" and
        // "click 2".
        const int before = int(dialogs->DateRequests().size());
        // The answer is queued before the click because the calendar is asked for while the click
        // is being handled.
        if (c.chosen)
            dialogs->QueueDate(*c.chosen);
        else
            dialogs->QueueDateCancel();
        QTest::mouseClick(&picker, Qt::LeftButton);
        // Mouse-down before the calendar, click after it.
        EXPECT_EQ(events, (QStringList{QString("down %1").arg(before),
                                       QString("click %1").arg(before + 1)}));
        // Fatal on purpose: the next check takes the last request, which needs a list that is not
        // empty.
        ASSERT_EQ(dialogs->DateRequests().size(), before + 1);
        EXPECT_EQ(dialogs->DateRequests().last(), c.calendarStart);
        EXPECT_EQ(read, c.read);
    }
}

TEST_F(Controls, CodeComboKeepsCodesBesideItemsAndClicksOnlyForThePerson) {
    veltra::TVlCmbCodigo combo(&host, QStringLiteral("CmbCampos"));
    combo.SetBounds(10, 40, 190, 21);
    combo.SetDropDownCount(15);
    int clicks = 0;
    combo.OnClick = [&](QObject*) { ++clicks; };
    combo.Add("Código", "COD_PROT");
    combo.Add("Nombre", "NOM_PROT");
    combo.SetItemIndex(0);
    EXPECT_EQ(combo.Items(), (QStringList{"Código", "Nombre"}));
    EXPECT_EQ(combo.Codigo(), QStringLiteral("COD_PROT"));
    EXPECT_TRUE(combo.SetCodigo("NOM_PROT"));
    EXPECT_EQ(combo.ItemIndex(), 1);
    // An unknown code is reported by the return value and leaves the earlier selection, index 1,
    // as it was.
    EXPECT_FALSE(combo.SetCodigo("OTRO"));
    EXPECT_EQ(combo.ItemIndex(), 1);
    // Adding items, setting the index and setting the code have all run by now, and none of them
    // may count as a click.
    EXPECT_EQ(clicks, 0);
    // Up moves from index 1 to index 0, so the code goes back to COD_PROT and the handler runs
    // once.
    QTest::keyClick(&combo, Qt::Key_Up);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(combo.Codigo(), QStringLiteral("COD_PROT"));
    EXPECT_EQ(combo.DropDownCount(), 15);
    combo.Clear();
    EXPECT_TRUE(combo.Items().isEmpty());
    EXPECT_TRUE(combo.Codigos().isEmpty());
    EXPECT_EQ(combo.Codigo(), QString());
}

class DataControls : public veltratest::SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        host.SetClientSize(400, 300);
        host.Show();
        conn.SetServerName(veltratest::kServerName);
        ds.SetRemoteServer(&conn);
        ds.SetProviderName(QStringLiteral("DtsPTemporal"));
        ds.SetCommandText(QStringLiteral("SELECT COD_EMPR, NOM_EMPR FROM GN_EMPRE ORDER BY 1"));
        // The dataset is wired but still closed. The tests attach their control first and open it
        // afterwards, so the control has to react to the opening.
        source.SetDataSet(&ds);
    }
    vcl::TForm host;
    veltra::SDCOMConnection conn;
    veltra::SClientDataSet ds;
    db::DataSource source;
};

TEST_P(DataControls, NavigatorMovesAndEnablesItsButtonsByPosition) {
    veltra::TVNavegador nav(&host, QStringLiteral("VNavegador1"));
    nav.SetBounds(10, 10, 268, 28);
    nav.SetDataSource(&source);
    nav.SetFlat(true);
    // Four digits in the order first, prior, next, last, with 1 for enabled: "1100" means that
    // only the backward buttons work, as on the last row.
    auto state = [&] {
        return QString("%1%2%3%4")
            .arg(nav.BtnPrimero->isEnabled())
            .arg(nav.BtnAnterior->isEnabled())
            .arg(nav.BtnSiguiente->isEnabled())
            .arg(nav.BtnUltimo->isEnabled());
    };
    EXPECT_EQ(state(), "0000"); // closed
    ds.Open();
    struct Step {
        const char* name;
        vcl::TSpeedButton* button;
        int recNo;
        QString enabled;
    };
    // The steps form one walk over three rows, 1 to 2, 3, 2 and 1, so each starts where the
    // previous one ended and their order cannot change.
    const Step steps[] = {
        {"next", nav.BtnSiguiente, 2, "1111"},
        {"last", nav.BtnUltimo, 3, "1100"},
        {"prior", nav.BtnAnterior, 2, "1111"},
        {"first", nav.BtnPrimero, 1, "0011"},
    };
    EXPECT_EQ(state(), "0011");
    for (const Step& s : steps) {
        QTest::mouseClick(s.button, Qt::LeftButton);
        EXPECT_EQ(ds.RecNo(), s.recNo) << s.name;
        EXPECT_EQ(state(), s.enabled) << s.name;
    }
    for (auto* b : {nav.BtnPrimero, nav.BtnAnterior, nav.BtnSiguiente, nav.BtnUltimo})
        EXPECT_TRUE(b->Flat());
    ds.Close();
    EXPECT_EQ(state(), "0000");
}

TEST_P(DataControls, StripedGridPaintsItsRowColours) {
    veltra::TVeltraDBgrid grid(&host, QStringLiteral("DBGrid1"));
    grid.SetBounds(0, 0, 400, 200);
    grid.SetColorFilaA(vcl::RGB(250, 250, 250));
    grid.SetColorFilaB(vcl::RGB(255, 240, 200));
    grid.SetColorFoco(vcl::RGB(20, 60, 160));
    grid.SetDataSource(&source);
    ds.Open();
    // Handles the events that the opening left pending before the picture is taken.
    QApplication::processEvents();
    // Fatal because the points sampled below lie in rows 0 to 2.
    ASSERT_EQ(grid.Model()->rowCount(), 3);
    const QImage image = grid.viewport()->grab().toImage();
    // A point near the right edge of a cell, away from its text.
    auto at = [&](int row, int column) {
        const int x = grid.columnViewportPosition(column) + grid.columnWidth(column) - 3;
        const int y = grid.rowViewportPosition(row) + grid.rowHeight(row) / 2;
        return image.pixelColor(x, y);
    };
    // After opening, row 0 is current and the focus colour replaces its stripe. Index 1 then has
    // colour B and index 2 colour A; row 1 is sampled in both columns to show that the stripe
    // spans the row.
    EXPECT_EQ(at(0, 0), QColor(20, 60, 160)); // the current cell
    EXPECT_EQ(at(1, 1), QColor(255, 240, 200));
    EXPECT_EQ(at(2, 1), QColor(250, 250, 250));
    EXPECT_EQ(at(1, 0), QColor(255, 240, 200));
}

INSTANTIATE_TEST_SUITE_P(Backends, DataControls, testing::ValuesIn(veltratest::Backends()),
                         veltratest::BackendName);

} // namespace
