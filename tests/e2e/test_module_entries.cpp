// The twelve entry points as a host calls them: the session it hands over, the identity getters,
// the resize entries, and load and unload in their order.
#include "support/ModuleHost.h"
#include "support/TestDatabase.h"
#include "support/TestEnv.h"

#include "rtl/Errors.h"
#include "vcl/Application.h"
#include "vcl/Form.h"
#include "vcl/Handles.h"
#include "veltra/SessionGlobals.h"
#include "win/ComString.h"
#include "win/UString.h"

#include <QDir>
#include <QPointer>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Calls the module's exported entries through a test host and checks what they leave behind: the
// session globals, the objects created, the identity strings and the size of the main form. Each
// test starts from its own temporary folder and SQLite database, seeded with the two companies
// below. Loading comes first wherever a form or a session is checked, because the load fills the
// globals and returns the window; the identity getters are called with no load at all. Strings
// cross the boundary as COM strings, plain UTF-16 pointers or reference-counted strings, and the
// tests also check who must free them.
const char* kCompanies = "INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR) VALUES (1, 'BRIVANTA');"
                         "INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR) VALUES (2, 'OTRA');";

class EntriesTest : public testing::Test {
protected:
    void SetUp() override {
        dir = testenv::NewTempDir();
        database = testdb::SqliteFromSchema(dir->path(), kCompanies);
    }
    // VOpLoadDll with COM strings that are freed right after the call, as a host may do.
    QWidget* LoadWithComStrings(const QString& params, const QString& versionDate) {
        std::vector<win::BSTR> args;
        // The order here is the order of the string parameters, since the call below passes them
        // by index: protocol, alias, server (the database path), user, password, company, extra
        // string, then version and date.
        for (const QString& text : {QStringLiteral("sqlite"), QStringLiteral("ALIAS"), database,
                                    QStringLiteral("usuario"), QStringLiteral("clave-secreta"),
                                    QStringLiteral("2"), params, versionDate})
            args.push_back(win::BstrFromQString(text));
        const win::HWND32 handle = host.Entries().VOpLoadDll(0, args[0], args[1], args[2], args[3],
                                                             args[4], args[5], args[6], args[7]);
        // The callers compare the globals only after this, so a value passes only if the load made
        // its own copy of the text.
        for (win::BSTR b : args)
            win::SysFreeString(b);
        return vcl::WidgetFromHandle(handle);
    }

    testenv::ModuleHost host;
    std::unique_ptr<QTemporaryDir> dir;
    QString database;
};

TEST_F(EntriesTest, LoadStoresTheSessionAndReturnsTheMainWindow) {
    // A leftover entry, so that the comparison below shows the load replaces the list and does not
    // append to it.
    gSlParams = QStringList{"antes"};
    QWidget* form =
        LoadWithComStrings("P1 \"Seguridad Social\" \"AND (TIP_CONT = 'A')\" p4", "7.2;2020-11-05");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->objectName(), "FrmNmIRbto");
    EXPECT_EQ(form->windowTitle(),
              "GESTIÓN Y ADMÓN. DE REC. HUMANOS - Nómina - Interfaz Contable Brivanta - SAP");
    EXPECT_EQ(gStProtocolo, "sqlite");
    EXPECT_EQ(gStAliasCnx, "ALIAS");
    EXPECT_EQ(gStParSrv, database);
    EXPECT_EQ(gStParUsu, "usuario");
    EXPECT_EQ(gStParPas, "clave-secreta");
    EXPECT_EQ(gStParEmp, "2");
    // The extra string holds four parts. Quotes keep "Seguridad Social" together as one entry, and
    // the quoted AND condition goes to gStParHpv instead of the list, which leaves three.
    EXPECT_EQ(gSlParams, (QStringList{"P1", "Seguridad Social", "p4"}));
    EXPECT_EQ(gStParHpv, "AND (TIP_CONT = 'A')");
    EXPECT_EQ(gStVersionCliente, "7.2");
    EXPECT_EQ(gStFechaCliente, "2020-11-05");
    EXPECT_EQ(gStServerGUID, "{3D259DCD-9404-4433-B469-C2778BB5214A}");
    EXPECT_EQ(gStServerName, "VNmIRbto.VNmIRbtoDmr");
    EXPECT_EQ(gStServerGUIDNet, "{6E2D4241-1F68-4033-9D77-9E25F2B3B7C2}");
    EXPECT_EQ(gStServerNameNet, "VNmIRbtoBD.VNmIRbto");
    EXPECT_EQ(gStNombProg, "VNmIRbto");
    EXPECT_EQ(vcl::Application().Tag(), 2); // the company that gStParEmp names

    // Created through the application object, which owns them, in the order the start needs.
    QStringList created;
    // The application may own other objects too, so only these three names are kept; the
    // comparison then checks their relative order and that each occurs once.
    for (QObject* o : vcl::Application().Owned())
        if (o->objectName() == "DtmNmIRbto" || o->objectName() == "FrmNmIRbto" ||
            o->objectName() == "Captura")
            created << o->objectName();
    EXPECT_EQ(created, (QStringList{"DtmNmIRbto", "FrmNmIRbto", "Captura"}));
}

// An extra string of nothing but spaces and a tab is not split: gStParHpv receives it untrimmed
// and the list keeps its earlier entry.
TEST_F(EntriesTest, BlankExtraStringIsLeftAsPassed) {
    gSlParams = QStringList{"antes"};
    ASSERT_NE(LoadWithComStrings("  \t ", "7.2"), nullptr);
    EXPECT_EQ(gStParHpv, "  \t ");
    EXPECT_EQ(gSlParams, QStringList{"antes"});
    EXPECT_EQ(gStVersionCliente, "7.2");
    EXPECT_EQ(gStFechaCliente, ""); // no semicolon: no date
}

TEST_F(EntriesTest, VersionAndDateSplitAtTheFirstSemicolon) {
    ASSERT_NE(LoadWithComStrings("", "7.2;2020-11-05;extra"), nullptr);
    EXPECT_EQ(gStVersionCliente, "7.2");
    EXPECT_EQ(gStFechaCliente, "2020-11-05;extra");
}

TEST_F(EntriesTest, SecondLoadIsRefusedAndUnloadIsIdempotent) {
    host.Entries().VOpUnLoadDll(); // before any load: nothing happens
    QWidget* first = host.Load(testenv::SqliteSession(database));
    ASSERT_NE(first, nullptr);
    // A QPointer turns null when its widget is destroyed, which lets the test tell a live form
    // from a deleted one without touching freed memory.
    QPointer<QWidget> watch(first);
    // The refusal arrives as an exception, not as a null handle.
    EXPECT_THROW(host.Entries().VOpLoadDllW(0, u"sqlite", u"", u"x", u"", u"", u"1", u"", u""),
                 rtl::Exception);
    EXPECT_FALSE(watch.isNull()); // the first set of forms is untouched
    host.Entries().VOpUnLoadDll();
    EXPECT_TRUE(watch.isNull());
    host.Entries().VOpUnLoadDll(); // a second unload does nothing
    // and a new load may follow
    EXPECT_NE(host.Load(testenv::SqliteSession(database)), nullptr);
}

TEST_F(EntriesTest, IdentityGetters) {
    // COM getters: a fresh copy each time, the old value released.
    win::BSTR value = win::BstrFromQString("old");
    host.Entries().getServerGuidNet(&value);
    win::BSTR first = value;
    EXPECT_EQ(win::BstrToQString(value), "{6E2D4241-1F68-4033-9D77-9E25F2B3B7C2}");
    win::BSTR copy = nullptr;
    host.Entries().getServerGuidNet(&copy);
    // The first string is still allocated here, so different addresses prove two separate copies.
    EXPECT_NE(copy, first);
    // This call releases the string that first points to; first must not be used from here on.
    host.Entries().getServerNameNet(&value);
    EXPECT_EQ(win::BstrToQString(value), "VNmIRbtoBD.VNmIRbto");
    host.Entries().getServerPublicT(&value);
    // Kept as a QString because the COM string is freed below, while the W getter's token is
    // compared with it at the end.
    const QString token = win::BstrToQString(value);
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{16}$").match(token).hasMatch())
        << token.toStdString();
    win::SysFreeString(value);
    win::SysFreeString(copy);

    // W getters: one constant address per value, the same at every call.
    const char16_t* a = nullptr;
    const char16_t* b = nullptr;
    host.Entries().getServerGuidNetW(&a);
    host.Entries().getServerGuidNetW(&b);
    EXPECT_EQ(a, b);
    EXPECT_EQ(QString::fromUtf16(a), "{6E2D4241-1F68-4033-9D77-9E25F2B3B7C2}");
    host.Entries().getServerNameNetW(&a);
    EXPECT_EQ(QString::fromUtf16(a), "VNmIRbtoBD.VNmIRbto");
    host.Entries().getServerPublicTW(&a);
    host.Entries().getServerPublicTW(&b);
    EXPECT_EQ(a, b);
    EXPECT_EQ(QString::fromUtf16(a), token);
}

TEST_F(EntriesTest, ResizeEntries) {
    auto* form = qobject_cast<vcl::TForm*>(host.Load(testenv::SqliteSession(database)));
    ASSERT_NE(form, nullptr);
    host.Entries().CambiarTamano(800, 500);
    EXPECT_EQ(form->ClientWidth(), 800);
    EXPECT_EQ(form->ClientHeight(), 500);
    host.Entries().CambiarAltura(450);
    EXPECT_EQ(form->ClientHeight(), 450);

    win::UString* w = win::UStrFromQString("900");
    win::UString* h = win::UStrFromQString("600");
    host.Entries().CambiarTamanoW(w, h);
    EXPECT_EQ(form->ClientWidth(), 900);
    EXPECT_EQ(form->ClientHeight(), 600);
    EXPECT_EQ(w->RefCount, 1); // the reference held for the call is given back
    // "9x" begins with a digit but is not a whole number, so the conversion must fail and not stop
    // at 9.
    win::UString* bad = win::UStrFromQString("9x");
    EXPECT_THROW(host.Entries().CambiarTamanoW(bad, h), rtl::EConvertError);
    EXPECT_EQ(form->ClientWidth(), 900); // nothing resized
    // The test created these three strings and still holds a reference to each, even after the
    // call that threw.
    win::UStrRelease(w);
    win::UStrRelease(h);
    win::UStrRelease(bad);
}

} // namespace
