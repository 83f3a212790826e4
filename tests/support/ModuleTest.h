#pragma once
// What the end-to-end fixtures that hold the module share: the module host, and the texts of the
// boxes it showed. Base is testing::Test, or testenv::BackendTest for a test on both engines.
#include "support/BackendTest.h"
#include "support/DemoDatabase.h"
#include "support/FileCompare.h"
#include "support/ModuleHost.h"
#include "support/TestDatabase.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace testenv {

template <class Base> class ModuleFixture : public Base {
protected:
    // The texts of the message boxes and of the error boxes so far.
    QStringList Messages() const { return host.Messages(); }
    QStringList Errors() const { return host.Dialogs().ErrorTexts(); }

    ModuleHost host;
};

// The module on the test's database of the engine: the session that names it, the load and the
// main window shown.
class ModuleTest : public ModuleFixture<BackendTest> {
protected:
    void LoadModule(const QString& sql, int company = 1) {
        MakeDatabase(sql);
        session = ModuleSession(company);
        ASSERT_NE(host.Load(session), nullptr);
        host.ShowMainForm();
    }

    Session session;
};

// The main window shown on a SQLite database of the worked examples, with extraSql after them:
// where the tests of the window itself start. The folder holds the database and what a run writes.
class WorkedExampleWindow : public ModuleFixture<testing::Test> {
protected:
    void LoadWorkedExample(const QString& extraSql = {}) {
        dir = NewTempDir();
        database = testdb::SqliteFromSchema(dir->path(), WorkedExampleSql() + extraSql);
        ASSERT_NE(host.Load(SqliteSession(database)), nullptr);
        host.ShowMainForm();
    }
    QString Out(const QString& name) const { return QDir(dir->path()).filePath(name); }

    std::unique_ptr<QTemporaryDir> dir;
    QString database;
};

// The main window shown on a demo payroll that nmirbto-demo-db makes once for the suite: the
// suite's SetUpTestSuite calls MakeDemo with the generator's arguments. Each test has a folder of
// its own for what it writes.
class DemoWindow : public ModuleFixture<testing::Test> {
protected:
    static void MakeDemo(const QStringList& args) {
        demoDir = NewTempDir();
        demo = QDir(demoDir->path()).filePath(QStringLiteral("demo.sqlite"));
        ASSERT_TRUE(DemoDatabase(demo, args));
    }
    static void TearDownTestSuite() { demoDir.reset(); }

    void SetUp() override {
        form = host.Load(SqliteSession(demo, 1));
        ASSERT_NE(form, nullptr);
        host.ShowMainForm();
    }
    QString Out(const QString& name) const { return QDir(work->path()).filePath(name); }

    static inline std::unique_ptr<QTemporaryDir> demoDir;
    static inline QString demo;
    QWidget* form = nullptr;
    std::unique_ptr<QTemporaryDir> work = NewTempDir();
};

} // namespace testenv
