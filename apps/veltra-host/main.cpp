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
#include "RunHistory.h"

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
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace {

using hosts::PrintLine;

constexpr const char* kProgram = "veltra-host";

// While Qt starts its platform: a platform that cannot start (no display, a display that does
// not answer, a platform that does not exist) is Qt's fatal error and an abort with a core dump;
// the person reads instead, in Spanish, what the program needs, and it exits 1. Qt's English
// notes about the platform are kept back meanwhile.
class NoDisplayGuard {
public:
    NoDisplayGuard() { s_previous = qInstallMessageHandler(&NoDisplayGuard::Handle); }
    ~NoDisplayGuard() { Release(); }
    NoDisplayGuard(const NoDisplayGuard&) = delete;
    NoDisplayGuard& operator=(const NoDisplayGuard&) = delete;
    void Release() {
        if (m_active)
            qInstallMessageHandler(s_previous);
        m_active = false;
    }

private:
    static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (type == QtFatalMsg) {
            const QByteArray display = qgetenv("DISPLAY");
            PrintLine(stderr,
                      QStringLiteral("%1: no hay una sesión gráfica que se pueda usar (%2); "
                                     "veltra-host muestra ventanas y necesita una; "
                                     "veltra-host --check y nmirbto-export no la necesitan")
                          .arg(QLatin1String(kProgram),
                               display.isEmpty()
                                   ? QStringLiteral("no hay pantalla: DISPLAY está vacía")
                                   : QStringLiteral("la pantalla %1 no responde")
                                         .arg(QString::fromLocal8Bit(display))));
            std::fflush(stderr);
            std::_Exit(1);
        }
        if (QByteArray(context.category ? context.category : "").startsWith("qt.qpa"))
            return;
        if (s_previous)
            s_previous(type, context, text);
    }
    static inline QtMessageHandler s_previous = nullptr;
    bool m_active = true;
};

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

// Where the session comes from decides what a failed load leads to.
enum class Source { CommandLine, Stored, Dialog };

// One start of the desktop host: the session chosen, the module opened with it, its main form
// shown (or checked) and the module unloaded at the end.
class Start {
public:
    Start(const hosts::DesktopOptions& options, hosts::ModuleSession& module)
        : m_options(options), m_module(module),
          m_unattended(options.check || !options.screenshot.isEmpty()),
          m_settingsPath(hosts::ConnectionSettingsPath()) {}

    // Unattended runs answer every box on the console; a person gets Qt's dialogs.
    bool Unattended() const { return m_unattended; }
    const hosts::SessionOptions& Session() const { return m_session; }

    // The command line's database, else the stored connection, else the person tells it in the
    // connection dialog, which stores it for the next start once it opened. The exit status when
    // there is none to be had.
    std::optional<int> ChooseSession();
    std::optional<int> LoadLibrary();
    // The exit status when the session did not open (or the person gave up).
    std::optional<int> OpenSession();
    // The check's lines, the screenshot, or the window until the person closes it.
    int Show(QApplication& app);
    // The module frees its form first, which takes it out of the window; then the window goes.
    int Close(int status);

private:
    void Fail(const QString& message) const;
    void Open(const hosts::SessionOptions& s, const QString& typed);
    // The dialog until its connection opens; only then is the connection stored.
    bool ConnectWithDialog(const hosts::SessionOptions& initial, const QString& note);
    std::optional<int> OpenGiven();

    const hosts::DesktopOptions& m_options;
    hosts::ModuleSession& m_module;
    const bool m_unattended;
    const QString m_settingsPath;
    hosts::SessionOptions m_session;
    Source m_source = Source::CommandLine;
    // What the dialog starts from, when the person is to give the connection.
    std::optional<std::pair<hosts::SessionOptions, QString>> m_askFirst;
    QWidget* m_form = nullptr;
    std::unique_ptr<hosts::HostWindow> m_window;
};

void Start::Fail(const QString& message) const {
    if (m_unattended)
        PrintLine(stderr, QStringLiteral("%1: %2").arg(QLatin1String(kProgram), message));
    else
        vcl::Application().HandleException(rtl::Exception(message));
}

std::optional<int> Start::ChooseSession() {
    m_session = m_options.session;
    const QString saveNote =
        QStringLiteral("Se guardará en %1 para los próximos inicios.").arg(m_settingsPath);
    if (m_session.HasDatabase()) {
        if (m_options.connect)
            m_askFirst.emplace(m_session, saveNote);
        return std::nullopt;
    }
    const hosts::StoredFallback stored =
        hosts::FallBackOnStoredConnection(m_options.session, m_settingsPath);
    QString note = saveNote;
    if (!stored.error.isEmpty()) {
        if (m_unattended) {
            Fail(stored.error);
            return 2;
        }
        note = stored.error + QStringLiteral(". Escriba la conexión de nuevo.");
    }
    if (stored.session && !m_options.connect) {
        m_session = *stored.session;
        m_source = Source::Stored;
    } else if (m_unattended) {
        Fail(hosts::MissingDatabaseMessage(m_settingsPath));
        return 2;
    } else {
        m_askFirst.emplace(stored.session.value_or(m_options.session), note);
    }
    return std::nullopt;
}

std::optional<int> Start::LoadLibrary() {
    const QString modulePath = m_options.session.modulePath.isEmpty()
                                   ? hosts::DefaultModulePath()
                                   : m_options.session.modulePath;
    try {
        m_module.LoadLibrary(modulePath);
    } catch (const std::exception& e) {
        Fail(rtl::ExceptionMessage(e));
        return 1;
    }
    return std::nullopt;
}

void Start::Open(const hosts::SessionOptions& s, const QString& typed) {
    // The session's TLS settings and request deadline reach the connection it opens.
    appserver::DefaultPgClientOptions() = hosts::PgClientOptionsOf(s);
    try {
        m_form = m_module.Open(s, typed, hosts::VersionAndDate());
    } catch (...) {
        m_module.Close();
        throw;
    }
}

bool Start::ConnectWithDialog(const hosts::SessionOptions& initial, const QString& note) {
    std::optional<hosts::ConnectionAnswer> answer = hosts::ConnectWithDialog(
        m_settingsPath, initial, note,
        [&](const hosts::ConnectionAnswer& a) { Open(a.session, a.password); });
    if (!answer)
        return false;
    m_session = answer->session;
    answer->password.fill(u'\0');
    m_source = Source::Dialog;
    return true;
}

std::optional<int> Start::OpenSession() {
    if (m_askFirst) {
        if (!ConnectWithDialog(m_askFirst->first, m_askFirst->second))
            return 0;
        return std::nullopt;
    }
    return OpenGiven();
}

// The session of the command line or the stored one, with its password asked for; a person who
// gave the connection may correct it in the dialog when it does not open.
std::optional<int> Start::OpenGiven() {
    QString password;
    if (m_session.NeedsPassword()) {
        if (hosts::PasswordInEnvironment() || m_unattended) {
            password = hosts::SessionPassword(
                QStringLiteral("Contraseña de PostgreSQL para %1: ")
                    .arg(m_session.user.isEmpty() ? m_session.alias : m_session.user));
        } else {
            std::optional<QString> typed = hosts::AskPassword(m_session);
            if (!typed)
                return 0;
            password = *typed;
        }
    }
    try {
        Open(m_session, password);
    } catch (const std::exception& e) {
        const QString message = rtl::ExceptionMessage(e);
        // A company that is not there is the person's to correct, wherever it came from.
        const bool company = dynamic_cast<const veltra::EEmpresaInexistente*>(&e) != nullptr;
        // A person who gave the connection may correct it; a command line may not.
        if (m_unattended || (m_source == Source::CommandLine && !company)) {
            Fail(message);
            return company ? 2 : 1;
        }
        vcl::Application().HandleException(e);
        password.fill(u'\0');
        if (!ConnectWithDialog(m_session, QStringLiteral("No se pudo abrir: %1").arg(message)))
            return 1;
    }
    password.fill(u'\0');
    return std::nullopt;
}

int Start::Show(QApplication& app) {
    if (m_options.check) {
        PrintCheck(m_module, m_session, m_form);
        return 0;
    }
    m_window = std::make_unique<hosts::HostWindow>(m_module, m_session);
    m_window->Embed(m_form);
    new hosts::DesktopReview(*m_window, *m_form,
                             hosts::DatabaseOf(m_session)); // owned by the window
    m_window->show();
    if (!m_options.screenshot.isEmpty())
        return SaveScreenshot(*m_window, m_options.screenshot) ? 0 : 1;
    return app.exec();
}

int Start::Close(int status) {
    const QString unloadError = m_module.Close();
    m_window.reset();
    if (!unloadError.isEmpty()) {
        Fail(unloadError);
        status = 1;
    }
    return status;
}

// The command line read, and what it answers without a start (--help, --version, a usage
// error); the exit status then.
std::optional<int> ReadCommandLine(int argc, char** argv, hosts::DesktopOptions& options) {
    try {
        options = hosts::ParseDesktopOptions(hosts::ArgumentsOf(argc, argv));
    } catch (const hosts::UsageError& e) {
        hosts::PrintUsageError(kProgram, e.Message());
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
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv) {
    hosts::DesktopOptions options;
    if (std::optional<int> answered = ReadCommandLine(argc, argv, options))
        return *answered;
    // The history of an earlier version, found in the data folder, goes to the state folder once.
    if (!options.check)
        if (const QString moved = hosts::RunHistory::MoveFormer(); !moved.isEmpty())
            hosts::PrintLine(stderr, QStringLiteral("veltra-host: ") + moved);
    // A check shows nothing; it runs where there is no display, whatever platform it inherits
    // or is given, as the batch host does.
    std::vector<char*> qtArguments(argv, argv + argc + 1);
    if (options.check) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qtArguments = hosts::WithoutPlatformOption(argc, argv);
    }
    int qtArgc = int(qtArguments.size()) - 1;

    // Declared before the Qt application so that the library stays mapped until Qt has torn
    // down the widgets of the module.
    hosts::ModuleSession module;
    NoDisplayGuard guard;
    QApplication app(qtArgc, qtArguments.data());
    guard.Release();
    QApplication::setApplicationName(QStringLiteral("Veltra"));
    QApplication::setDesktopFileName(QStringLiteral("veltra-host"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("veltra-host")));
    rtl::LoadFormatSettings();
    // Before the first box: a connection error may come before any window of the module.
    vcl::Application().PrepareDesktop();

    Start start(options, module);
    std::unique_ptr<hosts::ConsoleDialogs> console;
    if (start.Unattended())
        console = std::make_unique<hosts::ConsoleDialogs>();

    if (std::optional<int> status = start.ChooseSession())
        return *status;
    // The stored connection's precision for the Debit and Credit totals, 2 without one.
    rtl::AmountDecimals() = start.Session().amountDecimals.value_or(2);
    if (std::optional<int> status = start.LoadLibrary())
        return *status;
    if (std::optional<int> status = start.OpenSession())
        return *status;

    int status = start.Close(start.Show(app));
    if (console && console->ErrorCount() > 0)
        status = 1;
    return status;
}
