// The files' one quoting rule, written and read back: every value the writer can be handed comes
// back from the reader as it was, and a record whose quote never closes is refused as an open one.
#include "rtl/Csv.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

QStringList Read(const QByteArray& record, bool& complete) {
    std::vector<QByteArrayView> values;
    QByteArray scratch;
    complete = rtl::SplitCsvRecord(record, values, scratch);
    QStringList out;
    for (QByteArrayView v : values)
        out << QString::fromLatin1(v.data(), v.size());
    return out;
}

TEST(RtlCsv, WhatTheWriterWritesTheReaderReadsBack) {
    const QList<QStringList> records = {
        {"plain", "values", "only"},
        {"a, comma", "CALLE 1, PISO 2"},
        {"a \"quote\" inside", "\"", "\"\"", "ends with a quote\""},
        {"CR LF\r\ninside", "a lone\rCR", "a lone\nLF", "\r\n"},
        {"", "empty values", "", ""},
        {"a trailing empty value", ""},
        {""},
        {",", ",,", "\",\""},
        {"Ñandú árbol", "año, 2024"},
    };
    for (const QStringList& values : records) {
        const QString line = rtl::CsvLine(values);
        SCOPED_TRACE(line.toStdString());
        bool complete = false;
        EXPECT_EQ(Read(line.toLatin1(), complete), values);
        EXPECT_TRUE(complete);
    }
    // The parts of a value written as one, and the writer's quotes only where they are needed.
    QString joined;
    rtl::AppendCsvValue(joined, {u"CALLE 1", u", ", u"PISO \"2\""});
    bool complete = false;
    EXPECT_EQ(Read(joined.toLatin1(), complete), QStringList{"CALLE 1, PISO \"2\""});
    EXPECT_EQ(rtl::CsvLine({"a", "b c", ""}), QStringLiteral("a,b c,"));
}

TEST(RtlCsv, QuotesTheWriterNeverWritesAreReadAsTheyStand) {
    struct Row {
        const char* name;
        QByteArray record;
        bool complete;
        QStringList values;
    };
    const Row rows[] = {
        // The record goes on in the next line: its line break belongs to the value.
        {"a quote that never closes", "a,\"open value", false, {}},
        {"a closing quote doubled away", "\"ab\"\",c", false, {}},
        {"a lone quote", "\"", false, {}},
        {"text after a closing quote", "\"ab\"cd,e", true, {"abcd", "e"}},
        {"a quote inside an unquoted value", "ab\"cd,e", true, {"ab\"cd", "e"}},
        {"a quote at a value's end", "ab\",e", true, {"ab\"", "e"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        bool complete = true;
        const QStringList values = Read(r.record, complete);
        EXPECT_EQ(complete, r.complete);
        if (r.complete) {
            EXPECT_EQ(values, r.values);
        }
    }
}

} // namespace
