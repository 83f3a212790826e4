/*
 * Writes values as comma-separated text and splits such a record back into its values. One test
 * decides when a value needs quotes, so the single-value writer, the writer that appends a value
 * made of parts and the line writer agree on the form. The reader works on bytes and hands out
 * views, so the caller must keep the record and the scratch buffer alive and unchanged while it
 * uses them.
 */
#include "rtl/Csv.h"

namespace rtl {
namespace {

bool NeedsCsvQuotes(QStringView value) {
    for (QChar c : value)
        if (c == u',' || c == u'"' || c == u'\r' || c == u'\n')
            return true;
    return false;
}

} // namespace

QString CsvValue(const QString& value) {
    if (!NeedsCsvQuotes(value))
        return value;
    QString out;
    out.reserve(value.size() + 2);
    out += u'"';
    for (QChar c : value) {
        if (c == u'"')
            out += u'"';
        out += c;
    }
    out += u'"';
    return out;
}

void AppendCsvValue(QString& out, std::initializer_list<QStringView> parts) {
    bool quoted = false;
    // The parts are judged together, since quotes must enclose the whole value: a and b,c give
    // "ab,c".
    for (QStringView part : parts)
        quoted = quoted || NeedsCsvQuotes(part);
    if (!quoted) {
        for (QStringView part : parts)
            out += part;
        return;
    }
    out += u'"';
    for (QStringView part : parts)
        for (QChar c : part) {
            if (c == u'"')
                out += u'"';
            out += c;
        }
    out += u'"';
}

QString CsvLine(const QStringList& values) {
    // No values and a single empty value both give an empty line, which SplitCsvRecord reads as
    // one empty value.
    QString out;
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i)
            out += u',';
        out += CsvValue(values[i]);
    }
    return out;
}

bool SplitCsvRecord(QByteArrayView record, std::vector<QByteArrayView>& values,
                    QByteArray& scratch) {
    values.clear();
    if (!record.contains('"')) {
        qsizetype start = 0;
        for (;;) {
            const qsizetype comma = record.indexOf(',', start);
            if (comma < 0) {
                values.push_back(record.sliced(start));
                return true;
            }
            values.push_back(record.sliced(start, comma - start));
            start = comma + 1;
        }
    }
    scratch.clear();
    scratch.reserve(record.size()); // never longer than the record: the views stay valid
    qsizetype i = 0;
    const qsizetype n = record.size();
    for (;;) {
        const qsizetype begin = scratch.size();
        if (i < n && record[i] == '"') {
            ++i;
            for (;;) {
                if (i == n)
                    return false;
                if (record[i] == '"') {
                    if (i + 1 < n && record[i + 1] == '"') {
                        scratch.append('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                scratch.append(record[i++]);
            }
        }
        // Takes an unquoted value, or what follows a closing quote: "a"b gives ab.
        while (i < n && record[i] != ',')
            scratch.append(record[i++]);
        values.push_back(QByteArrayView(scratch.constData() + begin, scratch.size() - begin));
        // A comma at the very end leads to one more pass, which adds the empty last value.
        if (i == n)
            return true;
        ++i;
    }
}

} // namespace rtl
