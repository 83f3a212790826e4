#pragma once
// One value of a comma-separated line. A value that holds a comma, a double quote, a carriage
// return or a line feed would shift every later column of its row, so it goes between double
// quotes with inner quotes doubled; every other value is written exactly as it is.
#include <QString>
#include <QStringList>
#include <QStringView>
#include <initializer_list>

namespace rtl {

QString CsvValue(const QString& value);
// Appends the value made of the parts as CsvValue writes it (quoted as a whole when any part
// needs it), without building the joined value first.
void AppendCsvValue(QString& out, std::initializer_list<QStringView> parts);

// The values as one line, each through CsvValue, separated by commas.
QString CsvLine(const QStringList& values);

} // namespace rtl
