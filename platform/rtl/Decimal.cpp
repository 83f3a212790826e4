/*
 * Keeps an amount as a 128-bit integer and a count of decimal places, so sums are exact. One
 * template parser serves UTF-16 and one-byte text and is the way in for doubles too, which are
 * first written as text. Addition brings both operands to the larger scale; subtraction and
 * equality are built on addition and share its limits. Stored units stay below 10^37 in magnitude,
 * and each step that could pass that bound checks it and fails before the integer can overflow.
 */
#include "rtl/Decimal.h"

#include "rtl/Convert.h"
#include "rtl/Errors.h"

#include <algorithm>
#include <cmath>

namespace rtl {

namespace {

// Keeps the powers of ten used for scaling at 10^30 or less, well below kLimit.
constexpr int kMaxScale = 30;
// Far enough below the limit of __int128 (1.7e38) for one more addition.
const __int128 kLimit = [] {
    __int128 v = 1;
    for (int i = 0; i < 37; ++i)
        v *= 10;
    return v;
}();

__int128 Pow10(int n) {
    __int128 v = 1;
    while (n-- > 0)
        v *= 10;
    return v;
}

// The 37 in the message must match the exponent that kLimit is built with.
Exception OutOfRange(const QString& text) {
    return Exception(QStringLiteral("el valor '%1' pasa de los %2 dígitos que se suman "
                                    "con exactitud")
                         .arg(text)
                         .arg(37));
}

// One code unit of either form of text.
char16_t Unit(char c) {
    // Without the unsigned step a byte above 0x7F could be sign-extended and no longer equal its
    // Latin-1 code unit.
    return char16_t(static_cast<unsigned char>(c));
}
char16_t Unit(char16_t c) {
    return c;
}

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

__int128 Magnitude(__int128 units) {
    return units < 0 ? -units : units;
}

} // namespace

// Collects the digits in units and counts the places in scale, then lets the exponent shift the
// scale. "12.50E-1" gives units 1250 and scale 2, the exponent makes the scale 3, and dropping the
// zero leaves 125 with scale 2, that is 1.25. The value is written only on success, but form may
// be partly filled after a failure.
template <typename Char>
TDecimal::Read TDecimal::ReadText(const Char* text, qsizetype n, char16_t decimalSeparator,
                                  TDecimal& value, TextForm& form) {
    qsizetype i = 0;
    bool negative = false;
    if (i < n && (Unit(text[i]) == u'-' || Unit(text[i]) == u'+'))
        negative = Unit(text[i++]) == u'-';
    __int128 units = 0;
    int scale = 0;
    int digits = 0;
    bool afterPoint = false;
    for (; i < n; ++i) {
        const char16_t c = Unit(text[i]);
        if (IsDigit(c)) {
            ++digits;
            if (afterPoint) {
                ++scale;
                ++form.fractionDigits;
            }
            if (units == 0 && c == u'0')
                continue; // leading zeros add nothing
            // units is below 10^37 here, so the product stays within __int128 and can be checked
            // afterwards.
            units = units * 10 + (c - u'0');
            if (units >= kLimit)
                return Read::OutOfRange;
        } else if (c == decimalSeparator && !afterPoint) {
            // The separator stands between digits: "1." and "1.E5" are no amounts.
            if (i + 1 == n || !IsDigit(Unit(text[i + 1])))
                return Read::NotANumber;
            afterPoint = true;
        } else {
            break;
        }
    }
    if (digits == 0)
        return Read::NotANumber;
    if (i < n && (Unit(text[i]) == u'E' || Unit(text[i]) == u'e')) {
        form.exponent = true;
        ++i;
        bool negExp = false;
        if (i < n && (Unit(text[i]) == u'-' || Unit(text[i]) == u'+'))
            negExp = Unit(text[i++]) == u'-';
        int exp = 0;
        const qsizetype expStart = i;
        for (; i < n && IsDigit(Unit(text[i])); ++i) {
            exp = exp * 10 + (Unit(text[i]) - u'0');
            // Stops before exp can overflow an int; even a zero with such an exponent is refused.
            if (exp > 1000)
                return Read::OutOfRange;
        }
        if (i == expStart)
            return Read::NotANumber;
        scale += negExp ? exp : -exp;
    }
    if (i != n)
        return Read::NotANumber;
    // A negative scale means whole tens: 5E3 arrives as units 5 and scale -3 and becomes 5000 with
    // scale 0.
    if (scale < 0) {
        for (int k = 0; k < -scale; ++k) {
            units *= 10;
            if (units >= kLimit)
                return Read::OutOfRange;
        }
        scale = 0;
    }
    // Trailing zeros after the point carry no value; dropping them keeps the scale small.
    while (scale > 0 && units % 10 == 0 && units != 0) {
        units /= 10;
        --scale;
    }
    // The loop above skips zero, which would never stop dividing evenly, so its scale is reset
    // here.
    if (units == 0)
        scale = 0;
    // Tested after the trailing zeros are gone, so only places that carry value count against the
    // limit.
    if (scale > kMaxScale)
        return Read::OutOfRange;
    value.m_units = negative ? -units : units;
    value.m_scale = scale;
    return Read::Ok;
}

TDecimal TDecimal::Parse(const QString& text, QChar decimalSeparator) {
    TDecimal value;
    TextForm form;
    switch (ReadText(reinterpret_cast<const char16_t*>(text.utf16()), text.size(),
                     decimalSeparator.unicode(), value, form)) {
    case Read::Ok:
        return value;
    case Read::OutOfRange:
        throw OutOfRange(text);
    case Read::NotANumber:
        break;
    }
    throw Exception(QStringLiteral("'%1' no es un valor numérico").arg(text));
}

std::optional<TDecimal> TDecimal::TryParseLatin1(QByteArrayView text, char decimalSeparator,
                                                 TextForm* form) {
    TDecimal value;
    TextForm ignored;
    TextForm& into = form ? *form : ignored;
    // ReadText only adds to the form, so one reused from an earlier text must start empty.
    into = {};
    if (ReadText(text.data(), text.size(), Unit(decimalSeparator), value, into) != Read::Ok)
        return std::nullopt;
    return value;
}

// Only raises the scale: the caller must pass one no smaller than m_scale.
bool TDecimal::Rescale(int scale) {
    if (scale == m_scale)
        return true;
    const __int128 factor = Pow10(scale - m_scale);
    const __int128 magnitude = Magnitude(m_units);
    // Compares before multiplying, so the product cannot overflow. Going from 2 to 4 places, the
    // factor is 100 and the units must be below 10^35.
    if (magnitude != 0 && magnitude >= kLimit / factor)
        return false;
    m_units *= factor;
    m_scale = scale;
    return true;
}

bool TDecimal::TryAdd(const TDecimal& other) {
    TDecimal a = *this;
    TDecimal b = other;
    const int scale = std::max(a.m_scale, b.m_scale);
    if (!a.Rescale(scale) || !b.Rescale(scale))
        return false;
    const __int128 sum = a.m_units + b.m_units;
    if (Magnitude(sum) >= kLimit)
        return false;
    m_units = sum;
    m_scale = scale;
    return true;
}

TDecimal& TDecimal::operator+=(const TDecimal& other) {
    if (!TryAdd(other))
        throw Exception(QStringLiteral("los totales pasan de los dígitos que se suman con "
                                       "exactitud"));
    return *this;
}

TDecimal TDecimal::operator-(const TDecimal& other) const {
    TDecimal result = *this;
    result += other.Negated();
    return result;
}

// The same amount can be held with different scales, such as 10 with scale 1 and 1 with scale 0,
// so the fields are not compared directly. Like the subtraction, it raises when the difference
// cannot be held.
bool TDecimal::operator==(const TDecimal& other) const {
    return (*this - other).IsZero();
}

QString TDecimal::ToString(QChar decimalSeparator) const {
    __int128 units = Magnitude(m_units);
    int scale = m_scale;
    while (scale > 0 && units % 10 == 0) {
        units /= 10;
        --scale;
    }
    QString digits;
    // Runs at least once, so zero is written as "0".
    do {
        digits.prepend(QChar(char16_t(u'0' + int(units % 10))));
        units /= 10;
    } while (units != 0);
    if (scale > 0) {
        // Supplies the zeros that the integer lacks: units 5 with scale 2 becomes "005", then
        // "0.05".
        if (digits.size() <= scale)
            digits.prepend(QString(scale - digits.size() + 1, u'0'));
        digits.insert(digits.size() - scale, decimalSeparator);
    }
    if (m_units < 0)
        digits.prepend(u'-');
    return digits;
}

QString TDecimal::ToString(QChar decimalSeparator, int places) const {
    places = std::max(places, 0);
    // The rounded value's plain digits (no sign when it rounds to zero), padded to the places.
    QString text = RoundedTo(places).ToString(decimalSeparator);
    if (places == 0)
        return text;
    qsizetype point = text.indexOf(decimalSeparator);
    if (point < 0) {
        point = text.size();
        text += decimalSeparator;
    }
    // Rounding left at most the wanted places, so the count is not negative: "0.3" with two places
    // gets one zero.
    return text + QString(places - (text.size() - point - 1), u'0');
}

std::optional<TDecimal> TDecimal::TryParse(const QString& text, QChar decimalSeparator) {
    TDecimal value;
    TextForm form;
    if (ReadText(reinterpret_cast<const char16_t*>(text.utf16()), text.size(),
                 decimalSeparator.unicode(), value, form) != Read::Ok)
        return std::nullopt;
    return value;
}

TDecimal TDecimal::RoundedTo(int decimals) const {
    if (m_scale <= decimals)
        return *this;
    const __int128 factor = Pow10(m_scale - decimals);
    const __int128 magnitude = Magnitude(m_units);
    __int128 kept = magnitude / factor;
    if (magnitude % factor * 2 >= factor)
        ++kept;
    TDecimal r;
    r.m_units = m_units < 0 ? -kept : kept;
    r.m_scale = kept == 0 ? 0 : decimals;
    return r;
}

// Callers set the process-wide value through the reference; the arithmetic above does not read it
// and takes its places as arguments.
int& AmountDecimals() {
    static int decimals = 2;
    return decimals;
}

// Going through 15-digit text drops binary noise: the double sum 0.1 + 0.2 is read as 0.3. A
// finite value too large or too small for the type still raises in Parse.
TDecimal TDecimal::FromFloat(double value) {
    if (!std::isfinite(value))
        throw Exception(QStringLiteral("'%1' no es un importe: solo se suman números finitos")
                            .arg(FloatToStr(value, TFormatSettings())));
    return Parse(FloatToStr(value, TFormatSettings()), u'.');
}

} // namespace rtl
