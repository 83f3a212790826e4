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

// Reads the settings from a locale. A locale whose short date form cannot be typed as digits and
// separators keeps the day-month-year form with its separator; a two-digit year becomes four. A
// separator that the files' code page (Windows-1252) cannot hold keeps the default ('.', '/',
// ':'), which it can.
void LoadFormatSettings(const QLocale& locale);
// The same from the patterns themselves: the short date and time forms in Qt's letters (d, M, y;
// h, m, s) and the decimal separator.
void LoadFormatSettings(const QString& shortDate, const QString& shortTime,
                        const QString& decimalSeparator);
// The user's regional settings at start: the user's locale on Linux, the Windows regional
// settings (GetLocaleInfoEx) on Windows.
void LoadFormatSettings();

// The date pattern with every year written with four digits (yy becomes yyyy): a short date read
// back must not land in another century.
QString WithFourDigitYear(const QString& pattern);

} // namespace rtl
