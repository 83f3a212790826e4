// The base process form: its creation connects to the server the session globals name, fills the
// company selector from GN_EMPRE and announces the company of gStParEmp once through the virtual
// handler, after the tag holds it; a person's choice announces the new one; the resize entries.
#include "VeltraSession.h"

#include "vcl/Application.h"
#include "veltra/FrmFormaProcesos.h"

#include <QTest>
#include <gtest/gtest.h>

using veltratest::ErrorOf;

namespace {

// A process form as a module writes one: the server identity in its design, an override of the
// company handler that calls the base first.
class TFrmPrueba : public veltra::TFrmFormaProcesos {
public:
    // The server identity is set in the constructor because the creation handler, which runs after
    // it, already connects.
    explicit TFrmPrueba(QWidget* owner = nullptr) : veltra::TFrmFormaProcesos(owner) {
        setObjectName(QStringLiteral("FrmPrueba"));
        DCOMCnction->SetServerGUID(QStringLiteral("{3D259DCD-9404-4433-B469-C2778BB5214A}"));
        DCOMCnction->SetServerName(veltratest::kServerName);
    }
    void FormCreate(QObject* sender) override {
        // Set before the base call, so the flag shows that the override was entered whatever the
        // base does next.
        createdBeforeBase = true;
        veltra::TFrmFormaProcesos::FormCreate(sender);
    }
    void cmbEmpresaChange(QObject* sender) override {
        veltra::TFrmFormaProcesos::cmbEmpresaChange(sender);
        // Read after the base handler, so the list holds the tag that a module's own code would
        // find at this point, once per announcement.
        announced << vcl::Application().Tag();
        senders << sender;
    }
    bool createdBeforeBase = false;
    QList<int> announced;
    QList<QObject*> senders;
};

class FormaProcesos : public veltratest::SessionTest {
protected:
    void TearDown() override {
        // The form goes before the session is torn down, since it holds a connection to the
        // session's database. Deleting a null pointer does nothing, so a test that made no form
        // ends well too.
        delete form;
        SessionTest::TearDown();
    }
    TFrmPrueba* form = nullptr;
};

TEST_P(FormaProcesos, CreationFillsTheCompaniesAndAnnouncesTheSessionCompanyOnce) {
    struct Case {
        const char* name;
        QString company; // gStParEmp
        int expected;
    };
    // Blanks and leading zeros do not count: " 07 " selects company 7. A text that is empty or
    // only blanks falls back to the first company in the list, code 1.
    const Case cases[] = {
        {"named company", "2", 2},
        {"named with blanks and zeros", " 07 ", 7},
        {"no company: the first", "", 1},
        {"blanks only: the first", "  ", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gStParEmp = c.company;
        // No company has the code -5, so a tag that creation failed to set cannot pass for a right
        // one.
        vcl::Application().SetTag(-5);
        delete form;
        // Cleared so that the null check after creation speaks of this round's form and not of the
        // one just deleted.
        form = nullptr;
        vcl::Application().CreateForm(form);
        ASSERT_NE(form, nullptr);
        EXPECT_TRUE(form->createdBeforeBase);
        EXPECT_TRUE(form->DCOMCnction->Connected());
        EXPECT_EQ(
            form->cmbEmpresa->Items(),
            (QStringList{"1 - Brivanta S.A.S.", "2 - Servicios Andinos", "7 - Séptima Ltda"}));
        EXPECT_EQ(form->cmbEmpresa->Codigos(), (QStringList{"1", "2", "7"}));
        EXPECT_EQ(form->cmbEmpresa->Codigo(), QString::number(c.expected));
        // Exactly one entry: filling the list and selecting the company in it must not add
        // announcements of their own.
        EXPECT_EQ(form->announced, QList<int>{c.expected});
        EXPECT_EQ(form->senders, QList<QObject*>{form->cmbEmpresa});
        EXPECT_EQ(vcl::Application().Tag(), c.expected);
    }
}

// A company that the base does not hold never runs as another one: the start is refused with the
// codes there are, and nothing is announced.
TEST_P(FormaProcesos, ACompanyThatIsNotThereIsRefusedAtStart) {
    const QString hay =
        QStringLiteral("hay: 1 Brivanta S.A.S., 2 Servicios Andinos, 7 Séptima Ltda");
    // 65537 is 65536 + 1, so a code cut to 16 bits would become the existing company 1. "abc"
    // checks that text which is no number is refused under its own name, not as 0.
    for (const char* company : {"3", "0", "-1", "65537", "abc"}) {
        SCOPED_TRACE(company);
        gStParEmp = QString::fromLatin1(company);
        vcl::Application().SetTag(-5);
        delete form;
        form = nullptr;
        QString message;
        try {
            vcl::Application().CreateForm(form);
        } catch (const veltra::EEmpresaInexistente& e) {
            message = e.Message();
        }
        EXPECT_EQ(message,
                  QStringLiteral("La empresa %1 no existe en la base; ").arg(company) + hay);
        // The pointer is assigned before the creation handler throws, so the refused form exists
        // and TearDown or the next round must delete it.
        ASSERT_NE(form, nullptr);
        EXPECT_TRUE(form->announced.isEmpty());
        EXPECT_EQ(vcl::Application().Tag(), -5);
    }
}

TEST_P(FormaProcesos, AnEmptyCompanyTableIsSaidAtStart) {
    const QString clear = QStringLiteral("DELETE FROM GN_EMPRE");
    // The rows are deleted behind the form's back, straight in the database of the backend under
    // test.
    if (IsPg())
        pg->Exec(clear);
    else
        testdb::SqliteExec(database, clear);
    // Company 1 was there until the deletion, so what is checked is the message for an empty table
    // and not the one that lists the existing codes.
    gStParEmp = QStringLiteral("1");
    QString message;
    try {
        vcl::Application().CreateForm(form);
    } catch (const veltra::EEmpresaInexistente& e) {
        message = e.Message();
    }
    EXPECT_EQ(message, "La base no tiene ninguna empresa (la tabla GN_EMPRE está vacía)");
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->announced.isEmpty());
}

TEST_P(FormaProcesos, PersonsChoiceAnnouncesTheNewCompany) {
    gStParEmp = QStringLiteral("1");
    vcl::Application().CreateForm(form);
    form->Show();
    // The form starts on company 1, the first item. Each Down moves one item and announces it,
    // first 2 and then 7, which gives the list 1, 2, 7.
    QTest::keyClick(form->cmbEmpresa, Qt::Key_Down);
    QTest::keyClick(form->cmbEmpresa, Qt::Key_Down);
    EXPECT_EQ(form->announced, (QList<int>{1, 2, 7}));
    EXPECT_EQ(vcl::Application().Tag(), 7);
    // Setting the selection from code announces nothing.
    form->cmbEmpresa->SetItemIndex(0);
    // The selection is back on the first company, yet the tag stays at 7: the tag follows
    // announcements, not the combo's index.
    EXPECT_EQ(form->announced.size(), 3);
    EXPECT_EQ(vcl::Application().Tag(), 7);
}

TEST_P(FormaProcesos, FailedConnectionLeavesTheCreationWithoutThePassword) {
    gStParPas = QStringLiteral("MuySecreta");
    // Each backend fails in its own way: PostgreSQL gets another user name, SQLite a path in the
    // test's directory named as a missing file.
    if (IsPg())
        gStParUsu = QStringLiteral("otro_usuario");
    else
        gStParSrv = dir->filePath(QStringLiteral("falta.sqlite"));
    vcl::Application().SetTag(3);
    const QString message = ErrorOf([&] { vcl::Application().CreateForm(form); });
    EXPECT_TRUE(message.startsWith(QStringLiteral("No se pudo conectar"))) << message.toStdString();
    // The connection error is shown to people, so the password given above must not appear in its
    // text.
    EXPECT_FALSE(message.contains(QStringLiteral("MuySecreta"))) << message.toStdString();
    ASSERT_NE(form, nullptr); // created and owned; only its creation handler failed
    EXPECT_TRUE(form->announced.isEmpty());
    // The tag keeps the 3 set before creation, because the failure comes before the company is
    // announced.
    EXPECT_EQ(vcl::Application().Tag(), 3);
}

TEST_P(FormaProcesos, ResizeEntriesSizeTheClientArea) {
    vcl::Application().CreateForm(form);
    // The panels follow the width, keeping their margins.
    form->CambiarTamano(900, 475);
    EXPECT_EQ(form->PnlFrmPrncpal->Width(), 900);
    // The status panel stays 2 narrower than the form, 898 for 900, so its margins survive a
    // change of width.
    EXPECT_EQ(form->PnlStatus->Width(), 898);
    struct Step {
        const char* name;
        std::function<void()> call;
        int width, height;
    };
    // The steps build on each other: "height only" expects the width of 800 that the step before
    // it set. A width of -1 is taken as 0, while the height given with it still applies.
    const Step steps[] = {
        {"width and height", [&] { form->CambiarTamano(800, 500); }, 800, 500},
        {"height only", [&] { form->CambiarAltura(300); }, 800, 300},
        {"negative counts as nothing", [&] { form->CambiarTamano(-1, 420); }, 0, 420},
    };
    for (const Step& s : steps) {
        s.call();
        EXPECT_EQ(form->ClientWidth(), s.width) << s.name;
        EXPECT_EQ(form->ClientHeight(), s.height) << s.name;
    }
}

// The inherited components that a process form reaches by name, where it expects them.
TEST_P(FormaProcesos, InheritedComponentsCarryTheirNames) {
    vcl::Application().CreateForm(form);
    struct Item {
        const char* name;
        const QObject* object;
        const QObject* container;
    };
    // Each entry names the component's direct parent. What sits in the scroll box hangs from its
    // Client(), not from the box itself.
    const Item items[] = {
        {"DCOMCnction", form->DCOMCnction, form},
        {"DtsFormaProcesos", form->DtsFormaProcesos, form},
        {"NotasVeltra", form->NotasVeltra, form},
        {"PnlFrmPrncpal", form->PnlFrmPrncpal, form},
        {"Panel2", form->Panel2, form->PnlFrmPrncpal},
        {"ScBFrm", form->ScBFrm, form->Panel2},
        {"PnlOkCancel", form->PnlOkCancel, form->ScBFrm->Client()},
        {"VLDBQbe1", form->VLDBQbe1, form->PnlOkCancel},
        {"BitBtnAcepta", form->BitBtnAcepta, form->PnlOkCancel},
        {"Panel3", form->Panel3, form->ScBFrm->Client()},
        {"PnlStatus", form->PnlStatus, form->Panel2},
        {"cmbEmpresa", form->cmbEmpresa, form->PnlStatus},
    };
    for (const Item& i : items) {
        // The search by name goes through all descendants and must end at the same object as the
        // member pointer, so a second component with the same name could break it.
        EXPECT_EQ(form->findChild<QObject*>(QLatin1String(i.name)), i.object) << i.name;
        EXPECT_EQ(i.object->parent(), i.container) << i.name;
    }
    EXPECT_EQ(form->VLDBQbe1->Tag(), 1);
    EXPECT_EQ(form->VLDBQbe1->Left(), 117);
    EXPECT_EQ(form->BitBtnAcepta->Caption(), QStringLiteral("&Aceptar"));
    // Positions are relative to the direct parent, and the tab orders 6 and 7 keep the button
    // panel just ahead of Panel3.
    EXPECT_EQ(form->PnlOkCancel->Top(), 303);
    EXPECT_EQ(form->PnlOkCancel->TabOrder(), 6);
    EXPECT_EQ(form->Panel3->Top(), 357);
    EXPECT_EQ(form->Panel3->TabOrder(), 7);
}

// Repeats each test of the fixture for every backend the session support lists, with the backend
// in the test's name.
INSTANTIATE_TEST_SUITE_P(Backends, FormaProcesos, testing::ValuesIn(veltratest::Backends()),
                         veltratest::BackendName);

} // namespace
