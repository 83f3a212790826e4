// The verification told: the headline, a finding, and the totals as a table and as CSV.
#include "Verification.h"

#include "rtl/Csv.h"

#include <algorithm>

namespace hosts {

// Only findings of severity Rejects decide the headline; with warnings alone it still says that
// nothing would be rejected.
QString VerdictText(const Verification& v) {
    const long long errors = v.Count(Severity::Rejects);
    if (errors == 0)
        return QStringLiteral("Nada que SAP Business One rechace");
    const int rules = v.Rules(Severity::Rejects);
    return QStringLiteral("SAP Business One rechazaría la importación: %1 %2 en %3 %4")
        .arg(errors)
        .arg(errors == 1 ? QStringLiteral("error de verificación")
                         : QStringLiteral("errores de verificación"))
        .arg(rules)
        .arg(rules == 1 ? QStringLiteral("regla") : QStringLiteral("reglas"));
}

QString SeverityText(Severity s) {
    // There is no default case, so a compiler can warn when a new severity is not handled. Rejects
    // leaves the switch and takes the final return.
    switch (s) {
    case Severity::Warning:
        return QStringLiteral("aviso");
    case Severity::Unbalanced:
        return QStringLiteral("no cuadra");
    case Severity::Rejects:
        break;
    }
    return QStringLiteral("error");
}

QString FindingText(const Finding& f) {
    QString where = f.file;
    // Row 0 marks a finding without a row of its own, such as a summary of further rows, so no row
    // is named.
    if (f.row > 0)
        where += QStringLiteral(", fila %1").arg(f.row);
    if (!f.column.isEmpty())
        where += QStringLiteral(", columna ") + f.column;
    // One call fills the three places together, so a percent sign followed by a digit inside a
    // rule or file name is not taken for a placeholder.
    return QStringLiteral("%1: %2 (%3)").arg(where, f.rule, SeverityText(f.severity));
}

namespace {

struct TotalsRow {
    QString account, third, debit, credit, lines;
};

// Builds the rows that the table and the CSV share, headings first and TOTAL last, so both show
// the same figures.
QList<TotalsRow> TotalsRows(const Verification& v) {
    QList<TotalsRow> rows;
    rows << TotalsRow{QStringLiteral("AccountCode"), QStringLiteral("U_InfoCo01"),
                      QStringLiteral("Debit"), QStringLiteral("Credit"), QStringLiteral("Líneas")};
    for (const AccountTotal& t : v.totals)
        rows << TotalsRow{t.account, t.thirdParty, t.debit.ToString(u'.', v.decimals),
                          t.credit.ToString(u'.', v.decimals), QString::number(t.lines)};
    // When the totals are not known, only the debit and credit of TOTAL give way to this text; the
    // account rows keep their sums.
    const QString na = QStringLiteral("no disponible");
    rows << TotalsRow{
        QStringLiteral("TOTAL"), QString(), v.totalsKnown ? v.debit.ToString(u'.', v.decimals) : na,
        v.totalsKnown ? v.credit.ToString(u'.', v.decimals) : na, QString::number(v.rows)};
    return rows;
}

} // namespace

QString TotalsTable(const Verification& v) {
    const QList<TotalsRow> rows = TotalsRows(v);
    // The headings and TOTAL count towards the widths too. The first column is thus at least 11
    // wide, from AccountCode, and an account 1105 gets seven spaces of padding before the two that
    // part the columns.
    qsizetype w[5] = {};
    for (const TotalsRow& r : rows) {
        w[0] = std::max(w[0], r.account.size());
        w[1] = std::max(w[1], r.third.size());
        w[2] = std::max(w[2], r.debit.size());
        w[3] = std::max(w[3], r.credit.size());
        w[4] = std::max(w[4], r.lines.size());
    }
    QString out;
    for (const TotalsRow& r : rows)
        out += r.account.leftJustified(w[0]) + QStringLiteral("  ") + r.third.leftJustified(w[1]) +
               QStringLiteral("  ") + r.debit.rightJustified(w[2]) + QStringLiteral("  ") +
               r.credit.rightJustified(w[3]) + QStringLiteral("  ") + r.lines.rightJustified(w[4]) +
               u'\n';
    return out;
}

QString TotalsCsv(const Verification& v) {
    // The writers' one quoting rule: an account or third party read back with a comma, a quote
    // or a line break inside is quoted as the files quote it.
    QString out;
    // The headings and the TOTAL row are written as well, so a reader that sums the column must
    // leave the last row out.
    for (const TotalsRow& r : TotalsRows(v))
        out += rtl::CsvLine({r.account, r.third, r.debit, r.credit, r.lines}) + u'\n';
    return out;
}

} // namespace hosts
