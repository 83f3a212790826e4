// The progress window: the gauge's colour steps, the counters, the last error, the timing labels
// under a pinned clock, the stop state, the details toggle, and that the person's clicks get
// through only where the window lets messages run.
#include "progress/UINFOP50.h"
#include "rtl/DateTime.h"
#include "rtl/FormatSettings.h"
#include "support/TestEnv.h"
#include "vcl/Buttons.h"
#include "vcl/Containers.h"
#include "vcl/Gauge.h"
#include "vcl/Label.h"
#include "vcl/ScriptedDialogs.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

using vcl::RGB;

// A TDateTime counts in days, so one second is 1/86400 of a unit.
constexpr double kSecond = 1.0 / 86400.0;

// Gives each test a fresh window under a clock the test moves by hand, with message boxes recorded
// by the scripted dialogs. The order of the members matters: the scope is built from dialogs, and
// owner, declared after the scope, is destroyed before it, so the window goes while the dialogs
// are still in place.
struct ProgressWindow : testing::Test {
    std::shared_ptr<vcl::ScriptedDialogs> dialogs = std::make_shared<vcl::ScriptedDialogs>();
    vcl::TDialogsScope scope{dialogs};
    vcl::TForm owner;
    // Not owned here: the window belongs to owner and goes with it, unless a test frees it
    // earlier.
    TFrmInfoP50* win = nullptr;
    // The clock reads this field at each call, so assigning to it moves the time at once.
    rtl::TDateTime now = rtl::EncodeDate(2024, 3, 1) + rtl::EncodeTime(8, 0, 0, 0);

    void SetUp() override {
        // Set before the window is created, so that a time read during creation is pinned as well.
        rtl::SetClock([this] { return now; });
        win = vcl::Create<TFrmInfoP50>(&owner);
    }
    void TearDown() override {
        // The clock function holds a pointer to this fixture and must not outlive it.
        rtl::ResetClock();
        // One of the tests changes the process-wide time separator.
        testenv::PinFormatSettings();
        EXPECT_TRUE(dialogs->Boxes().isEmpty()) << "a handler raised an error";
    }

    // The names are easily confused: LItemActual shows the counter, such as "1 de 10", and
    // LNombreItemActual the name of the item.
    QString Item() const { return win->LItemActual->Caption(); }
    QString Name() const { return win->LNombreItemActual->Caption(); }
    QString Message() const { return win->LMensajeDelProceso->Caption(); }
    vcl::TColor Bar() const { return win->GBarraDeAvance->ForeColor(); }

    // A click as the event queue brings it: press and release waiting to be delivered.
    static void PostClick(QWidget* button) {
        const QPointF local(button->width() / 2.0, button->height() / 2.0);
        const QPointF global = button->mapToGlobal(local);
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            // Qt reports the buttons held after the event: the left one for a press, none for its
            // release.
            const Qt::MouseButtons held =
                type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
            // The queue takes ownership of a posted event and deletes it, so it must come from
            // new. Posting also leaves the click undelivered until something processes events,
            // which the tests of the queue depend on.
            QCoreApplication::postEvent(
                button, new QMouseEvent(type, local, global, Qt::LeftButton, held, Qt::NoModifier));
        }
    }
};

// Reads the window as it is created, before any Inicializar: the gauge has no maximum yet and is
// already green.
TEST_F(ProgressWindow, LayoutOfTheFormResource) {
    EXPECT_EQ(win->Caption(), QStringLiteral("Información del Proceso"));
    EXPECT_EQ(QSize(win->ClientWidth(), win->ClientHeight()), QSize(507, 181));
    EXPECT_EQ(win->BorderStyle(), vcl::bsSingle);
    EXPECT_EQ(win->Position(), vcl::poScreenCenter);
    EXPECT_EQ(win->font().family(), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(win->font().pixelSize(), 11);
    EXPECT_EQ(win->GBTiempos->Caption(), QStringLiteral(" Estadísticas "));
    struct Place {
        const char* name;
        QRect bounds;
    };
    // Containers stacked from the top, then what they hold in their own coordinates.
    const Place places[] = {
        {"PSuperior", {0, 0, 507, 89}},         {"GBTiempos", {0, 89, 507, 60}},
        {"PInferior", {0, 149, 507, 31}},       {"LNombreItemActual", {8, 8, 331, 13}},
        {"LItemActual", {352, 8, 137, 13}},     {"LUltimoError", {72, 40, 417, 25}},
        {"LUltimoTiempo", {144, 0, 129, 13}},   {"LTiempoTranscurrido", {144, 12, 137, 13}},
        {"GBarraDeAvance", {4, 2, 493, 11}},    {"SBVerDetalles", {194, 5, 95, 25}},
        {"BDetenerProceso", {294, 5, 131, 25}}, {"BSalir", {430, 5, 75, 25}},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.name);
        // The controls are looked up by object name, so those names are part of what the test
        // holds fixed.
        auto* w = win->findChild<QWidget*>(QString::fromLatin1(p.name));
        // Stops here when a name is not found, since the next line uses the pointer.
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->geometry(), p.bounds);
    }
    EXPECT_EQ(win->PSuperior1->parentWidget(), win->GBTiempos);
    EXPECT_EQ(win->PInferior1->parentWidget(), win->GBTiempos);
    // 26 is the height of PSuperior1, so the lower panel sits directly beneath it.
    EXPECT_EQ(win->PInferior1->Top(), win->PSuperior1->Top() + 26);
    EXPECT_EQ(win->SBVerDetalles->Caption(), QStringLiteral("&Ver Detalles"));
    EXPECT_EQ(win->BDetenerProceso->Caption(), QStringLiteral("Detener Proceso"));
    EXPECT_EQ(win->BSalir->Caption(), QStringLiteral("&Salir"));
    EXPECT_EQ(win->LItemActual->Alignment(), vcl::taRightJustify);
    EXPECT_TRUE(win->LItemActual->font().bold());
    EXPECT_EQ(win->LItemActual->FontColor(), vcl::clNavy);
    EXPECT_EQ(win->GBarraDeAvance->MaxValue(), 0);
    EXPECT_EQ(Bar(), RGB(0, 255, 0));
}

TEST_F(ProgressWindow, LivesAsATopLevelWindowUntilFreedOrItsOwnerGoes) {
    EXPECT_TRUE(win->isWindow());
    EXPECT_FALSE(win->Visible()) << "hidden until Inicializar";
    EXPECT_FALSE(win->ContinuarProceso());
    EXPECT_TRUE(win->BDetenerProceso->Enabled());
    EXPECT_TRUE(win->BSalir->Enabled());
    win->Inicializar(2, true);
    EXPECT_TRUE(win->Visible());
    EXPECT_FALSE(win->IsModal());

    QPointer<TFrmInfoP50> freed(win);
    static_cast<run::IProgreso*>(win)->Liberar();
    EXPECT_TRUE(freed.isNull());

    auto ownerOfSecond = std::make_unique<vcl::TForm>();
    QPointer<TFrmInfoP50> second(vcl::Create<TFrmInfoP50>(ownerOfSecond.get()));
    ownerOfSecond.reset();
    EXPECT_TRUE(second.isNull());
    win = nullptr;
}

// Each run ends its items one by one: -1 adds one to the progress, any other value sets it.
TEST_F(ProgressWindow, BarColourMovesFromGreenThroughYellowToRedThenBlue) {
    struct Row {
        const char* name;
        int count;
        std::vector<int> ends;
        std::vector<vcl::TColor> colours;
        std::vector<int> progress;
    };
    // Each end changes one part of the colour: red up to and including half way, green beyond it.
    // With 4 items a step is 127.5, cut to 127. The colour therefore depends on the order of the
    // ends: 3 lowers green to 127 and leaves red at 0, then 1 raises red to 127 and leaves green
    // at 127. A single item is past half way at once, so the bar turns black.
    const Row rows[] = {
        {"four items; half way still raises red",
         4,
         {-1, -1, -1, -1},
         {RGB(127, 255, 0), RGB(255, 255, 0), RGB(255, 127, 0), RGB(255, 0, 0)},
         {1, 2, 3, 4}},
        {"one item: green drops to 0 while red is still 0", 1, {-1}, {RGB(0, 0, 0)}, {1}},
        {"past the maximum the gauge stays full and green stays 0",
         2,
         {-1, -1, -1, 7},
         {RGB(255, 255, 0), RGB(255, 0, 0), RGB(255, 0, 0), RGB(255, 0, 0)},
         {1, 2, 2, 2}},
        {"progress set by number", 4, {3, 1}, {RGB(0, 127, 0), RGB(127, 127, 0)}, {3, 1}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        win->Inicializar(r.count, true);
        // From the second row on, the bar is still blue from the Finalizar before, so this shows
        // that Inicializar resets it.
        EXPECT_EQ(Bar(), RGB(0, 255, 0));
        EXPECT_EQ(win->GBarraDeAvance->MaxValue(), r.count);
        EXPECT_EQ(win->GBarraDeAvance->Progress(), 0);
        for (size_t i = 0; i < r.ends.size(); ++i) {
            win->NombreItemActual(QStringLiteral("item"));
            if (r.ends[i] < 0)
                win->ItemActualTerminado();
            else
                win->EmpleadoActualTerminado(r.ends[i]);
            EXPECT_EQ(Bar(), r.colours[i]) << "after end " << i + 1;
            EXPECT_EQ(win->GBarraDeAvance->Progress(), r.progress[i]) << "after end " << i + 1;
        }
        win->Finalizar();
        // A TColor keeps blue in its high byte, so 16711680, which is 0xFF0000, is RGB(0, 0, 255).
        EXPECT_EQ(Bar(), vcl::TColor(16711680));
    }
}

TEST_F(ProgressWindow, ItemNamesAndCounters) {
    win->Inicializar(10, true);
    EXPECT_EQ(Item(), QStringLiteral("0 de 10"));
    // The steps share one window and run in order; each counter builds on the one before.
    struct Step {
        const char* name;
        std::function<void()> begin;
        QString itemName;
        QString counter;
    };
    // An employee shows as the rounded number, three blanks and the name. 41.6 gives 42 and 0.4
    // gives 0; 506.5 gives 507, where rounding halves to even would give 506. A number passed in
    // replaces the counter, so after 7 the next item without one is 8.
    const Step steps[] = {
        {"employee rounded", [&] { win->EmpleadoActual(41.6L, QStringLiteral("ANA RUIZ")); },
         QStringLiteral("42   ANA RUIZ"), QStringLiteral("1 de 10")},
        {"named item", [&] { win->NombreItemActual(QStringLiteral("Nómina")); },
         QStringLiteral("Nómina"), QStringLiteral("2 de 10")},
        {"named item with its number", [&] { win->NombreItemActual(QStringLiteral("X"), 7); },
         QStringLiteral("X"), QStringLiteral("7 de 10")},
        {"counting goes on from the number set",
         [&] { win->EmpleadoActual(1002003004.0L, QStringLiteral("LUCIA TORRES MEJIA")); },
         QStringLiteral("1002003004   LUCIA TORRES MEJIA"), QStringLiteral("8 de 10")},
        {"employee with its number, half rounds up",
         [&] { win->EmpleadoActual(506.5L, QStringLiteral("EVA"), 3); },
         QStringLiteral("507   EVA"), QStringLiteral("3 de 10")},
        {"a further phase starts its count afresh", [&] { win->Inicializar(3, false); }, QString(),
         QStringLiteral("0 de 3")},
        {"and counts from there", [&] { win->EmpleadoActual(0.4L, QStringLiteral("B")); },
         QStringLiteral("0   B"), QStringLiteral("1 de 3")},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.begin();
        EXPECT_EQ(Name(), s.itemName);
        EXPECT_EQ(Item(), s.counter);
    }
}

TEST_F(ProgressWindow, LastErrorAndErrorCount) {
    win->Inicializar(5, true);
    EXPECT_EQ(win->LUltimoError->Caption(), QString());
    EXPECT_EQ(win->LNumeroDeErroresProducidos->Caption(), QStringLiteral("0"));
    struct Step {
        const char* name;
        std::function<void()> act;
        QString lastError;
        QString count;
    };
    // The line is made of the current item's name and the text. The second error still reads "X:
    // F" because X has not been replaced, and the empty text does not raise the count.
    const Step steps[] = {
        {"error during X",
         [&] {
             // The name has to be set first, since UltimoError takes its prefix from it.
             win->NombreItemActual(QStringLiteral("X"));
             win->UltimoError(QStringLiteral("E"));
         },
         QStringLiteral("X: E"), QStringLiteral("1")},
        {"empty text clears the line only", [&] { win->UltimoError(QString()); }, QString(),
         QStringLiteral("1")},
        {"second error", [&] { win->UltimoError(QStringLiteral("F")); }, QStringLiteral("X: F"),
         QStringLiteral("2")},
        {"a further phase keeps both", [&] { win->Inicializar(4, false); }, QStringLiteral("X: F"),
         QStringLiteral("2")},
        {"a new run clears both", [&] { win->Inicializar(4, true); }, QString(),
         QStringLiteral("0")},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        EXPECT_EQ(win->LUltimoError->Caption(), s.lastError);
        EXPECT_EQ(win->LNumeroDeErroresProducidos->Caption(), s.count);
    }
}

TEST_F(ProgressWindow, TimingLabelsUnderAPinnedClock) {
    // A copy, because now moves with each step.
    const rtl::TDateTime t0 = now;
    // Sets the clock to a number of seconds after t0; it does not add to the time already reached.
    auto at = [&](double seconds) { now = t0 + seconds * kSecond; };
    struct Step {
        const char* name;
        std::function<void()> act;
        QString last;
        QString elapsed;
    };
    // The last item's time runs from its own beginning, the elapsed time from the first item at
    // second 2. Ending at 3.5 gives 1s:500ms for the item and 01s for the run, fractions dropped.
    // Ending at 67.25 gives 7.25 for the item and 65.25 for the run, shown as 01m:05s. The zeros
    // of a new run have two digits per part, while measured times of the last item are not padded.
    const Step steps[] = {
        {"reset by a new run", [&] { win->Inicializar(3, true); }, QStringLiteral("00m:00s:00ms"),
         QStringLiteral("0h:00m:00s")},
        {"the run's clock starts with its first item, not with Inicializar",
         [&] {
             at(2);
             win->NombreItemActual(QStringLiteral("1"));
             at(3.5);
             win->ItemActualTerminado();
         },
         QStringLiteral("0m:1s:500ms"), QStringLiteral("0h:00m:01s")},
        {"minutes past the start",
         [&] {
             at(60);
             win->NombreItemActual(QStringLiteral("2"));
             at(67.25);
             win->ItemActualTerminado();
         },
         QStringLiteral("0m:7s:250ms"), QStringLiteral("0h:01m:05s")},
        {"the hours of a long item are dropped",
         [&] {
             at(100);
             win->NombreItemActual(QStringLiteral("3"));
             // 3723.004 seconds are 1h 2m 3s 4ms, and the item's label has no place for the hour.
             // The run has then lasted 3821.004 seconds, which is 1h 3m 41s.
             at(100 + 3723.004);
             win->ItemActualTerminado();
         },
         QStringLiteral("2m:3s:4ms"), QStringLiteral("1h:03m:41s")},
        {"a further phase keeps the labels and the run's start",
         [&] {
             at(5000);
             win->Inicializar(1, false);
         },
         QStringLiteral("2m:3s:4ms"), QStringLiteral("1h:03m:41s")},
        {"whole days of the run are dropped",
         [&] {
             // The leading 2 is the second at which the run began, so exactly one day and 3h 4m 5s
             // have passed.
             at(2 + 86400 + 3 * 3600 + 4 * 60 + 5);
             win->Finalizar();
         },
         QStringLiteral("2m:3s:4ms"), QStringLiteral("3h:04m:05s")},
        {"the regional time separator",
         [&] {
             // A second Finalizar at the same time rewrites only the elapsed label, so the last
             // item's label keeps its colons.
             rtl::FormatSettings().TimeSeparator = u'.';
             win->Finalizar();
         },
         QStringLiteral("2m:3s:4ms"), QStringLiteral("3h.04m.05s")},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        EXPECT_EQ(win->LUltimoTiempo->Caption(), s.last);
        EXPECT_EQ(win->LTiempoTranscurrido->Caption(), s.elapsed);
    }
}

TEST_F(ProgressWindow, StopStateAndFinishedState) {
    // The stopped pass reuses the window the first pass left finished and hidden, so Inicializar
    // has to set both buttons back.
    for (bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "stopped" : "not stopped");
        win->Inicializar(3, true);
        EXPECT_TRUE(win->ContinuarProceso());
        EXPECT_TRUE(win->BDetenerProceso->Enabled());
        EXPECT_FALSE(win->BSalir->Enabled());
        win->MensajeDelProceso(QStringLiteral("Procesando"));
        EXPECT_EQ(Message(), QStringLiteral("Procesando"));

        win->NombreItemActual(QStringLiteral("A"));
        if (stop) {
            // This click is delivered at once, without waiting for the window to let messages run.
            QTest::mouseClick(win->BDetenerProceso, Qt::LeftButton);
            EXPECT_EQ(Message(), QStringLiteral("DETENIENDO EL PROCESO..."));
            EXPECT_FALSE(win->ContinuarProceso());
            EXPECT_FALSE(win->BSalir->Enabled()) << "the run is still under way";
        }
        win->ItemActualTerminado();
        win->Finalizar();
        // After a stop the notice stays: neither Finalizar nor a later MensajeDelProceso replaces
        // it.
        EXPECT_EQ(Message(), stop ? QStringLiteral("DETENIENDO EL PROCESO...")
                                  : QStringLiteral("PROCESO TERMINADO"));
        // Finalizar leaves the flag alone, so a caller can still tell a stopped run from a
        // completed one.
        EXPECT_EQ(win->ContinuarProceso(), !stop);
        EXPECT_FALSE(win->BDetenerProceso->Enabled());
        EXPECT_TRUE(win->BSalir->Enabled());
        EXPECT_EQ(Bar(), RGB(0, 0, 255));

        win->MensajeDelProceso(QStringLiteral("después"));
        EXPECT_EQ(Message(),
                  stop ? QStringLiteral("DETENIENDO EL PROCESO...") : QStringLiteral("después"));

        // Exit only hides the window; the flag stays as it was.
        QTest::mouseClick(win->BSalir, Qt::LeftButton);
        EXPECT_FALSE(win->Visible());
        EXPECT_EQ(win->ContinuarProceso(), !stop);
    }
}

TEST_F(ProgressWindow, DetailsToggleTwiceRestoresTheLayout) {
    win->Inicializar(2, true);
    // Measured and not written as a number, so that only the change in height is fixed.
    const int height = win->Height();
    struct State {
        int windowHeight;
        int groupHeight;
        bool details;
        int groupTop;
        int buttonsTop;
    };
    const State shown{height, 60, true, 89, 149};
    // The window loses 115: the 89 of PSuperior and the 26 of PSuperior1. The group shrinks from
    // 60 to 34 and moves to the top, and the buttons go from 149 to 34.
    const State hidden{height - 115, 34, false, 0, 34};
    // Each pass checks a state and then clicks to reach the next, so the third pass sees the
    // layout after two clicks.
    for (const State& expected : {shown, hidden, shown}) {
        SCOPED_TRACE(expected.details ? "details shown" : "details hidden");
        EXPECT_EQ(win->Height(), expected.windowHeight);
        EXPECT_EQ(win->GBTiempos->Height(), expected.groupHeight);
        EXPECT_EQ(win->PSuperior->Visible(), expected.details);
        EXPECT_EQ(win->PSuperior1->Visible(), expected.details);
        EXPECT_EQ(win->GBTiempos->Top(), expected.groupTop);
        EXPECT_EQ(win->PInferior->Top(), expected.buttonsTop);
        // With PSuperior1 hidden, the lower panel moves up into its place.
        EXPECT_EQ(win->PInferior1->Top(),
                  win->PSuperior1->Top() + (expected.details ? win->PSuperior1->Height() : 0));
        // The caption is the same in both states.
        EXPECT_EQ(win->SBVerDetalles->Caption(), QStringLiteral("&Ver Detalles"));
        QTest::mouseClick(win->SBVerDetalles, Qt::LeftButton);
    }
}

TEST_F(ProgressWindow, ClicksGetThroughOnlyWhereAnItemBeginsOrARunStarts) {
    win->Inicializar(5, true);
    win->NombreItemActual(QStringLiteral("A"));

    // Queued while the item works and ends: nothing of this lets it through.
    PostClick(win->BDetenerProceso);
    win->MensajeDelProceso(QStringLiteral("trabajando"));
    win->UltimoError(QStringLiteral("aviso"));
    win->ItemActualTerminado();
    // The click is still waiting in the queue, so the flag and the message are untouched.
    EXPECT_TRUE(win->ContinuarProceso());
    EXPECT_EQ(Message(), QStringLiteral("trabajando"));

    // The next item's beginning handles it; that item is still under way.
    win->NombreItemActual(QStringLiteral("B"));
    // NombreItemActual lets the waiting click run, so the stop is already known when it returns,
    // with the name of the new item in place.
    EXPECT_FALSE(win->ContinuarProceso());
    EXPECT_EQ(Message(), QStringLiteral("DETENIENDO EL PROCESO..."));
    EXPECT_EQ(Name(), QStringLiteral("B"));

    // Finalizar lets nothing through either.
    win->Inicializar(5, true);
    win->NombreItemActual(QStringLiteral("C"));
    PostClick(win->BDetenerProceso);
    win->Finalizar();
    EXPECT_TRUE(win->ContinuarProceso());
    // The click is still queued. Left there, it would be delivered when the next run starts or its
    // item begins, and would stop that run too early for the check that follows.
    QCoreApplication::removePostedEvents(win->BDetenerProceso);

    // A click queued before a further phase begins: Inicializar lets it through.
    win->Inicializar(5, true);
    // The item begins and ends before the click is posted, which leaves Inicializar as the only
    // call that can deliver it.
    win->NombreItemActual(QStringLiteral("D"));
    win->ItemActualTerminado();
    PostClick(win->BDetenerProceso);
    win->Inicializar(2, false);
    // The stop holds once Inicializar returns, so a caller that asks ContinuarProceso sees it
    // before the first item of the new phase.
    EXPECT_FALSE(win->ContinuarProceso());
    EXPECT_EQ(Message(), QStringLiteral("DETENIENDO EL PROCESO..."));
}

} // namespace
