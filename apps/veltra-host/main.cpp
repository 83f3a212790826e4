// veltra-host: the desktop host. Loads CNmIRbto.odvl with a session, shows its main form inside
// the Veltra window, passes the window's size changes to the module and unloads it at the end.
#include "CommandLine.h"
#include "ConnectionDialog.h"
#include "ConnectionSettings.h"
#include "ConsoleDialogs.h"
#include "DesktopOptions.h"
#include "DesktopReview.h"
#include "HostWindow.h"
#include "ModuleArea.h"
#include "ModuleSession.h"
#include "Password.h"

#include "appserver/Connection.h"
#include "rtl/Decimal.h"
#include "rtl/Errors.h"
#include "rtl/FormatSettings.h"
#include "rtl/TextFile.h"
#include "vcl/Application.h"
#include "veltra/FrmFormaProcesos.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <cstdio>
#include <memory>
#include <optional>
#include <utility>

namespace {

using hosts::PrintLine;

constexpr const char* kProgram = "veltra-host";

bool PlatformGiven(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "-platform" || a == "--platform" || a.startsWith("-platform=") ||
            a.startsWith("--platform="))
            return true;
    }
    return false;
}

// Prints the session, the module's server identity and the main form's caption.
void PrintCheck(const hosts::ModuleSession& module, const hosts::SessionOptions& session,
                const QWidget* form) {
    PrintLine(stdout, QStringLiteral("Sesión: %1").arg(hosts::SessionDescription(session)));
    PrintLine(stdout, QStringLiteral("getServerGuidNetW: %1").arg(module.ServerGuidNet()));
    PrintLine(stdout, QStringLiteral("getServerNameNetW: %1").arg(module.ServerNameNet()));
    PrintLine(stdout, QStringLiteral("getServerPublicTW: %1").arg(module.ServerPublicToken()));
    PrintLine(stdout, QStringLiteral("Título: %1").arg(form->windowTitle()));
}

bool SaveScreenshot(QWidget& window, const QString& file) {
    // Let the layout settle and every child paint once before the picture is taken.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    const QPixmap picture = window.grab();
    // The picture may not replace the session's database or the hosts' own files.
    try {
        rtl::CheckSaveTargets({file});
    } catch (const rtl::Exception& e) {
        PrintLine(stderr, QStringLiteral("%1: %2").arg(QLatin1String(kProgram), e.Message()));
        return false;
    }
    if (!picture.save(file, "PNG")) {
        PrintLine(stderr, QStringLiteral("%1: no se puede escribir la captura %2")
                              .arg(QLatin1String(kProgram), file));
        return false;
    }
    return true;
}

} // namespace

// Where the session comes from decides what a failed load leads to.
enum class Source { CommandLine, Stored, Dialog };

int main(int argc, char** argv) {
    hosts::DesktopOptions options;
    try {
        options = hosts::ParseDesktopOptions(hosts::ArgumentsOf(argc, argv));
    } catch (const hosts::UsageError& e) {
        PrintLine(stderr, QStringLiteral("%1: %2\nPruebe '%1 --help'.")
                              .arg(QLatin1String(kProgram), e.Message()));
        return 2;
    }
    if (options.help) {
        std::fputs(hosts::DesktopUsage().toUtf8().constData(), stdout);
        return 0;
    }
    if (options.version) {
        PrintLine(stdout, QStringLiteral("%1 %2").arg(QLatin1String(kProgram), hosts::Version()));
        return 0;
    }
    const bool unattended = options.check || !options.screenshot.isEmpty();
    // A check shows nothing; it must run where there is no display.
    if (options.check && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
        !PlatformGiven(argc, argv))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    // Declared before the Qt application so that the library stays mapped until Qt has torn
    // down the widgets of the module.
    hosts::ModuleSession module;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Veltra"));
    QApplication::setDesktopFileName(QStringLiteral("veltra-host"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("veltra-host")));
    rtl::LoadFormatSettings();
    // Before the first box: a connection error may come before any window of the module.
    vcl::Application().PrepareDesktop();

    // Unattended runs answer every box on the console; a person gets Qt's dialogs.
    std::unique_ptr<hosts::ConsoleDialogs> console;
    if (unattended)
        console = std::make_unique<hosts::ConsoleDialogs>();

    auto fail = [&](const QString& message) {
        if (unattended)
            PrintLine(stderr, QStringLiteral("%1: %2").arg(QLatin1String(kProgram), message));
        else
            vcl::Application().HandleException(rtl::Exception(message));
    };

    // The session: the command line's database, else the stored connection, else the person
    // tells it in the connection dialog, which stores it for the next start once it opened.
    const QString settingsPath = hosts::ConnectionSettingsPath();
    hosts::SessionOptions session = options.session;
    Source source = Source::CommandLine;
    QString password;
    // What the dialog starts from, when the person is to give the connection.
    std::optional<std::pair<hosts::SessionOptions, QString>> askFirst;
    const QString saveNote =
        QStringLiteral("Se guardará en %1 para los próximos inicios.").arg(settingsPath);
    if (!session.HasDatabase()) {
        std::optional<hosts::SessionOptions> stored;
        QString note = saveNote;
        try {
            stored = hosts::ReadConnectionSettings(settingsPath);
        } catch (const std::exception& e) {
            if (unattended) {
                fail(rtl::ExceptionMessage(e));
                return 2;
            }
            note = rtl::ExceptionMessage(e) + QStringLiteral(". Escriba la conexión de nuevo.");
        }
        if (stored && !options.connect) {
            session = hosts::WithStoredConnection(options.session, *stored);
            source = Source::Stored;
        } else if (unattended) {
            fail(QStringLiteral("falta la base de datos: --db ARCHIVO, o --pg-host y --pg-db, o "
                                "una conexión guardada en %1 (veltra-host la pide y la guarda "
                                "cuando empieza sin opciones)")
                     .arg(settingsPath));
            return 2;
        } else {
            askFirst.emplace(stored ? hosts::WithStoredConnection(options.session, *stored)
                                    : options.session,
                             note);
        }
    } else if (options.connect) {
        askFirst.emplace(session, saveNote);
    }

    // The stored connection's precision for the Debit and Credit totals, 2 without one.
    rtl::AmountDecimals() = session.amountDecimals.value_or(2);

    const QString modulePath = options.session.modulePath.isEmpty() ? hosts::DefaultModulePath()
                                                                    : options.session.modulePath;
    try {
        module.LoadLibrary(modulePath);
    } catch (const std::exception& e) {
        fail(rtl::ExceptionMessage(e));
        return 1;
    }
    QWidget* form = nullptr;
    auto open = [&](const hosts::SessionOptions& s, const QString& typed) {
        // The session's TLS settings and request deadline reach the connection it opens.
        appserver::DefaultPgClientOptions() = hosts::PgClientOptionsOf(s);
        try {
            form = module.Open(s, typed, hosts::VersionAndDate());
        } catch (...) {
            module.Close();
            throw;
        }
    };
    // The dialog until its connection opens; only then is the connection stored.
    auto connectWithDialog = [&](const hosts::SessionOptions& initial, const QString& note) {
        std::optional<hosts::ConnectionAnswer> answer = hosts::ConnectWithDialog(
            settingsPath, initial, note,
            [&](const hosts::ConnectionAnswer& a) { open(a.session, a.password); });
        if (!answer)
            return false;
        session = answer->session;
        answer->password.fill(u'\0');
        source = Source::Dialog;
        return true;
    };
    if (askFirst) {
        if (!connectWithDialog(askFirst->first, askFirst->second))
            return 0;
    } else {
        if (session.NeedsPassword()) {
            if (qEnvironmentVariableIsSet(hosts::kPasswordVariable) || unattended) {
                password = hosts::SessionPassword(
                    QStringLiteral("Contraseña de PostgreSQL para %1: ")
                        .arg(session.user.isEmpty() ? session.alias : session.user));
            } else {
                std::optional<QString> typed = hosts::AskPassword(session);
                if (!typed)
                    return 0;
                password = *typed;
            }
        }
        try {
            open(session, password);
        } catch (const std::exception& e) {
            const QString message = rtl::ExceptionMessage(e);
            // A company that is not there is the person's to correct, wherever it came from.
            const bool company = dynamic_cast<const veltra::EEmpresaInexistente*>(&e) != nullptr;
            // A person who gave the connection may correct it; a command line may not.
            if (unattended || (source == Source::CommandLine && !company)) {
                fail(message);
                return company ? 2 : 1;
            }
            vcl::Application().HandleException(e);
            password.fill(u'\0');
            if (!connectWithDialog(session, QStringLiteral("No se pudo abrir: %1").arg(message)))
                return 1;
        }
    }
    password.fill(u'\0');

    int status = 0;
    std::unique_ptr<hosts::HostWindow> window;
    if (options.check) {
        PrintCheck(module, session, form);
    } else {
        window = std::make_unique<hosts::HostWindow>(module, session);
        window->Embed(form);
        new hosts::DesktopReview(*window, *form); // owned by the window
        window->show();
        if (!options.screenshot.isEmpty())
            status = SaveScreenshot(*window, options.screenshot) ? 0 : 1;
        else
            status = app.exec();
    }
    // The module frees its form first, which takes it out of the window; then the window goes.
    const QString unloadError = module.Close();
    window.reset();
    if (!unloadError.isEmpty()) {
        fail(unloadError);
        status = 1;
    }
    if (console && console->ErrorCount() > 0)
        status = 1;
    return status;
}
