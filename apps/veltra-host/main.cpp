// veltra-host: the desktop host. Loads CNmIRbto.odvl with a session, shows its main form inside
// the Veltra window, passes the window's size changes to the module and unloads it at the end.
#include "CommandLine.h"
#include "ConsoleDialogs.h"
#include "DesktopOptions.h"
#include "HostWindow.h"
#include "ModuleArea.h"
#include "ModuleSession.h"
#include "Password.h"

#include "rtl/Errors.h"
#include "rtl/FormatSettings.h"
#include "vcl/Application.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <cstdio>
#include <memory>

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

// Prints the module's server identity and the main form's caption.
void PrintCheck(const hosts::ModuleSession& module, const QWidget* form) {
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
    if (!picture.save(file, "PNG")) {
        PrintLine(stderr, QStringLiteral("%1: no se puede escribir la captura %2")
                              .arg(QLatin1String(kProgram), file));
        return false;
    }
    return true;
}

} // namespace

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
    const bool unattended = options.check || !options.screenshot.isEmpty();
    // A check shows nothing; it must run where there is no display.
    if (options.check && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
        !PlatformGiven(argc, argv))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QString password;
    if (options.session.NeedsPassword())
        password =
            hosts::SessionPassword(QStringLiteral("Contraseña de PostgreSQL para %1: ")
                                       .arg(options.session.user.isEmpty() ? options.session.alias
                                                                           : options.session.user));

    // Declared before the Qt application so that the library stays mapped until Qt has torn
    // down the widgets of the module.
    hosts::ModuleSession module;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Veltra"));
    rtl::LoadFormatSettings();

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

    const QString modulePath = options.session.modulePath.isEmpty() ? hosts::DefaultModulePath()
                                                                    : options.session.modulePath;
    QWidget* form = nullptr;
    try {
        module.LoadLibrary(modulePath);
        form = module.Open(options.session, password, hosts::VersionAndDate());
    } catch (const std::exception& e) {
        fail(rtl::ExceptionMessage(e));
        module.Close();
        return 1;
    }
    password.fill(u'\0');

    int status = 0;
    std::unique_ptr<hosts::HostWindow> window;
    if (options.check) {
        PrintCheck(module, form);
    } else {
        window = std::make_unique<hosts::HostWindow>(module, options.session);
        window->Embed(form);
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
