// The controls' event semantics that the forms rely on: change only on a real change, key
// filters that discard, exit on focus loss, the radio group's empty choice, the gauge, the save
// dialog, labels that repaint at once, and the layouts that follow a parent's size.
#include "rtl/Errors.h"
#include "vcl/Buttons.h"
#include "vcl/Containers.h"
#include "vcl/Edit.h"
#include "vcl/Form.h"
#include "vcl/FrameRepaint.h"
#include "vcl/Gauge.h"
#include "vcl/Handles.h"
#include "vcl/Label.h"
#include "vcl/RadioGroup.h"
#include "vcl/SaveDialog.h"
#include "vcl/ScriptedDialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QImage>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Drives the controls as a user and as program code would, and checks which events come, how often
// and in what order. Each test gets a fresh form and a scripted dialog service, so errors raised
// in handlers and save requests can be read back afterwards. Tests attach handlers that append to
// a local list, act through simulated keys, clicks or setters, and compare the complete list, so a
// surplus event fails as surely as a missing one. Those that depend on focus must first show and
// activate the form; the layout tests compare exact rectangles, and the repaint tests count paint
// events.
struct Controls : testing::Test {
    std::shared_ptr<vcl::ScriptedDialogs> dialogs = std::make_shared<vcl::ScriptedDialogs>();
    vcl::TDialogsScope scope{dialogs};
    vcl::TForm form;

    void SetUp() override { form.SetClientSize(400, 300); }
    // On screen and active, so that focus changes are real.
    void ShowActive() {
        form.Show();
        QApplication::setActiveWindow(&form);
        // Qt gives keyboard focus only within the active window, so without this the focus tests
        // would fail for an unrelated reason. The assertion leaves just this helper, not the test
        // that called it.
        ASSERT_TRUE(form.isActiveWindow());
    }
};

TEST_F(Controls, EditChangeComesOnlyOnARealChangeOfText) {
    auto* edit = new vcl::TEdit(&form, QStringLiteral("EdtCodProt"));
    edit->SetBounds(10, 10, 100, 22);
    QStringList seen;
    edit->OnChange = [&](QObject* sender) {
        // The handler reads the text as well, so the list shows that the new text is already in
        // place when the event comes.
        EXPECT_EQ(sender, edit);
        seen << edit->Text();
    };
    struct Step {
        const char* name;
        std::function<void()> act;
        // The whole history up to this step, not just what the step adds; an unchanged list
        // therefore means that no event came.
        QStringList expected;
    };
    // The steps build on each other: the key typed after "12" makes "123", and setting "123" again
    // is silent. Read-only stops the user, not the program, so the last SetText still changes the
    // text and reports it.
    const Step steps[] = {
        {"set", [&] { edit->SetText("12"); }, {"12"}},
        {"same text set again", [&] { edit->SetText("12"); }, {"12"}},
        {"typed", [&] { QTest::keyClick(edit, Qt::Key_3); }, {"12", "123"}},
        {"set to what it holds", [&] { edit->SetText("123"); }, {"12", "123"}},
        {"read only, set",
         [&] {
             edit->SetReadOnly(true);
             edit->SetText("");
         },
         {"12", "123", ""}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        EXPECT_EQ(seen, s.expected);
    }
}

TEST_F(Controls, KeyPressMayDiscardTheKeyBeforeItIsApplied) {
    auto* edit = new vcl::TEdit(&form, QStringLiteral("EdtFecInic"));
    edit->SetBounds(10, 10, 100, 22);
    QList<int> offered;
    // The start-date filter: digits, the date separator, backspace, carriage return and 7.
    edit->OnKeyPress = [&](QObject*, QChar& key) {
        // Logged before the decision, so discarded keys appear in the list too.
        offered << key.unicode();
        const bool keep = (key >= u'0' && key <= u'9') || key == u'/' || key == QChar(8) ||
                          key == QChar(13) || key == QChar(7);
        // A zero character tells the edit to drop the key.
        if (!keep)
            key = QChar(0);
    };
    QTest::keyClicks(edit, QStringLiteral("0a1/x2"));
    EXPECT_EQ(edit->Text(), QStringLiteral("01/2"));
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->Text(), QStringLiteral("01/"));
    // Ctrl+G produces character 7. The filter lets it pass, yet neither it nor the carriage return
    // after it adds anything to the text.
    QTest::keyClick(edit, Qt::Key_G, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(offered, (QList<int>{'0', 'a', '1', '/', 'x', '2', 8, 7, 13}));
    EXPECT_EQ(edit->Text(), QStringLiteral("01/"));

    // A handler may also put another character in place of the typed one.
    edit->OnKeyPress = [](QObject*, QChar& key) {
        // Changing the referenced character is enough: the typed "-5" arrives as "/5" behind the
        // "01/" already there.
        if (key == u'-')
            key = u'/';
    };
    QTest::keyClicks(edit, QStringLiteral("-5"));
    EXPECT_EQ(edit->Text(), QStringLiteral("01//5"));
}

// Delete types no character, though X11 gives it the text U+007F: a filter that discards control
// characters must not make it do nothing. Control characters themselves are still offered.
TEST_F(Controls, KeysThatTypeNoCharacterAreNotOfferedToTheFilter) {
    auto* edit = new vcl::TEdit(&form, QStringLiteral("EdtCodProt"));
    edit->SetBounds(10, 10, 100, 22);
    QList<int> offered;
    edit->OnKeyPress = [&](QObject*, QChar& key) {
        offered << key.unicode();
        if (key < u'0' || key > u'9')
            key = QChar(0);
    };
    // The keys are sent straight to the edit, with the form on screen and active as it would be in
    // use.
    ShowActive();
    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers mods;
        QString text;      // as the platform gives it
        const char* after; // from "123" with the cursor after the 1
        QList<int> offered;
    };
    const QString del(QChar(0x7f));
    // With the cursor after the 1, a working Delete removes the 2 and leaves "13" without asking
    // the filter. The Ctrl keys arrive as control characters, 1 for A and 22 for V, and are
    // discarded like a letter.
    const Case cases[] = {
        {"Delete on X11", Qt::Key_Delete, Qt::NoModifier, del, "13", {}},
        {"Delete without text", Qt::Key_Delete, Qt::NoModifier, QString(), "13", {}},
        {"keypad Delete", Qt::Key_Delete, Qt::KeypadModifier, del, "13", {}},
        {"Ctrl+A stays discarded", Qt::Key_A, Qt::ControlModifier, QString(QChar(1)), "123", {1}},
        {"Ctrl+V stays discarded", Qt::Key_V, Qt::ControlModifier, QString(QChar(22)), "123", {22}},
        {"a letter", Qt::Key_X, Qt::NoModifier, QStringLiteral("x"), "123", {'x'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Gives a paste something visible to insert: if Ctrl+V got past the filter, the text would
        // become "1923".
        QApplication::clipboard()->setText(QStringLiteral("9"));
        // Text, cursor and log are put back for each case, since a Delete in one case would shift
        // the starting point of the next.
        edit->SetText(QStringLiteral("123"));
        edit->setCursorPosition(1);
        offered.clear();
        // Built by hand because the test must choose the event's text itself: the same Delete key
        // is tried with U+007F and with no text.
        QKeyEvent press(QEvent::KeyPress, c.key, c.mods, c.text);
        QApplication::sendEvent(edit, &press);
        EXPECT_EQ(edit->Text(), QString::fromLatin1(c.after));
        EXPECT_EQ(offered, c.offered);
    }
}

TEST_F(Controls, ExitComesWhenTheFocusLeavesAndAnExitMayTakeItBack) {
    auto* inic = new vcl::TEdit(&form, QStringLiteral("EdtFecInic"));
    inic->SetBounds(10, 10, 100, 22);
    auto* fina = new vcl::TEdit(&form, QStringLiteral("EdtFecFina"));
    fina->SetBounds(10, 40, 100, 22);
    ShowActive();
    QStringList exits;
    // The handlers are attached after the form is shown, so focus moves made by showing it are not
    // logged.
    fina->OnExit = [&](QObject*) { exits << "fina"; };
    inic->OnExit = [&](QObject*) { exits << "inic"; };

    inic->SetFocus();
    ASSERT_TRUE(inic->hasFocus());
    EXPECT_TRUE(exits.isEmpty());
    fina->SetFocus();
    EXPECT_EQ(exits, QStringList{"inic"});

    // The date edits' pattern: give the focus back and raise.
    fina->OnExit = [&](QObject*) {
        // Taking the focus back inside the exit must not set off a second exit of the same edit,
        // or "fina" would appear twice in the list.
        exits << "fina";
        fina->SetFocus();
        throw rtl::Exception(QStringLiteral("Formato de fecha final inválido..."));
    };
    // Tab would move the focus to the other edit. The handler takes it back and then raises, and
    // the error must end in the box without undoing the focus.
    QTest::keyClick(fina, Qt::Key_Tab);
    EXPECT_TRUE(fina->hasFocus());
    EXPECT_EQ(exits, (QStringList{"inic", "fina"})); // no exit of the edit that never got in
    EXPECT_EQ(dialogs->ErrorTexts(), QStringList{"Formato de fecha final inválido..."});
}

TEST_F(Controls, RadioGroupStartsWithoutChoiceAndClicksOnAChange) {
    auto* rdg = new vcl::TRadioGroup(&form, QStringLiteral("RdgTipRepo"));
    rdg->SetBounds(24, 0, 585, 49);
    rdg->SetCaption(QStringLiteral(" Tipo de Reporte "));
    rdg->SetColumns(4);
    rdg->SetItems({"Nómina", "Terceros", "Parafiscales", "Seguridad Social", "Provisiones",
                   "Registro de Terceros"});
    QList<int> clicks;
    // Logs the index and not just a count, which shows that the new choice is already set when the
    // click event comes.
    rdg->OnClick = [&](QObject*) { clicks << rdg->ItemIndex(); };
    form.Show();
    EXPECT_EQ(rdg->ItemIndex(), -1);

    QTest::mouseClick(rdg->Button(2), Qt::LeftButton);
    EXPECT_EQ(rdg->ItemIndex(), 2);
    QTest::mouseClick(rdg->Button(2), Qt::LeftButton); // the same choice again
    // A choice made by the program counts as a change and raises the same event as the mouse.
    rdg->SetItemIndex(5);
    EXPECT_EQ(clicks, (QList<int>{2, 5}));

    // Clearing the choice is silent and must leave no button checked.
    rdg->SetItemIndex(-1);
    EXPECT_EQ(rdg->ItemIndex(), -1);
    for (int i = 0; i < 6; ++i)
        EXPECT_FALSE(rdg->Button(i)->isChecked()) << i;
    EXPECT_EQ(clicks.size(), 2);

    // Filled column by column: two rows for six items in four columns.
    EXPECT_EQ(rdg->Button(1)->x(), rdg->Button(0)->x());
    EXPECT_GT(rdg->Button(1)->y(), rdg->Button(0)->y());
    EXPECT_GT(rdg->Button(2)->x(), rdg->Button(0)->x());
    EXPECT_EQ(rdg->Button(2)->y(), rdg->Button(0)->y());
}

TEST_F(Controls, GaugeKeepsProgressInRangeAndShowsThePercentage) {
    struct Row {
        const char* name;
        int max;
        int progress;
        int kept;
        QString text;
    };
    // Percentages are cut, not rounded: 5 of 7 is 71.4 and shows 71%. An empty range shows 0% and
    // must not divide by its zero maximum.
    const Row rows[] = {
        {"empty range", 0, 5, 0, "0%"},      {"past the maximum", 10, 15, 10, "100%"},
        {"truncated third", 3, 1, 1, "33%"}, {"below the minimum", 10, -3, 0, "0%"},
        {"truncated 71.4", 7, 5, 5, "71%"},  {"half", 4, 2, 2, "50%"},
    };
    auto* gauge = new vcl::TGauge(&form, QStringLiteral("GBarraDeAvance"));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The maximum goes first because progress is cut to the range in force. With the rows
        // sharing one gauge, 15 set while the maximum is still 0 would be kept as 0, and raising
        // the maximum to 10 afterwards would not bring it back.
        gauge->SetMaxValue(row.max);
        gauge->SetProgress(row.progress);
        EXPECT_EQ(gauge->Progress(), row.kept);
        EXPECT_EQ(gauge->Text(), row.text);
    }
    gauge->SetMaxValue(10);
    gauge->SetProgress(8);
    gauge->SetMaxValue(5); // a lower maximum pulls the progress down
    EXPECT_EQ(gauge->Progress(), 5);
    EXPECT_EQ(gauge->MinValue(), 0);
}

TEST_F(Controls, GaugeDrawsTheDonePartInTheBarColour) {
    auto* gauge = new vcl::TGauge(&form, QStringLiteral("GBarraDeAvance"));
    gauge->SetBounds(4, 2, 493, 11);
    // Without a border the bar can use the full width, so a quarter of the image width is where
    // the colour changes.
    gauge->SetBordered(false);
    gauge->SetForeColor(vcl::RGB(127, 255, 0));
    gauge->SetMaxValue(4);
    gauge->SetProgress(1);
    const QImage image = gauge->grab().toImage();
    const int y = image.height() / 2;
    EXPECT_EQ(image.pixelColor(2, y), QColor(127, 255, 0));
    // At a width of 493 the quarter mark is 123. The samples at 120 and 126 stay three pixels
    // clear of the edge, so rounding of the bar's length does not matter.
    EXPECT_EQ(image.pixelColor(image.width() / 4 - 3, y), QColor(127, 255, 0));
    EXPECT_EQ(image.pixelColor(image.width() / 4 + 3, y), QColor(255, 255, 255));
    EXPECT_EQ(image.pixelColor(image.width() - 3, y), QColor(255, 255, 255));
}

TEST_F(Controls, SaveDialogAddsTheDefaultExtensionAndKeepsTheLastName) {
    vcl::TSaveDialog save(&form, QStringLiteral("SaveDialog"));
    save.SetDefaultExt(QStringLiteral(".csv"));
    save.SetFilter(QStringLiteral("Archivo separado por comas (*.csv)|*.csv"));
    struct Row {
        const char* name;
        // No value stands for a cancelled dialog.
        std::optional<QString> answer;
        bool executed;
        QString fileName;
    };
    // The rows run on one dialog, so the cancelled run must still hold the name from the row
    // before. In the last row the dot in the folder name "x.y" must not be taken for an extension.
    // The default extension is given with its dot, and the result must contain just one.
    const Row rows[] = {
        {"name without extension", "/tmp/nomina", true, "/tmp/nomina.csv"},
        {"cancel keeps the name", std::nullopt, false, "/tmp/nomina.csv"},
        {"own extension stays", "/tmp/x.y/informe.txt", true, "/tmp/x.y/informe.txt"},
        {"dotted folder, bare name", "/tmp/x.y/informe", true, "/tmp/x.y/informe.csv"},
    };
    // Empty for the first run, then updated at the end of each round to what the next dialog
    // should offer.
    QString offered;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.answer)
            dialogs->QueueSaveName(*row.answer);
        else
            dialogs->QueueSaveCancel();
        EXPECT_EQ(save.Execute(), row.executed);
        EXPECT_EQ(save.FileName(), row.fileName);
        const vcl::TSaveFileRequest& asked = dialogs->SaveRequests().back();
        EXPECT_EQ(asked.FileName, offered); // the name of the run before
        // The filter reaches the dialog service in its original form with bars; the translation
        // for Qt is checked separately below.
        EXPECT_EQ(asked.Filter, QStringLiteral("Archivo separado por comas (*.csv)|*.csv"));
        EXPECT_EQ(asked.DefaultExt, QStringLiteral(".csv"));
        offered = save.FileName();
    }
    // A description that already shows its pattern in brackets is left alone, so the pattern does
    // not appear twice. One without it gets the pattern appended, with semicolons turned into
    // spaces, and the pairs are joined by a double semicolon.
    EXPECT_EQ(vcl::QtNameFilters(QStringLiteral("Archivo separado por comas (*.csv)|*.csv")),
              QStringLiteral("Archivo separado por comas (*.csv)"));
    EXPECT_EQ(vcl::QtNameFilters(QStringLiteral("Texto|*.txt;*.log|Todo|*.*")),
              QStringLiteral("Texto (*.txt *.log);;Todo (*.*)"));
}

TEST_F(Controls, ColoursAreWindowsRgbValuesOrSystemColours) {
    struct Row {
        const char* name;
        vcl::TColor color;
        QColor expected;
    };
    // Red sits in the low byte and blue in the high one, so 16711680, which is 0xFF0000, is pure
    // blue. Each component keeps its low eight bits: 256 + 127 gives 127 and -256 gives 0. System
    // colours are looked up in the application's palette, so their expected values are read from
    // there too.
    const Row rows[] = {
        {"light grey E9E9E9", 15329769, QColor(0xE9, 0xE9, 0xE9)},
        {"red is the low byte", vcl::RGB(255, 0, 0), QColor(255, 0, 0)},
        {"blue is the high byte", 16711680, QColor(0, 0, 255)},
        {"components keep their low byte", vcl::RGB(256 + 127, 255, -256), QColor(127, 255, 0)},
        {"navy", vcl::clNavy, QColor(0, 0, 128)},
        {"window", vcl::clWindow, QApplication::palette().color(QPalette::Base)},
        {"info tip", vcl::clInfoBk, QApplication::palette().color(QPalette::ToolTipBase)},
    };
    auto* edit = new vcl::TEdit(&form, QStringLiteral("EdtNomProt"));
    EXPECT_EQ(edit->Color(), vcl::clWindow);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        edit->SetColor(row.color);
        // The control returns the number it was given, even for a system colour, while the palette
        // holds the resolved colour.
        EXPECT_EQ(edit->Color(), row.color);
        EXPECT_EQ(edit->palette().color(QPalette::Base), row.expected);
    }
}

TEST_F(Controls, FormEmbedsInAHostWidgetFoundByItsHandle) {
    QWidget host;
    host.resize(800, 600);
    host.show();
    auto* embedded = new vcl::TForm; // the host ends its life
    int shown = 0;
    // Attached before embedding, because embedding itself shows the form and must raise the event
    // exactly once.
    embedded->OnShow = [&](QObject*) { ++shown; };
    QWidget* byHandle = vcl::WidgetFromHandle(embedded->Handle());
    ASSERT_EQ(byHandle, embedded);
    embedded->EmbedIn(&host);
    // Embedding makes the form a child of the host, placed at its top left corner, so it is no
    // longer a window of its own.
    EXPECT_FALSE(embedded->isWindow());
    EXPECT_EQ(embedded->parentWidget(), &host);
    EXPECT_EQ(embedded->pos(), QPoint(0, 0));
    EXPECT_TRUE(embedded->isVisible());
    EXPECT_EQ(shown, 1);
}

class TCountingLabel : public vcl::TLabel {
public:
    using vcl::TLabel::TLabel;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent* e) override {
        // Counts real paint events, so a repaint that is merely requested and still waiting does
        // not count.
        ++paints;
        vcl::TLabel::paintEvent(e);
    }
};

TEST_F(Controls, LabelRepaintsAtOnceWhenItsCaptionChanges) {
    auto* label = new TCountingLabel(&form, QStringLiteral("LNombreItemActual"));
    label->SetBounds(8, 8, 331, 13);
    // With automatic sizing off, the new caption must leave the width at 331.
    label->SetAutoSize(false);
    form.Show();
    // Lets the first paints of showing the form finish, so that the count below starts from a
    // quiet state.
    QCoreApplication::processEvents();
    const int before = label->paints;
    label->SetCaption(QStringLiteral("Item 1"));
    EXPECT_EQ(label->paints, before + 1); // no event loop ran in between
    EXPECT_EQ(label->text(), QStringLiteral("Item 1"));
    EXPECT_EQ(label->width(), 331);
}

// A run that changes a label at every item: the label says the latest caption at once, the screen
// gets it at most once per display frame, and the last one is on screen when the frame ends.
TEST_F(Controls, LabelChangedAtEveryItemPaintsOncePerFrame) {
    auto* label = new TCountingLabel(&form, QStringLiteral("LItemActual"));
    auto* gauge = new vcl::TGauge(&form, QStringLiteral("GBarraDeAvance"));
    gauge->SetMaxValue(1000);
    form.Show();
    QCoreApplication::processEvents();
    // Changed once before counting starts, so the loop begins just after a caption change and not
    // from a rested label.
    label->SetCaption(QStringLiteral("0 de 1000"));
    const int before = label->paints;
    QElapsedTimer clock;
    clock.start();
    for (int i = 1; i <= 1000; ++i) {
        const QString caption = QStringLiteral("%1 de 1000").arg(i);
        label->SetCaption(caption);
        gauge->SetProgress(i);
        // The label must report the new caption straight away, even when its painting is put off
        // to a later frame.
        ASSERT_EQ(label->Caption(), caption);
    }
    const qint64 elapsed = clock.elapsed();
    // The bound follows the measured time, so a slow machine is allowed more paints. A loop
    // lasting two and a half frames may paint at most 2 + 1 = 3 times, however many captions it
    // sets.
    EXPECT_LE(label->paints - before, elapsed / vcl::TFrameRepaint::kFrameMs + 1);
    // Gives a paint that was put off time to happen before the count is taken as settled.
    QTest::qWait(3 * vcl::TFrameRepaint::kFrameMs);
    EXPECT_EQ(label->text(), QStringLiteral("1000 de 1000")); // the last change is shown
    EXPECT_EQ(gauge->Progress(), 1000);
    const int settled = label->paints;
    label->SetCaption(QStringLiteral("1000 de 1000")); // no change: no paint
    // Waits again, since an unwanted paint could be put off as well and would be missed by an
    // immediate check.
    QTest::qWait(2 * vcl::TFrameRepaint::kFrameMs);
    EXPECT_EQ(label->paints, settled);
}

TEST_F(Controls, AutoSizedRightAlignedLabelKeepsItsRightEdge) {
    auto* label = new vcl::TLabel(&form, QStringLiteral("LItemActual"));
    label->SetAlignment(vcl::taRightJustify);
    label->SetBounds(352, 8, 137, 13);
    EXPECT_EQ(label->width(), 137); // placing it does not size it
    // QRect counts the last pixel inside, so this is 352 + 137 - 1 = 488.
    const int right = label->geometry().right();
    label->SetCaption(QStringLiteral("1 de 10"));
    const int narrow = label->width();
    label->SetCaption(QStringLiteral("1000 de 10000"));
    // The longer caption must grow towards the left: the width rises while the right edge stays
    // where it was placed.
    EXPECT_GT(label->width(), narrow);
    EXPECT_EQ(label->geometry().right(), right);
}

TEST_F(Controls, TopAlignedPanelsStackAndCloseUpWhenOneIsHidden) {
    form.SetClientSize(507, 181);
    auto* superior = new vcl::TPanel(&form, QStringLiteral("PSuperior"));
    // Height is the one measure a top-aligned control keeps; its position and width are taken over
    // by the alignment.
    superior->SetHeight(89);
    superior->SetAlign(vcl::alTop);
    auto* tiempos = new vcl::TGroupBox(&form, QStringLiteral("GBTiempos"));
    tiempos->SetHeight(60);
    tiempos->SetAlign(vcl::alTop);
    auto* inferior = new vcl::TPanel(&form, QStringLiteral("PInferior"));
    inferior->SetHeight(31);
    inferior->SetAlign(vcl::alTop);
    form.Show();
    // The panels stack in the order they were created: 89, then 89 + 60 = 149, and the last one
    // ends at 180 of the form's 181.
    EXPECT_EQ(superior->geometry(), QRect(0, 0, 507, 89));
    EXPECT_EQ(tiempos->geometry(), QRect(0, 89, 507, 60));
    EXPECT_EQ(inferior->geometry(), QRect(0, 149, 507, 31));

    // A hidden panel gives up its room, so the group box moves to the top and the last panel
    // follows directly below its new height of 34.
    superior->SetVisible(false);
    tiempos->SetHeight(34);
    EXPECT_EQ(tiempos->geometry(), QRect(0, 0, 507, 34));
    EXPECT_EQ(inferior->geometry(), QRect(0, 34, 507, 31));
    // Shown again, the panel must return to its old place at the top and not queue up behind the
    // others.
    superior->SetVisible(true);
    tiempos->SetHeight(60);
    EXPECT_EQ(inferior->geometry(), QRect(0, 149, 507, 31));

    // A wider form widens them all.
    form.SetClientWidth(600);
    EXPECT_EQ(inferior->width(), 600);
}

TEST_F(Controls, RightAnchoredControlFollowsItsParentsWidth) {
    auto* panel = new vcl::TPanel(&form, QStringLiteral("Panel"));
    panel->SetBevelOuter(vcl::bvNone);
    panel->SetBounds(0, 0, 665, 300);
    auto* grid = new vcl::TPanel(panel, QStringLiteral("DBGrid1"));
    // Leaves 665 - 24 - 617 = 24 to the right of the grid, the margin that the right anchor has to
    // keep.
    grid->SetBounds(24, 120, 617, 177);
    grid->SetAnchors(vcl::akLeft | vcl::akTop | vcl::akRight);
    auto* fixed = new vcl::TPanel(panel, QStringLiteral("Fijo"));
    fixed->SetBounds(24, 10, 100, 20);
    // Fifty wider, so the grid grows from 617 to 667. The other panel, with its anchors left at
    // their default, does not move or stretch.
    panel->SetWidth(715);
    EXPECT_EQ(grid->geometry(), QRect(24, 120, 667, 177));
    EXPECT_EQ(fixed->geometry(), QRect(24, 10, 100, 20));
    form.Show();
    // The anchors must also follow a size change that does not come through SetWidth: 600 less the
    // two margins of 24 is 552.
    panel->resize(600, 300); // a resize from Qt's side
    EXPECT_EQ(grid->width(), 552);
}

TEST_F(Controls, ScrollBoxPlacesItsControlsInItsScrolledArea) {
    auto* box = new vcl::TScrollBox(&form, QStringLiteral("ScBFrm"));
    box->SetBounds(0, 0, 200, 100);
    auto* edit = new vcl::TEdit(box, QStringLiteral("EdtFecInic"));
    edit->SetBounds(24, 150, 65, 22);
    // The edit was created with the box as its parent but must end up in the inner area, which is
    // what moves when scrolling. It can still be found by name from the box.
    EXPECT_EQ(edit->parentWidget(), box->Client());
    EXPECT_EQ(box->findChild<vcl::TEdit*>(QStringLiteral("EdtFecInic")), edit);
    form.Show();
    // The edit ends at 150 + 22 = 172, below the 100 visible pixels, so the area has to be larger
    // than the box.
    EXPECT_GE(box->Client()->height(), 172); // the area reaches below the edit
}

TEST_F(Controls, SpeedButtonReportsTheMousePressBeforeTheClick) {
    auto* button = new vcl::TSpeedButton(&form, QStringLiteral("VlFecInic"));
    button->SetBounds(88, 72, 22, 22);
    button->SetFlat(true);
    QStringList log;
    button->OnMouseDown = [&](QObject*, vcl::TMouseButton b, vcl::TShiftState, int x, int y) {
        // The position is relative to the button, and the left button is reported as 0.
        log << QStringLiteral("down %1 %2,%3").arg(b).arg(x).arg(y);
    };
    button->OnClick = [&](QObject*) { log << QStringLiteral("click"); };
    form.Show();
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 6));
    EXPECT_EQ(log, (QStringList{"down 0 5,6", "click"}));
    // The button never takes the focus, so clicking it raises no exit in the edit being filled in.
    EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
}

TEST_F(Controls, TabOrderFollowsTheControlsOrdersContainerByContainer) {
    // Created in the opposite order to the one wanted, so a tab order that merely followed
    // creation would fail.
    auto* third = new vcl::TEdit(&form, QStringLiteral("Third"));
    auto* panel = new vcl::TPanel(&form, QStringLiteral("Panel"));
    auto* second = new vcl::TEdit(panel, QStringLiteral("Second"));
    auto* first = new vcl::TEdit(panel, QStringLiteral("First"));
    // Orders count within one container: this edit and the second one both have 1 without a clash,
    // because one is ranked in the form and the other in the panel.
    third->SetTabOrder(1);
    panel->SetTabOrder(0);
    first->SetTabOrder(0);
    second->SetTabOrder(1);
    ShowActive();
    first->SetFocus();
    QTest::keyClick(first, Qt::Key_Tab);
    EXPECT_TRUE(second->hasFocus());
    // From the panel's last edit the focus leaves the panel and goes to the form's next control.
    QTest::keyClick(second, Qt::Key_Tab);
    EXPECT_TRUE(third->hasFocus());
}

} // namespace
