#pragma once
// The named parameters (:NAME) of a statement text. A colon inside a string literal ('...'), a
// quoted identifier ("..."), PostgreSQL's escaped literal (E'...'), a comment, or a cast (::) does
// not start a parameter. Statements are cut into tokens as PostgreSQL's lexer cuts them.
#include <QString>
#include <QStringList>
#include <QStringView>
#include <vector>

namespace db {

struct SqlParamRef {
    qsizetype position; // of the colon
    qsizetype length;   // colon included
    QString name;       // without the colon, as written
};

std::vector<SqlParamRef> FindSqlParams(QStringView sql);

// Each name once, in the order of its first appearance; names differing only in letter case are
// the same parameter.
QStringList SqlParamNames(QStringView sql);

// True when anything but blanks, semicolons and comments follows the first statement's semicolon.
bool HasSecondStatement(QStringView sql);

// The text with every :NAME replaced by $n, the same name always by the same n; names[n-1] is the
// name behind $n.
struct PositionalSql {
    QString text;
    QStringList names;
};
PositionalSql ToPositionalParams(QStringView sql);

// The text with every reference table.column (any letter case, blanks allowed around the dot, not
// itself qualified by a schema) outside literals, quoted names and comments replaced by the given
// text.
QString ReplaceColumnReference(QStringView sql, QStringView table, QStringView column,
                               const QString& replacement);

// Where the items of the statement's last ORDER BY outside parentheses, literals and comments
// begin (just after the BY); -1 when it has none.
qsizetype TrailingOrderByItems(QStringView sql);

} // namespace db
