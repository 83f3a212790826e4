// nmirbto-export: the batch host. Loads CNmIRbto.odvl on Qt's offscreen platform and runs one
// interface as a person would at the main window, with the scripted dialogs service answering
// the save dialog and printing every box.
#include "BatchReview.h"
#include "CommandLine.h"
#include "ConnectionSettings.h"
#include "ConsoleDialogs.h"
#include "ControlNames.h"
#include "ExportOptions.h"
#include "FormDriver.h"
#include "JsonSummary.h"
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
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <variant>
#include <vector>

namespace {

using hosts::PrintLine;

constexpr const char* kProgram = "nmirbto-export";

void Complain(const QString& message) {
    PrintLine(stderr, QStringLiteral("%1: %2").arg(QLatin1String(kProgram), message));
    hosts::Summary().errors << message;
}

// The run's result as the main window's status panel shows it; an alert (totals that do not
// balance, or that could not be summed) is said plainly on standard error too.
bool ReportResult(QWidget& form) {
    auto* base = qobject_cast<veltra::TFrmFormaProcesos*>(&form);
    if (!base)
        return true;
    for (const QString& line : base->Resultado())
        PrintLine(stdout, line);
    hosts::Summary().result = base->Resultado();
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

// Fills the main window and accepts, each step stopped by the first error box, as a person would
// stop and read it; the exit status when the run did not get through, nothing when it did.
std::optional<int> FillAndAccept(hosts::FormDriver& driver, QWidget& form,
                                 hosts::ConsoleDialogs& console, hosts::ProgressReporter& progress,
                                 const hosts::ExportOptions& o, hosts::RunRecord& run) {
    auto step = [&](const std::function<void()>& action) {
        if (console.ErrorCount() == 0)
            action();
        return console.ErrorCount() == 0;
    };
    try {
        bool done = step([&] { driver.ChooseReport(o.report->caption); }) && step([&] {
                        if (o.from.isValid())
                            driver.TypeDate(hosts::names::FirstDay(), o.from);
                    }) &&
                    step([&] {
                        if (o.to.isValid())
                            driver.TypeDate(hosts::names::LastDay(), o.to);
                    }) &&
                    step([&] {
                        if (!o.prototype.isEmpty())
                            driver.TypePrototype(o.prototype);
                    }) &&
                    step([&] {
                        if (o.report->journal)
                            driver.OpenPreview(o.filters);
                    });
        if (done && !hosts::MayRun(form, o, run))
            return 5;
        done = done && step([&] {
                   progress.Start();
                   driver.Accept(o.out);
                   progress.Stop();
               });
        if (!done)
            return 1;
    } catch (const hosts::DriveError& e) {
        Complain(e.Message());
        return e.Status();
    }
    return std::nullopt;
}

// After an accept that got through: what the dialogs and the disk say of the run.
int RunStatus(hosts::FormDriver& driver, QWidget& form, hosts::ConsoleDialogs& console,
              const hosts::ExportOptions& o) {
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
    return status;
}

// Fills the main window and runs; returns the exit status.
int Run(QWidget& form, hosts::ConsoleDialogs& console, hosts::ProgressReporter& progress,
        const hosts::ExportOptions& o) {
    hosts::FormDriver driver(form, console.Scripted());
    driver.MessagesAreErrors = [&console](bool on) { console.SetMessagesAreErrors(on); };
    hosts::RunRecord run;
    const long long replacedBefore = rtl::ReplacedCharacters();
    // What the saves put right of an earlier run that was killed in its commit.
    const auto sayNotes = [&] {
        for (const QString& note : rtl::TakeSaveNotes())
            PrintLine(stderr, QStringLiteral("%1: %2").arg(QLatin1String(kProgram), note));
    };
    if (std::optional<int> stopped = FillAndAccept(driver, form, console, progress, o, run)) {
        sayNotes();
        return *stopped;
    }
    int status = RunStatus(driver, form, console, o);
    sayNotes();
    // The files as they reached the disk, checked for SAP and remembered.
    const QString chosen = driver.SavedFileName(o.out);
    if ((status == 0 || status == 3) && hosts::FormWrote(form, chosen))
        status =
            hosts::AfterRun(status, run, chosen, o, rtl::ReplacedCharacters() - replacedBefore);
    return status;
}

// The command line read, and what it answers without a run (--help, --history, --version, a
// usage error, no database anywhere); the exit status then.
std::optional<int> ReadCommandLine(int argc, char** argv, hosts::ExportOptions& options) {
    QStringList arguments;
    try {
        arguments = hosts::ArgumentsOf(argc, argv);
        options = hosts::ParseExportOptions(arguments);
    } catch (const hosts::UsageError& e) {
        hosts::PrintUsageError(kProgram, e.Message());
        // A name that is not text still leaves --json to be seen among the other words.
        if (arguments.isEmpty())
            for (int i = 1; i < argc; ++i)
                arguments << QString::fromLocal8Bit(argv[i]);
        if (hosts::AsksForJson(arguments)) {
            const QByteArray doc = hosts::UsageErrorJson(e.Message());
            std::fwrite(doc.constData(), 1, size_t(doc.size()), stdout);
        }
        return 2;
    }
    if (options.help) {
        std::fputs(hosts::ExportUsage().toUtf8().constData(), stdout);
        return 0;
    }
    // The history of an earlier version, found in the data folder, goes to the state folder once.
    if (const QString moved = options.version ? QString() : hosts::RunHistory::MoveFormer();
        !moved.isEmpty()) {
        PrintLine(stderr, QStringLiteral("%1: %2").arg(QLatin1String(kProgram), moved));
        hosts::Summary().messages << moved;
    }
    if (options.history)
        return hosts::ListHistory(options.historyAll, options.json);
    if (options.version) {
        PrintLine(stdout, QStringLiteral("%1 %2").arg(QLatin1String(kProgram), hosts::Version()));
        return 0;
    }
    // A program reads standard output: the document or the CSV goes there alone.
    if (options.json || (options.totals == QStringLiteral("csv") && options.report->journal))
        hosts::ReserveStandardOutput();
    if (!options.session.HasDatabase()) {
        // A scheduled job names only the report: the database is the one the person saved.
        const QString settingsPath = hosts::ConnectionSettingsPath();
        hosts::StoredFallback stored =
            hosts::FallBackOnStoredConnection(options.session, settingsPath);
        if (!stored.error.isEmpty()) {
            Complain(stored.error);
            return 2;
        }
        if (!stored.session) {
            hosts::PrintUsageError(kProgram, hosts::MissingDatabaseMessage(settingsPath));
            hosts::Summary().errors << hosts::MissingDatabaseMessage(settingsPath);
            return 2;
        }
        options.session = *stored.session;
    }
    return std::nullopt;
}

// Offscreen whatever the environment or the command line says: an inherited xcb or wayland
// without its display, or a platform that does not exist, would make Qt abort the job.
void PrepareEnvironment() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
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
}

// Loads the library and opens the session; the main form, or the exit status.
std::variant<QWidget*, int> OpenModule(hosts::ModuleSession& module,
                                       const hosts::ExportOptions& options,
                                       const QString& password) {
    const QString modulePath = options.session.modulePath.isEmpty() ? hosts::DefaultModulePath()
                                                                    : options.session.modulePath;
    appserver::DefaultPgClientOptions() = hosts::PgClientOptionsOf(options.session);
    try {
        module.LoadLibrary(modulePath);
        return module.Open(options.session, password, hosts::VersionAndDate());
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
}

// The main window sits in a host window, as at the desktop, so that focus and sizes work as they
// do there; runs the interface and unloads the module.
int RunInHostWindow(hosts::ModuleSession& module, QWidget& form, hosts::ConsoleDialogs& console,
                    hosts::ProgressReporter& progress, const hosts::ExportOptions& options) {
    int status = 1;
    hosts::ModuleArea area(module);
    area.setWindowTitle(QStringLiteral("Veltra"));
    area.Embed(&form);
    area.resize(area.sizeHint());
    area.show();
    QApplication::setActiveWindow(&area);
    if (console.ErrorCount() == 0)
        status = Run(form, console, progress, options);
    progress.Stop();
    // The module frees its form, which takes it out of the area, before the area goes.
    if (const QString error = module.Close(); !error.isEmpty()) {
        Complain(error);
        status = 1;
    }
    return status;
}

// The run from the command line to the module's unloading; the exit status.
int Export(int argc, char** argv, hosts::ExportOptions& options) {
    if (std::optional<int> answered = ReadCommandLine(argc, argv, options))
        return *answered;
    PrepareEnvironment();
    std::vector<char*> qtArguments = hosts::WithoutPlatformOption(argc, argv);
    int qtArgc = int(qtArguments.size()) - 1;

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
    console.Printed = [](const QString& text, bool error) {
        (error ? hosts::Summary().errors : hosts::Summary().messages) << text;
    };

    const std::variant<QWidget*, int> opened = OpenModule(module, options, password);
    password.fill(u'\0');
    if (const int* status = std::get_if<int>(&opened))
        return *status;
    return RunInHostWindow(module, *std::get<QWidget*>(opened), console, progress, options);
}

} // namespace

int main(int argc, char** argv) {
    hosts::ExportOptions options;
    hosts::Summary().options = &options;
    const int status = Export(argc, argv, options);
    if (options.json && !options.help && !options.version && !options.history) {
        const QByteArray doc = hosts::RunJson(hosts::Summary(), status);
        FILE* out = hosts::MachineOutput();
        std::fwrite(doc.constData(), 1, size_t(doc.size()), out);
        std::fflush(out);
    }
    return status;
}
