#pragma once
// A --filter of the batch host, "COLUMN OPERATOR VALUE": what the person enters in one row of the
// query-by-example's condition editor.
#include <QList>
#include <QString>
#include <QStringList>

namespace hosts {

// In the order of the editor's operator list.
enum class FilterOperator {
    Equal,
    NotEqual,
    Greater,
    Less,
    AtLeast,
    AtMost,
    Begins,
    Contains,
    Empty
};

struct QbeFilter {
    QString column; // as written; matched to the preview's columns without regard to case
    FilterOperator op = FilterOperator::Equal;
    QString value; // the rest of the text, as the person types it
};

// "=", "<>", ">", "<", ">=", "<=", "begins", "contains", "empty", in enum order.
const QStringList& FilterOperatorTokens();

// Raises UsageError naming what is wrong. A symbol operator may touch the column
// ("VAL_TRAN>=100"); a word operator stands apart. "empty" takes no value; the others need one.
QbeFilter ParseQbeFilter(const QString& text);

// The filters of a command line: each parsed, and at most one per column (the editor has one row
// per column).
QList<QbeFilter> ParseQbeFilters(const QStringList& texts);

} // namespace hosts
