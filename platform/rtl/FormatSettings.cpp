/*
 * Turns a locale's short date, time and decimal forms into the process-wide settings. The date
 * pattern is first rewritten with '/' for its separator, then its year is widened to four digits.
 * Each separator is accepted once it survives a round trip through Windows-1252. Whatever is
 * refused leaves its default in place, so the result is complete for every locale.
 */
#include "rtl/FormatSettings.h"

#include "rtl/Windows1252.h"

namespace rtl {
namespace {

// Qt writes d/M/y patterns; ours use the same letters with '/' for the separator.
bool ConvertQtDatePattern(const QString& qt, QString& pattern, QChar& separator) {
    // The outputs are assigned only on success. "dd.MM.yy" gives "dd/MM/yy" and '.'; "d. M. yyyy"
    // fails, because the space differs from the dot.
    QString out;
    QChar sep;
    int letters = 0;
    for (int i = 0; i < qt.size();) {
        const QChar c = qt[i];
        if (c == u'd' || c == u'M' || c == u'y') {
            int run = 1;
            while (i + run < qt.size() && qt[i + run] == c)
                ++run;
            if ((c != u'y' && run > 2) || (c == u'y' && run != 2 && run != 4))
                return false; // month or day names cannot be typed as digits
            out += QString(run, c);
            ++letters;
            i += run;
        } else if (c.isLetter() || c == u'\'') {
            return false;
        } else {
            if (sep.isNull())
                sep = c;
            else if (c != sep)
                return false;
            out += u'/';
            ++i;
        }
    }
    // Day, month and year must be three separate runs: "ddMMyyyy" has no separator and fails.
    if (letters != 3 || sep.isNull())
        return false;
    pattern = out;
    separator = sep;
    return true;
}

// A separator goes into the interface files: it must come back from Windows-1252 unchanged.
bool Windows1252Holds(QChar c) {
    return FromWindows1252(ToWindows1252(QString(c))) == QString(c);
}

} // namespace

QString WithFourDigitYear(const QString& pattern) {
    QString out;
    for (int i = 0; i < pattern.size();) {
        if (pattern[i].toLower() != u'y') {
            out += pattern[i++];
            continue;
        }
        const QChar letter = pattern[i];
        while (i < pattern.size() && pattern[i].toLower() == u'y')
            ++i;
        out += QString(4, letter);
    }
    return out;
}

TFormatSettings& FormatSettings() {
    static TFormatSettings settings;
    return settings;
}

void LoadFormatSettings(const QLocale& locale) {
    // Starts from the defaults and replaces the shared settings in one assignment at the end.
    TFormatSettings s;
    QString pattern;
    QChar sep;
    if (ConvertQtDatePattern(locale.dateFormat(QLocale::ShortFormat), pattern, sep)) {
        s.ShortDateFormat = WithFourDigitYear(pattern);
        if (Windows1252Holds(sep))
            s.DateSeparator = sep;
    }
    const QString time = locale.timeFormat(QLocale::ShortFormat);
    for (QChar c : time) {
        if (!c.isLetter() && !c.isSpace() && c != u'\'') {
            if (Windows1252Holds(c))
                s.TimeSeparator = c;
            // Only the first punctuation mark counts, even when it was refused.
            break;
        }
    }
    const QString dec = locale.decimalPoint();
    if (dec.size() == 1 && Windows1252Holds(dec[0]))
        s.DecimalSeparator = dec[0];
    FormatSettings() = s;
}

} // namespace rtl
