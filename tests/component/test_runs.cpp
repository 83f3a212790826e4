// The journal and partner runs without the main form: driven only by their parameters, the data
// module's datasets, a save answer, a progress window from a factory and a closing box, on SQLite
// and on the test command's PostgreSQL server; the files against the end-to-end references.
#include "data/DNmIRbto.h"
#include "journal/JournalRun.h"
#include "journal/ReportTypes.h"
#include "partners/PartnerRun.h"
#include "progress/UINFOP50.h"
#include "rtl/DateTime.h"
#include "rtl/Errors.h"
#include "support/BackendTest.h"
#include "support/Backends.h"
#include "support/FileCompare.h"
#include "support/TestDatabase.h"
#include "support/TestEnv.h"
#include "vcl/Application.h"
#include "vcl/Form.h"
#include "vcl/ScriptedDialogs.h"
#include "veltra/SDCOMConnection.h"
#include "veltra/SessionGlobals.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

using testdb::Backend;

class Runs : public testenv::BackendTest {
protected:
    void TearDown() override {
        vcl::Application().SetTag(savedTag);
        EXPECT_TRUE(dialogs->Boxes().isEmpty()) << "an error box was shown";
    }

    // A database from the fixture, named to the session globals as the load entry names it, and
    // the data module on a connection to it; the process names of company 1 open, as the form
    // opens them when the company is announced.
    void Connect(const char* fixture) {
        data.reset();
        connection.reset();
        MakeDatabase(testenv::ReadText(testenv::ReferencePath(QString::fromLatin1(fixture))));
        NameInSessionGlobals();
        vcl::Application().SetTag(1);
        connection = std::make_unique<veltra::SDCOMConnection>();
        connection->SetServerName(testenv::kServerName);
        data = std::make_unique<TDtmNmIRbto>();
        data->SetRemoteServer(connection.get());
        data->QryNmNcipr->ParamByName(QStringLiteral("P_COD_EMPR")).SetAsInteger(1);
        data->QryNmNcipr->Open();
    }

    // The form's part: the save answer (empty: cancel), the progress window, the closing box.
    run::RunHost Host(const QString& saveAs) {
        run::RunHost host;
        host.chooseFile = [this, saveAs](QString& fileName) {
            ++dialogsShown;
            fileName = saveAs;
            return !saveAs.isEmpty();
        };
        host.createProgress = [this] {
            window = vcl::Create<TFrmInfoP50>(&owner);
            return run::ProgressHandle(window.data());
        };
        host.informEnd = [this](const QString& text) { closingTexts << text; };
        if (GetParam() == Backend::Sqlite)
            host.sessionDatabase = gStParSrv;
        return host;
    }
    journal::RunContext Journal(const QString& saveAs) {
        journal::RunContext context;
        context.preview = data->QryNmIRbto;
        context.summary = data->QryNmNcmov;
        context.accountKeys = data->QryNmNcmco;
        context.host = Host(saveAs);
        context.showResult = [this](const journal::RunResult& r) { journalResults.push_back(r); };
        return context;
    }

    std::shared_ptr<vcl::ScriptedDialogs> dialogs = std::make_shared<vcl::ScriptedDialogs>();
    vcl::TDialogsScope scope{dialogs};
    int32_t savedTag = vcl::Application().Tag();
    std::unique_ptr<veltra::SDCOMConnection> connection;
    std::unique_ptr<TDtmNmIRbto> data;
    vcl::TForm owner;

    int dialogsShown = 0;
    QPointer<TFrmInfoP50> window;
    QStringList closingTexts;
    std::vector<journal::RunResult> journalResults;
};

journal::RunParameters February(int reportType, int codProt = 0) {
    journal::RunParameters params;
    params.reportType = reportType;
    if (const journal::ReportType* type = journal::ReportTypeAt(reportType))
        params.reportCaption = QString::fromUtf8(type->caption);
    params.fecInic = rtl::EncodeDate(2024, 2, 1);
    params.fecFina = rtl::EncodeDate(2024, 2, 29);
    params.codProt = codProt;
    params.company = 1;
    return params;
}

// The run composes its summary from what it is given: the type, the prototype, the dates and
// the preview's condition, never from a window; its result, the closed datasets and the freed
// window are the closing steps'.
TEST_P(Runs, AJournalRunComposesAndWritesFromItsParameters) {
    struct Case {
        const char* name;
        const char* fixture;
        journal::RunParameters params;
        const char* condition; // appended to the preview's statement, as the query-by-example does
        const char* lines;
        const char* header;
        long long lineCount;
        const char* message;
    };
    journal::RunParameters january = February(journal::kNomina, 5);
    january.fecInic = rtl::EncodeDate(2024, 1, 1);
    january.fecFina = rtl::EncodeDate(2024, 1, 31);
    const Case cases[] = {
        {"nomina, the worked example", "worked_examples.sql", january, "", "worked_lines.csv",
         "worked_header.csv", 2, "Interfaz Nómina generada exitosamente"},
        {"terceros keeps the prototype's concepts", "coverage.sql", February(journal::kTerceros, 7),
         "", "cov_terceros_lines.csv", "cov_header_liquidacion.csv", -1,
         "Interfaz Terceros generada exitosamente"},
        {"the preview's condition carried over", "coverage.sql", February(journal::kNomina, 7),
         " AND (COD_CUEN LIKE '5105%')", "cov_nomina_filtered_lines.csv",
         "cov_header_liquidacion.csv", -1, "Interfaz Nómina generada exitosamente"},
        {"parafiscales", "coverage.sql", February(journal::kParafiscales), "",
         "cov_parafiscales_lines.csv", "cov_header_prima.csv", -1,
         "Interfaz Parafiscales generada exitosamente"},
        {"no report type keeps every accounting type", "coverage.sql", February(-1), "",
         "cov_sin_tipo_lines.csv", nullptr, -1, "Interfaz generada exitosamente"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Connect(c.fixture);
        journalResults.clear();
        closingTexts.clear();
        if (*c.condition)
            data->QryNmIRbto->SetCommandText(data->QryNmIRbto->CommandText() +
                                             QString::fromLatin1(c.condition));
        journal::JournalRun run(Journal(Out("run.csv")), c.params);
        run.Run();

        EXPECT_TRUE(testenv::SameBytes(Out("run.csv"), QString::fromLatin1(c.lines)));
        if (c.header) {
            EXPECT_TRUE(
                testenv::SameBytes(Out("ENCABEZADO_run.csv"), QString::fromLatin1(c.header)));
        }
        EXPECT_EQ(closingTexts, QStringList{QString::fromUtf8(c.message)});
        ASSERT_EQ(journalResults.size(), 1u) << "the result is shown once";
        const journal::RunResult& shown = journalResults[0];
        EXPECT_TRUE(shown.linesSaved);
        EXPECT_FALSE(shown.stopped);
        EXPECT_EQ(shown.headerFile, Out("ENCABEZADO_run.csv"));
        EXPECT_EQ(shown.lines, run.Result().lines);
        if (c.lineCount >= 0) {
            EXPECT_EQ(shown.lines, c.lineCount);
        }
        EXPECT_TRUE(window.isNull()) << "the window outlives its run";
        EXPECT_FALSE(data->QryNmNcmov->Active());
        EXPECT_FALSE(data->QryNmIRbto->Active());
    }
}

// What ends a journal run before its window: the empty result before any dialog, a cancel before
// the names are looked at, a name that may not be written before the window. Nothing is written,
// the closing steps do not run and the summary stays open.
TEST_P(Runs, WhatEndsAJournalRunBeforeItsWindow) {
    enum class Answer { File, Cancel, Database };
    struct Case {
        const char* name;
        journal::RunParameters params;
        Answer answer;
        int dialogs;
    };
    const Case cases[] = {
        {"an empty result", February(journal::kTerceros, 8), Answer::File, 0},
        {"a cancelled dialog", February(journal::kParafiscales), Answer::Cancel, 1},
        {"the session's database as the name", February(journal::kParafiscales), Answer::Database,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.answer == Answer::Database && GetParam() == Backend::Postgres)
            continue; // a PostgreSQL session has no database file
        Connect("coverage.sql");
        dialogsShown = 0;
        journalResults.clear();
        closingTexts.clear();
        const QStringList before = QDir(dir->path()).entryList(QDir::Files);
        const QString saveAs = c.answer == Answer::Cancel     ? QString()
                               : c.answer == Answer::Database ? gStParSrv
                                                              : Out("run.csv");
        QString error;
        try {
            journal::JournalRun(Journal(saveAs), c.params).Run();
        } catch (const rtl::Exception& e) {
            error = e.Message();
        }
        switch (c.answer) {
        case Answer::File:
            EXPECT_EQ(error, journal::EmptyResultMessage());
            break;
        case Answer::Cancel:
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
            break;
        case Answer::Database:
            EXPECT_TRUE(error.contains(gStParSrv)) << error.toStdString();
            break;
        }
        EXPECT_EQ(dialogsShown, c.dialogs);
        EXPECT_TRUE(window.isNull()) << "a window was made";
        EXPECT_TRUE(journalResults.empty());
        EXPECT_TRUE(closingTexts.isEmpty());
        EXPECT_TRUE(data->QryNmNcmov->Active());
        EXPECT_EQ(QDir(dir->path()).entryList(QDir::Files), before);
    }
}

TEST_P(Runs, APartnerRunWritesFromItsParameters) {
    Connect("worked_examples.sql");
    partners::RunContext context;
    context.employees = data->QryRegTerc;
    context.contracts = data->QryValContr;
    context.municipality = data->QryGnDivip;
    context.related = data->QryGnRelDP;
    int held = 0;
    context.holdRead = [&] { ++held; };
    context.releaseRead = [&] { --held; };
    context.host = Host(Out("terceros-sap.csv"));
    std::vector<partners::RunResult> results;
    context.showResult = [&](const partners::RunResult& r) { results.push_back(r); };
    partners::RunParameters params;
    params.fecInic = rtl::EncodeDate(2024, 1, 1);
    params.fecFina = rtl::EncodeDate(2024, 1, 31);
    params.company = 1;
    partners::PartnerRun(std::move(context), params).Run();

    EXPECT_TRUE(testenv::SameBytes(Out("terceros-sap.csv"), "worked_partners.csv"));
    EXPECT_EQ(closingTexts, QStringList{"Registro de terceros SAP creado exitosamente"});
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].saved);
    EXPECT_EQ(results[0].rows, 1);
    EXPECT_EQ(held, 0) << "the read is held past the run";
    EXPECT_TRUE(window.isNull()) << "the window outlives its run";
    EXPECT_FALSE(data->QryRegTerc->Active());
}

INSTANTIATE_TEST_SUITE_P(Backends, Runs, testing::ValuesIn(testdb::Backends()),
                         testdb::BackendName);

} // namespace
