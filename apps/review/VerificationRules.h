#pragma once
// The verification's rules: the one table of field limits, the rules' numbers, the findings they
// make (the first few of a rule listed, the rest counted) and the checks of one value or row.
// Of the verification's own files only; users include Verification.h.
#include "Verification.h"

#include "rtl/Decimal.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <map>
#include <utility>
#include <vector>

namespace hosts::verify {

using View = QByteArrayView;

// A limit of the one table, with where it comes from.
struct FieldLimit {
    const char* file;   // "header", "lines" or "partners"
    const char* column; // the file's column
    int maxLength;
    Severity severity;
    const char* source;
};
const QList<FieldLimit>& FieldLimits();

enum Rule {
    kColumns,
    kLength,
    kMissingAccount,
    kNotANumber,
    kDecimalComma,
    kExponent,
    kDecimals,
    kNegative,
    kDate,
    kCardCodeMissing,
    kCardCodeRepeated,
    kYesNo,
    kLineBreak,
};

// The bytes of a value as text: one byte per character, its code below 256.
QString Text(View v);

// Findings of one rule beyond the first few are counted, not listed: a rule that every row
// breaks must not bury the others.
class Findings {
public:
    Findings(QList<Finding>& out, QString file) : m_out(out), m_file(std::move(file)) {}
    ~Findings();
    Findings(const Findings&) = delete;
    Findings& operator=(const Findings&) = delete;

    void Add(int ruleId, long long row, const QString& column, const QString& rule,
             Severity severity);
    // A finding of the file as a whole.
    void Whole(const QString& column, const QString& rule, Severity severity);

private:
    static constexpr int kListed = 20;
    struct Extra {
        int listed = 0;
        long long count = 0;
        QString column;
        QString rule;
        Severity severity = Severity::Warning;
    };
    QList<Finding>& m_out;
    QString m_file;
    std::map<std::pair<int, QString>, Extra> m_extra;
};

struct Limit {
    int index;
    const FieldLimit* limit;
};

// The file's columns by name, from its column row.
class Columns {
public:
    void Read(const std::vector<View>& names);
    int Count() const { return int(m_names.size()); }
    int Index(const char* name) const { return int(m_names.indexOf(QLatin1String(name))); }
    QString Name(int i) const { return m_names.value(i); }
    // The limits of the table for this file's columns.
    std::vector<Limit> Limits(const char* file) const;

private:
    QStringList m_names;
};

void RequireColumns(const Columns& columns, std::initializer_list<const char*> names,
                    Findings& findings);
// False, with its finding, when the row has not as many values as the column row.
bool ColumnCountOk(const std::vector<View>& row, const Columns& columns, long long rowNo,
                   Findings& findings);
void CheckLimits(const std::vector<Limit>& limits, const std::vector<View>& row, long long rowNo,
                 Findings& findings);
// A reader that takes a line per record splits a row whose value holds CR or LF.
void CheckLineBreaks(const std::vector<View>& row, const Columns& columns, long long rowNo,
                     Findings& findings);
// Eight digits of a real date, AAAAMMDD.
bool ValidDate(View v);
// Checks one amount of a lines file and reads it; false when it cannot be held.
bool TakeAmount(View text, const char* column, long long rowNo, Findings& findings,
                rtl::TDecimal& amount);

} // namespace hosts::verify
