#pragma once
// Process-wide regional settings, as a desktop program reads them from the user's locale at start.
// Tests pin them explicitly.
#include <QChar>
#include <QLocale>
#include <QString>

namespace rtl {

struct TFormatSettings {
    // Delphi-style pattern: d, dd, m, mm, yy, yyyy in any letter case, '/' stands for
    // DateSeparator.
    QString ShortDateFormat = QStringLiteral("dd/MM/yyyy");
    QChar DateSeparator = u'/';
    QChar TimeSeparator = u':';
    QChar DecimalSeparator = u'.';
};

// The settings in force for the whole process.
TFormatSettings& FormatSettings();

// Reads the settings from a locale (the user's locale at start). A locale whose short date form
// cannot be typed as digits and separators keeps the day-month-year form with its separator; a
// two-digit year becomes four. A separator that the files' code page (Windows-1252) cannot hold
// keeps the default ('.', '/', ':'), which it can.
void LoadFormatSettings(const QLocale& locale = QLocale::system());

// The date pattern with every year written with four digits (yy becomes yyyy): a short date read
// back must not land in another century.
QString WithFourDigitYear(const QString& pattern);

} // namespace rtl
