/*
 * Checks the column row, the data rows and the single values of the import files, and turns what
 * breaks a rule into findings. Columns::Read takes the column row first; RequireColumns,
 * Columns::Limits and the row checks then work from the names it kept. A data row has to pass
 * ColumnCountOk before CheckLimits, which indexes the row without a bounds check. The checks
 * report through a Findings object that lists the first 20 breaches per rule and column and writes
 * a summary of the rest in its destructor, so the caller's list is complete only once that object
 * is gone.
 */
#include "VerificationRules.h"

#include <QDate>
#include <QRegularExpression>
#include <optional>

namespace hosts::verify {

// The table is built on the first call and lives until the program ends, which lets
// Columns::Limits hand out pointers to its entries.
const QList<FieldLimit>& FieldLimits() {
    // Lengths as the SAP Business One SDK Help (DI API) gives them for each property, with the
    // table field the property fills.
    static const QList<FieldLimit> limits = {
        {"header", "Memo", 50, Severity::Rejects, "DI API JournalEntries.Memo (OJDT.Memo)"},
        {"header", "Reference", 100, Severity::Rejects,
         "DI API JournalEntries.Reference (OJDT.Ref1)"},
        {"header", "Reference2", 100, Severity::Rejects,
         "DI API JournalEntries.Reference2 (OJDT.Ref2)"},
        {"lines", "AccountCode", 15, Severity::Rejects,
         "DI API JournalEntries_Lines.AccountCode (JDT1.Account)"},
        {"lines", "ContraAccount", 15, Severity::Rejects,
         "DI API JournalEntries_Lines.ContraAccount (JDT1.ContraAct)"},
        {"lines", "ShortName", 15, Severity::Rejects,
         "DI API JournalEntries_Lines.ShortName (JDT1.ShortName)"},
        {"lines", "Reference1", 100, Severity::Rejects,
         "DI API JournalEntries_Lines.Reference1 (JDT1.Ref1)"},
        {"lines", "ProjectCode", 8, Severity::Warning,
         "DI API JournalEntries_Lines.ProjectCode (JDT1.Project; 8 en las versiones anteriores)"},
        {"partners", "CardCode", 15, Severity::Rejects,
         "DI API BusinessPartners.CardCode (OCRD.CardCode)"},
        {"partners", "CardName", 100, Severity::Rejects,
         "DI API BusinessPartners.CardName (OCRD.CardName)"},
        {"partners", "Address", 100, Severity::Rejects,
         "DI API BusinessPartners.Address (OCRD.Address)"},
        {"partners", "City", 100, Severity::Rejects, "DI API BusinessPartners.City (OCRD.City)"},
        {"partners", "County", 100, Severity::Rejects,
         "DI API BusinessPartners.County (OCRD.County)"},
        {"partners", "Country", 3, Severity::Rejects,
         "DI API BusinessPartners.Country (OCRD.Country)"},
        {"partners", "AdditionalID", 18, Severity::Rejects,
         "DI API BusinessPartners.AdditionalID (OCRD.AddID)"},
        {"partners", "FederalTaxID", 32, Severity::Rejects,
         "DI API BusinessPartners.FederalTaxID (OCRD.LicTradNum)"},
    };
    return limits;
}

QString Text(View v) {
    return QString::fromLatin1(v.data(), v.size());
}

// Writes one summary, with row 0, for each rule and column that went past the listed ones. With 25
// breaches, 20 are listed and the summary carries a count of 5. The list passed to the constructor
// must outlive this object. The map's key puts the summaries in order of rule number, then column.
Findings::~Findings() {
    for (const auto& [key, extra] : m_extra)
        if (extra.count > 0)
            m_out << Finding{m_file,
                             0,
                             extra.column,
                             QStringLiteral("%1 filas más con la misma regla: %2")
                                 .arg(extra.count)
                                 .arg(extra.rule),
                             extra.severity,
                             extra.count,
                             key.first};
}

void Findings::Add(int ruleId, long long row, const QString& column, const QString& rule,
                   Severity severity) {
    // The first breach of a rule in a column creates its entry with zero counts, so each column
    // has its own quota of listed findings.
    Extra& e = m_extra[std::make_pair(ruleId, column)];
    if (e.listed < kListed) {
        ++e.listed;
        m_out << Finding{m_file, row, column, rule, severity, 1, ruleId};
    } else {
        // The entry keeps the text and severity of the latest unlisted breach; a rule text that
        // quotes a value therefore shows the last one in the summary.
        ++e.count;
        e.column = column;
        e.rule = rule;
        e.severity = severity;
    }
}

// Goes straight to the list, outside the quota, with row 0 because no single row is to blame.
void Findings::Whole(const QString& column, const QString& rule, Severity severity) {
    m_out << Finding{m_file, 0, column, rule, severity};
}

void Columns::Read(const std::vector<View>& names) {
    m_names.clear();
    for (View n : names)
        m_names << Text(n);
}

// Pairs each table entry for this file with the position of its column. A column the file lacks is
// skipped here; reporting it is up to RequireColumns. The positions belong to the names of the
// last Read, so another Read calls for new limits.
std::vector<Limit> Columns::Limits(const char* file) const {
    std::vector<Limit> out;
    for (const FieldLimit& l : FieldLimits())
        if (qstrcmp(l.file, file) == 0)
            if (const int i = Index(l.column); i >= 0)
                out.push_back({i, &l});
    return out;
}

void RequireColumns(const Columns& columns, std::initializer_list<const char*> names,
                    Findings& findings) {
    // The match is exact, upper and lower case included. The finding goes to row 1, that of the
    // column names.
    for (const char* n : names)
        if (columns.Index(n) < 0)
            findings.Add(kColumns, 1, QLatin1String(n),
                         QStringLiteral("falta la columna en la fila de columnas"),
                         Severity::Rejects);
}

// A false result tells the caller that positions in this row cannot be matched to column names:
// one stray comma moves every later value along by one.
bool ColumnCountOk(const std::vector<View>& row, const Columns& columns, long long rowNo,
                   Findings& findings) {
    if (int(row.size()) == columns.Count())
        return true;
    findings.Add(kColumns, rowNo, {},
                 QStringLiteral("la fila tiene %1 columnas y la fila de columnas %2 (una coma "
                                "dentro de un valor, o un separador decimal ',')")
                     .arg(row.size())
                     .arg(columns.Count()),
                 Severity::Rejects);
    return false;
}

void CheckLimits(const std::vector<Limit>& limits, const std::vector<View>& row, long long rowNo,
                 Findings& findings) {
    for (const Limit& l : limits) {
        const qsizetype n = row[size_t(l.index)].size(); // one byte per character in Windows-1252
        // A value of exactly the maximum length passes: 50 characters fit Memo, 51 make a finding.
        if (n > l.limit->maxLength)
            findings.Add(kLength, rowNo, QLatin1String(l.limit->column),
                         QStringLiteral("%1 caracteres; SAP admite %2 (%3)")
                             .arg(n)
                             .arg(l.limit->maxLength)
                             .arg(QLatin1String(l.limit->source)),
                         l.limit->severity);
    }
}

// Makes at most one finding per value, however many breaks it holds. It does not need a row of the
// right length, since Columns::Name gives an empty name past the last column.
void CheckLineBreaks(const std::vector<View>& row, const Columns& columns, long long rowNo,
                     Findings& findings) {
    // Quoted or not: the writers write the value as it is.
    for (size_t i = 0; i < row.size(); ++i)
        if (row[i].contains('\n') || row[i].contains('\r'))
            findings.Add(kLineBreak, rowNo, columns.Name(int(i)),
                         QStringLiteral("el valor tiene un salto de línea; el Data Transfer "
                                        "Workbench lee una línea por registro"),
                         Severity::Rejects);
}

// Records nothing itself; the caller decides what a bad date means. 20240229 passes, while
// 20230229 has eight digits but fails in the calendar check. An empty value fails on its length.
bool ValidDate(View v) {
    if (v.size() != 8)
        return false;
    for (char c : v)
        if (c < '0' || c > '9')
            return false;
    return QDate::fromString(Text(v), QStringLiteral("yyyyMMdd")).isValid();
}

namespace {

// An amount that cannot be read: past what the totals hold, or no number at all.
void NotAnAmount(View text, const char* column, long long rowNo, Findings& findings) {
    // A number past what the totals hold (1E308) leaves the entry not shown to balance: the
    // run's own summary, summing with the same decimal, says so with exit 3, and this agrees.
    // Text that is no number at all is refused by the import.
    static const QRegularExpression number(
        QStringLiteral("^-?[0-9]+(\\.[0-9]+)?([eE][-+]?[0-9]+)?$"));
    // The pattern only sorts values the decimal could not read. One shaped like a number, such as
    // 1E400, is too large to sum and counts as Unbalanced; one like 12a counts as Rejects.
    if (number.match(Text(text)).hasMatch())
        findings.Add(kNotANumber, rowNo, QLatin1String(column),
                     QStringLiteral("'%1' pasa de lo que se suma con exactitud").arg(Text(text)),
                     Severity::Unbalanced);
    else
        findings.Add(
            kNotANumber, rowNo, QLatin1String(column),
            QStringLiteral("'%1' no es un importe que se pueda leer o sumar").arg(Text(text)),
            Severity::Rejects);
}

} // namespace

// Tries the decimal point first, then a single decimal comma. True means that amount is set and
// can be summed, even if findings were made; on false, amount is left as it was.
bool TakeAmount(View text, const char* column, long long rowNo, Findings& findings,
                rtl::TDecimal& amount) {
    // The writers never write a plus sign; the decimal reads one, the check does not.
    const bool plus = text.startsWith('+');
    rtl::TDecimal::TextForm form;
    std::optional<rtl::TDecimal> read;
    if (!plus)
        read = rtl::TDecimal::TryParseLatin1(text, '.', &form);
    // A value with a leading plus skips both readings and ends in NotAnAmount, whose pattern has
    // no plus either, so it is rejected. Two commas, as in 1,234,56, also rule out the second
    // reading.
    if (!read) {
        // The regional decimal comma: the amount is summed all the same, for the balance.
        if (!plus && text.count(',') == 1)
            read = rtl::TDecimal::TryParseLatin1(text, ',');
        if (!read) {
            NotAnAmount(text, column, rowNo, findings);
            return false;
        }
        findings.Add(kDecimalComma, rowNo, QLatin1String(column),
                     QStringLiteral("'%1' lleva coma decimal; el Data Transfer Workbench lee "
                                    "el punto")
                         .arg(Text(text)),
                     Severity::Rejects);
        // 1234,56 is summed as 1234.56 although its finding rejects it. This path returns before
        // the checks on exponent, decimals and sign, because form was filled only by the first
        // reading.
        amount = *read;
        return true;
    }
    amount = *read;
    // These three checks are independent, so one value can make several findings: -0.1234567 has
    // seven decimals and is negative. The sign alone is only a warning.
    if (form.exponent)
        findings.Add(kExponent, rowNo, QLatin1String(column),
                     QStringLiteral("'%1' está en notación exponencial").arg(Text(text)),
                     Severity::Rejects);
    if (form.fractionDigits > 6)
        findings.Add(kDecimals, rowNo, QLatin1String(column),
                     QStringLiteral("'%1' tiene %2 decimales; SAP guarda 6")
                         .arg(Text(text))
                         .arg(form.fractionDigits),
                     Severity::Rejects);
    if (amount.IsNegative())
        findings.Add(kNegative, rowNo, QLatin1String(column),
                     QStringLiteral("importe negativo %1").arg(Text(text)), Severity::Warning);
    return true;
}

} // namespace hosts::verify
