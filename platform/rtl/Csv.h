#pragma once
// One value of a comma-separated line. A value that holds a comma, a double quote, a carriage
// return or a line feed would shift every later column of its row, so it goes between double
// quotes with inner quotes doubled; every other value is written exactly as it is.
#include <QString>
#include <QStringList>

namespace rtl {

QString CsvValue(const QString& value);
// True when CsvValue would put the value in quotes.
bool NeedsCsvQuotes(QStringView value);

// The values as one line, each through CsvValue, separated by commas.
QString CsvLine(const QStringList& values);

} // namespace rtl
