// The wait before the save dialog: the time from the click on accept to the save dialog's coming,
// in which a journal run composes and reads its summary. Drives the module's main window as the
// batch host does (the same command line, the same window driver), cancels the save dialog, so
// the run ends there, and prints
//   "accept_to_save_dialog 1.234567 summary_rows 240021"
// (the rows from the record-count label, which the summary's opening sets).
//
//   bench_save_wait NMIRBTO-EXPORT-OPTIONS...   (a journal report; --out is not used)
#include "CommandLine.h"
#include "ControlNames.h"
#include "ExportOptions.h"
#include "FormDriver.h"
#include "ModuleArea.h"
#include "ModuleSession.h"
#include "Reports.h"
#include "UsageError.h"
#include "appserver/Connection.h"
#include "rtl/Errors.h"
#include "rtl/FormatSettings.h"
#include "vcl/Dialogs.h"
#include "vcl/ScriptedDialogs.h"

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>

namespace {

using Clock = std::chrono::steady_clock;

// The scripted dialogs, with the moment the first save dialog came.
class TimedDialogs : public vcl::ScriptedDialogs {
public:
    std::optional<Clock::time_point> saveAsked;
    std::optional<QString> SaveFile(const vcl::TSaveFileRequest& request) override {
        if (!saveAsked)
            saveAsked = Clock::now();
        return vcl::ScriptedDialogs::SaveFile(request);
    }
};

} // namespace

int main(int argc, char** argv) {
    hosts::ExportOptions options;
    try {
        options = hosts::ParseExportOptions(hosts::ArgumentsOf(argc, argv));
    } catch (const hosts::UsageError& e) {
        std::fprintf(stderr, "bench_save_wait: %s\n", e.Message().toLocal8Bit().constData());
        return 2;
    }
    if (!options.report || !options.report->journal || !options.session.HasDatabase()) {
        std::fprintf(stderr, "bench_save_wait: a journal report and a database, as for "
                             "nmirbto-export\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_NO_GLIB", "1");
    hosts::ModuleSession module;
    QApplication app(argc, argv);
    rtl::LoadFormatSettings();
    auto dialogs = std::make_shared<TimedDialogs>();
    vcl::TDialogsScope scope{dialogs};
    try {
        appserver::DefaultPgClientOptions() = hosts::PgClientOptionsOf(options.session);
        module.LoadLibrary(hosts::DefaultModulePath());
        QWidget* form = module.Open(options.session, qEnvironmentVariable("VELTRA_PG_PASSWORD"),
                                    hosts::VersionAndDate());
        int status = 0;
        {
            hosts::ModuleArea area(module);
            area.Embed(form);
            area.resize(area.sizeHint());
            area.show();
            QApplication::setActiveWindow(&area);
            hosts::FormDriver driver(*form, *dialogs);
            driver.ChooseReport(options.report->caption);
            if (options.from.isValid())
                driver.TypeDate(hosts::names::FirstDay(), options.from);
            if (options.to.isValid())
                driver.TypeDate(hosts::names::LastDay(), options.to);
            if (!options.prototype.isEmpty())
                driver.TypePrototype(options.prototype);
            driver.OpenPreview(options.filters);
            const QString shown = driver.RecordCountText();
            const Clock::time_point accepted = Clock::now();
            driver.Accept(QString()); // the save dialog cancelled: the run ends there
            const QString counted = driver.RecordCountText();
            if (!dialogs->saveAsked || !dialogs->ErrorTexts().isEmpty()) {
                std::fprintf(stderr, "bench_save_wait: no save dialog came%s%s (preview: %s)\n",
                             dialogs->ErrorTexts().isEmpty() ? "" : ": ",
                             dialogs->ErrorTexts().isEmpty()
                                 ? ""
                                 : dialogs->ErrorTexts().first().toLocal8Bit().constData(),
                             shown.toLocal8Bit().constData());
                status = 1;
            } else {
                std::printf("accept_to_save_dialog %.6f summary_rows %s\n",
                            std::chrono::duration<double>(*dialogs->saveAsked - accepted).count(),
                            counted.section(u' ', -1).toLocal8Bit().constData());
            }
        }
        if (const QString error = module.Close(); !error.isEmpty() && status == 0) {
            std::fprintf(stderr, "bench_save_wait: %s\n", error.toLocal8Bit().constData());
            status = 1;
        }
        return status;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_save_wait: %s\n",
                     rtl::ExceptionMessage(e).toLocal8Bit().constData());
        module.Close();
        return 1;
    }
}
