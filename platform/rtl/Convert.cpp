#include "rtl/Convert.h"

#include "rtl/Errors.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace rtl {
namespace {

// Widens with zeros but never cuts: Pad(7, 2) is "07", Pad(1234, 2) stays "1234".
QString Pad(int value, int width) {
    return QString::number(value).rightJustified(width, u'0');
}

// Only ASCII digits count, so a sign, an inner blank or an empty part between two separators makes
// a date part invalid before toInt sees it.
bool AllDigits(const QString& s) {
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// Maps 0 to 99 onto the hundred years that start fifty years before the current one. With 2025 as
// the current year, base is 1975: 80 becomes 1980, while 30 first becomes 1930, lies below base
// and moves on to 2030.
int ExpandTwoDigitYear(int y) {
    uint16_t cy, cm, cd;
    DecodeDate(Date(), cy, cm, cd);
    const int window = 50;
    const int base = int(cy) - window;
    y += base / 100 * 100;
    if (y < base)
        y += 100;
    return y;
}

} // namespace

// Text made only of blanks gives an empty string. A no-break space (code 160) is above the limit
// and stays.
QString Trim(const QString& text) {
    int b = 0, e = int(text.size());
    while (b < e && text[b].unicode() <= 32)
        ++b;
    while (e > b && text[e - 1].unicode() <= 32)
        --e;
    return text.mid(b, e - b);
}

bool TryStrToDate(const QString& text, TDateTime& result, const TFormatSettings& fs) {
    // Field order comes from the first d, m and y of the format.
    int posD = -1, posM = -1, posY = -1;
    // Only the first position of each letter matters, so "dd/mm/yyyy" gives 0, 3 and 6, and
    // "yyyy-mm-dd" puts the year first.
    const QString fmt = fs.ShortDateFormat.toLower();
    posD = int(fmt.indexOf(u'd'));
    posM = int(fmt.indexOf(u'm'));
    posY = int(fmt.indexOf(u'y'));
    if (posD < 0 || posM < 0 || posY < 0) {
        posD = 0; // a format without all three keeps day, month, year
        posM = 1;
        posY = 2;
    }
    // Blanks are dropped around the whole text only; the split must give exactly three parts, so a
    // trailing time or a doubled separator is refused.
    const QStringList parts = Trim(text).split(fs.DateSeparator);
    if (parts.size() != 3)
        return false;
    struct Slot {
        int pos;
        char kind;
    } order[3] = {{posD, 'd'}, {posM, 'm'}, {posY, 'y'}};
    // After sorting, order[i] tells which field the i-th part of the text holds.
    std::sort(std::begin(order), std::end(order),
              [](const Slot& a, const Slot& b) { return a.pos < b.pos; });
    int d = 0, m = 0, y = 0;
    for (int i = 0; i < 3; ++i) {
        const QString& p = parts[i];
        if (!AllDigits(p))
            return false;
        const int v = p.toInt();
        switch (order[i].kind) {
        // The length check also covers toInt, which yields 0 on overflow: a part that long is
        // refused here whatever its value.
        case 'd':
            if (p.size() > 2)
                return false;
            d = v;
            break;
        case 'm':
            if (p.size() > 2)
                return false;
            m = v;
            break;
        default:
            if (p.size() == 2)
                y = ExpandTwoDigitYear(v);
            else if (p.size() == 4)
                y = v;
            else
                return false;
        }
    }
    // The calendar check comes last: 31/02 has well-formed parts and is refused only here.
    return TryEncodeDate(y, m, d, result);
}

TDateTime StrToDate(const QString& text, const TFormatSettings& fs) {
    TDateTime result = 0;
    if (!TryStrToDate(text, result, fs))
        throw EConvertError(QStringLiteral("'%1' no es una fecha válida").arg(text));
    return result;
}

QString DateToStr(TDateTime value, const TFormatSettings& fs) {
    // Whatever the pattern says, the text must read back as the same date.
    return FormatDateTime(WithFourDigitYear(fs.ShortDateFormat), value, fs);
}

// Walks the pattern in runs of one repeated letter, ignoring case, and writes one field for each
// run. Longer runs give no names of days or months: "dddd" writes the same two digits as "dd".
// Hours run from 0 to 23.
QString FormatDateTime(const QString& pattern, TDateTime value, const TFormatSettings& fs) {
    uint16_t y, mo, d, h, mi, s, ms;
    DecodeDate(value, y, mo, d);
    DecodeTime(value, h, mi, s, ms);
    QString out;
    bool lastWasHour = false;
    for (int i = 0; i < pattern.size();) {
        const QChar c = pattern[i];
        // An unclosed quote takes the rest of the pattern as literal text; i then passes the end
        // and the loop stops.
        if (c == u'"' || c == u'\'') {
            const int close = int(pattern.indexOf(c, i + 1));
            const int end = close < 0 ? int(pattern.size()) : close;
            out += pattern.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        const QChar lc = c.toLower();
        int run = 1;
        while (i + run < pattern.size() && pattern[i + run].toLower() == lc)
            ++run;
        switch (lc.unicode()) {
        case u'd':
            out += run == 1 ? QString::number(d) : Pad(d, 2);
            lastWasHour = false;
            break;
        case u'm':
            // The flag survives separators and quoted text but not another field, so in "hh:mm
            // dd/mm" the first mm is minutes and the second is the month.
            if (lastWasHour)
                out += run == 1 ? QString::number(mi) : Pad(mi, 2);
            else
                out += run == 1 ? QString::number(mo) : Pad(mo, 2);
            lastWasHour = false;
            break;
        case u'y':
            // One or two letters give the last two digits, three or more the four-digit year,
            // zero-filled for years before 1000.
            out += run <= 2 ? Pad(y % 100, 2) : Pad(y, 4);
            lastWasHour = false;
            break;
        case u'h':
            out += run == 1 ? QString::number(h) : Pad(h, 2);
            lastWasHour = true;
            break;
        case u'n':
            out += run == 1 ? QString::number(mi) : Pad(mi, 2);
            lastWasHour = false;
            break;
        case u's':
            out += run == 1 ? QString::number(s) : Pad(s, 2);
            lastWasHour = false;
            break;
        case u'z':
            out += run < 3 ? QString::number(ms) : Pad(ms, 3);
            lastWasHour = false;
            break;
        case u'/':
            out += QString(run, fs.DateSeparator);
            break;
        case u':':
            out += QString(run, fs.TimeSeparator);
            break;
        default:
            // Copied from the pattern rather than from lc, so other letters keep their case.
            out += pattern.mid(i, run);
        }
        i += run;
    }
    return out;
}

// Walks both texts while they are plain ASCII and hands the whole comparison to Qt as soon as a
// difference involves a character outside it.
bool SameText(QStringView a, QStringView b) {
    const char16_t* p = a.utf16();
    const char16_t* q = b.utf16();
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = p[i];
        const char16_t y = q[i];
        if (x == y)
            continue;
        // A character outside ASCII can fold to an ASCII letter, as the Kelvin sign does to k, so
        // a mismatch here is not yet a difference.
        if ((x | y) >= 0x80)
            return a.compare(b, Qt::CaseInsensitive) == 0;
        // Setting bit 0x20 lowers an ASCII letter but also pairs other characters, such as '@'
        // with '`' and '[' with '{'; the range test keeps those apart.
        const char16_t lower = x | 0x20;
        if (lower != (y | 0x20) || lower < u'a' || lower > u'z')
            return false;
    }
    if (a.size() == b.size())
        return true;
    // The shorter one is a prefix; only a rest outside ASCII could still fold to nothing.
    const QStringView rest = a.size() > b.size() ? a.mid(n) : b.mid(n);
    if (std::all_of(rest.begin(), rest.end(), [](QChar c) { return c.unicode() < 0x80; }))
        return false;
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString IntToStr(long long value) {
    return QString::number(value);
}

// Leading spaces are skipped but trailing ones are not: " 12" is read, "12 " fails because
// from_chars stops before the end.
bool TryStrToInt64(const QString& text, int64_t& result) {
    int i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    const QByteArray rest = text.mid(i).toLatin1();
    if (rest.isEmpty() || text.mid(i).size() != rest.size())
        return false;
    const char* b = rest.constData();
    const char* e = b + rest.size();
    // from_chars takes a minus but no plus, so the plus is stepped over here; the next test then
    // refuses "+-5".
    if (*b == '+')
        ++b;
    if (b == e || (*b == '-' && (b + 1 == e || b != rest.constData())))
        return false; // a lone sign, or a sign after a plus
    int64_t v = 0;
    // Overflow comes back as an error code and a stray character as p short of e; either one
    // fails.
    auto [p, ec] = std::from_chars(b, e, v);
    if (ec != std::errc() || p != e)
        return false;
    result = v;
    return true;
}

// Reads 64 bits first, so 2147483648 is parsed correctly and then refused by the range test
// instead of wrapping.
bool TryStrToInt(const QString& text, int32_t& result) {
    int64_t v = 0;
    if (!TryStrToInt64(text, v) || v < INT32_MIN || v > INT32_MAX)
        return false;
    result = int32_t(v);
    return true;
}

int32_t StrToInt(const QString& text) {
    int32_t v = 0;
    if (!TryStrToInt(text, v))
        throw EConvertError(QStringLiteral("'%1' no es un valor entero válido").arg(text));
    return v;
}

int64_t StrToInt64(const QString& text) {
    int64_t v = 0;
    if (!TryStrToInt64(text, v))
        throw EConvertError(QStringLiteral("'%1' no es un valor entero válido").arg(text));
    return v;
}

namespace {

// The general format of value, its 15 significant digits first rounded half away from zero to at
// most maxDecimals places when maxDecimals >= 0. The rounding works on the decimal digits, never
// on a scaled double: 1E308 has no places to lose and keeps its digits.
QString GeneralFormat(double value, int maxDecimals, const TFormatSettings& fs) {
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (value == 0)
        return QStringLiteral("0"); // negative zero too: an amount never reads "-0"
    // Round to 15 significant digits once; the digits and the exponent decide the layout. Built in
    // a buffer of its own: the journal formats every amount of a month this way.
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    *res.ptr = 0;
    const bool negative = buf[0] == '-';
    const char* p = buf + (negative ? 1 : 0);
    char digits[17];
    int nd = 0;
    for (; *p && *p != 'e'; ++p)
        if (*p != '.' && nd < 16)
            digits[nd++] = *p;
    int point = std::atoi(p + 1) + 1; // digits before the decimal point
    while (nd > 1 && digits[nd - 1] == '0')
        --nd;
    if (maxDecimals >= 0 && nd - point > maxDecimals) {
        const int keep = point + maxDecimals; // digits that stay
        const bool up = keep >= 0 && digits[keep] >= '5';
        nd = std::max(keep, 0);
        if (up) {
            int i = nd - 1;
            for (; i >= 0 && digits[i] == '9'; --i)
                digits[i] = '0';
            if (i >= 0) {
                ++digits[i];
            } else {
                // Carried past the first digit: 0.9999996 becomes 1.
                std::memmove(digits + 1, digits, size_t(nd));
                digits[0] = '1';
                ++nd;
                ++point;
            }
        }
        while (nd > 0 && digits[nd - 1] == '0')
            --nd;
        if (nd == 0)
            return QStringLiteral("0"); // a residue below half the last place, either sign
    }
    const int exp10 = point - 1; // value = d.ddd × 10^exp10
    const char16_t dec = fs.DecimalSeparator.unicode();
    // A rounded amount of one to nine millionths keeps plain digits: the exponent form of the
    // general format below 1E-5 is one the import refuses.
    const bool smallExponent = point < -4 && maxDecimals < 0;
    char16_t out[48];
    int n = 0;
    auto put = [&](char16_t c) { out[n++] = c; };
    if (negative)
        put(u'-');
    if (point > 15 || smallExponent) {
        put(char16_t(digits[0]));
        if (nd > 1) {
            put(dec);
            for (int i = 1; i < nd; ++i)
                put(char16_t(digits[i]));
        }
        put(u'E');
        char e[8];
        const auto er = std::to_chars(e, e + sizeof e, exp10);
        for (const char* q = e; q < er.ptr; ++q)
            put(char16_t(*q));
    } else if (point <= 0) {
        put(u'0');
        put(dec);
        for (int i = 0; i < -point; ++i)
            put(u'0');
        for (int i = 0; i < nd; ++i)
            put(char16_t(digits[i]));
    } else {
        for (int i = 0; i < nd && i < point; ++i)
            put(char16_t(digits[i]));
        for (int i = nd; i < point; ++i)
            put(u'0');
        if (nd > point) {
            put(dec);
            for (int i = point; i < nd; ++i)
                put(char16_t(digits[i]));
        }
    }
    return QString(reinterpret_cast<const QChar*>(out), n);
}

} // namespace

QString FloatToStr(double value, const TFormatSettings& fs) {
    return GeneralFormat(value, -1, fs);
}

QString AmountToStr(double value) {
    // The point whatever the regional settings: a decimal comma would add a column to the line.
    static const TFormatSettings point;
    return GeneralFormat(value, kAmountDecimals, point);
}

// Accepts only digits, signs, an exponent letter and the given decimal separator. With a comma as
// separator, "1.5" is refused rather than read as fifteen, and grouped numbers fail too.
bool TryStrToFloat(const QString& text, double& result, const TFormatSettings& fs) {
    const QString t = Trim(text);
    if (t.isEmpty())
        return false;
    std::string s;
    s.reserve(size_t(t.size()));
    for (QChar c : t) {
        if (c == fs.DecimalSeparator)
            s += '.';
        else if ((c >= u'0' && c <= u'9') || c == u'-' || c == u'+' || c == u'e' || c == u'E')
            s += char(c.unicode());
        else
            return false;
    }
    const char* b = s.data();
    const char* e = b + s.size();
    // from_chars takes no leading plus, so it is removed; "+-1" must not slip through as -1.
    if (*b == '+') {
        ++b;
        if (b != e && *b == '-')
            return false;
    }
    double v = 0;
    auto [p, ec] = std::from_chars(b, e, v, std::chars_format::general);
    // Values too small for a double can arrive here as well; they fail the DBL_MAX test below and
    // are refused.
    if (ec == std::errc::result_out_of_range && p == e) {
        // The 15-digit text of the largest doubles, 1.79769313486232E308, lies just past the
        // double range; it must read back as the value it was written from.
        long double wide = 0;
        auto [pw, ecw] = std::from_chars(b, e, wide, std::chars_format::general);
        // Half a unit of the fifteenth digit above the largest text FloatToStr writes:
        // 1.79769313486232E308 is accepted and becomes DBL_MAX, 1.8E308 is refused.
        constexpr long double kLargestWritten = 1.797693134862325e308L;
        if (ecw == std::errc() && pw == e && std::fabs(wide) > DBL_MAX &&
            std::fabs(wide) < kLargestWritten) {
            result = wide < 0 ? -DBL_MAX : DBL_MAX;
            return true;
        }
        return false;
    }
    if (ec != std::errc() || p != e || !std::isfinite(v))
        return false;
    result = v;
    return true;
}

double StrToFloat(const QString& text, const TFormatSettings& fs) {
    double v = 0;
    if (!TryStrToFloat(text, v, fs))
        throw EConvertError(
            QStringLiteral("'%1' no es un valor de punto flotante válido").arg(text));
    return v;
}

} // namespace rtl
