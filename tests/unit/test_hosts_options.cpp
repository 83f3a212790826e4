// The hosts' command lines: the session both hosts hand to the module, veltra-host's modes and
// nmirbto-export's run, with the refusals a person gets for a command line that cannot run.
#include "DesktopOptions.h"
#include "ExportOptions.h"
#include "os/UserFolders.h"

#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The split neither trims nor drops empty parts, so "--params|   " keeps its three blanks as a
// value. A value that itself holds a '|' can't be written this way.
QStringList Words(const QString& line) {
    // '|' separates the words, so that a value may hold blanks.
    return line.split(u'|');
}

// Runs parse and gives the usage error's message, or an empty text when it passed.
QString UsageMessage(const std::function<void()>& parse) {
    // Only a usage error is turned into text. Another exception passes through, and GoogleTest
    // reports it as a failure of the test that called the helper.
    try {
        parse();
    } catch (const hosts::UsageError& e) {
        return e.Message();
    }
    return {};
}

// For sqlite the file name becomes the session's server and the alias stays empty. For postgresql
// the server is host and port joined by a colon, and the alias is the database name.
TEST(HostsSessionOptions, TheSessionHandedToTheModule) {
    // An empty text in a row means that the session's field must stay empty, not that it goes
    // unchecked.
    struct Row {
        const char* name;
        const char* args;
        const char *protocol, *server, *alias, *user, *company, *params, *module;
    };
    // A port may come from its own option or inside the host: "db.local" with 5433 gives
    // "db.local:5433", and "db.local:6000" stays as it is. The company is read as a number, so
    // "007" comes out as "7". The params are not read at all: blanks and even "--company=3" pass
    // through, and the company stays empty.
    const Row rows[] = {
        {"sqlite file", "--db|/data/nomina.sqlite", "sqlite", "/data/nomina.sqlite", "", "", "", "",
         ""},
        {"value after =", "--db=/data/a b.sqlite", "sqlite", "/data/a b.sqlite", "", "", "", "",
         ""},
        {"postgresql with port option",
         "--pg-host|db.local|--pg-port|5433|--pg-db|nomina|--pg-user|contab", "postgresql",
         "db.local:5433", "nomina", "contab", "", "", ""},
        {"port inside the host", "--pg-host|db.local:6000|--pg-db|nomina", "postgresql",
         "db.local:6000", "nomina", "", "", "", ""},
        {"socket folder and port", "--pg-host|/tmp/pg sock|--pg-port|5432|--pg-db|n", "postgresql",
         "/tmp/pg sock:5432", "n", "", "", "", ""},
        {"bracketed v6 address", "--pg-host|[::1]|--pg-port|5432|--pg-db|n", "postgresql",
         "[::1]:5432", "n", "", "", "", ""},
        {"company as a number", "--db|x|--company|007", "sqlite", "x", "", "", "7", "", ""},
        {"blank params reach the module as they are", "--db|x|--params|   ", "sqlite", "x", "", "",
         "", "   ", ""},
        {"params that look like options", "--db|x|--params|--company=3", "sqlite", "x", "", "", "",
         "--company=3", ""},
        {"Qt's options are left to Qt", "-platform|offscreen|--db|x|--style=fusion|-reverse",
         "sqlite", "x", "", "", "", "", ""},
        {"module path", "--db|x|--module|/opt/m/CNmIRbto.odvl", "sqlite", "x", "", "", "", "",
         "/opt/m/CNmIRbto.odvl"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        hosts::DesktopOptions o;
        // The lambda assigns to o because UsageMessage takes a function without a result. A
        // refusal stops the test here, since the checks below would then compare a default
        // session. The message is compared as std::string so that GoogleTest prints it as readable
        // text.
        ASSERT_EQ(
            UsageMessage([&] { o = hosts::ParseDesktopOptions(Words(r.args)); }).toStdString(), "");
        EXPECT_EQ(o.session.protocol, QString::fromUtf8(r.protocol));
        EXPECT_EQ(o.session.server, QString::fromUtf8(r.server));
        EXPECT_EQ(o.session.alias, QString::fromUtf8(r.alias));
        EXPECT_EQ(o.session.user, QString::fromUtf8(r.user));
        EXPECT_EQ(o.session.company, QString::fromUtf8(r.company));
        EXPECT_EQ(o.session.params, QString::fromUtf8(r.params));
        EXPECT_EQ(o.session.modulePath, QString::fromUtf8(r.module));
        // The table has no column for this one: a postgresql session asks for a password and a
        // sqlite one doesn't.
        EXPECT_EQ(o.session.NeedsPassword(), QString::fromUtf8(r.protocol) == "postgresql");
    }
}

// Each row is compared with a part of the message that names the cause, so a line refused for some
// other reason fails too.
TEST(HostsSessionOptions, CommandLinesThatCannotRun) {
    struct Row {
        const char* name;
        const char* args;
        const char* message; // a part of the message
    };
    // Ports 0 and 65536 lie just outside the valid range of 1 to 65535. "--db" at the end of the
    // line has no value, while "--db=" has an empty one, and the two get different messages. A
    // password is refused both with a value and without one, and its message takes precedence over
    // that of a missing value.
    const Row rows[] = {
        {"both engines", "--db|x|--pg-db|n", "se excluyen"},
        {"postgresql without host", "--pg-db|n", "falta --pg-host"},
        {"postgresql without database", "--pg-host|h", "falta --pg-db"},
        {"port twice", "--pg-host|h:6000|--pg-port|6001|--pg-db|n", "el puerto aparece dos veces"},
        {"port zero", "--pg-host|h|--pg-port|0|--pg-db|n", "--pg-port lleva un número de puerto"},
        {"port too large", "--pg-host|h|--pg-port|65536|--pg-db|n",
         "--pg-port lleva un número de puerto"},
        {"port with letters", "--pg-host|h|--pg-port|54a|--pg-db|n",
         "--pg-port lleva un número de puerto"},
        {"password on the command line", "--pg-host|h|--pg-db|n|--pg-password|secret",
         "nunca se toma de la línea de órdenes"},
        {"password option without value", "--db|x|--password",
         "nunca se toma de la línea de órdenes"},
        {"company not a number", "--db|x|--company|uno", "--company lleva un código de empresa"},
        {"option twice", "--db|a|--db|b", "--db aparece más de una vez"},
        {"value missing at the end", "--db", "--db necesita un valor"},
        {"empty file name", "--db=", "--db necesita un nombre de archivo"},
        {"unknown option", "--db|x|--frobnicate", "opción desconocida '--frobnicate'"},
        {"a stray word", "--db|x|nomina.sqlite", "argumento inesperado 'nomina.sqlite'"},
        {"a lone double dash", "--db|x|--", "argumento inesperado '--'"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The parsed options are dropped. A line that passes gives an empty message, which
        // contains none of the expected texts, so the row fails.
        const QString message = UsageMessage([&] { hosts::ParseDesktopOptions(Words(r.args)); });
        EXPECT_TRUE(message.contains(QString::fromUtf8(r.message))) << message.toStdString();
    }
}

TEST(HostsDesktopOptions, ModesAndHelp) {
    // --check and --screenshot are separate modes: setting one must leave the other at its
    // default.
    const auto check = hosts::ParseDesktopOptions(Words("--db|x|--check"));
    EXPECT_TRUE(check.check);
    EXPECT_TRUE(check.screenshot.isEmpty());
    const auto shot = hosts::ParseDesktopOptions(Words("--db|x|--screenshot|/tmp/w.png"));
    EXPECT_FALSE(shot.check);
    EXPECT_EQ(shot.screenshot, "/tmp/w.png");
    // Without a database the stored connection gives it; the command line's company still counts.
    const auto stored = hosts::ParseDesktopOptions(Words("--company|3"));
    EXPECT_FALSE(stored.session.HasDatabase());
    EXPECT_EQ(stored.session.company, "3");
    // The export host also accepts a line without a database at this stage, provided that the
    // report and the output are given.
    EXPECT_FALSE(hosts::ParseExportOptions(Words("--report|parafiscales|--out|o.csv"))
                     .session.HasDatabase());
    EXPECT_TRUE(hosts::ParseDesktopOptions(Words("--connect")).connect);
    // --connect opens a dialog, so it can't be combined with --check.
    EXPECT_TRUE(UsageMessage([] {
                    hosts::ParseDesktopOptions(Words("--connect|--check"));
                }).contains("--connect abre un diálogo"));
    // Help needs no session, whatever else the line holds.
    EXPECT_TRUE(hosts::ParseDesktopOptions(Words("--help")).help);
    // The "x" is no company code and would be refused without -h. Help lifts such checks on
    // values, but not the one for unknown options, as the table in EachWordAsBothHostsReadIt
    // shows.
    EXPECT_TRUE(hosts::ParseDesktopOptions(Words("-h|--company|x")).help);

    // A switch refuses a value even if it reads like a yes.
    EXPECT_TRUE(UsageMessage([] {
                    hosts::ParseDesktopOptions(Words("--db|x|--check=yes"));
                }).contains("--check no lleva valor"));
    EXPECT_TRUE(UsageMessage([] {
                    hosts::ParseDesktopOptions(Words("--db|x|--check|--screenshot|a.png"));
                }).contains("se excluyen"));
    // --report belongs to nmirbto-export alone, so the desktop host must treat it as unknown.
    EXPECT_TRUE(UsageMessage([] {
                    hosts::ParseDesktopOptions(Words("--db|x|--report|nomina"));
                }).contains("opción desconocida '--report'"));
}

// Both helps as command-line tools are expected to read: a usage line, the options in groups,
// examples and the exit statuses, in 79 columns of a terminal.
TEST(HostsHelp, FollowsTheUsualConventions) {
    struct Row {
        const char* name;
        QString text;
        // The first part must open the text; the others may stand anywhere in it, in whatever
        // order.
        QStringList parts;
    };
    // The blanks around the 3 are part of the search, so a 3 inside a longer number or a word
    // doesn't count.
    const Row rows[] = {
        {"veltra-host",
         hosts::DesktopUsage(),
         {"Uso: veltra-host ", "Sesión", "Modos:", "Ejemplos:", "Estado de salida:", "--version"}},
        {"nmirbto-export",
         hosts::ExportUsage(),
         {"Uso: nmirbto-export ", "Sesión", "Reporte:", "Salida:", "Ejemplos:", "Entorno:",
          "Estado de salida:", "  3  ", "--version"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_TRUE(r.text.startsWith(r.parts[0]));
        for (const QString& part : r.parts)
            EXPECT_TRUE(r.text.contains(part)) << part.toStdString();
        // QString::size counts UTF-16 units, so the "ó" of "Sesión" counts as one column.
        // Measuring the UTF-8 bytes would count it twice and reject lines that fit.
        for (const QString& line : r.text.split(u'\n'))
            EXPECT_LE(line.size(), 79) << line.toStdString();
    }
    // As with help, --version needs no database, and in the export host no report or output
    // either.
    EXPECT_TRUE(hosts::ParseDesktopOptions(Words("--version")).version);
    EXPECT_TRUE(hosts::ParseExportOptions(Words("--version")).version);
}

TEST(HostsExportOptions, TheRunAsAsked) {
    struct Row {
        const char* name;
        const char* args;
        const char* report; // short name
        // Empty braces give a null QDate, which stands for a date that was not asked for.
        QDate from, to;
        const char* prototype;
        int filters;
        bool quiet;
    };
    // A report is found by its short name or by its caption, whatever the case: "Nómina" gives
    // nomina and "SEGURIDAD SOCIAL" gives seguridad-social. February 29 is accepted for 2024, a
    // leap year. --filter may be repeated, and two of them give two conditions.
    const Row rows[] = {
        {"journal without prototype",
         "--db|x|--report|parafiscales|--out|p.csv",
         "parafiscales",
         {},
         {},
         "",
         0,
         false},
        {"caption with its accent",
         "--db|x|--report|Nómina|--prototype|12|--out|n.csv",
         "nomina",
         {},
         {},
         "12",
         0,
         false},
        {"caption in another case",
         "--db|x|--report|SEGURIDAD SOCIAL|--out|s.csv",
         "seguridad-social",
         {},
         {},
         "",
         0,
         false},
        {"name in another case",
         "--db|x|--report|Registro-Terceros|--out|r.csv",
         "registro-terceros",
         {},
         {},
         "",
         0,
         false},
        {"dates of a leap February",
         "--db|x|--report|provisiones|--from|2024-02-01|--to|2024-02-29|--out|p.csv", "provisiones",
         QDate(2024, 2, 1), QDate(2024, 2, 29), "", 0, false},
        {"filters and quiet",
         "--db|x|--report|terceros|--prototype|3|--filter|COD_CUEN begins 23|--filter|VAL_TRAN>0|"
         "--quiet|--out|t.csv",
         "terceros",
         {},
         {},
         "3",
         2,
         true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        hosts::ExportOptions o;
        ASSERT_EQ(UsageMessage([&] { o = hosts::ParseExportOptions(Words(r.args)); }).toStdString(),
                  "");
        // The next line reads through this pointer, so a null one has to stop the test.
        ASSERT_NE(o.report, nullptr);
        EXPECT_EQ(o.report->name, QString::fromUtf8(r.report));
        // Two null dates compare equal, so rows without dates check that none was set.
        EXPECT_EQ(o.from, r.from);
        EXPECT_EQ(o.to, r.to);
        EXPECT_EQ(o.prototype, QString::fromUtf8(r.prototype));
        EXPECT_EQ(o.filters.size(), r.filters);
        EXPECT_EQ(o.quiet, r.quiet);
        EXPECT_FALSE(o.out.isEmpty());
    }
    // B comes before a on purpose: sorting the filters by column, with or without regard to case,
    // would swap them. "a empty" is a whole condition, because that operator takes no value.
    const auto o = hosts::ParseExportOptions(
        Words("--db|x|--report|nomina|--prototype|1|--filter|B = 2|--filter|a empty|--out|o"));
    // Both elements are indexed below, so the size must hold first.
    ASSERT_EQ(o.filters.size(), 2);
    EXPECT_EQ(o.filters[0].column, "B"); // in the order given
    EXPECT_EQ(o.filters[1].op, hosts::FilterOperator::Empty);
    EXPECT_EQ(o.out, "o");
}

TEST(HostsExportOptions, RunsThatCannotBeAsked) {
    struct Row {
        const char* name;
        const char* args;
        const char* message;
    };
    // 2023 is no leap year, so its February 29 is refused although the text has the right form;
    // "2024-2-1" is a real day in the wrong form. Columns are compared without regard to case,
    // which makes cod_cuen and COD_CUEN the same one. The decimals go from 0 to 6 in plain digits,
    // so both 7 and "+2" fail.
    const Row rows[] = {
        {"no report", "--db|x|--out|o.csv", "falta --report"},
        {"unknown report", "--db|x|--report|nominas|--out|o.csv", "reporte desconocido 'nominas'"},
        {"no output", "--db|x|--report|parafiscales", "falta --out ARCHIVO"},
        {"nomina without prototype", "--db|x|--report|nomina|--out|o.csv",
         "nomina necesita --prototype CÓDIGO"},
        {"prototype where none applies", "--db|x|--report|provisiones|--prototype|1|--out|o.csv",
         "--prototype solo se usa con nomina y terceros"},
        {"prototype with letters", "--db|x|--report|terceros|--prototype|1a|--out|o.csv",
         "--prototype lleva un código numérico"},
        {"impossible date", "--db|x|--report|parafiscales|--from|2023-02-29|--out|o.csv",
         "--from lleva una fecha AAAA-MM-DD"},
        {"date without leading zeros", "--db|x|--report|parafiscales|--to|2024-2-1|--out|o.csv",
         "--to lleva una fecha AAAA-MM-DD"},
        {"date in the short format", "--db|x|--report|parafiscales|--to|01/02/2024|--out|o.csv",
         "--to lleva una fecha AAAA-MM-DD"},
        {"filter on the partner file",
         "--db|x|--report|registro-terceros|--filter|COD_CUEN = 1|--out|o.csv",
         "registro-terceros no tiene vista previa"},
        {"one column twice",
         "--db|x|--report|parafiscales|--filter|cod_cuen = 1|--filter|"
         "COD_CUEN = 2|--out|o.csv",
         "la columna COD_CUEN aparece dos veces"},
        {"bad filter", "--db|x|--report|parafiscales|--filter|COD_CUEN ~ 1|--out|o.csv",
         "operador desconocido '~'"},
        {"quiet with a value", "--db|x|--report|parafiscales|--out|o|--quiet=1",
         "--quiet no lleva valor"},
        {"a desktop option", "--db|x|--report|parafiscales|--out|o|--check",
         "opción desconocida '--check'"},
        {"more places than an amount holds", "--db|x|--report|parafiscales|--decimals|7|--out|o",
         "--decimals lleva un número de decimales de 0 a 6, no '7'"},
        {"a sign before the places", "--db|x|--report|parafiscales|--decimals|+2|--out|o",
         "--decimals lleva un número de decimales de 0 a 6, no '+2'"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const QString message = UsageMessage([&] { hosts::ParseExportOptions(Words(r.args)); });
        EXPECT_TRUE(message.contains(QString::fromUtf8(r.message))) << message.toStdString();
    }
    // Help lifts the demand for a report and an output file.
    EXPECT_TRUE(hosts::ParseExportOptions(Words("--help")).help);
    // Zero decimals is a request of its own and must stay distinct from no request, which the next
    // check expects as std::nullopt. Testing the number for zero would mix up the two.
    EXPECT_EQ(hosts::ParseExportOptions(Words("--db|x|--report|parafiscales|--decimals=0|--out|o"))
                  .decimals,
              std::optional<int>(0));
    EXPECT_EQ(hosts::ParseExportOptions(Words("--db|x|--report|parafiscales|--out|o")).decimals,
              std::nullopt);
}

// How each word is read, the same for both hosts: the refusals' whole texts, and the lines that
// the reader lets through although they look wrong.
TEST(HostsOptionTable, EachWordAsBothHostsReadIt) {
    // libpq's password file as this system's users name it (~/.pgpass on Linux).
    const std::string password =
        QStringLiteral("la contraseña nunca se toma de la línea de órdenes: póngala en "
                       "VELTRA_PG_PASSWORD o en PGPASSWORD, en el archivo de contraseñas de libpq "
                       "(PGPASSFILE, %1), o escríbala cuando se pida")
            .arg(os::FolderNamesForHelp().passwordPath)
            .toStdString();
    // The rest of a complete run, for export lines that are expected to pass. It starts with the
    // separator because it is appended to the words of a row.
    const char* exportRun = "|--db|x|--report|parafiscales|--out|o";
    struct Row {
        char host; // 'd' veltra-host, 'e' nmirbto-export
        const char* args;
        // A std::string and not a literal, because the password message is put together at run
        // time.
        std::string message; // the whole message; empty: read without a refusal
    };
    // Words are read from left to right and the first one that can't be read decides the message.
    // A value option takes the next word whatever it looks like, so "--params|--json" is one
    // option with its value. An option with an optional value never does that: in "--totals|csv"
    // the second word is a stray one.
    const Row rows[] = {
        {'d', "--help=yes", "--help no lleva valor"},
        {'e', "--json=1", "--json no lleva valor"},
        {'e', "--no-duplicate=", "--no-duplicate no lleva valor"},
        {'d', "-h=1", "argumento inesperado '-h=1'"},
        {'e', "-x", "argumento inesperado '-x'"},
        {'d', "---db|x", "opción desconocida '---db'"},
        {'e', "--frob=1", "opción desconocida '--frob'"},
        // Help and version stop nothing while the line is read.
        {'d', "--help|--frobnicate", "opción desconocida '--frobnicate'"},
        {'e', "--version|--db", "--db necesita un valor"},
        // A second one is refused before its value is looked for, in either form.
        {'d', "--db|a|--db", "--db aparece más de una vez"},
        {'e', "--db=a|--db|b", "--db aparece más de una vez"},
        {'d', "--db|x|--screenshot|a|--screenshot|b", "--screenshot aparece más de una vez"},
        {'e', "--out|a|--out=b", "--out aparece más de una vez"},
        {'e', "--filter|A = 1|--filter", "--filter necesita un valor"},
        {'d', "--password|x", password},
        {'e', "--pg-password=x", password},
        // An optional value is only the text after '='.
        {'e', "--totals|csv", "argumento inesperado 'csv'"},
        {'e', "--totals=", "--totals lleva text o csv, no ''"},
        {'e', "--history=", "--history lleva all o nada, no ''"},
        {'e', "--history=ALL", "--history lleva all o nada, no 'ALL'"},
        // Qt's options with a value take the next word, whatever it is; written with '=' none.
        {'d', "-platform|--frobnicate|--db|x", ""},
        {'d', "--style=fusion|--frobnicate", "opción desconocida '--frobnicate'"},
        {'d', "--db|x|-display", ""},
        {'e', "--params|--json|--quiet|--quiet|--filter|A = 1|--filter|B = 2", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.args);
        QString args = QString::fromUtf8(r.args);
        // Rows with a refusal stay as they are. Their fault is found while the words are read,
        // before a missing report or output is noticed, so they need no complete run.
        if (r.host == 'e' && r.message.empty())
            args += QString::fromUtf8(exportRun);
        const QString message = UsageMessage([&] {
            if (r.host == 'd')
                hosts::ParseDesktopOptions(Words(args));
            else
                hosts::ParseExportOptions(Words(args));
        });
        // The whole text is compared here, unlike in the tables above, so a changed wording shows
        // up in this test.
        EXPECT_EQ(message.toStdString(), r.message);
    }
    // Only the first '=' separates the option from its value.
    EXPECT_EQ(hosts::ParseDesktopOptions(Words("--db=a=b")).session.server, "a=b");
    // -platform takes the first "--db" as its value. The second one is then the only database
    // option and doesn't count as a repetition.
    EXPECT_EQ(hosts::ParseDesktopOptions(Words("-platform|--db|--db|x")).session.server, "x");
    // --json is the value of --params here and not a switch of its own.
    EXPECT_EQ(hosts::ParseExportOptions(Words("--params|--json|--db|x|--report|nomina|--"
                                              "prototype|1|--out|o"))
                  .session.params,
              "--json");
    // --history may be repeated and the last one counts, so the plain form takes back the "all" of
    // the first. The line also passes without a database or a report.
    const auto last = hosts::ParseExportOptions(Words("--history=all|--history"));
    EXPECT_TRUE(last.history);
    EXPECT_FALSE(last.historyAll);
    // The last --totals counts here too, and without a value it means "text", not the csv asked
    // for before it.
    const auto totals =
        hosts::ParseExportOptions(Words(QStringLiteral("--totals=csv|--totals") + exportRun));
    EXPECT_EQ(totals.totals, "text");
    EXPECT_FALSE(totals.json);
}

TEST(HostsQbeFilter, WhatThePersonEntersInTheEditor) {
    using Op = hosts::FilterOperator;
    // op and value are checked apart, so a symbol that ends up on the wrong side shows in one of
    // them.
    struct Row {
        const char* text;
        const char* column;
        Op op;
        const char* value;
    };
    // Blanks around the operator are optional: "VAL_TRAN<>0" reads as "<>" and "0", and "VAL_TRAN
    // <-5" as "<" and "-5". The value starts after the blanks that follow the operator and is then
    // kept as typed, with the double blank in "DE LA  CRUZ" and the one after "O'BRIEN". The
    // column keeps its case, while the operator word may be in either. A tab counts as a blank.
    const Row rows[] = {
        {"COD_CUEN = 51050601", "COD_CUEN", Op::Equal, "51050601"},
        {"VAL_TRAN<>0", "VAL_TRAN", Op::NotEqual, "0"},
        {"VAL_TRAN > 100.5", "VAL_TRAN", Op::Greater, "100.5"},
        {"VAL_TRAN <-5", "VAL_TRAN", Op::Less, "-5"},
        {"FEC_PROC >= 01/01/2024", "FEC_PROC", Op::AtLeast, "01/01/2024"},
        {"FEC_PROC<=31/01/2024", "FEC_PROC", Op::AtMost, "31/01/2024"},
        {"COD_TREL begins 900", "COD_TREL", Op::Begins, "900"},
        {"NOM_TERC contains DE LA  CRUZ", "NOM_TERC", Op::Contains, "DE LA  CRUZ"},
        {"CCO_RELA empty", "CCO_RELA", Op::Empty, ""},
        {"  cco_rela   EMPTY", "cco_rela", Op::Empty, ""},
        {"COD_CUEN = = 1", "COD_CUEN", Op::Equal, "= 1"},
        {"NOM_TERC = O'BRIEN ", "NOM_TERC", Op::Equal, "O'BRIEN "},
        {"M.COD_CUEN\t=\t5", "M.COD_CUEN", Op::Equal, "5"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        const hosts::QbeFilter f = hosts::ParseQbeFilter(QString::fromUtf8(r.text));
        EXPECT_EQ(f.column, QString::fromUtf8(r.column));
        // The casts make a failure print the two operators as plain numbers.
        EXPECT_EQ(int(f.op), int(r.op));
        EXPECT_EQ(f.value, QString::fromUtf8(r.value));
    }
}

TEST(HostsQbeFilter, TextsThatAreNoCondition) {
    struct Row {
        const char* text;
        const char* message;
    };
    // Symbols that touch are read as one operator, so "=<" is unknown, whereas the table above
    // reads "= = 1" as '=' with the value "= 1". Operator words must match as a whole, which rules
    // out "beginsX". Blanks alone are neither an operator nor a value: "COD_CUEN    " lacks the
    // first and "COD_CUEN contains " the second.
    const Row rows[] = {
        {"", "debe empezar por el nombre de una columna"},
        {"= 5", "debe empezar por el nombre de una columna"},
        {"9COL = 5", "debe empezar por el nombre de una columna"},
        {"COD_CUEN", "después de la columna va un operador"},
        {"COD_CUEN    ", "después de la columna va un operador"},
        {"COD_CUEN like 5", "operador desconocido 'like'"},
        {"COD_CUEN =< 5", "operador desconocido '=<'"},
        {"COD_CUEN beginsX 5", "operador desconocido 'beginsX'"},
        {"COD-CUEN = 5", "'COD-CUEN' no es un nombre de columna"},
        {"COD_CUEN =", "después de '=' va un valor"},
        {"COD_CUEN contains ", "después de 'contains' va un valor"},
        {"CCO_RELA empty x", "'empty' no lleva valor"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        // Only the refusal matters here, so the parsed filter is dropped; a text that passed would
        // give an empty message and fail the row.
        const QString message =
            UsageMessage([&] { hosts::ParseQbeFilter(QString::fromUtf8(r.text)); });
        EXPECT_TRUE(message.contains(QString::fromUtf8(r.message))) << message.toStdString();
    }
}

} // namespace
