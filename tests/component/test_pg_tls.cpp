// PostgreSQL over TLS, against the test command's second server, which speaks nothing else and
// shows a certificate of a test authority: what the person sets (sslmode, channel_binding)
// reaches libpq, the session is encrypted, and a certificate the trusted authority did not sign
// is refused. On Windows this is the build's own libpq and OpenSSL.
#include "appserver/Connection.h"
#include "db/RowSet.h"
#include "support/ErrorOf.h"

#include <QByteArray>
#include <QString>
#include <gtest/gtest.h>
#include <optional>

namespace {

struct TlsServer {
    QString server; // 127.0.0.1:port
    QString database;
    QString user;
    QString password;
    QByteArray authority;      // the certificate file of the authority that signed the server's
    QByteArray otherAuthority; // one that did not
};

std::optional<TlsServer> TheRunsTlsServer() {
    if (qEnvironmentVariableIsEmpty("VELTRA_TEST_PG_TLS_PORT"))
        return std::nullopt;
    return TlsServer{QStringLiteral("127.0.0.1:") + qEnvironmentVariable("VELTRA_TEST_PG_TLS_PORT"),
                     qEnvironmentVariable("VELTRA_TEST_PG_TLS_DB"),
                     qEnvironmentVariable("VELTRA_TEST_PG_USER"),
                     qEnvironmentVariable("VELTRA_TEST_PG_PASSWORD"),
                     qgetenv("VELTRA_TEST_PG_TLS_CA"),
                     qgetenv("VELTRA_TEST_PG_TLS_OTHER_CA")};
}

// The authority libpq trusts (PGSSLROOTCERT) while it lives.
class TrustedAuthority {
public:
    explicit TrustedAuthority(const QByteArray& file) : m_saved(qgetenv("PGSSLROOTCERT")) {
        if (file.isEmpty())
            qunsetenv("PGSSLROOTCERT");
        else
            qputenv("PGSSLROOTCERT", file);
    }
    ~TrustedAuthority() {
        if (m_saved.isEmpty())
            qunsetenv("PGSSLROOTCERT");
        else
            qputenv("PGSSLROOTCERT", m_saved);
    }
    TrustedAuthority(const TrustedAuthority&) = delete;
    TrustedAuthority& operator=(const TrustedAuthority&) = delete;

private:
    QByteArray m_saved;
};

} // namespace

TEST(PostgreSqlTls, TheSessionGetsTheTlsItAsksFor) {
    const std::optional<TlsServer> tls = TheRunsTlsServer();
    if (!tls)
        GTEST_SKIP() << "no TLS server in this run (the test command starts one where openssl is)";
    struct Case {
        const char* name;
        const char* sslMode;
        const char* channelBinding;
        QByteArray authority; // trusted for the case; empty: none
        const char* refusal;  // a part of the refusal; empty: it connects, encrypted
    };
    const Case cases[] = {
        {"TLS required", "require", "", {}, ""},
        {"the certificate checked against its authority", "verify-full", "", tls->authority, ""},
        {"channel binding required", "require", "require", {}, ""},
        {"a certificate its trusted authority did not sign", "verify-full", "", tls->otherAuthority,
         "certificate verify failed"},
        {"TLS turned off, to a server that takes nothing else", "disable", "", {}, "(pg_hba.conf)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TrustedAuthority trusted(c.authority);
        const appserver::ConnectionParams params{
            QStringLiteral("postgresql"),
            tls->server,
            tls->database,
            tls->user,
            tls->password,
            appserver::PgClientOptions{QString::fromLatin1(c.sslMode),
                                       QString::fromLatin1(c.channelBinding), 900}};
        if (*c.refusal) {
            const QString message = testenv::ErrorOf([&] { appserver::Connection::Open(params); });
            EXPECT_TRUE(message.contains(QLatin1String(c.refusal))) << message.toStdString();
            EXPECT_TRUE(message.contains(tls->database)) << message.toStdString();
            EXPECT_FALSE(message.contains(tls->password)) << message.toStdString();
            continue;
        }
        std::unique_ptr<appserver::Connection> connection;
        ASSERT_NO_THROW(connection = appserver::Connection::Open(params));
        const auto rows = connection->Execute(
            QStringLiteral("SELECT CASE WHEN ssl THEN 1 ELSE 0 END AS ENCRYPTED FROM pg_stat_ssl "
                           "WHERE pid = pg_backend_pid()"),
            {});
        ASSERT_EQ(rows->RowCount(), 1);
        EXPECT_EQ(rows->Integer64(0, 0), 1);
    }
}
