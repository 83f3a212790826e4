/*
 * Sums the Debit and Credit columns of a journal lines file without binary floating point.
 * ReadJournalTotals decodes the whole file, has ParseCsv split it into records, checks the column
 * rows and then adds each amount through DecimalAmount. An amount is a 128-bit integer with a
 * decimal scale, so 12.50 is held as 125 with scale 1. Sums first bring both sides to the larger
 * scale, and a value that would outgrow the integer's limit raises rtl::Exception instead of
 * wrapping.
 */
#include "JournalTotals.h"

#include "rtl/Errors.h"
#include "rtl/TextFile.h"

#include <QFile>
#include <algorithm>

namespace hosts {

// One pass with a single character of lookahead. A blank line yields a record with one empty
// value, and a trailing comma yields a last empty value: "a," gives "a" and "".
QList<QStringList> ParseCsv(const QString& text) {
    QList<QStringList> records;
    QStringList record;
    QString value;
    bool quoted = false;  // inside a quoted value
    bool started = false; // the record has begun
    int line = 1;
    int quoteLine = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"') {
                // A doubled quote inside a quoted value stands for one quote; the extra step keeps
                // its second half from closing the value.
                if (i + 1 < n && text[i + 1] == u'"') {
                    value += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                if (c == u'\n')
                    ++line;
                value += c;
            }
            continue;
        }
        // A quote opens a quoted value only while nothing has been read for it; later in an
        // unquoted value, as in ab"c, it is kept as text.
        if (c == u'"' && value.isEmpty()) {
            quoted = true;
            started = true;
            quoteLine = line;
        } else if (c == u',') {
            record << value;
            value.clear();
            // Marks the record as begun even if nothing follows the comma, so that the end of the
            // text still stores it.
            started = true;
        } else if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') {
            continue; // the LF ends the record
        } else if (c == u'\n') {
            record << value;
            records << record;
            record.clear();
            value.clear();
            started = false;
            ++line;
        } else {
            value += c;
            started = true;
        }
    }
    if (quoted)
        throw rtl::Exception(
            QStringLiteral("un valor entre comillas abierto en la línea %1 no se cierra")
                .arg(quoteLine));
    // The last record may lack its line break. Text that does end with one leaves started false,
    // so no empty record is added.
    if (started) {
        record << value;
        records << record;
    }
    return records;
}

namespace {

// Bounds the power of ten that Rescale asks for: 10^30 fits in __int128.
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

rtl::Exception OutOfRange(const QString& text) {
    // The 37 shown here has to match the power of ten in kLimit.
    return rtl::Exception(QStringLiteral("el valor '%1' pasa de los %2 dígitos que se suman "
                                         "con exactitud")
                              .arg(text)
                              .arg(37));
}

} // namespace

// Digits gather in units while scale counts those after the separator: "-0.05" ends as units 5,
// scale 2, then the sign. Spaces and grouping separators are refused.
DecimalAmount DecimalAmount::Parse(const QString& text, QChar decimalSeparator) {
    auto bad = [&] {
        return rtl::Exception(QStringLiteral("'%1' no es un valor numérico").arg(text));
    };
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
            if (units == 0 && c == u'0' && !afterPoint) {
                // The zero still counts as a digit, so "0" is accepted while "-" or a lone
                // separator is not.
                ++digits;
                continue; // leading zeros add nothing
            }
            units = units * 10 + (c.unicode() - u'0');
            // Checked at each digit: units below 10^37 times ten plus nine stays under 10^38, so
            // the product itself can't overflow.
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
            // Stops a long exponent before it overflows the int.
            if (exp > 1000)
                throw OutOfRange(text);
        }
        if (i == expStart)
            throw bad();
        // The exponent shifts the scale: "1.5E-6" goes from scale 1 to 7, and "1.5E3" to -2, which
        // the next step turns into units 1500 with scale 0.
        scale += negExp ? exp : -exp;
    }
    if (i != n)
        throw bad();
    DecimalAmount a;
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
    // Tested after the trailing zeros are gone, so only places that carry value count against the
    // limit.
    if (scale > kMaxScale)
        throw OutOfRange(text);
    a.m_units = negative ? -units : units;
    a.m_scale = scale;
    return a;
}

// Raises the scale without changing the value: 125 at scale 1 becomes 1250 at scale 2. The new
// scale must not be below the current one, since Pow10 gives 1 for a negative count.
void DecimalAmount::Rescale(int scale) {
    const __int128 factor = Pow10(scale - m_scale);
    const __int128 magnitude = m_units < 0 ? -m_units : m_units;
    // Dividing the limit avoids the overflow that multiplying first could cause; with factor 100,
    // magnitudes from 10^35 up are refused.
    if (magnitude != 0 && magnitude >= kLimit / factor)
        throw rtl::Exception(QStringLiteral("los totales pasan de los dígitos que se suman con "
                                            "exactitud"));
    m_units *= factor;
    m_scale = scale;
}

DecimalAmount& DecimalAmount::operator+=(const DecimalAmount& other) {
    // A copy, because other is const and still has to be rescaled.
    DecimalAmount b = other;
    const int scale = std::max(m_scale, b.m_scale);
    Rescale(scale);
    b.Rescale(scale);
    m_units += b.m_units;
    const __int128 magnitude = m_units < 0 ? -m_units : m_units;
    if (magnitude >= kLimit)
        throw rtl::Exception(QStringLiteral("los totales pasan de los dígitos que se suman con "
                                            "exactitud"));
    return *this;
}

DecimalAmount DecimalAmount::operator-(const DecimalAmount& other) const {
    DecimalAmount negated = other;
    negated.m_units = -negated.m_units;
    DecimalAmount result = *this;
    result += negated;
    return result;
}

// Compares values, not representations: 15 at scale 1 equals 150 at scale 2. It subtracts, so it
// can raise the same range error as a sum.
bool DecimalAmount::operator==(const DecimalAmount& other) const {
    return (*this - other).IsZero();
}

QString DecimalAmount::ToString(QChar decimalSeparator) const {
    __int128 units = m_units < 0 ? -m_units : m_units;
    int scale = m_scale;
    // Sums can leave zeros at the end: 0.25 + 0.75 is 100 at scale 2 and prints as 1.
    while (scale > 0 && units % 10 == 0) {
        units /= 10;
        --scale;
    }
    QString digits;
    // Runs at least once, so zero prints as "0".
    do {
        digits.prepend(QChar(char16_t(u'0' + int(units % 10))));
        units /= 10;
    } while (units != 0);
    if (scale > 0) {
        // Pads so that a digit stands before the separator: 5 at scale 3 becomes "0005", then
        // "0.005".
        if (digits.size() <= scale)
            digits.prepend(QString(scale - digits.size() + 1, u'0'));
        digits.insert(digits.size() - scale, decimalSeparator);
    }
    if (m_units < 0)
        digits.prepend(u'-');
    return digits;
}

JournalTotals ReadJournalTotals(const QString& path, QChar decimalSeparator) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw rtl::Exception(QStringLiteral("%1: %2").arg(path, file.errorString()));
    const QList<QStringList> records = ParseCsv(rtl::FromWindows1252(file.readAll()));
    // The column row must appear twice, identical, before the movements start at index 2.
    if (records.size() < 2 || records[0] != records[1])
        throw rtl::Exception(
            QStringLiteral("%1: el archivo no empieza con sus dos filas de columnas").arg(path));
    const qsizetype debitColumn = records[0].indexOf(QStringLiteral("Debit"));
    const qsizetype creditColumn = records[0].indexOf(QStringLiteral("Credit"));
    if (debitColumn < 0 || creditColumn < 0)
        throw rtl::Exception(
            QStringLiteral("%1: las filas de columnas no nombran Debit y Credit").arg(path));
    JournalTotals totals;
    for (qsizetype r = 2; r < records.size(); ++r) {
        const QStringList& row = records[r];
        // Guarantees that both column indexes exist in the row. A blank line counts as one value
        // and is refused here as well.
        if (row.size() != records[0].size())
            throw rtl::Exception(QStringLiteral("%1: la fila %2 tiene %3 columnas en lugar de %4")
                                     .arg(path)
                                     .arg(r + 1)
                                     .arg(row.size())
                                     .arg(records[0].size()));
        auto add = [&](DecimalAmount& total, const QString& text) {
            if (text.isEmpty())
                return;
            try {
                total += DecimalAmount::Parse(text, decimalSeparator);
            } catch (const rtl::Exception& e) {
                // Adds the file and record number to the amount's own message. The number counts
                // records from 1, column rows included, so quoted line breaks make it differ from
                // the text line.
                throw rtl::Exception(
                    QStringLiteral("%1: fila %2: %3").arg(path).arg(r + 1).arg(e.Message()));
            }
        };
        add(totals.debit, row[debitColumn]);
        add(totals.credit, row[creditColumn]);
        ++totals.lines;
    }
    return totals;
}

} // namespace hosts
