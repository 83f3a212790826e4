// nmirbto-demo-db: writes the demo payroll database, to a SQLite file or into PostgreSQL.
#include "DemoOptions.h"
#include "DemoPayroll.h"
#include "DemoSchema.h"
#include "PostgresLoader.h"
#include "SqliteLoader.h"

#include "os/Console.h"
#include "rtl/Errors.h"

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Exit code 2 means the options were refused, 1 that building the database failed, and 0 a
// finished build or the help or version text. Options are parsed before any row is generated, so a
// mistyped command writes nothing.
int main(int argc, char** argv) {
    os::PrepareConsoleOutput();
    QCoreApplication app(argc, argv);
    demodb::TDemoOptions options;
    try {
        // QCoreApplication supplies the arguments as QStrings, and mid(1) drops the program name.
        options = demodb::ParseOptions(app.arguments().mid(1));
    } catch (const rtl::Exception& e) {
        std::fprintf(stderr, "nmirbto-demo-db: %s\n(--help muestra las opciones)\n", e.what());
        return 2;
    }
    if (options.help) {
        std::fputs(demodb::HelpText().toUtf8().constData(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("nmirbto-demo-db %s\n", NMIRBTO_VERSION);
        return 0;
    }
    // As the hosts read it: taken out of the environment at once, the bytes overwritten where
    // they are, so that neither a child nor /proc/<pid>/environ shows it.
    if (char* value = std::getenv("VELTRA_PG_PASSWORD")) {
        // The copy has to come first, because getenv points into the environment itself and the
        // next line zeroes those bytes. The variable is removed last, since the pointer may no
        // longer be valid afterwards.
        options.pg.password = value;
        std::memset(value, 0, std::strlen(value));
        qunsetenv("VELTRA_PG_PASSWORD");
    }
    try {
        const auto start = std::chrono::steady_clock::now();
        // One payroll object feeds whichever loader is chosen and keeps the counts that the report
        // below prints, so it is declared outside the two branches.
        demodb::TDemoPayroll payroll(options.settings);
        std::string target;
        if (options.postgresql) {
            demodb::TPostgresLoader loader(options.pg, options.force,
                                           demodb::LoadSchema(options.schemaDir, "postgresql.sql"));
            payroll.Write(loader);
            loader.Finish();
            target =
                "PostgreSQL " + (options.pg.database.empty() ? std::string("(base por omisión)")
                                                             : options.pg.database);
        } else {
            demodb::TSqliteLoader loader(options.sqlitePath, options.force,
                                         demodb::LoadSchema(options.schemaDir, "sqlite.sql"));
            payroll.Write(loader);
            // An exception in Write skips this call, and then no database appears under the
            // requested path.
            loader.Finish();
            target = options.sqlitePath;
        }
        // The time covers reading the schema, generating the rows and the loader's Finish.
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!options.quiet) {
            std::printf(
                "%s: empresa 1 %d empleados (%d contratados en los meses), empresa 2 %d (%d)\n",
                target.c_str(), payroll.Employees(1), payroll.Hires(1), payroll.Employees(2),
                payroll.Hires(2));
            for (const auto& [table, rows] : payroll.Counts())
                std::printf("  %-9s %12lld\n", table.c_str(), static_cast<long long>(rows));
            std::printf("  %.2f s\n", seconds);
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "nmirbto-demo-db: %s\n", e.what());
        return 1;
    }
}
