// nmirbto-export: the batch host. Loads CNmIRbto.odvl on Qt's offscreen platform and runs one
// interface as a person would at the main window, with the scripted dialogs service answering
// the save dialog and printing every box.
#include "BatchReview.h"
#include "CommandLine.h"
#include "ConnectionSettings.h"
#include "ConsoleDialogs.h"
#include "ExportOptions.h"
#include "FormDriver.h"
#include "ModuleArea.h"
#include "ModuleSession.h"
#include "Password.h"
#include "ProgressReporter.h"
#include "RunReview.h"

#include "appserver/Connection.h"
#include "rtl/Decimal.h"
#include "rtl/Errors.h"
#include "rtl/FormatSettings.h"
#include "rtl/TextFile.h"
#include "veltra/FrmFormaProcesos.h"

#include <QApplication>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using hosts::PrintLine;

constexpr const char* kProgram = "nmirbto-export";

void Complain(const QString& message) {
    PrintLine(stderr, QStringLiteral("%1: %2").arg(QLatin1String(kProgram), message));
}

// The run's result as the main window's status panel shows it; an alert (totals that do not
// balance, or that could not be summed) is said plainly on standard error too.
bool ReportResult(QWidget& form) {
    auto* base = qobject_cast<veltra::TFrmFormaProcesos*>(&form);
    if (!base)
        return true;
    for (const QString& line : base->Resultado())
        PrintLine(stdout, line);
    if (!base->ResultadoConAlerta())
        return true;
    if (base->Resultado().join(u'\n').contains(QStringLiteral("totales no disponibles")))
        Complain(QStringLiteral("los totales Débito y Crédito no se pudieron sumar: revise los "
                                "importes del archivo de líneas antes de cargarlo"));
    else
        Complain(QStringLiteral("Débito y Crédito no cuadran: SAP Business One rechaza un "
                                "asiento descuadrado"));
    return false;
}

// The arguments for Qt without "-platform NAME" (in its forms with one or two dashes and '='):
// the batch host has one platform. argv's own strings, null-terminated as Qt expects.
std::vector<char*> WithoutPlatformOption(int argc, char** argv) {
    std::vector<char*> kept{argv[0]};
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "-platform" || a == "--platform") {
            ++i; // its value
            continue;
        }
        if (a.startsWith("-platform=") || a.startsWith("--platform="))
            continue;
        kept.push_back(argv[i]);
    }
    kept.push_back(nullptr);
    return kept;
}

// Fills the main window and runs; returns the exit status.
int Run(QWidget& form, hosts::ConsoleDialogs& console, hosts::ProgressReporter& progress,
        const hosts::ExportOptions& o) {
    hosts::FormDriver driver(form, console);
    // Each step stops the run at the first error box, as a person would stop and read it.
    auto step = [&](const std::function<void()>& action) {
        if (console.ErrorCount() == 0)
            action();
        return console.ErrorCount() == 0;
    };
    hosts::RunRecord run;
    bool mayRun = true;
    const long long replacedBefore = rtl::ReplacedCharacters();
    try {
        const bool done = step([&] { driver.ChooseReport(o.report->caption); }) && step([&] {
                              if (o.from.isValid())
                                  driver.TypeDate(QStringLiteral("EdtFecInic"), o.from);
                          }) &&
                          step([&] {
                              if (o.to.isValid())
                                  driver.TypeDate(QStringLiteral("EdtFecFina"), o.to);
                          }) &&
                          step([&] {
                              if (!o.prototype.isEmpty())
                                  driver.TypePrototype(o.prototype);
                          }) &&
                          step([&] {
                              if (o.report->journal)
                                  driver.OpenPreview(o.filters);
                          }) &&
                          (mayRun = hosts::MayRun(form, o, run)) && step([&] {
                              progress.Start();
                              driver.Accept(o.out);
                              progress.Stop();
                          });
        if (!mayRun)
            return 5;
        if (!done)
            return 1;
    } catch (const hosts::DriveError& e) {
        Complain(e.Message());
        return e.Status();
    }

    int status = console.ErrorCount() > 0 ? 1 : 0;
    for (const QString& failure : console.Scripted().Failures()) {
        Complain(failure);
        status = 1;
    }
    if (status == 0 && console.Scripted().SaveRequests().isEmpty()) {
        Complain(QStringLiteral("la ejecución no pidió nombre de archivo; no se escribió nada"));
        status = 1;
    }
    if (status == 0 && o.report->journal) {
        const QString file = driver.SavedFileName(o.out);
        if (!QFileInfo::exists(file)) {
            Complain(QStringLiteral("no se escribió el archivo de líneas %1").arg(file));
            status = 1;
        }
    }
    if (status == 0 && !ReportResult(form))
        status = 3;
    // The files as they reached the disk, checked for SAP and remembered.
    const QString chosen = driver.SavedFileName(o.out);
    if ((status == 0 || status == 3) && hosts::FormWrote(form, chosen))
        status =
            hosts::AfterRun(status, run, chosen, o, rtl::ReplacedCharacters() - replacedBefore);
    return status;
}

} // namespace

int main(int argc, char** argv) {
    hosts::ExportOptions options;
    try {
        options = hosts::ParseExportOptions(hosts::ArgumentsOf(argc, argv));
    } catch (const hosts::UsageError& e) {
        PrintLine(stderr, QStringLiteral("%1: %2\nPruebe '%1 --help'.")
                              .arg(QLatin1String(kProgram), e.Message()));
        return 2;
    }
    if (options.help) {
        std::fputs(hosts::ExportUsage().toUtf8().constData(), stdout);
        return 0;
    }
    if (options.history)
        return hosts::ListHistory();
    if (options.version) {
        PrintLine(stdout, QStringLiteral("%1 %2").arg(QLatin1String(kProgram), hosts::Version()));
        return 0;
    }
    if (!options.session.HasDatabase()) {
        // A scheduled job names only the report: the database is the one the person saved.
        const QString settingsPath = hosts::ConnectionSettingsPath();
        std::optional<hosts::SessionOptions> stored;
        try {
            stored = hosts::ReadConnectionSettings(settingsPath);
        } catch (const std::exception& e) {
            Complain(rtl::ExceptionMessage(e));
            return 2;
        }
        if (!stored) {
            PrintLine(stderr,
                      QStringLiteral("%1: falta la base de datos: --db ARCHIVO, o --pg-host y "
                                     "--pg-db, o una conexión guardada en %2 (veltra-host la "
                                     "pide y la guarda cuando empieza sin opciones)\nPruebe "
                                     "'%1 --help'.")
                          .arg(QLatin1String(kProgram), settingsPath));
            return 2;
        }
        options.session = hosts::WithStoredConnection(options.session, *stored);
    }
    // Offscreen whatever the environment or the command line says: an inherited xcb or wayland
    // without its display, or a platform that does not exist, would make Qt abort the job.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    std::vector<char*> qtArguments = WithoutPlatformOption(argc, argv);
    int qtArgc = int(qtArguments.size()) - 1;
    // No desktop to integrate with: Qt's own event loop lets the run's messages through at each
    // item more cheaply than GLib's.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
    // A scheduled job often runs without a session; Qt then makes this folder itself, but says so
    // on standard error, where a job's errors go.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QByteArray runtime = "/tmp/runtime-" + QByteArray::number(uint(getuid()));
        if (mkdir(runtime.constData(), 0700) == 0 || errno == EEXIST) {
            struct stat info {};
            if (lstat(runtime.constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
                info.st_uid == getuid() && (info.st_mode & 077) == 0)
                qputenv("XDG_RUNTIME_DIR", runtime);
        }
    }

    QString password;
    if (options.session.NeedsPassword())
        password =
            hosts::SessionPassword(QStringLiteral("Contraseña de PostgreSQL para %1: ")
                                       .arg(options.session.user.isEmpty() ? options.session.alias
                                                                           : options.session.user));

    // Declared before the Qt application: the library stays mapped until Qt has torn down the
    // module's widgets.
    hosts::ModuleSession module;
    QApplication app(qtArgc, qtArguments.data());
    QApplication::setApplicationName(QStringLiteral("Veltra"));
    rtl::LoadFormatSettings();
    // The precision the run's Debit and Credit totals are judged and shown at.
    rtl::AmountDecimals() = options.decimals.value_or(options.session.amountDecimals.value_or(2));

    hosts::ConsoleDialogs console;
    hosts::ProgressReporter progress(isatty(STDERR_FILENO) && !options.quiet);
    console.BeforePrint = [&progress] { progress.Clear(); };

    const QString modulePath = options.session.modulePath.isEmpty() ? hosts::DefaultModulePath()
                                                                    : options.session.modulePath;
    appserver::DefaultPgClientOptions() = hosts::PgClientOptionsOf(options.session);
    QWidget* form = nullptr;
    try {
        module.LoadLibrary(modulePath);
        form = module.Open(options.session, password, hosts::VersionAndDate());
    } catch (const veltra::EEmpresaInexistente& e) {
        // The session names what is not there, as a wrong option would.
        Complain(e.Message());
        module.Close();
        return 2;
    } catch (const std::exception& e) {
        Complain(rtl::ExceptionMessage(e));
        module.Close();
        return 1;
    }
    password.fill(u'\0');

    int status = 1;
    {
        // The main window sits in a host window, as at the desktop, so that focus and sizes work
        // as they do there.
        hosts::ModuleArea area(module);
        area.setWindowTitle(QStringLiteral("Veltra"));
        area.Embed(form);
        area.resize(area.sizeHint());
        area.show();
        QApplication::setActiveWindow(&area);
        if (console.ErrorCount() == 0)
            status = Run(*form, console, progress, options);
        progress.Stop();
        // The module frees its form, which takes it out of the area, before the area goes.
        if (const QString error = module.Close(); !error.isEmpty()) {
            Complain(error);
            status = 1;
        }
    }
    return status;
}
