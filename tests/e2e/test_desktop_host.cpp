// veltra-host: its deployment check and screenshot as a process, and, in this process, the way it
// holds the module: the main form embedded in the host's area, the area's size changes reaching
// the form through CambiarTamano, and the unload.
#include "HostWindow.h"
#include "ModuleArea.h"
#include "ModuleSession.h"

#include "rtl/Errors.h"
#include "support/DemoDatabase.h"
#include "support/FileCompare.h"
#include "support/HostProcess.h"
#include "support/ItemHook.h"
#include "support/ModuleHost.h"
#include "support/TestDatabase.h"
#include "support/TestEnv.h"
#include "vcl/Dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QThread>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

const char* const kCompanies =
    "INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR) VALUES (1, 'BRIVANTA S.A.S.'), (2, 'OTRA');";

struct DesktopHost : testing::Test {
    std::unique_ptr<QTemporaryDir> dir = testenv::NewTempDir();
    QString db = testdb::SqliteFromSchema(dir->path(), QString::fromUtf8(kCompanies));

    QString Path(const QString& name) const { return QDir(dir->path()).filePath(name); }

    QProcessEnvironment Environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", testenv::PrivateRuntimeDir(dir->path()));
        env.insert("LC_ALL", "C.UTF-8");
        env.remove("QT_QPA_PLATFORM");
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        // No connection saved by the person who runs the tests.
        env.insert("XDG_CONFIG_HOME", Path("config"));
        env.insert("XDG_DATA_HOME", Path("data"));
        env.insert("XDG_STATE_HOME", Path("data"));
        env.insert("APPDATA", Path("config")); // the same folders by their Windows names
        env.insert("LOCALAPPDATA", Path("data"));
        return env;
    }

    using Result = testenv::HostResult;
    // In the test's folder, where the offscreen screens' files are.
    Result Run(const QStringList& args, QProcessEnvironment env = {}) const {
        if (env.isEmpty())
            env = Environment();
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(dir->path());
        p.start(QDir(testenv::BinDir()).filePath("veltra-host"), args);
        return testenv::Finish(p);
    }
};

using testenv::Show;

TEST_F(DesktopHost, TheCheckNeedsNoDisplay) {
    const QRegularExpression expected(
        QStringLiteral("^Sesión: SQLite: payroll\\.sqlite(  ·  Empresa 2)?\n"
                       "getServerGuidNetW: \\{6E2D4241-1F68-4033-9D77-9E25F2B3B7C2\\}\n"
                       "getServerNameNetW: VNmIRbtoBD\\.VNmIRbto\n"
                       "getServerPublicTW: [0-9a-f]{16}\n"
                       "Título: GESTIÓN Y ADMÓN\\. DE REC\\. HUMANOS - Nómina - Interfaz Contable "
                       "Brivanta - SAP\n$"));
    struct Row {
        const char* name;
        QStringList args;
        const char* inherited; // QT_QPA_PLATFORM, when set
    };
    const Row rows[] = {
        {"no platform named", {"--db", db, "--check"}, nullptr},
        {"Qt's own option",
         {"-platform", "offscreen", "--db", db, "--company", "2", "--check"},
         nullptr},
        {"xcb inherited without a display", {"--db", db, "--check"}, "xcb"},
        {"wayland then xcb inherited", {"--db", db, "--check"}, "wayland;xcb"},
        {"a platform that does not exist", {"--db", db, "--check"}, "ninguna"},
        {"Qt's own option naming xcb", {"-platform", "xcb", "--db", db, "--check"}, nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        QProcessEnvironment env = Environment();
        if (r.inherited)
            env.insert("QT_QPA_PLATFORM", r.inherited);
        const Result result = Run(r.args, env);
        EXPECT_EQ(result.status, 0) << Show(result);
        EXPECT_TRUE(expected.match(result.out).hasMatch()) << Show(result);
        EXPECT_EQ(result.err, QString()) << Show(result);
    }
}

// The window needs a graphical session: without a usable one the person reads so, in Spanish, and
// the program exits 1 (never Qt's abort and its English advice to reinstall).
TEST_F(DesktopHost, WithoutADisplayTheWindowSaysWhatItNeeds) {
    struct Row {
        const char* name;
        const char* platform;
        const char* display; // nullptr: none
        const char* cause;
    };
    const Row rows[] = {
        {"xcb without a display", "xcb", nullptr, "no hay pantalla"},
        {"xcb with a display nobody serves", "xcb", ":9997", "la pantalla :9997 no responde"},
        {"wayland then xcb without either", "wayland;xcb", nullptr, "no hay pantalla"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        QProcessEnvironment env = Environment();
        env.insert("QT_QPA_PLATFORM", r.platform);
        if (r.display)
            env.insert("DISPLAY", r.display);
        const Result result = Run({"--db", db}, env);
        EXPECT_EQ(result.status, 1) << Show(result);
        EXPECT_TRUE(result.err.startsWith(
            QStringLiteral("veltra-host: no hay una sesión gráfica que se pueda usar (")))
            << Show(result);
        EXPECT_TRUE(result.err.contains(QString::fromUtf8(r.cause))) << Show(result);
        EXPECT_TRUE(result.err.contains(
            QStringLiteral("veltra-host --check y nmirbto-export no la necesitan")))
            << Show(result);
        EXPECT_FALSE(result.err.contains(QStringLiteral("Reinstalling"))) << Show(result);
    }
}

// A preview opened in veltra-host on a display and left on the screen, its grid never scrolled:
// a payroll writer (sqlite3) that starts a second after the query is accepted gets its commit
// within its busy timeout, since the preview's read ends once its rows are spooled.
TEST_F(DesktopHost, AnOpenPreviewDoesNotHoldThePayrollOff) {
    for (const char* tool : {"Xvfb", "xdotool", "sqlite3"})
        if (QStandardPaths::findExecutable(tool).isEmpty())
            GTEST_SKIP() << tool << " is not installed";
    // A month of 100,000 movements in the current month, the dates the window opens with.
    const QString payroll = Path("nomina.sqlite");
    ASSERT_TRUE(
        testenv::DemoDatabase(payroll, {"--employees", "4000", "--months", "1", "--to-month",
                                        QDate::currentDate().toString("yyyy-MM")}));
    int display = 100 + int(getpid() % 400);
    while (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(display)) ||
           QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(display)))
        ++display;
    const QString name = QStringLiteral(":%1").arg(display);
    QProcess xvfb;
    xvfb.start("Xvfb", {name, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
    struct Stop {
        QProcess& p;
        ~Stop() {
            p.kill();
            p.waitForFinished();
        }
    } stopX{xvfb};
    for (int i = 0;
         i < 100 && !QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(display)); ++i)
        QThread::msleep(50);
    QProcessEnvironment env = Environment();
    env.insert("DISPLAY", name);
    env.insert("QT_QPA_PLATFORM", "xcb");
    const auto xdotool = [&](const QStringList& args) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start("xdotool", args);
        p.waitForFinished(10000);
        return QString::fromUtf8(p.readAllStandardOutput()).split(u'\n').value(0).trimmed();
    };
    const auto waitForWindow = [&](const QString& title, int tries = 200) {
        QString id;
        for (int i = 0; i < tries && id.isEmpty(); ++i) {
            id = xdotool({"search", "--name", title});
            if (id.isEmpty())
                QThread::msleep(50);
        }
        return id;
    };
    QProcess host;
    host.setProcessEnvironment(env);
    host.start(QDir(testenv::BinDir()).filePath("veltra-host"), {"--db", payroll});
    ASSERT_TRUE(host.waitForStarted());
    Stop stopHost{host};
    // A loaded machine may take a while to start the host: up to 30 s.
    const QString window = waitForWindow("Interfaz Contable", 600);
    ASSERT_FALSE(window.isEmpty()) << host.readAllStandardError().toStdString();
    // No window manager on the display: the focus is given to the window directly, again until
    // the window has taken its keys.
    QString editor;
    for (int attempt = 0; attempt < 10 && editor.isEmpty(); ++attempt) {
        QThread::msleep(500);
        xdotool({"windowfocus", "--sync", window});
        xdotool({"key", "--window", window, "alt+c"}); // «Consultar»
        editor = waitForWindow("Consulta por Ejemplo", 40);
    }
    ASSERT_FALSE(editor.isEmpty()) << "the query-by-example never opened";
    xdotool({"windowfocus", "--sync", editor});
    xdotool({"key", "--window", editor, "alt+a"}); // its «Aceptar» opens the preview
    for (int i = 0; i < 100 && !xdotool({"search", "--name", "Consulta por Ejemplo"}).isEmpty();
         ++i)
        QThread::msleep(20);
    QThread::msleep(1000);
    QElapsedTimer clock;
    clock.start();
    QProcess writer;
    writer.start("sqlite3", {payroll, ".timeout 20000",
                             "BEGIN IMMEDIATE; UPDATE GN_EMPRE SET NOM_EMPR = NOM_EMPR; COMMIT;"});
    ASSERT_TRUE(writer.waitForFinished(60000));
    const double waited = double(clock.elapsed()) / 1000;
    EXPECT_EQ(writer.exitCode(), 0)
        << "the writer waited " << waited << " s: " << writer.readAllStandardError().toStdString();
    // The window is still there, its preview open.
    EXPECT_EQ(host.state(), QProcess::Running) << host.readAllStandardError().toStdString();
    RecordProperty("writer_wait_seconds", QString::number(waited, 'f', 2).toStdString());
}

TEST_F(DesktopHost, WhatTheCheckRefuses) {
    struct Row {
        const char* name;
        QStringList args;
        int status;
        const char* stderrPart;
    };
    const Row rows[] = {
        {"a database that is not there",
         {"--db", Path("none.sqlite"), "--check"},
         1,
         "none.sqlite"},
        {"a module that is not there",
         {"--db", db, "--module", Path("no-such.odvl"), "--check"},
         1,
         "no-such.odvl"},
        {"no database", {"--check"}, 2, "falta la base de datos"},
        {"a company that is not there",
         {"--db", db, "--company", "3", "--check"},
         2,
         "La empresa 3 no existe en la base; hay: 1 "},
        {"the password on the command line",
         {"--pg-host", "h", "--pg-db", "n", "--pg-password", "x", "--check"},
         2,
         "nunca se toma de la línea de órdenes"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const Result result = Run(r.args);
        EXPECT_EQ(result.status, r.status) << Show(result);
        EXPECT_TRUE(result.err.contains(QString::fromUtf8(r.stderrPart))) << Show(result);
        EXPECT_FALSE(result.out.contains("getServerGuidNetW")) << Show(result);
    }
    const Result help = Run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.startsWith("Uso: veltra-host")) << Show(help);
}

TEST_F(DesktopHost, TheScreenshotIsTheWholeWindow) {
    QProcessEnvironment env = Environment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    const QString png = Path("ventana.png");
    const Result result = Run({"--db", db, "--company", "1", "--screenshot", png}, env);
    ASSERT_EQ(result.status, 0) << Show(result);
    const QImage image(png);
    ASSERT_FALSE(image.isNull());
    // The main form's client area (680 x 475) plus the host's caption strip, menu and status bar.
    EXPECT_GE(image.width(), 680);
    EXPECT_GT(image.height(), 475);
}

// The picture never replaces the session's database or the connection settings: the file stays
// as it was, and the host says why.
TEST_F(DesktopHost, TheScreenshotReplacesNoFileOfTheSession) {
    QProcessEnvironment env = Environment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    const QString settings = Path("config/veltra/conexion.ini");
    QDir().mkpath(QFileInfo(settings).path());
    testenv::WriteFile(settings, "[Conexion]\nMotor=sqlite\nArchivo=" + QFile::encodeName(db) +
                                     "\nEmpresa=1\n");
    QFile::setPermissions(settings, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    struct Case {
        const char* name;
        QString target;
        const char* cause;
    };
    const Case cases[] = {
        {"the database", db, "Es la base de datos de la sesión."},
        {"the settings file", settings, "Es el archivo de configuración de la conexión."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray before = testenv::ReadFile(c.target);
        const Result result = Run({"--db", db, "--company", "1", "--screenshot", c.target}, env);
        EXPECT_EQ(result.status, 1) << Show(result);
        // The file by the system's own spelling of its path.
        EXPECT_TRUE(result.err.contains("No se puede crear el archivo \"" +
                                        QDir::toNativeSeparators(c.target) + "\". " +
                                        QString::fromUtf8(c.cause)))
            << Show(result);
        EXPECT_EQ(testenv::ReadFile(c.target), before);
    }
}

// The offscreen platform with one screen of that many pixels, its file named from the folder the
// host starts in: the platform's arguments end at a colon, so a path with a drive's would be cut.
QString OffscreenScreen(const QString& folder, const QString& configFile, QSize pixels) {
    testenv::WriteFile(QDir(folder).filePath(configFile),
                       QStringLiteral("{\"screens\": [{\"name\": \"pantalla\", \"x\": 0, "
                                      "\"y\": 0, \"width\": %1, \"height\": %2, "
                                      "\"logicalDpi\": 96, \"dpr\": 1}]}")
                           .arg(pixels.width())
                           .arg(pixels.height())
                           .toUtf8());
    return QStringLiteral("offscreen:configfile=") + configFile;
}

// A screen that scales by 2 draws the fixed layout at twice its size: the same window, every
// control where it was, in four times the pixels.
TEST_F(DesktopHost, AHighDpiScreenScalesTheFixedLayout) {
    QSize sizes[2];
    for (int factor : {1, 2}) {
        SCOPED_TRACE(factor);
        QProcessEnvironment env = Environment();
        env.insert("QT_QPA_PLATFORM",
                   OffscreenScreen(dir->path(), "grande.json", QSize(2720, 2200)));
        env.insert("QT_SCALE_FACTOR", QString::number(factor));
        const QString png = Path(QStringLiteral("escala-%1.png").arg(factor));
        const Result result = Run({"--db", db, "--company", "1", "--screenshot", png}, env);
        ASSERT_EQ(result.status, 0) << Show(result);
        sizes[factor - 1] = QImage(png).size();
    }
    EXPECT_GE(sizes[0].width(), 680);
    EXPECT_EQ(sizes[1], sizes[0] * 2);
}

// At scale 2 the window is 1360 x 1076 pixels; on a 1280 x 900 screen it takes the screen and
// scrolls instead of running off it.
TEST_F(DesktopHost, AScreenSmallerThanTheWindowScrollsIt) {
    QProcessEnvironment env = Environment();
    env.insert("QT_QPA_PLATFORM", OffscreenScreen(dir->path(), "pequena.json", QSize(1280, 900)));
    env.insert("QT_SCALE_FACTOR", "2");
    const QString png = Path("pequena.png");
    const Result result = Run({"--db", db, "--company", "1", "--screenshot", png}, env);
    ASSERT_EQ(result.status, 0) << Show(result);
    const QSize size = QImage(png).size();
    EXPECT_LE(size.width(), 1280);
    EXPECT_LE(size.height(), 900);
    EXPECT_GE(size.height(), 800); // as much of the form as the screen holds
}

struct HeldModule : DesktopHost {
    hosts::ModuleSession module;
    hosts::SessionOptions Session(const QString& file) const {
        hosts::SessionOptions s;
        s.protocol = "sqlite";
        s.server = file;
        s.company = "1";
        return s;
    }
    void SetUp() override { module.LoadLibrary(QDir(testenv::BinDir()).filePath("CNmIRbto.odvl")); }
    void TearDown() override { module.Close(); }
};

TEST_F(HeldModule, TheAreasSizeReachesTheFormThroughTheResizeEntry) {
    QPointer<QWidget> form = module.Open(Session(db), {}, "1.0.0;2026-12-22");
    ASSERT_TRUE(form);
    hosts::ModuleArea area(module);
    area.Embed(form);
    area.resize(area.sizeHint());
    area.show();
    QApplication::processEvents();
    EXPECT_EQ(form->parentWidget(), &area);
    EXPECT_EQ(form->pos(), QPoint(0, 0));
    EXPECT_FALSE(form->isWindow());
    EXPECT_EQ(area.sizeHint(), QSize(680, 475)); // the form's own size at the start
    EXPECT_EQ(form->size(), QSize(680, 475));

    for (const QSize size : {QSize(900, 620), QSize(500, 300), QSize(680, 475)}) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        area.resize(size);
        QApplication::processEvents();
        EXPECT_EQ(form->size(), size);
    }

    // The unload frees the form, which leaves the area; a second unload does nothing.
    EXPECT_EQ(module.Close(), QString());
    EXPECT_TRUE(form.isNull());
    EXPECT_TRUE(area.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).isEmpty());
    EXPECT_EQ(module.Close(), QString());
}

TEST_F(HeldModule, AFailedLoadIsUnloadedAndTheNextLoadWorks) {
    std::string message;
    try {
        module.Open(Session(Path("none.sqlite")), {}, "1.0.0;2026-12-22");
    } catch (const std::exception& e) {
        message = rtl::ExceptionMessage(e).toStdString();
    }
    EXPECT_NE(message.find("none.sqlite"), std::string::npos) << message;
    // What the failed load had created goes with the unload.
    EXPECT_EQ(module.Close(), QString());
    QPointer<QWidget> form = module.Open(Session(db), {}, "1.0.0;2026-12-22");
    ASSERT_TRUE(form);
    EXPECT_EQ(form, module.MainForm());
    EXPECT_EQ(module.ServerNameNet(), "VNmIRbtoBD.VNmIRbto");
}

// The window's title is the program's name of the desktop entry; the menu's mnemonic is not the
// form's Aceptar's; the status bar names the company chosen now, and keeps its text when a menu
// shows its tips.
TEST_F(HeldModule, TheHostWindowNamesTheProgramAndTheCompanyNow) {
    const hosts::SessionOptions session = Session(db);
    QPointer<QWidget> form = module.Open(session, {}, "1.0.0;2026-12-22");
    ASSERT_TRUE(form);
    hosts::HostWindow window(module, session);
    window.Embed(form);
    window.show();
    QApplication::processEvents();

    const QString entry = QString::fromUtf8(
        testenv::ReadFile(QDir(testenv::SourceDir()).filePath("packaging/veltra-host.desktop")));
    const QRegularExpression name(QStringLiteral("^Name=(.*)$"),
                                  QRegularExpression::MultilineOption);
    EXPECT_EQ(window.windowTitle(), name.match(entry).captured(1));

    auto* accept = form->findChild<QAbstractButton*>("BitBtnAcepta");
    ASSERT_NE(accept, nullptr);
    for (QAction* menu : window.menuBar()->actions())
        EXPECT_NE(QKeySequence::mnemonic(menu->text()), QKeySequence::mnemonic(accept->text()))
            << menu->text().toStdString();

    // What the status bar shows: its message, or else its labels.
    auto shown = [&window] {
        if (!window.statusBar()->currentMessage().isEmpty())
            return window.statusBar()->currentMessage();
        QStringList texts;
        for (auto* label : window.statusBar()->findChildren<QLabel*>())
            if (label->isVisible())
                texts << label->text();
        return texts.join(u' ');
    };
    auto* companies = form->findChild<QComboBox*>("cmbEmpresa");
    ASSERT_NE(companies, nullptr);
    ASSERT_GE(companies->count(), 2);
    EXPECT_TRUE(shown().endsWith("Empresa " + companies->currentText())) << shown().toStdString();
    companies->setCurrentIndex(1);
    EXPECT_TRUE(shown().endsWith("Empresa " + companies->itemText(1))) << shown().toStdString();
    // A menu's tip over the status bar, then none when the menu closes.
    QStatusTipEvent tip(QStringLiteral("Salir"));
    QApplication::sendEvent(&window, &tip);
    QStatusTipEvent none((QString()));
    QApplication::sendEvent(&window, &none);
    EXPECT_TRUE(shown().endsWith("Empresa " + companies->itemText(1))) << shown().toStdString();
    EXPECT_EQ(module.Close(), QString());
}

// Closing the window during a run (its close button, Alt+F4 and Archivo > Salir all ask the window
// to close) asks first. No lets the run go on to its files; Sí stops it as its "Detener Proceso"
// does, keeping the old pair, and the window closes once the run has ended.
TEST(ClosingDuringARun, AsksThenStopsOrGoesOn) {
    auto dir = testenv::NewTempDir();
    const QString db = testdb::SqliteFromSchema(
        dir->path(), testenv::ReadText(testenv::ReferencePath("worked_examples.sql")));
    auto out = [&dir](const char* name) { return QDir(dir->path()).filePath(name); };
    struct Row {
        const char* name;
        int answer;
        bool written; // the run's pair replaced the old one
        bool closed;
    };
    const Row rows[] = {
        {"No: the run goes on", vcl::IDNO, true, false},
        {"Sí: stopped, then closed", vcl::IDYES, false, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        testenv::ModuleHost host;
        ASSERT_NE(host.Load(testenv::SqliteSession(db)), nullptr);
        hosts::SessionOptions session;
        session.protocol = QStringLiteral("sqlite");
        session.server = db;
        hosts::HostWindow window(host.Module(), session);
        window.Embed(host.MainForm());
        window.show();
        QApplication::processEvents();
        const QByteArray old = "contenido anterior\r\n";
        testenv::WriteFile(out("enero.csv"), old);
        testenv::WriteFile(out("ENCABEZADO_enero.csv"), old);
        host.ChooseReport(0);
        host.Type("EdtFecInic", "01/01/2024");
        host.Type("EdtFecFina", "31/01/2024");
        host.Type("EdtCodProt", "5");
        host.OpenPreview();
        // The window's close, as the window manager asks it, while the first line is built.
        host.Dialogs().QueueMessageAnswer(r.answer);
        bool stillRunning = false;
        testenv::AtItem atFirst(1, [&](QWidget&) {
            window.close();
            stillRunning = window.isVisible();
        });
        host.Accept(out("enero.csv"));
        QApplication::processEvents();
        ASSERT_TRUE(atFirst.Done());
        EXPECT_TRUE(stillRunning) << "the window closed under the run";
        EXPECT_TRUE(host.Messages().contains(hosts::CloseDuringRunQuestion()))
            << host.Messages().join('|').toStdString();
        EXPECT_EQ(testenv::ReadFile(out("enero.csv")) != old, r.written);
        EXPECT_EQ(testenv::ReadFile(out("ENCABEZADO_enero.csv")) != old, r.written);
        EXPECT_EQ(window.isVisible(), !r.closed);
        // Once no run goes, the window closes without a question.
        const auto asked = host.Messages().size();
        window.close();
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(host.Messages().size(), asked);
        host.Unload();
    }
}

} // namespace
