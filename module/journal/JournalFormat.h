#pragma once
// The text of the journal files: the header file's name and lines, and one journal line per
// summarized movement, in the layout of the SAP Business One journal-entry import templates.
#include "rtl/DateTime.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace journal {

// Column row of the lines file; the file begins with it twice.
QString LinesColumnRow();

// What one summarized movement contributes to its line.
struct MovementLine {
    QString codCuen;
    QString natTran;
    std::optional<double> valTran; // a null sum writes an empty column
    QString codTrel;
    QString ccoRela;
    QString tipCont;
    QString nomIpro; // the calculated process name
};

// "1,<n>,ContraAccount,AccountCode,Debit,Credit,ShortName,ProjectCode,U_InfoCo01,Reference1".
// accountKey is the COD_CLAV found for the movement's code and account, empty when none.
QString FormatLine(long long lineNum, const MovementLine& movement, const QString& accountKey);
// The same with the amount's text already made (rtl::AmountToStr of valTran, empty for a null
// sum), for a run that also sums that text.
QString FormatLine(long long lineNum, const MovementLine& movement, const QString& accountKey,
                   const QString& amountText);

// The chosen file's folder, "ENCABEZADO_" and the chosen file's name.
QString HeaderFileName(const QString& chosenFile);

// The header file's two column rows and its one data line for the first summarized movement.
QStringList HeaderLines(rtl::TDateTime fecProc, const QString& nomIpro);

} // namespace journal
