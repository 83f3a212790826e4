// The application object: the guard that turns a handler's error into the standard error box, the
// creation order of CreateForm and the ownership it gives, pending messages, handles and boxes.
#include "rtl/Errors.h"
#include "vcl/Application.h"
#include "vcl/Buttons.h"
#include "vcl/DataModule.h"
#include "vcl/Form.h"
#include "vcl/Guard.h"
#include "vcl/Handles.h"
#include "vcl/ScriptedDialogs.h"

#include <QPointer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace {

// Exercises the application object together with the pieces around it: error guarding, form
// creation, ownership, the message box and window handles. Where a box may appear, the fixture
// puts a scripted dialog service in place, so boxes are recorded and can be read back without
// anybody clicking. The service is declared before the scope because the scope is built from it.
// The application object outlives a single test, so tests that hand it objects must empty its
// owned list and clear the global form pointers before they end.
struct Fixture : testing::Test {
    std::shared_ptr<vcl::ScriptedDialogs> dialogs = std::make_shared<vcl::ScriptedDialogs>();
    vcl::TDialogsScope scope{dialogs};
};

using Guard = Fixture;

TEST_F(Guard, ErrorRaisedInClickHandlerReachesTheErrorBox) {
    struct Row {
        const char* name;
        std::function<void()> raise;
        QString message;
    };
    // The last row throws a standard exception and not one of the rtl types: its what() text must
    // reach the box in the same way.
    const Row rows[] = {
        {"runtime error",
         [] { throw rtl::Exception(QStringLiteral("Formato de fecha inicial inválido...")); },
         QStringLiteral("Formato de fecha inicial inválido...")},
        {"conversion error",
         [] { throw rtl::EConvertError(QStringLiteral("'x' no es un entero válido")); },
         QStringLiteral("'x' no es un entero válido")},
        {"standard error", [] { throw std::runtime_error("sin memoria"); },
         QStringLiteral("sin memoria")},
    };
    // The title is what the error box is expected to carry as its caption.
    vcl::Application().SetTitle(QStringLiteral("Veltra"));
    vcl::TForm form;
    auto* button = new vcl::TButton(&form, QStringLiteral("BtnGo"));
    button->SetBounds(10, 10, 80, 25);
    form.show();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Stays false if the exception really left the handler at the throw.
        bool after = false;
        button->OnClick = [&](QObject*) {
            row.raise();
            after = true;
        };
        // Boxes pile up over the rows, so the check is for one more than before and not for a
        // fixed count.
        const qsizetype before = dialogs->Boxes().size();
        QTest::mouseClick(button, Qt::LeftButton);
        // Fatal because the next line takes the last box, which must exist.
        ASSERT_EQ(dialogs->Boxes().size(), before + 1);
        const auto& box = dialogs->Boxes().back();
        EXPECT_EQ(box.Kind, vcl::ScriptedDialogs::TKind::ErrorBox);
        EXPECT_EQ(box.Text, row.message);
        EXPECT_EQ(box.Caption, QStringLiteral("Veltra"));
        EXPECT_FALSE(after);
    }
}

TEST_F(Guard, WrappedCallableStopsTheErrorAndReportsIt) {
    int calls = 0;
    // The wrapper passes its arguments on: the 3 given in the timer callback arrives as n. The
    // count also proves that the body ran up to the throw.
    auto wrapped = vcl::Guard([&](int n) {
        calls += n;
        throw rtl::Exception(QStringLiteral("fallo del temporizador"));
    });
    // Runs the wrapper from Qt's event loop, where an exception that escaped would have no handler
    // of the test's to land in.
    QTimer::singleShot(0, [&] { wrapped(3); });
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(dialogs->ErrorTexts(), QStringList{QStringLiteral("fallo del temporizador")});
    // A callable that finishes without an error gives true.
    EXPECT_TRUE(vcl::Guarded([] {}));
}

// Records, at its creation handler, whether the global reference already pointed at it.
struct CreationLog {
    QStringList steps;
};
// Global because the handlers are set inside constructors that CreateForm calls, where a test
// cannot pass anything in. Each test that uses it clears it first.
CreationLog gLog;

// Declared ahead so that the global pointers exist before the class bodies whose handlers compare
// them with this.
class TDtmPrueba;
class TFrmPrueba;
TDtmPrueba* DtmPrueba = nullptr;
TFrmPrueba* FrmPrueba = nullptr;

class TDtmPrueba : public vcl::TDataModule {
public:
    explicit TDtmPrueba(QObject* owner) : vcl::TDataModule(owner) {
        setObjectName(QStringLiteral("DtmPrueba"));
        OnCreate = [this](QObject*) {
            gLog.steps << (DtmPrueba == this ? QStringLiteral("dtm ref set")
                                             : QStringLiteral("dtm ref missing"));
        };
    }
};

class TFrmPrueba : public vcl::TForm {
public:
    explicit TFrmPrueba(QWidget* owner) : vcl::TForm(owner) {
        setObjectName(QStringLiteral("FrmPrueba"));
        // Logged in the constructor itself, so the order of the steps shows that the creation
        // handler runs after construction.
        gLog.steps << QStringLiteral("frm constructed");
        OnCreate = [this](QObject* sender) {
            gLog.steps << (FrmPrueba == this && sender == this ? QStringLiteral("frm ref set")
                                                               : QStringLiteral("frm ref missing"));
            // The step is logged before the throw, so the log proves that the handler ran even
            // when creation fails.
            if (failCreation)
                throw rtl::Exception(QStringLiteral("sin conexión"));
        };
    }
    // Static because it must be set before the object exists. Tests put it back to false right
    // after the call, before a fatal check could leave early and spoil later tests.
    static inline bool failCreation = false;
};

using CreateForm = Fixture;

TEST_F(CreateForm, StoresTheReferenceBeforeTheCreationHandlerAndOwnsTheObject) {
    gLog = {};
    // The pointer is passed by reference and filled in by the call, which is how the handler can
    // already find it set.
    vcl::Application().CreateForm(DtmPrueba);
    vcl::Application().CreateForm(FrmPrueba);
    EXPECT_EQ(gLog.steps, (QStringList{"dtm ref set", "frm constructed", "frm ref set"}));
    EXPECT_TRUE(vcl::Application().Owns(DtmPrueba));
    EXPECT_TRUE(vcl::Application().Owns(FrmPrueba));

    // Freed before exit: leaves the owned list.
    QObject* freed = FrmPrueba;
    delete FrmPrueba;
    EXPECT_FALSE(vcl::Application().Owned().contains(freed));
    EXPECT_TRUE(vcl::Application().Owns(DtmPrueba));
    delete DtmPrueba;
    EXPECT_TRUE(vcl::Application().Owned().isEmpty());
    // Left dangling, these could match a later object created at the same address, and its handler
    // would then log the reference as set.
    DtmPrueba = nullptr;
    FrmPrueba = nullptr;
}

TEST_F(CreateForm, ErrorOfTheCreationHandlerLeavesTheCallAndTheObjectStays) {
    gLog = {};
    TFrmPrueba::failCreation = true;
    // The error goes to the caller and is not turned into a box, hence the check for no boxes
    // below.
    EXPECT_THROW(vcl::Application().CreateForm(FrmPrueba), rtl::Exception);
    TFrmPrueba::failCreation = false;
    ASSERT_NE(FrmPrueba, nullptr);
    EXPECT_TRUE(vcl::Application().Owns(FrmPrueba));
    EXPECT_EQ(gLog.steps, (QStringList{"frm constructed", "frm ref set"}));
    EXPECT_TRUE(dialogs->Boxes().isEmpty());
    // The failed form is still owned by the application, so it is released here before its pointer
    // is cleared.
    vcl::Application().DestroyOwned();
    FrmPrueba = nullptr;
}

TEST_F(CreateForm, FormCreatedOutsideTheApplicationRunsItsCreationAndGoesWithItsOwner) {
    gLog = {};
    auto* owner = new vcl::TForm;
    // This route runs the creation handler too, but knows no global reference, so the handler
    // finds it missing.
    auto* created = vcl::Create<TFrmPrueba>(owner);
    // Turns null by itself when the form is destroyed, so it can be asked after the owner is gone.
    QPointer<TFrmPrueba> watch(created);
    EXPECT_EQ(gLog.steps, (QStringList{"frm constructed", "frm ref missing"}));
    EXPECT_FALSE(vcl::Application().Owns(created));
    EXPECT_TRUE(created->isWindow()); // a window of its own, though owned
    delete owner;
    EXPECT_TRUE(watch.isNull());

    TFrmPrueba::failCreation = true;
    EXPECT_THROW(vcl::Create<TFrmPrueba>(nullptr), rtl::Exception);
    TFrmPrueba::failCreation = false;
}

TEST_F(CreateForm, OwnedObjectsAreDestroyedLastCreatedFirst) {
    QStringList destroyed;
    for (const char* name : {"a", "b", "c"}) {
        auto* o = new QObject;
        o->setObjectName(QString::fromLatin1(name));
        vcl::Application().Own(o);
        // The name is copied into the callback because the signal comes while the object is
        // already being torn down.
        QObject::connect(o, &QObject::destroyed,
                         [&destroyed, n = o->objectName()] { destroyed << n; });
    }
    vcl::Application().DestroyOwned();
    EXPECT_EQ(destroyed, (QStringList{"c", "b", "a"}));
    EXPECT_TRUE(vcl::Application().Owned().isEmpty());
}

TEST(Application, ProcessMessagesRunsPostedEvents) {
    vcl::TForm form;
    int ran = 0;
    // A queued call and a zero timer reach the loop by different ways, and one call to
    // ProcessMessages must serve both.
    QMetaObject::invokeMethod(
        &form, [&] { ++ran; }, Qt::QueuedConnection);
    QTimer::singleShot(0, &form, [&] { ++ran; });
    vcl::Application().ProcessMessages();
    EXPECT_EQ(ran, 2);
}

TEST(Application, TagHoldsACompanyCode) {
    // Written as a difference because 2147483648 does not fit in an int, so the smallest value
    // cannot be written as one negated int literal.
    vcl::Application().SetTag(-2147483647 - 1);
    EXPECT_EQ(vcl::Application().Tag(), INT32_MIN);
    vcl::Application().SetTag(20);
    EXPECT_EQ(vcl::Application().Tag(), 20);
}

TEST_F(Fixture, MessageBoxGoesThroughTheServiceAndGivesItsAnswer) {
    struct Row {
        const char* name;
        int flags;
        // Without a queued answer the scripted service confirms: OK for an OK box, Yes for a
        // yes/no box.
        std::optional<int> queued;
        int expected;
    };
    const Row rows[] = {
        {"ok box confirmed", vcl::MB_OK | vcl::MB_ICONINFORMATION, std::nullopt, vcl::IDOK},
        {"yes/no confirmed", vcl::MB_YESNO | vcl::MB_ICONQUESTION, std::nullopt, vcl::IDYES},
        {"ok/cancel cancelled", vcl::MB_OKCANCEL | vcl::MB_ICONWARNING, vcl::IDCANCEL,
         vcl::IDCANCEL},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The answer has to be queued before the box opens, since the call returns at once with
        // it.
        if (row.queued)
            dialogs->QueueMessageAnswer(*row.queued);
        const int result = vcl::Application().MessageBox(
            QStringLiteral("Interfaz generada"), QStringLiteral("Interfaz Contable"), row.flags);
        EXPECT_EQ(result, row.expected);
        const auto& box = dialogs->Boxes().back();
        EXPECT_EQ(box.Kind, vcl::ScriptedDialogs::TKind::MessageBox);
        EXPECT_EQ(box.Text, QStringLiteral("Interfaz generada"));
        EXPECT_EQ(box.Caption, QStringLiteral("Interfaz Contable"));
        EXPECT_EQ(box.Flags, row.flags);
    }
    EXPECT_EQ(dialogs->MessageBoxes().size(), 3);
}

TEST(Handles, FindTheFormsWidgetUntilItGoes) {
    auto* a = new vcl::TForm;
    auto* b = new vcl::TForm;
    const uint32_t ha = a->Handle();
    const uint32_t hb = b->Handle();
    // Zero is kept as the value for no widget, which the last lookup below relies on.
    EXPECT_NE(ha, 0u);
    EXPECT_NE(ha, hb);
    EXPECT_EQ(vcl::HandleOf(a), ha);
    EXPECT_EQ(vcl::WidgetFromHandle(ha), a);
    EXPECT_EQ(vcl::WidgetFromHandle(hb), b);
    delete a;
    // A handle may outlive its form, so a lookup must give null and not the old pointer, while the
    // other form's handle keeps working.
    EXPECT_EQ(vcl::WidgetFromHandle(ha), nullptr);
    EXPECT_EQ(vcl::WidgetFromHandle(hb), b);
    delete b;
    EXPECT_EQ(vcl::WidgetFromHandle(0), nullptr);
}

} // namespace
