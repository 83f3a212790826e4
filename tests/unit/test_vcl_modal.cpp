// Modal forms run a real modal loop; the scripted dialogs act as the person inside it. The
// buttons' modal results, Enter and Esc, and the scripting failures that keep a run from hanging.
#include "rtl/Errors.h"
#include "vcl/Buttons.h"
#include "vcl/Edit.h"
#include "vcl/Form.h"
#include "vcl/SaveDialog.h"
#include "vcl/ScriptedDialogs.h"

#include <QAbstractEventDispatcher>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A small dialog: an edit, Aceptar (default, OK) and Cancelar (cancel, Cancel).
class TDlgPrueba : public vcl::TForm {
public:
    // The object names set here are what the scripts pass to findChild, so renaming a control
    // breaks the tests that look it up.
    explicit TDlgPrueba(QWidget* owner = nullptr) : vcl::TForm(owner) {
        setObjectName(QStringLiteral("DlgPrueba"));
        SetBorderStyle(vcl::bsDialog);
        SetPosition(vcl::poScreenCenter);
        SetClientSize(300, 120);
        Edit = new vcl::TEdit(this, QStringLiteral("Edit"));
        Edit->SetBounds(10, 10, 200, 22);
        Aceptar = new vcl::TBitBtn(this, QStringLiteral("BitBtnAceptar"));
        Aceptar->SetBounds(10, 60, 92, 29);
        Aceptar->SetCaption(QStringLiteral("Aceptar"));
        Aceptar->SetDefault(true);
        Aceptar->SetModalResult(vcl::mrOk);
        Cancelar = new vcl::TBitBtn(this, QStringLiteral("BitBtn2"));
        Cancelar->SetBounds(110, 60, 92, 29);
        Cancelar->SetCaption(QStringLiteral("Cancelar"));
        Cancelar->SetCancel(true);
        Cancelar->SetModalResult(vcl::mrCancel);
    }
    // The constructor sets these pointers, which let a test attach handlers without a lookup by
    // name.
    vcl::TEdit* Edit;
    vcl::TBitBtn* Aceptar;
    vcl::TBitBtn* Cancelar;
};

// Each test gets new scripted dialogs, so the failure counts start at zero and the queues start
// empty.
struct Modal : testing::Test {
    std::shared_ptr<vcl::ScriptedDialogs> dialogs = std::make_shared<vcl::ScriptedDialogs>();
    vcl::TDialogsScope scope{dialogs};
};

TEST_F(Modal, ScriptRunsInsideTheModalLoopAndTheResultComesBack) {
    TDlgPrueba dlg;
    bool ran = false;
    // The script must be queued before ShowModal, because that call does not return until the form
    // has closed.
    dialogs->QueueModalScript([&](vcl::TForm& form) {
        ran = true;
        // Inside the loop: the form is up, modal, and this runs as an event of that loop.
        EXPECT_EQ(&form, &dlg);
        EXPECT_TRUE(form.IsModal());
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(QApplication::activeModalWidget(), &form);
        QTest::mouseClick(form.findChild<QWidget*>(QStringLiteral("BitBtnAceptar")),
                          Qt::LeftButton);
        EXPECT_TRUE(form.IsModal()); // the loop ends once the click has been handled
    });
    EXPECT_EQ(dlg.ShowModal(), vcl::mrOk);
    // The checks inside the script count for nothing if it never runs, so the flag proves that it
    // did.
    EXPECT_TRUE(ran);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_FALSE(dlg.IsModal());
    EXPECT_TRUE(dialogs->Failures().isEmpty());
    // The one queued script has been used up, so nothing is left over for a later form.
    EXPECT_TRUE(dialogs->QueuesEmpty());
}

TEST_F(Modal, EnterAndEscClickTheDefaultAndCancelButtons) {
    struct Row {
        const char* name;
        Qt::Key key;
        const char* target; // where the key is typed
        int expected;
    };
    const Row rows[] = {
        {"Esc in the edit", Qt::Key_Escape, "Edit", vcl::mrCancel},
        {"Enter in the edit", Qt::Key_Return, "Edit", vcl::mrOk},
        {"keypad Enter in the edit", Qt::Key_Enter, "Edit", vcl::mrOk},
        {"Esc on the form", Qt::Key_Escape, "DlgPrueba", vcl::mrCancel},
    };
    // Each row builds its own dialog and click list, so no result or click carries over from the
    // row before.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TDlgPrueba dlg;
        QStringList clicked;
        dlg.Aceptar->OnClick = [&](QObject*) { clicked << "Aceptar"; };
        dlg.Cancelar->OnClick = [&](QObject*) { clicked << "Cancelar"; };
        dialogs->QueueModalScript([&](vcl::TForm& form) {
            // findChild searches only the descendants, so the form itself has to be matched by its
            // own name first.
            QWidget* target = form.objectName() == QLatin1String(row.target)
                                  ? &form
                                  : form.findChild<QWidget*>(QLatin1String(row.target));
            QTest::keyClick(target, row.key);
        });
        EXPECT_EQ(dlg.ShowModal(), row.expected);
        // One key press must give exactly one click. The list is checked only for its size; which
        // button it was follows from the modal result, for example mrCancel for Esc.
        EXPECT_EQ(clicked.size(), 1);
    }
    EXPECT_TRUE(dialogs->Failures().isEmpty());
}

TEST_F(Modal, ButtonResultIsSetBeforeItsHandlerAndStandsWhenTheHandlerRaises) {
    TDlgPrueba dlg;
    // The start value of -1 would remain if the handler never ran.
    int seen = -1;
    dlg.Aceptar->OnClick = [&](QObject*) {
        // The button's result is already on the form when its handler starts, so this reads mrOk.
        seen = dlg.ModalResult();
        throw rtl::Exception(QStringLiteral("[Error en VARIABLES][Linea (3) vacia ]"));
    };
    dialogs->QueueModalScript([](vcl::TForm& form) {
        QTest::mouseClick(form.findChild<QWidget*>(QStringLiteral("BitBtnAceptar")),
                          Qt::LeftButton);
    });
    // The exception does not come out of ShowModal: its text goes to the error box, and the result
    // set before the handler still closes the form.
    EXPECT_EQ(dlg.ShowModal(), vcl::mrOk);
    EXPECT_EQ(seen, vcl::mrOk);
    EXPECT_EQ(dialogs->ErrorTexts(),
              QStringList{QStringLiteral("[Error en VARIABLES][Linea (3) vacia ]")});
}

TEST_F(Modal, HandlerThatTakesTheResultBackKeepsTheFormOpen) {
    TDlgPrueba dlg;
    // The click has already set mrOk when the handler runs. Putting mrNone back cancels that, so
    // the modal loop goes on.
    dlg.Aceptar->OnClick = [&](QObject*) { dlg.SetModalResult(vcl::mrNone); };
    dialogs->QueueModalScript([&](vcl::TForm&) { dlg.Aceptar->click(); });
    // Still open when the script is done: the scripted person gives up with Cancel.
    EXPECT_EQ(dlg.ShowModal(), vcl::mrCancel);
    ASSERT_EQ(dialogs->Failures().size(), 1);
    EXPECT_TRUE(dialogs->Failures()[0].contains(QStringLiteral("left open")));
}

TEST_F(Modal, CloseEndsAModalFormWithCancelThroughItsCloseHandlers) {
    TDlgPrueba dlg;
    int queries = 0;
    QList<vcl::TCloseAction> actions;
    // The counter goes up before the comparison: the first query gives 1 > 1, a refusal, and the
    // second gives 2 > 1, which lets the form close.
    dlg.OnCloseQuery = [&](QObject*, bool& canClose) { canClose = ++queries > 1; };
    dlg.OnClose = [&](QObject*, vcl::TCloseAction& action) { actions << action; };
    // The first close is refused: the form stays up and the next script acts on it.
    dialogs->QueueModalScript([](vcl::TForm& form) { form.Close(); });
    // A form still open after one script is no failure while another script is queued, so the
    // refused close is not reported as "left open".
    dialogs->QueueModalScript([](vcl::TForm& form) {
        EXPECT_TRUE(form.IsModal());
        EXPECT_TRUE(form.isVisible());
        form.Close();
    });
    EXPECT_EQ(dlg.ShowModal(), vcl::mrCancel);
    EXPECT_EQ(queries, 2);
    // OnClose runs only for the close that was accepted, so there is one entry. The handler leaves
    // the action as it came, and for this form it comes in as caHide.
    EXPECT_EQ(actions, QList<vcl::TCloseAction>{vcl::caHide});
    EXPECT_TRUE(dialogs->Failures().isEmpty());
}

// Scripts are taken in the order they were queued. The first clicks Aceptar on the outer form,
// whose handler opens the inner form while that script is still running, so the second script goes
// to the inner form. The inner loop returns mrCancel first, then the outer form ends with its own
// mrOk.
TEST_F(Modal, ModalFormInsideAScriptGetsTheNextScript) {
    TDlgPrueba outer;
    TDlgPrueba inner;
    int innerResult = -1;
    outer.Aceptar->OnClick = [&](QObject*) { innerResult = inner.ShowModal(); };
    // The cast holds because both forms that can receive these scripts are TDlgPrueba objects.
    dialogs->QueueModalScript(
        [](vcl::TForm& form) { static_cast<TDlgPrueba&>(form).Aceptar->click(); });
    dialogs->QueueModalScript(
        [](vcl::TForm& form) { static_cast<TDlgPrueba&>(form).Cancelar->click(); });
    EXPECT_EQ(outer.ShowModal(), vcl::mrOk);
    EXPECT_EQ(innerResult, vcl::mrCancel);
    EXPECT_TRUE(dialogs->Failures().isEmpty());
}

// Failures add up over the whole test, so the expected count rises from 1 to 4 as each kind of
// dialog goes unanswered.
TEST_F(Modal, DialogWithoutAScriptedAnswerIsAFailureAndIsCancelled) {
    TDlgPrueba dlg;
    EXPECT_EQ(dlg.ShowModal(), vcl::mrCancel);
    ASSERT_EQ(dialogs->Failures().size(), 1);
    // The message names the form, which tells the reader which dialog had no script.
    EXPECT_TRUE(dialogs->Failures()[0].contains(QStringLiteral("DlgPrueba")));

    // A script that does nothing leaves the form open: cancelled, and reported.
    dialogs->QueueModalScript([](vcl::TForm&) {});
    EXPECT_EQ(dlg.ShowModal(), vcl::mrCancel);
    EXPECT_EQ(dialogs->Failures().size(), 2);

    vcl::TSaveDialog save;
    save.SetFileName(QStringLiteral("anterior.csv"));
    // An unanswered save dialog acts as cancelled: Execute returns false and the file name set
    // before stays.
    EXPECT_FALSE(save.Execute());
    EXPECT_EQ(save.FileName(), QStringLiteral("anterior.csv"));
    EXPECT_EQ(dialogs->Failures().size(), 3);
    // An unanswered date request gives an empty optional, not the date passed in.
    EXPECT_FALSE(dialogs->PickDate(45000.0).has_value());
    EXPECT_EQ(dialogs->Failures().size(), 4);
}

TEST_F(Modal, ShowingAVisibleFormModallyIsRefused) {
    TDlgPrueba dlg;
    dlg.Show();
    // No script is queued, because the call has to throw instead of running the form.
    EXPECT_THROW(dlg.ShowModal(), rtl::Exception);
}

} // namespace
