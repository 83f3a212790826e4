// The batch host on desktops of other regions (Colombia, Germany, Egypt, Iran, besides the C
// locale): the files' amounts carry the point whatever the region, the status panel keeps the
// region's separator, and the demo's December is the same file everywhere, on both engines. The
// locales are the build's own (LOCPATH), so glibc really runs in them.
#include "support/DemoDatabase.h"
#include "support/HostProcess.h"
#include "support/TestDatabase.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <optional>

namespace {

using Result = testenv::HostResult;
using testenv::Show;

const char* const kLocales[] = {"C.UTF-8", "es_CO.UTF-8", "de_DE.UTF-8", "ar_EG.UTF-8",
                                "fa_IR.UTF-8"};

// A decimal comma where the region writes one; the Arabic separator has no place in the files'
// code page, so those regions show the point.
bool CommaRegion(const QString& locale) {
    return locale.startsWith(QLatin1String("es_CO")) || locale.startsWith(QLatin1String("de_DE"));
}

// One balanced 'A' pair of January 2024 whose amount is the given SQL value.
QString Pair(const char* amount) {
    return QStringLiteral(
               "INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR) VALUES (1, 'BRIVANTA S.A.S.');"
               "INSERT INTO NM_NCIPR (COD_EMPR, COD_IPRO, NOM_IPRO) VALUES (1, 1, 'LIQUIDACION');"
               "INSERT INTO NM_NCMOV (COD_EMPR, COD_CONT, FEC_PROC, COD_IPRO, COD_CONC, COD_CUEN,"
               " TIP_CONT, VAL_TRAN, NAT_TRAN, COD_TERC, COD_TREL, CCO_RELA, CAM_RELA) VALUES"
               " (1, 4, '2024-01-31 00:00:00', 1, 300, '51057001', 'A', %1, 'D', 860007336,"
               " '860007336', 'CC-101', 'CAJA'),"
               " (1, 4, '2024-01-31 00:00:00', 1, 300, '23700501', 'A', %1, 'C', 860007336,"
               " '860007336', NULL, 'CAJA');")
        .arg(QLatin1String(amount));
}

struct RegionalSettings : testing::Test {
    std::unique_ptr<QTemporaryDir> dir = testenv::NewTempDir();

    QString Path(const QString& name) const { return QDir(dir->path()).filePath(name); }

    QProcessEnvironment Environment(const QString& locale) const {
        return testenv::SchedulerEnvironment(dir->path(), {}, locale);
    }

    Result Run(const QStringList& args, const QProcessEnvironment& env) const {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QDir(testenv::BinDir()).filePath("nmirbto-export"), args);
        EXPECT_TRUE(p.waitForStarted());
        return testenv::Finish(p);
    }
};

// Each region × a whole amount, one of two decimals and one that rounds to a millionth: the
// line's text, the panel's figures and the exit status.
TEST_F(RegionalSettings, TheFilesCarryThePointAndThePanelTheRegionsSeparator) {
    // The locales must be the real ones: a missing one would fall back to C and prove nothing.
    const QString locpath = qEnvironmentVariable("LOCPATH");
    ASSERT_FALSE(locpath.isEmpty()) << "the test command gives the build's locales";
    for (const char* l : kLocales) {
        if (QLatin1String(l) != QLatin1String("C.UTF-8")) {
            ASSERT_TRUE(
                QFileInfo::exists(QDir(locpath).filePath(QString::fromLatin1(l) + "/LC_NUMERIC")))
                << l;
        }
    }
    struct Amount {
        const char* name;
        const char* sql;
        const char* written;    // in the lines file
        const char* shownPoint; // in the panel, at two decimals, with the point
        const char* shownComma; // the same with the decimal comma
    };
    const Amount amounts[] = {
        {"whole", "2500000", "2500000", "2500000", "2500000"},
        {"two decimals", "1234.56", "1234.56", "1234.56", "1234,56"},
        // The general format gives 5E-7 below 1E-5; the rounding makes it one millionth.
        {"a millionth", "0.0000005", "0.000001", "0", "0"},
    };
    for (const Amount& a : amounts) {
        const QString db =
            testdb::SqliteFromSchema(dir->path(), Pair(a.sql).replace("LIQUIDACION", a.name));
        const QString moved = Path(QStringLiteral("%1.sqlite").arg(QLatin1String(a.name)));
        ASSERT_TRUE(QFile::rename(db, moved));
        for (const char* locale : kLocales) {
            SCOPED_TRACE(std::string(a.name) + " under " + locale);
            const QString out = Path(QStringLiteral("%1-%2.csv").arg(a.name, locale));
            const Result r = Run({"--db", moved, "--company", "1", "--report", "parafiscales",
                                  "--from", "2024-01-01", "--to", "2024-01-31", "--out", out},
                                 Environment(QString::fromLatin1(locale)));
            EXPECT_EQ(r.status, 0) << Show(r);
            const QString shown = QString::fromLatin1(
                CommaRegion(QString::fromLatin1(locale)) ? a.shownComma : a.shownPoint);
            EXPECT_TRUE(r.out.contains(
                QStringLiteral("2 líneas · Débito %1 · Crédito %1 · cuadra\n").arg(shown)))
                << Show(r);
            const QByteArray lines = testenv::ReadFile(out);
            const QByteArray written(a.written);
            EXPECT_TRUE(lines.contains(",51057001,0," + written + ",,CC-101,"))
                << lines.toStdString();
            EXPECT_TRUE(lines.contains(",23700501," + written + ",0,,,")) << lines.toStdString();
            EXPECT_FALSE(lines.contains('"')) << lines.toStdString();
        }
    }
}

// The demo's December of Nómina, as the guide runs it: under es_CO and de_DE it passes the
// verification and is the C locale's pair byte for byte, on SQLite and on PostgreSQL.
TEST_F(RegionalSettings, TheDemosDecemberIsTheSamePairInEveryRegion) {
    const QStringList year = {"--employees", "300", "--months", "12", "--seed", "7", "--quiet"};
    const QString file = Path("demo.sqlite");
    ASSERT_TRUE(testenv::DemoDatabase(file, year));
    struct Engine {
        const char* name;
        QStringList session;
        QString password;
    };
    QList<Engine> engines = {{"SQLite", {"--db", file}, {}}};
    std::optional<testdb::PgDatabase> pg;
    if (testdb::PgAvailable()) {
        pg.emplace(testdb::PostgresEmpty());
        ASSERT_TRUE(testenv::DemoDatabase(*pg, year));
        engines << Engine{"PostgreSQL",
                          {"--pg-host", pg->host, "--pg-port", QString::number(pg->port), "--pg-db",
                           pg->dbName, "--pg-user", pg->user},
                          pg->password};
    }
    for (const Engine& e : engines) {
        QByteArray lines, header;
        for (const char* locale : {"C.UTF-8", "es_CO.UTF-8", "de_DE.UTF-8"}) {
            SCOPED_TRACE(std::string(e.name) + " under " + locale);
            QProcessEnvironment env = Environment(QString::fromLatin1(locale));
            if (!e.password.isEmpty())
                env.insert("VELTRA_PG_PASSWORD", e.password);
            const QString out = Path(QStringLiteral("%1-%2.csv").arg(e.name, locale));
            const Result r = Run(e.session + QStringList{"--company", "1", "--report", "nomina",
                                                         "--prototype", "1", "--from", "2024-12-01",
                                                         "--to", "2024-12-31", "--out", out},
                                 env);
            EXPECT_EQ(r.status, 0) << Show(r);
            EXPECT_FALSE(r.err.contains("(error)")) << Show(r);
            const QByteArray l = testenv::ReadFile(out);
            const QByteArray h = testenv::ReadFile(
                QFileInfo(out).dir().filePath("ENCABEZADO_" + QFileInfo(out).fileName()));
            ASSERT_FALSE(l.isEmpty());
            if (lines.isEmpty()) {
                lines = l;
                header = h;
                // The month has amounts with a fraction: the comparison means something.
                EXPECT_TRUE(QString::fromLatin1(l).contains(
                    QRegularExpression(QStringLiteral(",[0-9]+\\.[0-9]+,"))))
                    << "no amount with a fraction";
                continue;
            }
            EXPECT_TRUE(l == lines) << "the lines differ from the C locale's";
            EXPECT_TRUE(h == header) << "the header differs from the C locale's";
        }
    }
}

} // namespace
