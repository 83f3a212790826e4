/*
 * Writes values for a comma-separated line, quoting one only when it holds a character that would
 * break the row. CsvValue returns a new string and CsvLine joins such values, while AppendCsvValue
 * writes the same form straight into the caller's text.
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
    // Quoting is decided over all parts before anything is written, since the opening quote must
    // precede the first part.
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

// An empty list gives an empty text.
QString CsvLine(const QStringList& values) {
    QString out;
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i)
            out += u',';
        out += CsvValue(values[i]);
    }
    return out;
}

} // namespace rtl
