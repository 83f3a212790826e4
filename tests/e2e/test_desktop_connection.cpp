// The connection a person gives once: the connection dialog, answered by a script inside its real
// modal loop, writes the settings file without the password once the connection opened, and the
// next starts of both hosts use it, needing no session options.
#include "ConnectionDialog.h"
#include "ConnectionSettings.h"
#include "ModuleSession.h"

#include "support/FileCompare.h"
#include "support/HostProcess.h"
#include "support/TestDatabase.h"
#include "support/TestEnv.h"
#include "support/UserOnly.h"
#include "vcl/ScriptedDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

using Result = testenv::HostResult;
using testenv::Show;

// Fixture for all three connection tests and the runs they start. The members build on one another
// in declaration order: dir gives the folder, db and config lie inside it, settings lies inside
// config, and dialogs must exist before scope takes it. Reordering them would use a member before
// it is initialised. Each test gets a fresh folder, so no stored connection passes from one test
// to the next.
struct Connection : testing::Test {
    std::unique_ptr<QTemporaryDir> dir = testenv::NewTempDir();
    QString db = testdb::SqliteFromSchema(dir->path(), testenv::WorkedExampleSql());
    QString config = Path("config");
    // Only the path is built here. The file does not exist until a test stores a connection, and
    // the last test counts on that for its first runs.
    QString settings = QDir(config).filePath("veltra/conexion.ini");
    std::shared_ptr<vcl::ScriptedDialogs> dialogs = std::make_shared<vcl::ScriptedDialogs>();
    // Declared last, so it is destroyed first, while the dialogs it was given still exist.
    vcl::TDialogsScope scope{dialogs};

    // Called from the initialisers of config and of nothing declared before dir, so it may depend
    // on dir alone.
    QString Path(const QString& name) const { return QDir(dir->path()).filePath(name); }

    // Queues one script for one opening of the dialog. Scripts are taken in the order queued, so a
    // dialog that comes back after a failure needs a second call. The function is copied into the
    // script, but whatever it captures by reference must live until the dialog has closed.
    void QueuePerson(const std::function<void(hosts::TFrmConexion&)>& person) {
        dialogs->QueueModalScript([person](vcl::TForm& form) {
            auto* dialog = qobject_cast<hosts::TFrmConexion*>(&form);
            // A failed ASSERT leaves only this lambda, not the test; it keeps the person's script
            // from running on a null dialog.
            ASSERT_NE(dialog, nullptr);
            // The window manager activates a new dialog; offscreen nobody does.
            QApplication::setActiveWindow(dialog);
            person(*dialog);
        });
    }

    // The dialog with a script for the person, for a connection that opens.
    std::optional<hosts::ConnectionAnswer>
    Ask(const std::function<void(hosts::TFrmConexion&)>& person,
        const hosts::SessionOptions& initial = {}) {
        // Queued before the call below, which does not return until the modal dialog has been
        // answered. The empty callback never throws, so every answer the dialog accepts counts as
        // a connection that opened, even for a server that does not exist.
        QueuePerson(person);
        return hosts::ConnectWithDialog(settings, initial, QStringLiteral("nota"),
                                        [](const hosts::ConnectionAnswer&) {});
    }

    // Starts a host as a separate process and waits for its result. The environment is the only
    // link to the fixture: it points the host at the same settings file the dialog wrote, so the
    // arguments need not name a database.
    Result Run(const QString& program, const QStringList& args) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", testenv::PrivateRuntimeDir(dir->path()));
        env.insert("XDG_CONFIG_HOME", config);
        env.insert("APPDATA", config); // the same folders by their Windows names
        // The runs' history goes with the test, not to the person's data folder.
        env.insert("XDG_DATA_HOME", Path("data"));
        env.insert("XDG_STATE_HOME", Path("data"));
        env.insert("LOCALAPPDATA", Path("data"));
        // Fixes language and encoding, so the accented texts the tests compare do not depend on
        // the machine's locale.
        env.insert("LC_ALL", "C.UTF-8");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // A password left in the environment of whoever runs the tests must not reach the hosts.
        env.remove("VELTRA_PG_PASSWORD");
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QDir(testenv::BinDir()).filePath(program), args);
        return testenv::Finish(p);
    }
};

TEST_F(Connection, TheSettingsFileIsInTheUsersConfigurationFolder) {
    // The variables belong to the whole test process, so they are kept here and put back for the
    // tests that follow.
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    const QByteArray savedWindows = qgetenv("APPDATA");
    qputenv("XDG_CONFIG_HOME", config.toUtf8());
    qputenv("APPDATA", config.toUtf8());
    // EXPECT and not ASSERT: a failure must still reach the lines that put the environment back.
    EXPECT_EQ(hosts::ConnectionSettingsPath(), settings);
    qputenv("XDG_CONFIG_HOME", saved);
    qputenv("APPDATA", savedWindows);
}

// The rows run in order on the same settings file, so each one also shows that a new connection
// fully replaces the one before: the PostgreSQL row expects no Archivo or Empresa line left over
// from the SQLite row.
TEST_F(Connection, TheDialogWritesTheConnectionWithoutThePassword) {
    struct Row {
        const char* name;
        std::function<void(hosts::TFrmConexion&)> person;
        QStringList fileLines; // after the two comment lines
        const char* password;
        QStringList messages; // the boxes the dialog showed on the way
    };
    const QString missing = Path("no-existe.sqlite");
    const Row rows[] = {
        {"a SQLite file and a company, Enter accepts",
         [&](hosts::TFrmConexion& f) {
             f.RdgMotor->SetItemIndex(0);
             f.EdtArchivo->SetText(db);
             f.EdtEmpresa->SetText("2");
             QTest::keyClick(f.EdtEmpresa, Qt::Key_Return);
         },
         {"[Conexion]", "Motor=sqlite", "Archivo=" + db, "Empresa=2"},
         "",
         {}},
        {"a PostgreSQL server: the password typed is never written",
         [](hosts::TFrmConexion& f) {
             f.RdgMotor->SetItemIndex(1);
             f.EdtServidor->SetText("db.ejemplo:5433");
             f.EdtBase->SetText("nomina");
             f.EdtUsuario->SetText("contab");
             QTest::keyClicks(f.EdtContrasena, "s3creta-Ñ");
             f.BtnAceptar->Click();
         },
         {"[Conexion]", "Motor=postgresql", "Servidor=db.ejemplo:5433", "BaseDeDatos=nomina",
          "Usuario=contab"},
         "s3creta-Ñ",
         {}},
        {"a file that is not there is refused and the dialog stays for the correction",
         [&](hosts::TFrmConexion& f) {
             f.RdgMotor->SetItemIndex(0);
             f.EdtArchivo->SetText(missing);
             // First refusal: the file is missing, so a box appears, the dialog stays open and the
             // focus is on the field to correct.
             QTest::keyClick(f.EdtArchivo, Qt::Key_Return);
             ASSERT_TRUE(f.isVisible());
             EXPECT_TRUE(f.EdtArchivo->hasFocus());
             // Second refusal: the file is now right, but the company is not a number. The order
             // of the two expected messages follows from these two steps.
             f.EdtEmpresa->SetText("uno");
             f.EdtArchivo->SetText(db);
             QTest::keyClick(f.EdtArchivo, Qt::Key_Return);
             ASSERT_TRUE(f.isVisible());
             // An empty company is accepted and leaves no Empresa line in the file.
             f.EdtEmpresa->SetText("");
             // Key_Enter is the keypad's key, Key_Return the main one used above; both must
             // accept.
             QTest::keyClick(f.EdtArchivo, Qt::Key_Enter);
         },
         {"[Conexion]", "Motor=sqlite", "Archivo=" + db},
         "",
         {"No existe el archivo " + missing + ".", "La empresa es un código numérico, como 1."}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The list of boxes grows over all rows. Its size before the dialog marks where this row's
        // own messages start.
        const int boxesBefore = int(dialogs->Boxes().size());
        const auto answer = Ask(r.person);
        // Checked before the answer, so a script that went wrong is reported with its own text and
        // not just as a missing answer.
        ASSERT_TRUE(dialogs->Failures().isEmpty()) << dialogs->Failures().join('\n').toStdString();
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->password, QString::fromUtf8(r.password));

        const QByteArray bytes = testenv::ReadFile(settings);
        // Skipping empty parts drops the piece after the final line break, which would otherwise
        // count as one more line.
        QStringList lines = QString::fromUtf8(bytes).split(u'\n', Qt::SkipEmptyParts);
        ASSERT_GE(lines.size(), 2);
        EXPECT_TRUE(lines[0].startsWith('#') && lines[1].startsWith('#'));
        EXPECT_EQ(lines.mid(2), r.fileLines);
        if (*r.password) {
            // Looks for the ASCII part only, so the password would be found whatever encoding its
            // last letter had been written in.
            EXPECT_FALSE(bytes.contains("s3creta"));
        }
        EXPECT_EQ(testenv::OthersMayUse(settings), QString()); // the user's alone

        // What the next start reads is what the dialog answered.
        const auto stored = hosts::ReadConnectionSettings(settings);
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(stored->protocol, answer->session.protocol);
        EXPECT_EQ(stored->server, answer->session.server);
        EXPECT_EQ(stored->alias, answer->session.alias);
        EXPECT_EQ(stored->user, answer->session.user);
        EXPECT_EQ(stored->company, answer->session.company);

        QStringList messages;
        for (const auto& box : dialogs->Boxes().mid(boxesBefore))
            messages << box.Text;
        EXPECT_EQ(messages, r.messages);
    }

    // Esc cancels: nothing is written, the file stays as it was.
    const QByteArray before = testenv::ReadFile(settings);
    // These values differ from the SQLite connection in the file, so the dialog can only have got
    // them from this argument.
    hosts::SessionOptions initial;
    initial.protocol = "postgresql";
    initial.server = "otro";
    initial.alias = "otra";
    EXPECT_FALSE(Ask(
                     [](hosts::TFrmConexion& f) {
                         EXPECT_EQ(f.EdtServidor->Text(), "otro"); // filled from what was stored
                         EXPECT_TRUE(f.EdtContrasena->hasFocus());
                         // The key goes to a text field, not to the dialog, as it would with a
                         // person typing there.
                         QTest::keyClick(f.EdtBase, Qt::Key_Escape);
                     },
                     initial)
                     .has_value());
    EXPECT_EQ(testenv::ReadFile(settings), before);
}

// The real module opens what the person gave: a PostgreSQL server that does not answer and a
// file that is no database fail, the dialog comes back with the error, and only a connection
// that opened replaces the stored one; Cancelar keeps it.
TEST_F(Connection, OnlyAConnectionThatOpenedIsStored) {
    // One module serves all the attempts below, so each failed one must leave it closed for the
    // next.
    hosts::ModuleSession module;
    module.LoadLibrary(QDir(testenv::BinDir()).filePath("CNmIRbto.odvl"));
    // Closes the module and then throws again: the dialog needs the exception to know that the
    // opening failed and to show its text.
    auto open = [&](const hosts::ConnectionAnswer& a) {
        try {
            module.Open(a.session, a.password, "1.0.0;2026-12-22");
        } catch (...) {
            module.Close();
            throw;
        }
    };
    hosts::SessionOptions good;
    good.protocol = "sqlite";
    good.server = db;
    good.company = "1";
    // Stored first, so there is an old connection that a failed attempt could wrongly replace.
    hosts::WriteConnectionSettings(settings, good);
    const QByteArray stored = testenv::ReadFile(settings);
    const QString notADatabase = Path("notas.txt");
    {
        // The inner block closes the file, which writes its contents out before the module tries
        // to open it.
        QFile f(notADatabase);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("esto no es una base de datos\n");
    }
    auto deadServer = [](hosts::TFrmConexion& f) {
        f.RdgMotor->SetItemIndex(1);
        f.EdtServidor->SetText("127.0.0.1:1"); // nobody listens on port 1
        f.EdtBase->SetText("nomina");
        f.EdtUsuario->SetText("contab");
        f.EdtContrasena->SetText("clave");
        f.BtnAceptar->Click();
    };
    // This file exists, so it passes the dialog's own check for a missing file and fails only when
    // the module opens it.
    auto textFile = [&](hosts::TFrmConexion& f) {
        f.RdgMotor->SetItemIndex(0);
        f.EdtArchivo->SetText(notADatabase);
        f.BtnAceptar->Click();
    };
    struct Row {
        const char* name;
        std::function<void(hosts::TFrmConexion&)> person;
        QString expectedField; // what the dialog shows again after the failure
    };
    const Row rows[] = {
        {"a PostgreSQL server that does not answer", deadServer, "127.0.0.1:1"},
        {"a file that is no database", textFile, notADatabase},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const int errorsBefore = int(dialogs->ErrorBoxes().size());
        QueuePerson(r.person);
        QString shownAgain, noteAgain;
        // Answers the dialog that returns after the failure. It writes to the two strings by
        // reference, which is sound because it runs inside the ConnectWithDialog call below.
        QueuePerson([&](hosts::TFrmConexion& f) {
            shownAgain =
                f.RdgMotor->ItemIndex() == 1 ? f.EdtServidor->Text() : f.EdtArchivo->Text();
            noteAgain = f.LblNota->Caption();
            // The error takes its lines above the buttons, never under them.
            EXPECT_LE(f.LblNota->geometry().bottom(), f.BtnAceptar->geometry().top());
            EXPECT_LE(f.BtnAceptar->geometry().bottom(), f.height());
            f.BtnCancelar->Click();
        });
        EXPECT_FALSE(hosts::ConnectWithDialog(settings, good, "nota", open).has_value());
        ASSERT_TRUE(dialogs->Failures().isEmpty()) << dialogs->Failures().join('\n').toStdString();
        EXPECT_EQ(int(dialogs->ErrorBoxes().size()), errorsBefore + 1);
        EXPECT_EQ(shownAgain, r.expectedField);
        // The note began as "nota"; after the failure the error has taken its place.
        EXPECT_TRUE(noteAgain.startsWith("No se pudo abrir: ")) << noteAgain.toStdString();
        EXPECT_EQ(testenv::ReadFile(settings), stored); // Cancelar keeps the old connection
        EXPECT_FALSE(module.IsOpen());
    }

    // Corrected after the failure: the connection that opened is the one stored.
    QueuePerson(textFile);
    // Company 2 differs from the stored 1, so the check further down can tell the new connection
    // from the old one.
    QueuePerson([&](hosts::TFrmConexion& f) {
        f.EdtArchivo->SetText(db);
        f.EdtEmpresa->SetText("2");
        f.BtnAceptar->Click();
    });
    const auto answer = hosts::ConnectWithDialog(settings, good, "nota", open);
    ASSERT_TRUE(answer.has_value());
    EXPECT_TRUE(module.IsOpen());
    const auto now = hosts::ReadConnectionSettings(settings);
    ASSERT_TRUE(now.has_value());
    EXPECT_EQ(now->server, db);
    EXPECT_EQ(now->company, "2");
    // The module stays open after the dialog succeeds, so closing it is left to the caller.
    EXPECT_EQ(module.Close(), QString());
}

// Runs the real hosts in three states of the settings file: absent, written by the dialog, and
// with a password added by hand.
TEST_F(Connection, TheNextStartsUseIt) {
    // Nothing stored yet: neither host has a database.
    for (const char* program : {"veltra-host", "nmirbto-export"}) {
        SCOPED_TRACE(program);
        // Each host gets the least it needs to reach the database step; neither list names a
        // database.
        const QStringList args = QString::fromLatin1(program) == "veltra-host"
                                     ? QStringList{"--check"}
                                     : QStringList{"--report", "parafiscales", "--out", "x.csv"};
        const Result none = Run(program, args);
        EXPECT_EQ(none.status, 2) << Show(none);
        EXPECT_TRUE(none.err.contains("falta la base de datos")) << Show(none);
        EXPECT_TRUE(none.err.contains(QDir::toNativeSeparators(settings))) << Show(none);
    }

    // Written by this process, read by the hosts started below. The callback here opens nothing,
    // so the check that follows is the first real opening of this connection.
    ASSERT_TRUE(Ask([&](hosts::TFrmConexion& f) {
                    f.RdgMotor->SetItemIndex(0);
                    f.EdtArchivo->SetText(db);
                    f.EdtEmpresa->SetText("2");
                    f.BtnAceptar->Click();
                }).has_value());

    const Result check = Run("veltra-host", {"--check"});
    ASSERT_EQ(check.status, 0) << Show(check);
    EXPECT_TRUE(check.out.startsWith("Sesión: SQLite: payroll.sqlite  ·  Empresa 2\n"))
        << Show(check);
    // The command line's company goes over the stored one.
    const Result other = Run("veltra-host", {"--check", "--company", "1"});
    EXPECT_TRUE(other.out.startsWith("Sesión: SQLite: payroll.sqlite  ·  Empresa 1\n"))
        << Show(other);

    // A scheduled job names the report only: company 2's employee hired in January.
    const QString out = Path("terceros.csv");
    const Result batch = Run("nmirbto-export", {"--report", "registro-terceros", "--from",
                                                "2024-01-01", "--to", "2024-01-31", "--out", out});
    ASSERT_EQ(batch.status, 0) << Show(batch);
    EXPECT_TRUE(batch.out.contains("1 tercero registrado de 1 empleado contratado")) << Show(batch);
    // The leading line break ties the match to the start of a row after the first line.
    EXPECT_TRUE(testenv::ReadFile(out).contains("\r\n1,EMP508,OTRO PEDRO,")) << Show(batch);

    // A password put into the file by hand is refused, not used.
    QFile file(settings);
    // Appending keeps the valid connection above, so the added line is the only reason left to
    // refuse the file.
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("Contraseña=abc\n");
    // Closed before the hosts start, so the added line is on disk when they read it.
    file.close();
    for (const char* program : {"veltra-host", "nmirbto-export"}) {
        SCOPED_TRACE(program);
        const QStringList args = QString::fromLatin1(program) == "veltra-host"
                                     ? QStringList{"--check"}
                                     : QStringList{"--report", "parafiscales", "--out", "x.csv"};
        const Result refused = Run(program, args);
        // The status is the same 2 as for a missing database, so only the message tells the two
        // cases apart.
        EXPECT_EQ(refused.status, 2) << Show(refused);
        EXPECT_TRUE(refused.err.contains("guarda una contraseña")) << Show(refused);
    }
}

} // namespace
