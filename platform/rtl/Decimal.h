#pragma once
// An exact decimal amount, for totals of the amounts that the interface files carry: summed in
// decimal, a balanced entry never looks unbalanced for a rounding of binary floating point.
#include <QByteArrayView>
#include <QChar>
#include <QString>
#include <optional>

namespace rtl {

// At most 37 significant digits and 30 places.
class TDecimal {
public:
    // Text as the files write it: optional sign, digits, the decimal separator and digits (".5"
    // but not "1."), an exponent "E-6". Raises Exception for anything else and for more digits
    // than it holds.
    static TDecimal Parse(const QString& text, QChar decimalSeparator);
    // As Parse, but nothing for a text it cannot hold (1E308) or that is no amount.
    static std::optional<TDecimal> TryParse(const QString& text, QChar decimalSeparator);
    // How an amount's text was written, beside its value: a check of the files' form needs both.
    struct TextForm {
        int fractionDigits = 0; // after the separator, trailing zeros too
        bool exponent = false;
    };
    // As TryParse, from bytes of one character each (Latin-1, Windows-1252), and the text's form.
    static std::optional<TDecimal> TryParseLatin1(QByteArrayView text, char decimalSeparator,
                                                  TextForm* form = nullptr);
    // The value as FloatToStr writes it (15 significant digits).
    static TDecimal FromFloat(double value);

    TDecimal& operator+=(const TDecimal& other);
    // Adds other; false, and the value unchanged, when the sum has more digits than it holds.
    bool TryAdd(const TDecimal& other);
    // Rounded half away from zero to at most decimals places (0 or more).
    TDecimal RoundedTo(int decimals) const;
    TDecimal operator-(const TDecimal& other) const;
    bool operator==(const TDecimal& other) const;
    bool IsZero() const { return m_units == 0; }
    bool IsNegative() const { return m_units < 0; }
    // |value| below half a unit of that many places: it rounds to zero, half away from zero.
    bool BelowHalfUnit(int decimals) const { return RoundedTo(decimals).IsZero(); }
    TDecimal Negated() const {
        TDecimal r = *this;
        r.m_units = -r.m_units;
        return r;
    }

    // Plain digits, no exponent, no grouping, no trailing zeros after the separator.
    QString ToString(QChar decimalSeparator) const;
    // Rounded half away from zero to places (0 or more) and written with exactly that many
    // ("0.30", "-5.00", "12"); no sign on a value that rounds to zero.
    QString ToString(QChar decimalSeparator, int places) const;

private:
    enum class Read { Ok, NotANumber, OutOfRange };
    // The one parser of both forms of text.
    template <typename Char>
    static Read ReadText(const Char* text, qsizetype size, char16_t decimalSeparator,
                         TDecimal& value, TextForm& form);
    // False, and the value unchanged, when the result has more digits than it holds.
    bool Rescale(int scale);

    __int128 m_units = 0; // the value times 10^m_scale
    int m_scale = 0;
};

// The places of the amounts' precision for the Debit and Credit totals of a run: they balance when
// they differ by less than half a unit of it, and are shown rounded to it. 2 unless a host sets
// it (nmirbto-export --decimals, the settings file); at most the places an amount holds.
int& AmountDecimals();
constexpr int kMaxAmountDecimals = 6;

} // namespace rtl
