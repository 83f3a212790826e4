// Opens the movement preview of one date range: the module's own data module and its preview
// dataset QryNmIRbto (provider DtsPNmIRbto, the session's company from the application object's
// tag), connected to server VNmIRbto.VNmIRbtoDmr as the main form's connection would be, with the
// two date parameters set as the query-by-example sets them. Prints the rows, the
// seconds of the open and the peak resident memory. With --rows it also writes the rows as the
// sqlite3 shell prints them in list mode with the unit separator (US, 0x1F) between values, so a
// benchmark can check that both sides saw the same rows.
//
// The rows come in packets: the open gives the count and the first packet, and the rest are fetched
// by walking to the last row, as a grid scrolled to its end fetches them. It prints both times.
// With --grid it shows the module's grid over the preview (offscreen) and prints the time from the
// open to the first painted rows, then goes to the last row (Ctrl+End) and prints what that row
// shows.
//
//   bench_preview --db FILE [--company 1] [--from 2024-12-01] [--to 2024-12-31] [--rows FILE]
//                 [--grid]
#include "appserver/Connection.h"
#include "data/DNmIRbto.h"
#include "db/DataSet.h"
#include "db/DateTimeText.h"
#include "rtl/DateTime.h"
#include "rtl/Errors.h"
#include "vcl/Application.h"
#include "vcl/DBGrid.h"
#include "veltra/SDCOMConnection.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QKeyEvent>
#include <QScrollBar>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <sys/resource.h>

namespace {

rtl::TDateTime ParseIsoDate(const char* text) {
    int y = 0, m = 0, d = 0;
    if (std::sscanf(text, "%d-%d-%d", &y, &m, &d) != 3)
        throw rtl::Exception(QStringLiteral("fecha no válida: %1").arg(QString::fromUtf8(text)));
    return rtl::EncodeDate(y, m, d);
}

// The shell prints a REAL as "%!.15g": a whole value keeps ".0".
void AppendReal(std::string& out, double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    out += buf;
    if (!std::strpbrk(buf, ".eEn"))
        out += ".0";
}

void AppendDateTime(std::string& out, rtl::TDateTime v) {
    uint16_t y, mo, d, h, mi, s, ms;
    rtl::DecodeDate(v, y, mo, d);
    rtl::DecodeTime(v, h, mi, s, ms);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04u-%02u-%02u %02u:%02u:%02u", y, mo, d, h, mi, s);
    out += buf;
}

void WriteRows(const db::DataSet& rows, const char* path) {
    std::FILE* f = std::fopen(path, "wb");
    if (!f)
        throw rtl::Exception(
            QStringLiteral("no se puede escribir %1").arg(QString::fromUtf8(path)));
    std::string line;
    for (int r = 0; r < rows.RecordCount(); ++r) {
        line.clear();
        for (int c = 0; c < rows.FieldCount(); ++c) {
            const db::Field& field = *rows.Fields()[size_t(c)];
            if (c)
                line += '\x1f';
            if (field.IsNullAt(r))
                continue;
            const QVariant v = field.AsVariantAt(r);
            switch (field.DataType()) {
            case db::FieldType::Smallint:
            case db::FieldType::Integer:
            case db::FieldType::Largeint:
                line += std::to_string(v.toLongLong());
                break;
            case db::FieldType::Float:
                AppendReal(line, v.toDouble());
                break;
            case db::FieldType::DateTime:
                AppendDateTime(line, db::FromQDateTime(v.toDateTime()));
                break;
            default:
                line += field.AsStringAt(r).toStdString();
            }
        }
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), f);
    }
    std::fclose(f);
}

// Notes the first paint of the grid's viewport once the dataset is open.
class PaintWatch : public QObject {
public:
    db::DataSet* dataSet = nullptr;
    bool painted = false;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && dataSet && dataSet->Active())
            painted = true;
        return QObject::eventFilter(watched, event);
    }
};

long PeakRssKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char** argv) {
    const char* dbFile = nullptr;
    const char* rowsFile = nullptr;
    const char* from = "2024-12-01";
    const char* to = "2024-12-31";
    int company = 1;
    bool grid = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--grid")) {
            grid = true;
            continue;
        }
        const bool hasValue = i + 1 < argc;
        if (!std::strcmp(argv[i], "--db") && hasValue)
            dbFile = argv[++i];
        else if (!std::strcmp(argv[i], "--rows") && hasValue)
            rowsFile = argv[++i];
        else if (!std::strcmp(argv[i], "--from") && hasValue)
            from = argv[++i];
        else if (!std::strcmp(argv[i], "--to") && hasValue)
            to = argv[++i];
        else if (!std::strcmp(argv[i], "--company") && hasValue)
            company = std::atoi(argv[++i]);
        else {
            std::fprintf(stderr, "uso: bench_preview --db FILE [--company N] [--from YYYY-MM-DD] "
                                 "[--to YYYY-MM-DD] [--rows FILE]\n");
            return 2;
        }
    }
    if (!dbFile) {
        std::fprintf(stderr, "bench_preview: falta --db FILE\n");
        return 2;
    }
    if (grid)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    std::unique_ptr<QApplication> app;
    if (grid)
        app = std::make_unique<QApplication>(qtArgc, argv);
    try {
        const auto start = std::chrono::steady_clock::now();
        appserver::ConnectionParams params;
        params.protocol = QStringLiteral("sqlite");
        params.server = QString::fromLocal8Bit(dbFile);
        vcl::Application().SetTag(company);
        veltra::SDCOMConnection connection;
        connection.SetServerName(QStringLiteral("VNmIRbto.VNmIRbtoDmr"));
        connection.Open(params);
        TDtmNmIRbto dataModule;
        dataModule.SetRemoteServer(&connection);
        veltra::SClientDataSet& preview = *dataModule.QryNmIRbto;
        preview.ParamByName(QStringLiteral("P_FEC_INIC")).SetAsDateTime(ParseIsoDate(from));
        preview.ParamByName(QStringLiteral("P_FEC_FINA")).SetAsDateTime(ParseIsoDate(to));
        if (grid) {
            vcl::TDBGrid view(nullptr, QStringLiteral("DBGrid1"));
            view.resize(900, 400);
            view.SetDataSource(dataModule.DtsNmIRbto);
            PaintWatch watch;
            watch.dataSet = &preview;
            view.viewport()->installEventFilter(&watch);
            view.show();
            QApplication::processEvents();
            QElapsedTimer clock;
            clock.start();
            preview.Open();
            const double opened = double(clock.nsecsElapsed()) / 1e9;
            while (!watch.painted)
                QApplication::processEvents(QEventLoop::AllEvents, 10);
            const double firstPaint = double(clock.nsecsElapsed()) / 1e9;
            const int count = preview.RecordCount();
            const QModelIndex top = view.indexAt(QPoint(2, 2));
            // Ctrl+End, as the person goes to the last row.
            QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
            QApplication::sendEvent(&view, &end);
            watch.painted = false;
            while (!watch.painted)
                QApplication::processEvents(QEventLoop::AllEvents, 10);
            const double lastPaint = double(clock.nsecsElapsed()) / 1e9;
            const QModelIndex last = view.Model()->index(count - 1, 3);
            const QRect lastRect = view.visualRect(last);
            std::printf("rows %d open %.3f first_paint %.3f (row %d) last_row_painted %.3f "
                        "visible %s last_row_account '%s' fetched %d peak_rss_mib %.1f\n",
                        count, opened, firstPaint, top.row() + 1, lastPaint,
                        view.viewport()->rect().intersects(lastRect) ? "yes" : "no",
                        view.Model()->data(last).toString().toUtf8().constData(),
                        preview.FetchedCount(), double(PeakRssKiB()) / 1024.0);
            return 0;
        }
        preview.Open();
        const int rows = preview.RecordCount();
        const double opened =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Every row, as a grid scrolled to its end fetches them.
        preview.Last();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (rowsFile)
            WriteRows(preview, rowsFile);
        std::printf("rows %d open %.3f seconds %.3f peak_rss_mib %.1f\n", rows, opened, seconds,
                    double(PeakRssKiB()) / 1024.0);
        return 0;
    } catch (const rtl::Exception& e) {
        std::fprintf(stderr, "bench_preview: %s\n", e.Message().toLocal8Bit().constData());
        return 1;
    }
}
