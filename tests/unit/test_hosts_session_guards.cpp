// What a PostgreSQL session may be told besides its server: sslmode and channel_binding in the
// saved connection, and how long a request waits for a silent server (TiempoDeEspera there,
// --pg-timeout on the command line), with the refusals of values libpq would not take.
#include "ConnectionSettings.h"
#include "DesktopOptions.h"

#include "rtl/Errors.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// The connection common to all rows. It ends in a line break so that a row's extra keys land on
// lines of their own, still inside [Conexion].
const char* const kServer = "[Conexion]\nMotor=postgresql\nServidor=db.local:5432\n"
                            "BaseDeDatos=nomina\nUsuario=contab\n";

// Takes each setting through the whole path: text of the ini file, SessionOptions,
// PgClientOptions, then saved and read again.
TEST(HostsSessionGuards, SavedWithTheConnection) {
    const auto dir = testenv::NewTempDir();
    const QString path = QDir(dir->path()).filePath(QStringLiteral("conexion.ini"));
    struct Row {
        const char* name;
        const char* extra;
        const char* sslMode;
        const char* channelBinding;
        int timeout;         // -1: none given
        const char* refusal; // empty: read
    };
    // The deadline's range is tried at its edges: 0 is accepted and means no limit, while -1 and
    // 86401, one second past a day, are refused. Those two rows give just the tail of the message,
    // because the check below looks for a part of it.
    const Row rows[] = {
        {"none: libpq's defaults and 900 s", "", "", "", -1, ""},
        {"all three", "sslmode=verify-full\nchannel_binding=require\nTiempoDeEspera=30\n",
         "verify-full", "require", 30, ""},
        {"no deadline", "TiempoDeEspera=0\n", "", "", 0, ""},
        {"an sslmode libpq does not know", "sslmode=always\n", "", "", -1,
         "sslmode debe ser disable, allow, prefer, require, verify-ca o verify-full, no 'always'"},
        {"a channel_binding libpq does not know", "channel_binding=yes\n", "", "", -1,
         "channel_binding debe ser disable, prefer o require, no 'yes'"},
        {"a deadline in minutes", "TiempoDeEspera=5m\n", "", "", -1,
         "TiempoDeEspera lleva los segundos de espera, de 0 (sin límite) a 86400, no '5m'"},
        {"a negative deadline", "TiempoDeEspera=-1\n", "", "", -1, "no '-1'"},
        {"a deadline past a day", "TiempoDeEspera=86401\n", "", "", -1, "no '86401'"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        testenv::WriteFile(path, QByteArray(kServer) + r.extra);
        // Sets the permissions explicitly, so that the result does not depend on the umask the
        // tests run under.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        if (*r.refusal) {
            // Stays empty when nothing is thrown, and then the startsWith check below fails. A
            // value wrongly accepted is thus reported as well.
            QString message;
            try {
                hosts::ReadConnectionSettings(path);
            } catch (const rtl::Exception& e) {
                message = e.Message();
            }
            EXPECT_TRUE(message.startsWith(path)) << message.toStdString();
            EXPECT_TRUE(message.contains(QString::fromUtf8(r.refusal))) << message.toStdString();
            continue;
        }
        const std::optional<hosts::SessionOptions> s = hosts::ReadConnectionSettings(path);
        ASSERT_TRUE(s.has_value());
        // A key missing from the file reads as an empty string, not as a default name.
        EXPECT_EQ(s->sslMode, QString::fromUtf8(r.sslMode));
        EXPECT_EQ(s->channelBinding, QString::fromUtf8(r.channelBinding));
        EXPECT_EQ(s->requestTimeout.value_or(-1), r.timeout);
        const appserver::PgClientOptions pg = hosts::PgClientOptionsOf(*s);
        EXPECT_EQ(pg.sslMode, s->sslMode);
        EXPECT_EQ(pg.channelBinding, s->channelBinding);
        // The 900 s default enters at this conversion; the settings themselves keep "none given".
        // A saved 0 must come through as 0 and not be taken for a missing value.
        EXPECT_EQ(pg.requestTimeout, r.timeout < 0 ? 900 : r.timeout);

        // Saved again (as the connection dialog saves), the guards stay.
        hosts::WriteConnectionSettings(path, *s);
        const std::optional<hosts::SessionOptions> again = hosts::ReadConnectionSettings(path);
        ASSERT_TRUE(again.has_value());
        EXPECT_EQ(again->sslMode, s->sslMode);
        EXPECT_EQ(again->channelBinding, s->channelBinding);
        // Compares the optionals themselves: a connection read without a deadline must come back
        // without one, so saving may not write 900 into the file.
        EXPECT_EQ(again->requestTimeout, s->requestTimeout);
    }
}

TEST(HostsSessionGuards, TheDeadlineOnTheCommandLine) {
    struct Row {
        const char* name;
        QStringList args;
        int timeout;         // -1: none given
        const char* refusal; // empty: parsed
    };
    // Covers both spellings, the value as the next argument and after an equals sign. The row
    // called "none" gives 0, no limit, which differs from "not given", where the option stays
    // unset.
    const Row rows[] = {
        {"given", {"--pg-host", "h", "--pg-db", "n", "--pg-timeout", "2"}, 2, ""},
        {"none", {"--pg-host", "h", "--pg-db", "n", "--pg-timeout=0"}, 0, ""},
        {"not given", {"--pg-host", "h", "--pg-db", "n"}, -1, ""},
        {"not a number",
         {"--pg-host", "h", "--pg-db", "n", "--pg-timeout", "dos"},
         -1,
         "--pg-timeout lleva los segundos de espera, de 0 (sin límite) a 86400, no 'dos'"},
        {"twice",
         {"--pg-host", "h", "--pg-db", "n", "--pg-timeout", "2", "--pg-timeout", "3"},
         -1,
         "--pg-timeout aparece más de una vez"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        QString message;
        // Declared outside the try so that the checks after it can read the parsed options. After
        // a refusal it is still the default object, and its deadline is not looked at.
        hosts::DesktopOptions o;
        try {
            o = hosts::ParseDesktopOptions(r.args);
        } catch (const hosts::UsageError& e) {
            message = e.Message();
        }
        // The whole message is compared, so for the accepted rows this also proves that no refusal
        // was thrown.
        EXPECT_EQ(message, QString::fromUtf8(r.refusal));
        if (!*r.refusal) {
            EXPECT_EQ(o.session.requestTimeout.value_or(-1), r.timeout);
        }
    }

    // The command line's deadline goes over the saved connection's.
    hosts::SessionOptions commandLine, stored;
    stored.protocol = QStringLiteral("postgresql");
    stored.requestTimeout = 30;
    // Nothing is set on the command line yet, so the stored 30 comes through. Once the command
    // line holds 2, the stored value gives way.
    EXPECT_EQ(hosts::WithStoredConnection(commandLine, stored).requestTimeout, 30);
    commandLine.requestTimeout = 2;
    EXPECT_EQ(hosts::WithStoredConnection(commandLine, stored).requestTimeout, 2);
}

} // namespace
