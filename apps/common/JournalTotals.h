#pragma once
// What the batch host tells after a journal run: the number of lines of the lines file and the
// totals of its Debit and Credit columns, summed exactly in decimal so that a balanced entry never
// looks unbalanced for a rounding of binary floating point.
#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

namespace hosts {

// The records of comma-separated text. A value between double quotes may hold commas, quotes
// (doubled) and line breaks; records end with CR LF or LF. Raises rtl::Exception for a quote that
// is never closed.
QList<QStringList> ParseCsv(const QString& text);

// A decimal amount of at most 38 digits, exact.
class DecimalAmount {
public:
    // Text as the file writes it: optional '-', digits, the decimal separator and digits, an
    // exponent "E-6". Raises rtl::Exception for anything else.
    static DecimalAmount Parse(const QString& text, QChar decimalSeparator);

    DecimalAmount& operator+=(const DecimalAmount& other);
    DecimalAmount operator-(const DecimalAmount& other) const;
    bool operator==(const DecimalAmount& other) const;
    bool IsZero() const { return m_units == 0; }

    // Plain digits, no exponent, no trailing zeros after the separator.
    QString ToString(QChar decimalSeparator) const;

private:
    void Rescale(int scale);

    __int128 m_units = 0; // the value times 10^m_scale
    int m_scale = 0;
};

struct JournalTotals {
    int lines = 0; // the movement lines, without the two column rows
    DecimalAmount debit;
    DecimalAmount credit;
    bool Balanced() const { return debit == credit; }
};

// Reads a journal lines file (Windows-1252): two column rows naming Debit and Credit, then the
// lines. Empty amounts count as zero. Raises rtl::Exception naming the file and the line.
JournalTotals ReadJournalTotals(const QString& path, QChar decimalSeparator);

} // namespace hosts
