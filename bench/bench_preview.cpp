// Opens the movement preview of one date range the way the module's preview dataset does: a remote
// client dataset on provider DtsPNmIRbto of server VNmIRbto.VNmIRbtoDmr, company 0 (the session's,
// from the application object's tag), the statement as its lines joined by CR LF, the two date
// parameters and the persistent fields with their labels. Prints the rows, the
// seconds of the open and the peak resident memory. With --rows it also writes the rows as the
// sqlite3 shell prints them in list mode with the unit separator (US, 0x1F) between values, so a
// benchmark can check that both sides saw the same rows.
//
//   bench_preview --db FILE [--company 1] [--from 2024-12-01] [--to 2024-12-31] [--rows FILE]
#include "appserver/Connection.h"
#include "db/DataSet.h"
#include "rtl/DateTime.h"
#include "rtl/Errors.h"
#include "vcl/Application.h"
#include "veltra/SClientDataSet.h"
#include "veltra/SDCOMConnection.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <sys/resource.h>

namespace {

void DeclarePreview(db::DataSet& q) {
    using db::FieldType;
    q.SetSQL({QStringLiteral("SELECT COD_CONT, FEC_PROC, COD_IPRO, COD_CUEN,"),
              QStringLiteral("TIP_CONT, VAL_TRAN, NAT_TRAN, COD_TREL, CCO_RELA,"),
              QStringLiteral("CAM_RELA"), QStringLiteral("FROM NM_NCMOV"),
              QStringLiteral("WHERE (FEC_PROC >= :P_FEC_INIC) AND"),
              QStringLiteral("(FEC_PROC <= :P_FEC_FINA)")});
    q.Params().Add(QStringLiteral("P_FEC_INIC"), FieldType::DateTime);
    q.Params().Add(QStringLiteral("P_FEC_FINA"), FieldType::DateTime);
    q.AddField(QStringLiteral("COD_CONT"), FieldType::Smallint, 0,
               QStringLiteral("Contabilización"));
    q.AddField(QStringLiteral("FEC_PROC"), FieldType::DateTime, 0, QStringLiteral("Fecha"));
    q.AddField(QStringLiteral("COD_IPRO"), FieldType::Smallint, 0, QStringLiteral("Proceso"));
    q.AddField(QStringLiteral("COD_CUEN"), FieldType::String, 30, QStringLiteral("Cuenta"));
    q.AddField(QStringLiteral("TIP_CONT"), FieldType::String, 1,
               QStringLiteral("Tipo Contabilización"));
    q.AddField(QStringLiteral("VAL_TRAN"), FieldType::Float, 0, QStringLiteral("Valor"))
        ->SetCurrency(true);
    q.AddField(QStringLiteral("NAT_TRAN"), FieldType::String, 1, QStringLiteral("Naturaleza"));
    q.AddField(QStringLiteral("COD_TREL"), FieldType::String, 30,
               QStringLiteral("Tercero Relacionado"));
    q.AddField(QStringLiteral("CCO_RELA"), FieldType::String, 30,
               QStringLiteral("Centro de Costos Relacionado"));
    q.AddField(QStringLiteral("CAM_RELA"), FieldType::String, 20,
               QStringLiteral("Campo Relacionado"));
}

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

void WriteRows(const db::RowSet& rows, const char* path) {
    std::FILE* f = std::fopen(path, "wb");
    if (!f)
        throw rtl::Exception(
            QStringLiteral("no se puede escribir %1").arg(QString::fromUtf8(path)));
    std::string line;
    for (int r = 0; r < rows.RowCount(); ++r) {
        line.clear();
        for (int c = 0; c < rows.ColumnCount(); ++c) {
            if (c)
                line += '\x1f';
            if (rows.IsNull(c, r))
                continue;
            switch (rows.ColumnType(c)) {
            case db::FieldType::Smallint:
            case db::FieldType::Integer:
            case db::FieldType::Largeint:
                line += std::to_string(rows.Integer64(c, r));
                break;
            case db::FieldType::Float:
                AppendReal(line, rows.Float(c, r));
                break;
            case db::FieldType::DateTime:
                AppendDateTime(line, rows.DateTime(c, r));
                break;
            default:
                line += rows.Utf8(c, r);
            }
        }
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), f);
    }
    std::fclose(f);
}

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
    for (int i = 1; i < argc; ++i) {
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
    try {
        const auto start = std::chrono::steady_clock::now();
        appserver::ConnectionParams params;
        params.protocol = QStringLiteral("sqlite");
        params.server = QString::fromLocal8Bit(dbFile);
        vcl::Application().SetTag(company);
        veltra::SDCOMConnection connection;
        connection.SetServerName(QStringLiteral("VNmIRbto.VNmIRbtoDmr"));
        connection.Open(params);
        veltra::SClientDataSet preview;
        preview.setObjectName(QStringLiteral("QryNmIRbto"));
        preview.SetRemoteServer(&connection);
        preview.SetProviderName(QStringLiteral("DtsPNmIRbto"));
        preview.SetCompany(0);
        preview.SetSAuditFields(false);
        DeclarePreview(preview);
        preview.ParamByName(QStringLiteral("P_FEC_INIC")).SetAsDateTime(ParseIsoDate(from));
        preview.ParamByName(QStringLiteral("P_FEC_FINA")).SetAsDateTime(ParseIsoDate(to));
        preview.Open();
        const int rows = preview.RecordCount();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (rowsFile)
            WriteRows(*preview.Rows(), rowsFile);
        std::printf("rows %d seconds %.3f peak_rss_mib %.1f\n", rows, seconds,
                    double(PeakRssKiB()) / 1024.0);
        return 0;
    } catch (const rtl::Exception& e) {
        std::fprintf(stderr, "bench_preview: %s\n", e.Message().toLocal8Bit().constData());
        return 1;
    }
}
