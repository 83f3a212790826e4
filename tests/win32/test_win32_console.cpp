// The batch host's prompt on Windows when its input is no console (a scheduler's pipe): one line
// is read, its CR LF dropped, and the prompt goes to standard error.
#include "os/Console.h"

#include <QString>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>

TEST(WindowsConsole, APasswordFromAPipeIsOneLineWithoutItsLineBreak) {
    struct Case {
        const char* name;
        QByteArray input;
        QString expected;
    };
    const Case cases[] = {
        {"a Windows line", QByteArray("s3cr3t\r\nnext\r\n"), QStringLiteral("s3cr3t")},
        {"a bare LF", QByteArray("s3cr3t\n"), QStringLiteral("s3cr3t")},
        {"no line break at the end", QByteArray("s3cr3t"), QStringLiteral("s3cr3t")},
        {"an empty line", QByteArray("\r\n"), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int fds[2];
        ASSERT_EQ(_pipe(fds, 4096, _O_BINARY), 0);
        ASSERT_EQ(_write(fds[1], c.input.constData(), unsigned(c.input.size())), c.input.size());
        _close(fds[1]);
        EXPECT_EQ(os::ReadHiddenLine(fds[0], QStringLiteral("Contraseña: ")), c.expected);
        _close(fds[0]);
    }
}
