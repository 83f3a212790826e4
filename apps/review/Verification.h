#pragma once
// What the hosts check after a run: the files as written, read back from disk, against the
// limits that SAP Business One's DI API documents for the objects the Data Transfer Workbench
// fills, with the totals by account and third party, and each file's size, SHA-256 and lines.
// A check independent of the writers: it trusts nothing of the run but the precision and the
// encoder's count of replaced characters, and shares with the writers only the files' quoting
// rule (rtl/Csv) and the exact decimal (rtl/Decimal). The one header its users include; its
// reading (VerificationRead), rules (VerificationRules) and texts (VerificationText.cpp) are its
// own.
#include "rtl/Decimal.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace hosts {

enum class Severity {
    Warning,    // the import goes through; worth a look
    Unbalanced, // the entry is not shown to balance
    Rejects,    // the Data Transfer Workbench would refuse the file or a row of it
};

struct Finding {
    QString file;   // the file's name
    long long row;  // 1 is the file's first line; 0 for the file as a whole
    QString column; // empty for the row as a whole
    QString rule;
    Severity severity;
    long long values = 1; // the faulty values it stands for: a count of the rows past the listed
    int kind = -1;        // the rule's number within its file; -1 for a finding of a whole file
};

struct WrittenFile {
    QString path;
    qint64 size = 0;
    QByteArray sha256;   // hex
    long long lines = 0; // data rows, without the two column rows
};

struct AccountTotal {
    QString account;    // AccountCode
    QString thirdParty; // U_InfoCo01, the COD_TREL of the line
    rtl::TDecimal debit;
    rtl::TDecimal credit;
    long long lines = 0;
};

struct Verification {
    QList<Finding> findings;
    QList<WrittenFile> files;
    bool journal = false;
    int decimals = 2;
    // Journal: of every data row of the lines file, unless an amount or a sum could not be held.
    bool totalsKnown = true;
    rtl::TDecimal debit;
    rtl::TDecimal credit;
    QList<AccountTotal> totals; // by account, then third party
    long long rows = 0;         // data rows of the lines or partner file
    long long replaced = 0;     // characters the writers replaced

    bool Rejected() const;
    // Journal: totals known and |Débito - Crédito| below half a unit of the precision.
    bool Balanced() const;
    // The faulty values of that severity, listed or counted.
    long long Count(Severity severity) const;
    // The distinct rules they break (a rule of one column of one file counts once).
    int Rules(Severity severity) const;
};

// lines and header as written by a journal run; decimals is the amount precision. The totals
// by account and third party, which grow with the file's pairs, only when byAccount.
Verification VerifyJournal(const QString& linesPath, const QString& headerPath, int decimals,
                           long long replaced, bool byAccount = true);
Verification VerifyPartners(const QString& path, long long replaced);

// "SAP Business One rechazaría la importación: 448 errores de verificación en 2 reglas", or
// "Nada que SAP Business One rechace"; the same words in the window and on the batch host's
// standard error.
QString VerdictText(const Verification& v);

// "ENCABEZADO_enero.csv, fila 3, columna Memo: ... (error)".
QString FindingText(const Finding& finding);
QString SeverityText(Severity severity);
// The totals as an aligned table, or as CSV with a column row; a grand-total row closes both.
QString TotalsTable(const Verification& v);
QString TotalsCsv(const Verification& v);

} // namespace hosts
