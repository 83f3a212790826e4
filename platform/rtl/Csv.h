#pragma once
// One value of a comma-separated line. A value that holds a comma, a double quote, a carriage
// return or a line feed would shift every later column of its row, so it goes between double
// quotes with inner quotes doubled; every other value is written exactly as it is. The reader
// beside the writer reads that one rule back.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <initializer_list>
#include <vector>

namespace rtl {

QString CsvValue(const QString& value);
// Appends the value made of the parts as CsvValue writes it (quoted as a whole when any part
// needs it), without building the joined value first.
void AppendCsvValue(QString& out, std::initializer_list<QStringView> parts);

// The values as one line, each through CsvValue, separated by commas.
QString CsvLine(const QStringList& values);

// The values of one record as CsvLine writes it, from the file's bytes (one byte a character):
// split at its commas, a quoted value without its quotes and its doubled quotes as one. The
// values are views into record when it holds no quote, else into scratch, which the views need
// and the next call reuses. False when the record ends inside a quoted value: its line break
// belongs to the value, and the record goes on in the next line. Quotes that CsvValue never
// writes are kept as they stand: a quote inside a value that does not begin with one, and
// anything between a closing quote and the next comma.
bool SplitCsvRecord(QByteArrayView record, std::vector<QByteArrayView>& values,
                    QByteArray& scratch);

} // namespace rtl
