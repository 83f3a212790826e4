// The host's extra-parameter string split into gSlParams, with its AND condition left behind.
#include "host/ExtraerParametros.h"
#include "veltra/SessionGlobals.h"

#include <gtest/gtest.h>

namespace {

// What one call leaves behind: list is the global parameter list afterwards, rest is what remains
// in the string passed in.
struct Result {
    QStringList list;
    QString rest;
};

Result Split(const QString& text) {
    // The list is global, so it is filled with an old entry first. If the function appended
    // instead of replacing, that entry would show up in every case.
    gSlParams = QStringList{"from an earlier load"};
    QString s = text;
    ExtraerParametros(s);
    return {gSlParams, s};
}

} // namespace

TEST(ExtraerParametros, Table) {
    const auto u8 = [](const char* s) { return QString::fromUtf8(s); };
    struct Case {
        const char* name;
        QString text;
        QStringList list;
        QString rest;
    };
    // Expected rules, by example: in "and x AND y" the first entry beginning with AND, in either
    // case, becomes the rest, and the later AND is dropped from the list too, leaving x and y. An
    // unclosed quote yields an empty entry and the text after it is split as plain words, so "abc
    // def with no closing quote gives an empty entry, abc and def.
    const Case cases[] = {
        // The worked examples.
        {"quoted entries and a quoted condition",
         u8("P1 \"Seguridad Social\" \"AND (TIP_CONT = 'A')\" p4"),
         {"P1", "Seguridad Social", "p4"},
         u8("AND (TIP_CONT = 'A')")},
        {"first AND in the list wins", "and x AND y", {"x", "y"}, "and"},
        {"a word that begins with AND", "ANDES 12", {"12"}, "ANDES"},
        {"two words", "a b", {"a", "b"}, ""},
        // Edge cases.
        {"several spaces", "a    b  ", {"a", "b"}, ""},
        {"unclosed quote", u8("\"abc def"), {"", "abc", "def"}, ""},
        {"unclosed quote after a word", u8("x \"abc  def"), {"x", "", "abc", "def"}, ""},
        {"empty quoted entry", u8("\"\""), {""}, ""},
        {"empty quoted entry between words", u8("a \"\" b"), {"a", "", "b"}, ""},
        {"lone quote", u8("\""), {""}, ""},
        {"unquoted AND condition", "AND TIP = 'A'", {"TIP", "=", "'A'"}, "AND"},
        {"AND entries only", "AND AnD and", {}, "AND"},
        {"quoted AND before an unquoted one", u8("\"and x\" AND y"), {"y"}, "and x"},
        {"quoted entry is trimmed", u8("\"  x \t \" y"), {"x", "y"}, ""},
        {"quoted condition is trimmed", u8("\"  and z \""), {}, "and z"},
        {"AND not at the start stays", "XAND y", {"XAND", "y"}, ""},
        {"only a to z change case", u8("ÅND ａnd and1"), {u8("ÅND"), u8("ａnd")}, "and1"},
        {"duplicates kept in order", "b a b", {"b", "a", "b"}, ""},
        {"tab is part of a word", u8("a\tb c"), {u8("a\tb"), "c"}, ""},
        {"control characters at word ends", u8("a\x01 \x02 b\t"), {"a", "b"}, ""},
        // Mends.
        {"leading blanks add no empty entry", "   a b", {"a", "b"}, ""},
        {"leading tab and blank", u8("\t a"), {"a"}, ""},
        {"blanks only", "   ", {}, ""},
        {"quote inside a word starts a quoted entry",
         u8("ab\"cd ef\" gh"),
         {"ab", "cd ef", "gh"},
         ""},
        {"text right after a closing quote", u8("\"ab\"cd"), {"ab", "cd"}, ""},
        {"unclosed quote inside a word", u8("ab\"cd ef"), {"ab", "", "cd", "ef"}, ""},
        {"condition quoted inside a word", u8("x\"AND y = 1\""), {"x"}, "AND y = 1"},
    };
    // EXPECT lets the remaining cases run after a mismatch, and the case name in the message tells
    // which row failed.
    for (const Case& c : cases) {
        const Result r = Split(c.text);
        EXPECT_EQ(r.list, c.list) << c.name << ": " << r.list.join(u'|').toStdString();
        EXPECT_EQ(r.rest, c.rest) << c.name;
    }
}

TEST(ExtraerParametros, PastSixteenBitPositions) {
    // 12,000 words of six characters: the string is 84,000 characters long.
    QStringList words;
    QString text;
    for (int i = 0; i < 12000; ++i) {
        // Gives w00000 to w11999, each different, so a lost, repeated or shifted word shows in the
        // comparison. With its space each takes seven characters.
        words << QStringLiteral("w%1").arg(i, 5, 10, QChar(u'0'));
        text += words.back() + u' ';
    }
    // A single entry longer than 32,767 characters, to exercise lengths as well as positions. The
    // quoted entry before it starts at position 84,000, beyond 65,535.
    const QString longWord(40000, u'x');
    text += QStringLiteral("\"quoted far out\" ") + longWord + QStringLiteral(" and tail");
    const Result r = Split(text);
    // The three extra entries are the quoted text, the long word and "tail"; "and" goes to the
    // rest. ASSERT stops here on a wrong size, since the lines below index into the list.
    ASSERT_EQ(r.list.size(), 12000 + 3);
    EXPECT_EQ(r.list.mid(0, 12000), words);
    EXPECT_EQ(r.list[12000], "quoted far out");
    EXPECT_EQ(r.list[12001], longWord);
    EXPECT_EQ(r.list[12002], "tail");
    EXPECT_EQ(r.rest, "and");
}
