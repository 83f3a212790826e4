#pragma once
// An exact decimal amount, for totals of the amounts that the interface files carry: summed in
// decimal, a balanced entry never looks unbalanced for a rounding of binary floating point.
#include <QChar>
#include <QString>

namespace rtl {

// At most 37 significant digits.
class TDecimal {
public:
    // Text as the files write it: optional sign, digits, the decimal separator and digits, an
    // exponent "E-6". Raises Exception for anything else and for more digits than it holds.
    static TDecimal Parse(const QString& text, QChar decimalSeparator);
    // The value as FloatToStr writes it (15 significant digits); what the file holds.
    static TDecimal FromFloat(double value);

    TDecimal& operator+=(const TDecimal& other);
    TDecimal operator-(const TDecimal& other) const;
    bool operator==(const TDecimal& other) const;
    bool IsZero() const { return m_units == 0; }

    // Plain digits, no exponent, no grouping, no trailing zeros after the separator.
    QString ToString(QChar decimalSeparator) const;

private:
    void Rescale(int scale);

    __int128 m_units = 0; // the value times 10^m_scale
    int m_scale = 0;
};

} // namespace rtl
