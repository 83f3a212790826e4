#pragma once
// The summarized movement statement of a journal run: the preview's WHERE clause carried over,
// the accounting type of the report type and, for "Nómina" and "Terceros", the prototype rule.
#include "journal/ReportTypes.h"

#include <QString>

namespace journal {

// The preview statement from its first WHERE up to its first ORDER BY outside string literals and
// quoted names (dropped with what follows), or to its end. Upper-casing changes only a to z.
QString CarriedOverCondition(const QString& previewText);

// The statement pieces, each with its blanks before and after.
QString SelectPiece();
// What a journal report type appends after the carried-over condition: its accounting type, then
// its prototype rule; nothing for -1 (no type).
QString ReportTypePieces(int reportType);
QString GroupPieces();
// The grouping columns again, in their order, as the ordering: the rows, and so the header's
// first row, come in the same order from every engine and every plan.
QString OrderPieces();

} // namespace journal
