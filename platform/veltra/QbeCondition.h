#pragma once
// The query-by-example's conditions as text: one criterion (column, operator, typed value) becomes
// one SQL condition whose value is a single literal of the column's type, never text the user typed
// as SQL. Kept free of widgets and datasets so that it can be tested and fuzzed on its own.
#include <QList>
#include <QString>
#include <QStringList>

namespace veltra {

// In the order that the condition editor lists them.
enum class QbeOperator {
    Equal,      // "Igual a"             col = v
    NotEqual,   // "Diferente de"        col <> v
    Greater,    // "Mayor que"           col > v
    Less,       // "Menor que"           col < v
    AtLeast,    // "Mayor o igual a"     col >= v
    AtMost,     // "Menor o igual a"     col <= v
    BeginsWith, // "Empieza por"         col LIKE 'v%' ESCAPE '!'   (text only)
    Contains,   // "Contiene"            col LIKE '%v%' ESCAPE '!'  (text only)
    IsEmpty,    // "Está vacío"          col IS NULL; text also col = ''; the value is ignored
};

enum class QbeFieldType { Integer, Float, DateTime, Text };

struct QbeCriterion {
    QString column; // a plain identifier, optionally qualified (TABLE.COLUMN)
    QString label;  // what the user sees, for the messages
    QbeFieldType type = QbeFieldType::Text;
    QbeOperator op = QbeOperator::Equal;
    QString value; // as typed
};

struct QbeOptions {
    // How a typed date reads ("dd/MM/yyyy" style, '/' being the regional date separator); empty
    // means the process's short date format.
    QString dateFormat;
    // Text comparisons on UPPER() of both sides.
    bool upperCase = false;
};

// The operators' captions, in enum order.
const QStringList& QbeOperatorCaptions();
// Whether the operator applies to the field type (the LIKE operators are for text only).
bool QbeOperatorApplies(QbeOperator op, QbeFieldType type);

// The value as a literal of the field type: integers and floats in plain C-locale form, dates as
// 'YYYY-MM-DD HH:MM:SS', text quoted with its quotes doubled. Raises rtl::EConvertError with a
// Spanish message naming the field when the value does not read as the type.
QString QbeLiteral(const QbeCriterion& criterion, const QbeOptions& options);

// One condition, without the surrounding parentheses. Raises rtl::EConvertError for a bad value,
// an operator that does not apply to the type, or a column that is not a plain identifier.
QString BuildQbeCondition(const QbeCriterion& criterion, const QbeOptions& options);

// A short date format as a person reads it in Spanish: "dd/MM/yyyy" is "dd/mm/aaaa", its "/"
// the date separator that the person types ("dd.mm.aaaa" under de_DE).
QString DateFormatHint(const QString& format, QChar separator = u'/');

// Where conditions go in a statement: before its first GROUP BY, HAVING, ORDER BY or LIMIT at the
// outer level (outside parentheses, literals, quoted names and comments), before a final ';', or
// at its end.
qsizetype QbeInsertPosition(const QString& statement);

// The statement with `text` placed at QbeInsertPosition (a blank follows it when something comes
// after; a line break precedes it when the statement ends inside a line comment).
QString InsertQbeText(const QString& statement, const QString& text);

// The conditions joined as the button adds them: " AND (c1) AND (c2)" when tag is 1 (the statement
// has its WHERE), " WHERE (c1) AND (c2)" otherwise; empty for no criteria.
QString QbeConditionText(const QList<QbeCriterion>& criteria, int tag, const QbeOptions& options);

// The base statement with the criteria's conditions in place. Raises like BuildQbeCondition.
QString BuildQbeStatement(const QString& base, const QList<QbeCriterion>& criteria, int tag,
                          const QbeOptions& options);

} // namespace veltra
