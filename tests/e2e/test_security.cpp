// What the module must keep to itself, on both engines: the session's password appears in no
// file, no message, no error text, not in the host's command line nor in the environment that a
// child of the host inherits; and a run for one company writes nothing of another, whichever
// company is chosen.
#include "support/Backends.h"
#include "support/FileCompare.h"
#include "support/ItemHook.h"
#include "support/ModuleHost.h"
#include "support/TestDatabase.h"
#include "support/TestEnv.h"

#include "rtl/Errors.h"
#include "rtl/TextFile.h"
#include "vcl/ComboBox.h"
#include "vcl/DBGrid.h"

#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <optional>
#include <unistd.h>

namespace {

using testdb::Backend;
using testdb::BackendName;
using testdb::Backends;

// A login of its own on the test server, whose password is nowhere in this process's
// environment (the test command's own password is), so that finding it anywhere means a leak.
class PgLogin {
public:
    PgLogin() {
        m_name = QStringLiteral("veltra_clave_%1_%2").arg(getpid()).arg(++s_count);
        password =
            QStringLiteral("Clave-%1-Ñu").arg(QRandomGenerator::global()->generate64(), 0, 36);
        Admin(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'").arg(m_name, password));
    }
    ~PgLogin() { Admin(QStringLiteral("DROP ROLE IF EXISTS %1").arg(m_name)); }
    void GrantReading(const testdb::PgDatabase& db) const {
        db.Exec(QStringLiteral("GRANT USAGE ON SCHEMA public TO %1; GRANT SELECT ON ALL TABLES IN "
                               "SCHEMA public TO %1")
                    .arg(m_name));
    }
    QString Name() const { return m_name; }
    QString password;

private:
    static void Admin(const QString& sql) {
        const QByteArray host = qgetenv("VELTRA_TEST_PG_HOST"),
                         port = qgetenv("VELTRA_TEST_PG_PORT");
        QByteArray admin = qgetenv("VELTRA_TEST_PG_ADMIN");
        if (admin.isEmpty())
            admin = "postgres";
        const char* keys[] = {"host", "port", "dbname", "user", nullptr};
        const char* values[] = {host.constData(), port.constData(), "postgres", admin.constData(),
                                nullptr};
        PGconn* conn = PQconnectdbParams(keys, values, 0);
        PQclear(PQexec(conn, sql.toUtf8().constData()));
        PQfinish(conn);
    }
    QString m_name;
    static inline int s_count = 0;
};

// Every form a text may take in a file or a buffer.
bool Holds(const QByteArray& bytes, const QString& secret) {
    const QByteArray utf16(reinterpret_cast<const char*>(secret.utf16()),
                           secret.size() * qsizetype(sizeof(char16_t)));
    return bytes.contains(secret.toUtf8()) || bytes.contains(rtl::ToWindows1252(secret)) ||
           bytes.contains(utf16);
}

class SecurityTest : public testing::TestWithParam<Backend> {
protected:
    bool IsPg() const { return GetParam() == Backend::Postgres; }
    QString Out(const QString& name) const { return QDir(dir->path()).filePath(name); }
    QStringList Errors() { return host.Dialogs().ErrorTexts(); }
    QStringList Messages() {
        QStringList texts;
        for (const auto& box : host.Dialogs().MessageBoxes())
            texts << box.Text;
        return texts;
    }
    void LoadWith(const QString& sql) {
        dir = testenv::NewTempDir();
        if (IsPg()) {
            pg.emplace(testdb::PostgresFromSchema(sql));
            session = testenv::PgSession(*pg);
        } else {
            database = testdb::SqliteFromSchema(dir->path(), sql);
            session = testenv::SqliteSession(database);
        }
    }
    void Journal(int report, const char* prototype = "") {
        host.ChooseReport(report);
        host.Type("EdtFecInic", "01/01/2024");
        host.Type("EdtFecFina", "31/01/2024");
        if (*prototype)
            host.Type("EdtCodProt", QString::fromLatin1(prototype));
        host.OpenPreview();
    }

    std::optional<PgLogin> login; // outlives the database, whose grants it holds
    testenv::ModuleHost host;
    testenv::Session session;
    std::unique_ptr<QTemporaryDir> dir;
    std::optional<testdb::PgDatabase> pg;
    QString database;
};

TEST_P(SecurityTest, ThePasswordGoesNowhere) {
    LoadWith(testenv::ReadText(testenv::ReferencePath("worked_examples.sql")));
    QString secret = QStringLiteral("Clave-Única-Sqlite-4Hb8");
    if (IsPg()) {
        login.emplace();
        login->GrantReading(*pg);
        session.user = login->Name();
        session.password = secret = login->password;
    } else {
        session.password = secret;
    }
    ASSERT_FALSE(
        Holds(QProcessEnvironment::systemEnvironment().toStringList().join('\n').toUtf8(), secret));
    ASSERT_NE(host.Load(session), nullptr);
    host.ShowMainForm();

    // A run that succeeds, one whose save fails, one that the server breaks off, a partner run.
    Journal(0, "5");
    host.Accept(Out("enero.csv"));
    testenv::WriteFile(Out("plano"), "x");
    Journal(0, "5");
    host.Accept(Out("plano/enero.csv"));
    Journal(0, "5");
    {
        testenv::AtItem cut(2, [&](QWidget&) {
            if (IsPg())
                pg->Query(QStringLiteral("SELECT pg_terminate_backend(pid, 5000) FROM "
                                         "pg_stat_activity WHERE usename = '%1'")
                              .arg(login->Name()));
            else
                testdb::SqliteExec(database, "DROP TABLE NM_NCMCO");
        });
        host.Accept(Out("cortado.csv"));
        EXPECT_TRUE(cut.Done());
    }
    host.ChooseReport(5);
    host.Accept(Out("terceros.csv"));
    ASSERT_EQ(Errors().size(), 2) << Errors().join('\n').toStdString();
    EXPECT_EQ(Messages().size(), 2);

    // A load with a wrong password, whose refusal names neither.
    const QString wrong = QStringLiteral("Clave-Equivocada-Ç3");
    QString refusal;
    if (IsPg()) {
        testenv::ModuleHost other;
        testenv::Session bad = session;
        bad.password = wrong;
        host.Unload();
        try {
            other.Load(bad);
        } catch (const std::exception& e) {
            refusal = rtl::ExceptionMessage(e);
        }
        EXPECT_FALSE(refusal.isEmpty());
        EXPECT_FALSE(refusal.contains(wrong));
    }

    QStringList shown{refusal};
    for (const auto& box : host.Dialogs().Boxes())
        shown << box.Text << box.Caption;
    for (const QString& text : shown)
        EXPECT_FALSE(text.contains(secret)) << text.toStdString();

    int files = 0;
    for (QDirIterator it(dir->path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString path = it.next();
        ++files;
        EXPECT_FALSE(Holds(testenv::ReadFile(path), secret)) << path.toStdString();
    }
    EXPECT_GE(files, 4); // the lines, the headers and the partner file at least

    // The host's command line, its environment, and what a child of it inherits.
    EXPECT_FALSE(Holds(testenv::ReadFile("/proc/self/cmdline"), secret));
    EXPECT_FALSE(
        Holds(QProcessEnvironment::systemEnvironment().toStringList().join('\n').toUtf8(), secret));
    QProcess child;
    child.start(QStringLiteral("/usr/bin/env"), {});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray inherited = child.readAllStandardOutput();
    EXPECT_TRUE(inherited.contains("PATH=")); // the child did print its environment
    EXPECT_FALSE(Holds(inherited, secret));
}

// Two companies with the same shape: accounts, keys, prototypes, processes and employees of the
// same codes, each company's texts marked with its name and its amounts apart. Company 2 has an
// account key for company 1's account, its own prototype 5 with another concept, and a contract
// for company 1's employee 101, so that a lookup that forgot the company would change a line.
const char* const kTwoCompanies = R"SQL(
INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR) VALUES (1, 'EMPRESA UNO'), (2, 'EMPRESA DOS');
INSERT INTO NM_NCIPR (COD_EMPR, COD_IPRO, NOM_IPRO) VALUES (1, 1, 'PROCESO UNO'), (2, 1, 'PROCESO DOS');
INSERT INTO NM_TPROT (COD_EMPR, COD_PROT, NOM_PROT) VALUES (1, 5, 'PROTO UNO'), (2, 5, 'PROTO DOS');
INSERT INTO NM_PROTO (COD_EMPR, COD_PROT, COD_CONC) VALUES (1, 5, 900), (2, 5, 10);
INSERT INTO NM_NCMOV (COD_EMPR, COD_CONT, FEC_PROC, COD_IPRO, COD_CONC, COD_CUEN, TIP_CONT,
                      VAL_TRAN, NAT_TRAN, COD_TREL, CCO_RELA, CAM_RELA) VALUES
  (1, 3, '2024-01-31 00:00:00', 1, 10, 'UNO-N10', 'N', 101, 'D', 'TREL-UNO', 'CC-UNO', 'UNO'),
  (1, 3, '2024-01-31 00:00:00', 1, 900, 'UNO-N900', 'N', 102, 'D', 'TREL-UNO', 'CC-UNO', 'UNO'),
  (1, 3, '2024-01-31 00:00:00', 1, 20, 'UNO-A', 'A', 103, 'D', 'TREL-UNO', 'CC-UNO', 'UNO'),
  (1, 3, '2024-01-31 00:00:00', 1, 20, 'UNO-S', 'S', 104, 'D', 'TREL-UNO', 'CC-UNO', 'UNO'),
  (1, 3, '2024-01-31 00:00:00', 1, 20, 'UNO-P', 'P', 105, 'D', 'TREL-UNO', 'CC-UNO', 'UNO'),
  (1, 3, '2024-01-31 00:00:00', 1, 20, 'UNO-O', 'O', 106, 'D', 'TREL-UNO', 'CC-UNO', 'UNO'),
  (2, 3, '2024-01-31 00:00:00', 1, 10, 'DOS-N10', 'N', 7201, 'D', 'TREL-DOS', 'CC-DOS', 'DOS'),
  (2, 3, '2024-01-31 00:00:00', 1, 900, 'DOS-N900', 'N', 7202, 'D', 'TREL-DOS', 'CC-DOS', 'DOS'),
  (2, 3, '2024-01-31 00:00:00', 1, 20, 'DOS-A', 'A', 7203, 'D', 'TREL-DOS', 'CC-DOS', 'DOS'),
  (2, 3, '2024-01-31 00:00:00', 1, 20, 'DOS-S', 'S', 7204, 'D', 'TREL-DOS', 'CC-DOS', 'DOS'),
  (2, 3, '2024-01-31 00:00:00', 1, 20, 'DOS-P', 'P', 7205, 'D', 'TREL-DOS', 'CC-DOS', 'DOS'),
  (2, 3, '2024-01-31 00:00:00', 1, 20, 'DOS-O', 'O', 7206, 'D', 'TREL-DOS', 'CC-DOS', 'DOS');
INSERT INTO NM_NCMCO (COD_EMPR, COD_CONT, COD_CUEN, COD_CLAV) VALUES
  (1, 3, 'UNO-N10', '10'), (2, 3, 'UNO-N10', '99'), (2, 3, 'DOS-N10', '10'), (1, 3, 'DOS-N10', '99');
INSERT INTO GN_PAISE (COD_PAIS, NOM_PAIS) VALUES (1, 'COLOMBIA');
INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, NOM_EMPL, APE_EMPL, DIR_RESI, PAI_RESI, DTO_RESI,
                      MPI_RESI, EEE_MAIL, TEL_FAXI, TEL_RESI, TEL_TRAB) VALUES
  (1, 101, 'ANA', 'UNO', 'CALLE UNO', 1, 5, 1, '', '', '', ''),
  (2, 101, 'MARIO', 'DOS', 'CALLE DOS', 1, 5, 1, '', '', '', ''),
  (2, 201, 'LUIS', 'DOS', 'CALLE DOS', 1, 5, 1, '', '', '', '');
INSERT INTO NM_CONTR (COD_EMPR, COD_EMPL, FEC_INGR) VALUES
  (1, 101, '2024-01-10 00:00:00'), (2, 101, '2024-01-11 00:00:00'), (2, 201, '2024-01-12 00:00:00');
INSERT INTO GN_TERCE (COD_EMPR, COD_TERC, DIG_VERI) VALUES (1, 101, 1), (2, 101, 2), (2, 201, 3);
)SQL";

TEST_P(SecurityTest, ARunForOneCompanyWritesNothingOfAnother) {
    LoadWith(QString::fromLatin1(kTwoCompanies));
    ASSERT_NE(host.Load(session), nullptr);
    host.ShowMainForm();
    struct Company {
        int code;
        const char* own;
        const char* other;
        const char* otherAmount; // the first digit of the other company's amounts
    };
    struct Run {
        const char* name;
        int report;
        const char* prototype;
        int lines; // data lines (rows for the partner file)
        const char* firstAccount;
    };
    const Run runs[] = {
        {"nomina", 0, "5", 1, nullptr},      {"terceros", 1, "5", 1, nullptr},
        {"parafiscales", 2, "", 1, nullptr}, {"seguridad", 3, "", 1, nullptr},
        {"provisiones", 4, "", 1, nullptr},  {"registro", 5, "", 0, nullptr},
    };
    int n = 0;
    for (const Company& company : {Company{1, "UNO", "DOS", "7"}, Company{2, "DOS", "UNO", "1"}}) {
        SCOPED_TRACE(company.own);
        if (company.code == 2) {
            auto* companies = host.Find<vcl::TComboBox>(QStringLiteral("cmbEmpresa"));
            companies->SetItemIndex(1);
            companies->Change();
        }
        for (const Run& r : runs) {
            SCOPED_TRACE(r.name);
            const QString file = Out(QStringLiteral("run%1.csv").arg(++n));
            if (r.report == 5) {
                host.ChooseReport(5);
                host.Type("EdtFecInic", "01/01/2024");
                host.Type("EdtFecFina", "31/01/2024");
            } else {
                Journal(r.report, r.prototype);
                // The preview, too, is the company's own.
                const int previewRows =
                    host.Find<vcl::TDBGrid>(QStringLiteral("DBGrid1"))->model()->rowCount();
                EXPECT_EQ(previewRows, 6);
            }
            host.Accept(file);
            ASSERT_TRUE(Errors().isEmpty()) << Errors().join('\n').toStdString();
            const QString text = rtl::FromWindows1252(testenv::ReadFile(file));
            QStringList lines = text.split(QStringLiteral("\r\n"));
            lines.removeLast();
            const int rows = int(lines.size()) - 2;
            // Company 2 hired two in January, company 1 one.
            const int expected = r.report == 5 ? (company.code == 1 ? 1 : 2) : r.lines;
            EXPECT_EQ(rows, expected) << text.toStdString();
            EXPECT_FALSE(text.contains(QLatin1String(company.other))) << text.toStdString();
            for (qsizetype i = 2; i < lines.size(); ++i) {
                EXPECT_TRUE(lines[i].contains(QLatin1String(company.own)))
                    << lines[i].toStdString();
                if (r.report != 5) {
                    const QStringList cells = lines[i].split(u',');
                    const QString amount = cells.value(5);
                    EXPECT_FALSE(amount.startsWith(QLatin1String(company.otherAmount)))
                        << lines[i].toStdString();
                }
            }
            if (r.report == 0 || r.report == 1) {
                // "Nómina" keeps the concepts outside the company's own prototype, "Terceros"
                // those inside; either line has the company's own account key, which is no 99.
                const bool outside = r.report == 0;
                const QString own = QLatin1String(company.own);
                const QString kept = (company.code == 1) == outside ? own + "-N10" : own + "-N900";
                EXPECT_TRUE(lines.value(2).startsWith("1,1," + kept + u',' + kept + u','))
                    << lines.value(2).toStdString();
            }
            if (r.report != 5) {
                const QString header = rtl::FromWindows1252(
                    testenv::ReadFile(Out(QStringLiteral("ENCABEZADO_run%1.csv").arg(n))));
                EXPECT_TRUE(header.contains(QStringLiteral("INTERFAZ PROCESO ") +
                                            QLatin1String(company.own)))
                    << header.toStdString();
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, SecurityTest, testing::ValuesIn(Backends()), BackendName);

} // namespace
