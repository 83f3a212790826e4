/*
 * Adds decimal amounts exactly by holding each as a whole number of units and a count of decimal
 * places, so 1.25 is 125 with scale 2. Parse builds the pair from text and FromFloat goes through
 * Parse; addition brings both sides to the larger scale first, and subtraction and equality are
 * built on addition. Every magnitude is kept below 10^37, and passing that raises an exception
 * instead of wrapping. TryParse and TryAdd turn those exceptions into a plain failure.
 */
#include "rtl/Decimal.h"

#include "rtl/Convert.h"
#include "rtl/Errors.h"

#include <algorithm>
#include <cmath>

namespace rtl {

namespace {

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

Exception OutOfRange(const QString& text) {
    return Exception(QStringLiteral("el valor '%1' pasa de los %2 dígitos que se suman "
                                    "con exactitud")
                         .arg(text)
                         .arg(37));
}

} // namespace

// Reads an optional sign, digits with at most one separator and an optional exponent, and requires
// that nothing follows. "5." and ".5" are accepted; blanks and a sign alone are not.
TDecimal TDecimal::Parse(const QString& text, QChar decimalSeparator) {
    auto bad = [&] { return Exception(QStringLiteral("'%1' no es un valor numérico").arg(text)); };
    qsizetype i = 0;
    const qsizetype n = text.size();
    bool negative = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    __int128 units = 0;
    int scale = 0;
    int digits = 0;
    bool afterPoint = false;
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (c >= u'0' && c <= u'9') {
            // Zeros before the point are counted so that "0" has a digit. Zeros after it must take
            // the normal path because they raise the scale: 0.05 is 5 with scale 2.
            if (units == 0 && c == u'0' && !afterPoint) {
                ++digits;
                continue; // leading zeros add nothing
            }
            // units is below 10^37 here, so the product stays below 10^38 and fits before the
            // check.
            units = units * 10 + (c.unicode() - u'0');
            if (units >= kLimit)
                throw OutOfRange(text);
            ++digits;
            if (afterPoint)
                ++scale;
        } else if (c == decimalSeparator && !afterPoint) {
            afterPoint = true;
        } else {
            break;
        }
    }
    if (digits == 0)
        throw bad();
    if (i < n && (text[i] == u'E' || text[i] == u'e')) {
        ++i;
        bool negExp = false;
        if (i < n && (text[i] == u'-' || text[i] == u'+'))
            negExp = text[i++] == u'-';
        int exp = 0;
        const qsizetype expStart = i;
        for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i) {
            exp = exp * 10 + (text[i].unicode() - u'0');
            // Stops a long exponent before it overflows int.
            if (exp > 1000)
                throw OutOfRange(text);
        }
        if (i == expStart)
            throw bad();
        // 1.25E3 has units 125 and scale 2 - 3 = -1, which the loop below turns into 1250 with
        // scale 0.
        scale += negExp ? exp : -exp;
    }
    if (i != n)
        throw bad();
    TDecimal a;
    if (scale < 0) {
        for (int k = 0; k < -scale; ++k) {
            units *= 10;
            if (units >= kLimit)
                throw OutOfRange(text);
        }
        scale = 0;
    }
    // Trailing zeros after the point carry no value; dropping them keeps the scale small.
    while (scale > 0 && units % 10 == 0 && units != 0) {
        units /= 10;
        --scale;
    }
    if (units == 0)
        scale = 0;
    // Tested after trimming, so only significant places count: 1E-31 is refused, while 0E-31 is
    // simply 0.
    if (scale > kMaxScale)
        throw OutOfRange(text);
    a.m_units = negative ? -units : units;
    a.m_scale = scale;
    return a;
}

// The new scale must not be below the current one: Pow10 gives 1 for a negative power, and the
// value would change. The limit is divided rather than the units multiplied, so the test itself
// cannot overflow.
void TDecimal::Rescale(int scale) {
    const __int128 factor = Pow10(scale - m_scale);
    const __int128 magnitude = m_units < 0 ? -m_units : m_units;
    if (magnitude != 0 && magnitude >= kLimit / factor)
        throw Exception(QStringLiteral("los totales pasan de los dígitos que se suman con "
                                       "exactitud"));
    m_units *= factor;
    m_scale = scale;
}

TDecimal& TDecimal::operator+=(const TDecimal& other) {
    // A copy, because the other side needs rescaling too and may be this very object. 1.5 + 0.25
    // becomes 150 + 25 at scale 2.
    TDecimal b = other;
    const int scale = std::max(m_scale, b.m_scale);
    Rescale(scale);
    b.Rescale(scale);
    m_units += b.m_units;
    const __int128 magnitude = m_units < 0 ? -m_units : m_units;
    if (magnitude >= kLimit)
        throw Exception(QStringLiteral("los totales pasan de los dígitos que se suman con "
                                       "exactitud"));
    return *this;
}

TDecimal TDecimal::operator-(const TDecimal& other) const {
    TDecimal negated = other;
    negated.m_units = -negated.m_units;
    TDecimal result = *this;
    result += negated;
    return result;
}

// Compares values, not representations, so 15 with scale 1 equals 150 with scale 2. It can throw
// as an addition does.
bool TDecimal::operator==(const TDecimal& other) const {
    return (*this - other).IsZero();
}

QString TDecimal::ToString(QChar decimalSeparator) const {
    __int128 units = m_units < 0 ? -m_units : m_units;
    int scale = m_scale;
    // Sums can end in zeros, as 1.25 + 0.25 does with 150 at scale 2; they are dropped for the
    // text only.
    while (scale > 0 && units % 10 == 0) {
        units /= 10;
        --scale;
    }
    QString digits;
    do {
        digits.prepend(QChar(char16_t(u'0' + int(units % 10))));
        units /= 10;
    } while (units != 0);
    if (scale > 0) {
        // Fills up to one digit before the separator: 5 with scale 2 becomes "005" and then 0.05.
        if (digits.size() <= scale)
            digits.prepend(QString(scale - digits.size() + 1, u'0'));
        digits.insert(digits.size() - scale, decimalSeparator);
    }
    if (m_units < 0)
        digits.prepend(u'-');
    return digits;
}

std::optional<TDecimal> TDecimal::TryParse(const QString& text, QChar decimalSeparator) {
    try {
        return Parse(text, decimalSeparator);
    } catch (const Exception&) {
        return std::nullopt;
    }
}

bool TDecimal::TryAdd(const TDecimal& other) {
    // The addition runs on a copy because += may already have changed its left side when it
    // throws.
    TDecimal sum = *this;
    try {
        sum += other;
    } catch (const Exception&) {
        return false;
    }
    *this = sum;
    return true;
}

// Rounds half away from zero by working on the magnitude: 2.345 to two places keeps 234, the
// remainder 5 doubled reaches 10, and the result is 2.35, or -2.35 for the negative. A value with
// fewer places is returned as it is, without padding.
TDecimal TDecimal::RoundedTo(int decimals) const {
    if (m_scale <= decimals)
        return *this;
    const __int128 factor = Pow10(m_scale - decimals);
    const __int128 magnitude = m_units < 0 ? -m_units : m_units;
    __int128 kept = magnitude / factor;
    if (magnitude % factor * 2 >= factor)
        ++kept;
    TDecimal r;
    r.m_units = m_units < 0 ? -kept : kept;
    r.m_scale = kept == 0 ? 0 : decimals;
    return r;
}

// Returns the setting itself, so an assignment through the reference holds for later callers.
int& AmountDecimals() {
    static int decimals = 2;
    return decimals;
}

// Takes the 15-digit text instead of the binary value, so 0.1 + 0.2 computed in doubles enters as
// 0.3. The text is written with default settings, whose decimal separator has to match the '.'
// given to Parse.
TDecimal TDecimal::FromFloat(double value) {
    if (!std::isfinite(value))
        throw Exception(QStringLiteral("'%1' no es un importe: solo se suman números finitos")
                            .arg(FloatToStr(value, TFormatSettings())));
    return Parse(FloatToStr(value, TFormatSettings()), u'.');
}

} // namespace rtl
