/*
 * Turns the text of a --filter into a column, an operator and a value in one scan from left to
 * right that never steps back. The operator is looked up in a token list whose positions double as
 * the enum's values. Text that breaks the form ends in a UsageError, so a caller gets complete
 * filters or none. The list parser runs the single parser on each text and adds the rule of one
 * condition per column.
 */
#include "QbeFilter.h"

#include "UsageError.h"

namespace hosts {

// ParseQbeFilter casts the position found here to FilterOperator: ">=" is at 4, which is AtLeast.
// Moving a token means moving its enumerator too.
const QStringList& FilterOperatorTokens() {
    static const QStringList tokens = {
        QStringLiteral("="),      QStringLiteral("<>"),       QStringLiteral(">"),
        QStringLiteral("<"),      QStringLiteral(">="),       QStringLiteral("<="),
        QStringLiteral("begins"), QStringLiteral("contains"), QStringLiteral("empty")};
    return tokens;
}

namespace {

bool IsBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

// Digits and dots count only after the first character, so "T.COD1" is a name while "1COD" yields
// an empty column and is refused.
bool IsNameChar(QChar c, bool first) {
    if (c == u'_' || (c.isLetter() && c.unicode() < 128))
        return true;
    return !first && ((c >= u'0' && c <= u'9') || c == u'.');
}

bool IsSymbol(QChar c) {
    return c == u'=' || c == u'<' || c == u'>';
}

UsageError Bad(const QString& text, const QString& why) {
    return UsageError(QStringLiteral("--filter \"%1\": %2").arg(text, why));
}

} // namespace

QbeFilter ParseQbeFilter(const QString& text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && IsBlank(text[i]))
        ++i;
    const qsizetype columnStart = i;
    while (i < n && IsNameChar(text[i], i == columnStart))
        ++i;
    QbeFilter f;
    f.column = text.mid(columnStart, i - columnStart);
    if (f.column.isEmpty())
        throw Bad(text, QStringLiteral("debe empezar por el nombre de una columna"));
    if (i < n && !IsBlank(text[i]) && !IsSymbol(text[i]))
        throw Bad(text, QStringLiteral("'%1' no es un nombre de columna")
                            .arg(text.mid(columnStart).section(u' ', 0, 0)));
    while (i < n && IsBlank(text[i]))
        ++i;
    const qsizetype opStart = i;
    // A run of symbols is taken whole: "VAL_TRAN>=100" gives ">=" and leaves "100", while "=>" is
    // looked up as one token and refused.
    if (i < n && IsSymbol(text[i])) {
        while (i < n && IsSymbol(text[i]))
            ++i;
    } else {
        while (i < n && !IsBlank(text[i]))
            ++i;
    }
    const QString token = text.mid(opStart, i - opStart);
    if (token.isEmpty())
        throw Bad(text, QStringLiteral("después de la columna va un operador (%1)")
                            .arg(FilterOperatorTokens().join(u' ')));
    const qsizetype index = FilterOperatorTokens().indexOf(token.toLower());
    if (index < 0)
        throw Bad(text, QStringLiteral("operador desconocido '%1' (use uno de %2)")
                            .arg(token, FilterOperatorTokens().join(u' ')));
    f.op = static_cast<FilterOperator>(index);
    const bool word = !IsSymbol(token[0]);
    if (word && i < n && !IsBlank(text[i]))
        throw Bad(text, QStringLiteral("después de '%1' va un espacio").arg(token));
    // One run of blanks separates the operator from the value; the value is the rest, as typed.
    while (i < n && IsBlank(text[i]))
        ++i;
    // Blanks inside and after the value are kept, but a value of blanks alone has been skipped by
    // now and counts as missing.
    f.value = text.mid(i);
    if (f.op == FilterOperator::Empty) {
        if (!f.value.isEmpty())
            throw Bad(text, QStringLiteral("'empty' no lleva valor"));
    } else if (f.value.isEmpty()) {
        throw Bad(text, QStringLiteral("después de '%1' va un valor").arg(token));
    }
    return f;
}

QList<QbeFilter> ParseQbeFilters(const QStringList& texts) {
    QList<QbeFilter> result;
    for (const QString& text : texts) {
        QbeFilter f = ParseQbeFilter(text);
        for (const QbeFilter& earlier : result)
            if (earlier.column.compare(f.column, Qt::CaseInsensitive) == 0)
                throw UsageError(
                    QStringLiteral("--filter: la columna %1 aparece dos veces; el editor de "
                                   "condiciones admite una condición por columna")
                        .arg(f.column));
        result << f;
    }
    return result;
}

} // namespace hosts
