// The comma-separated value writer on any values: the lines as they are saved (Windows-1252, CR LF
// after every line) read back through a standard CSV reader (RFC 4180, written here) as exactly
// the rows written, column for column, each value as Windows-1252 holds it; a value with nothing
// to quote is written as it is.
#include "FuzzInput.h"
#include "rtl/Csv.h"
#include "rtl/TextFile.h"
#include "support/CsvReader.h"

#include <QList>
#include <QStringList>

namespace {

using Rows = QList<QStringList>;

bool NeedsQuotes(const QString& v) {
    return v.contains(u',') || v.contains(u'"') || v.contains(u'\r') || v.contains(u'\n');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    // Records split at a form feed and values at a unit separator of the decoded text, so that
    // commas, quotes, CR and LF all stay available as value characters.
    const QString text = fuzz::TextFrom(data + 1, size - 1, data[0]);
    Rows written;
    for (const QString& record : text.split(u'\f'))
        written << record.split(u'\x1f');

    QStringList lines;
    for (const QStringList& record : written) {
        for (const QString& v : record)
            if (!NeedsQuotes(v) && rtl::CsvValue(v) != v)
                fuzz::Fail("a value with nothing to quote was changed", v);
        lines << rtl::CsvLine(record);
    }
    const QByteArray bytes = rtl::EncodeLines(lines);

    Rows read;
    if (!testenv::ReadCsvText(rtl::FromWindows1252(bytes), read))
        fuzz::Fail("the written lines are not well-formed CSV", lines.join(u'|'));
    Rows expected;
    for (const QStringList& record : written) {
        QStringList values;
        for (const QString& v : record)
            values << rtl::FromWindows1252(rtl::ToWindows1252(v));
        expected << values;
    }
    if (read.size() != expected.size())
        fuzz::Fail("the file reads back as another number of records", lines.join(u'|'));
    for (qsizetype r = 0; r < read.size(); ++r) {
        if (read[r].size() != expected[r].size())
            fuzz::Fail("a record reads back with another number of columns", lines[r]);
        if (read[r] != expected[r])
            fuzz::Fail("a record reads back with other values", lines[r]);
    }
    return 0;
}
