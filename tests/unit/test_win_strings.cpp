// COM strings and the host's reference-counted string, as the host and the module exchange them.
#include "win/ComString.h"
#include "win/UString.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Reads the four bytes just before the text, where a BSTR keeps its length in bytes. The pointer
// must not be null. Copying with memcpy avoids reading through a pointer of the wrong type.
uint32_t BytePrefix(win::BSTR s) {
    uint32_t prefix = 0;
    std::memcpy(&prefix, reinterpret_cast<const char*>(s) - 4, 4);
    return prefix;
}

} // namespace

TEST(ComString, LayoutAndText) {
    struct Case {
        const char* name;
        QString text;
    };
    const Case cases[] = {
        {"ascii", "VNmIRbto"},
        {"empty", ""},
        {"accents", QString::fromUtf8("Nómina Año")},
        {"outside the basic plane", QString::fromUtf8("a😀b")},
        {"inner zero", QString("a") + QChar(0) + QString("b")},
    };
    // Lengths count UTF-16 units, not visible characters: "a😀b" has 4 units and so 8 bytes. The
    // inner zero case has 3 units, where a search for the terminator would stop after 1.
    for (const Case& c : cases) {
        win::BSTR s = win::BstrFromQString(c.text);
        ASSERT_NE(s, nullptr) << c.name;
        EXPECT_EQ(win::SysStringLen(s), uint32_t(c.text.size())) << c.name;
        EXPECT_EQ(win::SysStringByteLen(s), uint32_t(c.text.size() * 2)) << c.name;
        EXPECT_EQ(BytePrefix(s), uint32_t(c.text.size() * 2)) << c.name;
        EXPECT_EQ(s[c.text.size()], u'\0') << c.name;
        // The text itself is aligned to 8 bytes, although the length prefix takes up the 4 bytes
        // before it.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(s) % 8, 0u) << c.name;
        // The comparison is by byte count, so it continues past an inner zero.
        EXPECT_EQ(std::memcmp(s, c.text.utf16(), size_t(c.text.size()) * 2), 0) << c.name;
        EXPECT_EQ(win::BstrToQString(s), c.text) << c.name;
        win::SysFreeString(s);
    }
}

TEST(ComString, AllocationForms) {
    win::BSTR a = win::SysAllocString(u"Brivanta");
    EXPECT_EQ(win::SysStringLen(a), 8u);
    EXPECT_EQ(win::BstrToQString(a), "Brivanta");

    // The length wins over the zero: the text is taken as counted.
    const char16_t withZero[] = {u'x', 0, u'y', u'z'};
    // Only three of the four units are taken: x, zero and y. Index 3 then holds the terminator,
    // not z.
    win::BSTR b = win::SysAllocStringLen(withZero, 3);
    EXPECT_EQ(win::SysStringLen(b), 3u);
    EXPECT_EQ(win::BstrToQString(b), QString("x") + QChar(0) + QString("y"));
    EXPECT_EQ(b[3], u'\0');

    // A null source with a length still allocates, here with four zero units.
    win::BSTR c = win::SysAllocStringLen(nullptr, 4);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(win::SysStringLen(c), 4u);
    EXPECT_EQ(win::BstrToQString(c), QString(4, QChar(0)));

    win::BSTR e = win::SysAllocString(u"");
    // Empty text gives a real string of length 0, unlike a null source, which gives null.
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(win::SysStringLen(e), 0u);

    EXPECT_EQ(win::SysAllocString(nullptr), nullptr);
    EXPECT_EQ(win::SysStringLen(nullptr), 0u);
    EXPECT_EQ(win::BstrToQString(nullptr), QString());
    // Twice this many bytes does not fit in the 32-bit prefix, so the allocation must fail instead
    // of wrapping round to a small size.
    EXPECT_EQ(win::SysAllocStringLen(u"x", 0xFFFFFFFFu), nullptr);
    win::SysFreeString(nullptr);

    for (win::BSTR s : {a, b, c, e})
        win::SysFreeString(s);
}

TEST(UString, ReferencesAndText) {
    win::UString* s = win::UStrFromQString(QString::fromUtf8("12 ½ 😀"));
    ASSERT_NE(s, nullptr);
    // A new string starts with one reference, which belongs to the caller and is given up by the
    // last release of s below.
    EXPECT_EQ(s->RefCount, 1);
    // Five single units plus two for the emoji make 7.
    EXPECT_EQ(s->Length, 7);
    EXPECT_EQ(s->Data[s->Length], u'\0');
    // The text starts directly after the header, in the same block.
    EXPECT_EQ(reinterpret_cast<const char*>(s->Data), reinterpret_cast<const char*>(s + 1));
    EXPECT_EQ(win::UStrToQString(s), QString::fromUtf8("12 ½ 😀"));

    {
        // The hold takes a reference of its own and drops it at the end of the block, so the count
        // goes from 1 to 2 and back.
        win::UStrHold hold(s);
        EXPECT_EQ(s->RefCount, 2);
        EXPECT_EQ(hold.Text(), QString::fromUtf8("12 ½ 😀"));
    }
    EXPECT_EQ(s->RefCount, 1);
    win::UStrAddRef(s);
    win::UStrRelease(s);
    EXPECT_EQ(s->RefCount, 1);
    EXPECT_EQ(win::UStrToQString(s), QString::fromUtf8("12 ½ 😀"));
    win::UStrRelease(s);

    win::UString* z = win::UStrNew(nullptr, 2);
    EXPECT_EQ(win::UStrToQString(z), QString(2, QChar(0)));
    win::UStrRelease(z);
    // The count decides the length, so only the first three characters are copied.
    win::UString* counted = win::UStrNew(u"12345", 3);
    EXPECT_EQ(win::UStrToQString(counted), "123");
    win::UStrRelease(counted);

    // Null stands for the empty string: it reads as empty text, and adding or releasing a
    // reference does nothing.
    EXPECT_EQ(win::UStrToQString(nullptr), QString());
    win::UStrAddRef(nullptr);
    win::UStrRelease(nullptr);
    win::UStrHold none(nullptr);
    EXPECT_EQ(none.Text(), QString());
}
