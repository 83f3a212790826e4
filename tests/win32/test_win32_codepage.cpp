// The files in an ANSI code page other than Windows-1252, through the system's converter: each
// character the page has no letter for becomes '?' and is counted once.
#include "rtl/CodePage.h"

#include <QString>
#include <gtest/gtest.h>

TEST(WindowsCodePage, TextInAnotherAnsiCodePage) {
    struct Case {
        const char* name;
        unsigned page;
        const char* utf8;
        QByteArray expected;
        long long replaced;
    };
    const Case cases[] = {
        {"Cyrillic", 1251, "Сумма 10,5", QByteArray("\xD1\xF3\xEC\xEC\xE0 10,5"), 0},
        {"a Spanish letter that Cyrillic lacks", 1251, "Peña", QByteArray("Pe?a"), 1},
        {"no closest letter: an accent is not dropped", 1251, "José Núñez",
         QByteArray("Jos? N??ez"), 3},
        {"Central European", 1250, "Łódź", QByteArray("\xA3\xF3\x64\x9F"), 0},
        {"Japanese, two bytes a letter", 932, "円 1", QByteArray("\x89\x7E 1"), 0},
        {"UTF-8 as the system's page loses nothing", 65001, "ñ€",
         QByteArray("\xC3\xB1\xE2\x82\xAC"), 0},
        {"empty", 1251, "", QByteArray(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        long long replaced = -1;
        EXPECT_EQ(rtl::ToCodePage(c.page, QString::fromUtf8(c.utf8), replaced), c.expected);
        EXPECT_EQ(replaced, c.replaced);
    }
}
