/*
 * Turns query-by-example criteria into SQL conditions and splices them into a base statement.
 * BuildQbeStatement first has QbeConditionText join the conditions that BuildQbeCondition writes,
 * then InsertQbeText places them where ScanStatement finds the first outer clause that must
 * follow, or at the end. Values become literals inside the text: numbers and dates are parsed and
 * written anew, text is quoted. A criterion that cannot be expressed raises EConvertError with a
 * message for the person, and no statement results.
 */
#include "veltra/QbeCondition.h"

#include "veltra/QbeNames.h"

#include "rtl/Convert.h"
#include "rtl/Errors.h"

#include <charconv>
#include <cmath>

namespace veltra {

namespace {

// The LIKE escape character: '!' means the same in every engine and every string-literal setting,
// which a backslash does not.
constexpr QChar kLikeEscape = u'!';

QString Label(const QbeCriterion& c) {
    return c.label.isEmpty() ? c.column : c.label;
}

QString Quote(const QString& text) {
    QString out;
    out.reserve(text.size() + 2);
    out += u'\'';
    for (QChar ch : text) {
        // A quote inside an SQL literal is written twice: O'Neil comes out as 'O''Neil'.
        if (ch == u'\'')
            out += u'\'';
        out += ch;
    }
    out += u'\'';
    return out;
}

QString LikePattern(const QString& value, bool leadingWildcard) {
    QString p;
    if (leadingWildcard)
        p += u'%';
    for (QChar ch : value) {
        // Wildcards typed by the person are matched as plain characters: 50% with a leading
        // wildcard becomes %50!%%, which finds "50%" anywhere in the text. The escape character is
        // escaped as well, or it would swallow the character after it.
        if (ch == u'%' || ch == u'_' || ch == kLikeEscape)
            p += kLikeEscape;
        p += ch;
    }
    p += u'%';
    return p;
}

bool IsIdentStart(QChar c) {
    // Only ASCII letters count; QChar::isLetter would let accented ones through.
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
}
bool IsIdentChar(QChar c) {
    return IsIdentStart(c) || (c >= u'0' && c <= u'9');
}

// The column enters the statement unquoted, so only a name or a name with one qualifier passes:
// E.COD_EMPR is accepted, while A.B.C, 2X, an empty name or one with a space or parenthesis is
// not.
bool IsPlainColumn(const QString& column) {
    const QStringList parts = column.split(u'.');
    if (parts.size() > 2)
        return false;
    for (const QString& part : parts) {
        if (part.isEmpty() || !IsIdentStart(part[0]))
            return false;
        for (QChar c : part)
            if (!IsIdentChar(c))
                return false;
    }
    return true;
}

[[noreturn]] void Refuse(const QString& message) {
    throw rtl::EConvertError(message);
}

// Engines read a statement up to its first NUL, which would cut a literal short.
void RefuseNul(const QbeCriterion& c) {
    if (c.value.contains(QChar(0)))
        Refuse(QStringLiteral("El valor del campo \"%1\" contiene caracteres no permitidos.")
                   .arg(Label(c)));
}

QString IntegerLiteral(const QbeCriterion& c) {
    int64_t v = 0;
    if (!rtl::TryStrToInt64(rtl::Trim(c.value), v))
        Refuse(QStringLiteral("El valor \"%1\" del campo \"%2\" no es un número entero válido.")
                   .arg(c.value, Label(c)));
    // Written from the parsed number, so the typed spelling does not reach the statement.
    return QString::number(qlonglong(v));
}

QString FloatLiteral(const QbeCriterion& c) {
    double v = 0;
    if (!rtl::TryStrToFloat(c.value, v))
        Refuse(QStringLiteral("El valor \"%1\" del campo \"%2\" no es un número válido.")
                   .arg(c.value, Label(c)));
    // Negative zero compares equal to 0 too, and to_chars would write it as -0.
    if (v == 0)
        return QStringLiteral("0");
    // The shortest digits that read back as the same double, without an exponent unless the
    // plain form would be very long (1e-300).
    char buf[400];
    // to_chars ignores the locale, so the decimal separator is the point SQL expects, whatever the
    // person typed.
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    // 0.1 takes 3 characters and stays in plain form; 1e-300 would take 302, over the limit of 24,
    // and is written again in the shorter notation.
    if (res.ec != std::errc() || res.ptr - buf > 24)
        res = std::to_chars(buf, buf + sizeof buf, v);
    return QString::fromLatin1(buf, res.ptr - buf);
}

QString DateLiteral(const QbeCriterion& c, const QbeOptions& o) {
    // A copy, so that the format given in the options holds for this parse only.
    rtl::TFormatSettings fs = rtl::FormatSettings();
    if (!rtl::Trim(o.dateFormat).isEmpty())
        fs.ShortDateFormat = o.dateFormat;
    rtl::TDateTime d = 0;
    if (!rtl::TryStrToDate(c.value, d, fs))
        Refuse(QStringLiteral("El valor \"%1\" del campo \"%2\" no es una fecha válida (%3).")
                   .arg(c.value, Label(c), DateFormatHint(fs.ShortDateFormat, fs.DateSeparator)));
    uint16_t y = 0, m = 0, day = 0;
    rtl::DecodeDate(d, y, m, day);
    // The literal has a fixed year-month-day order, independent of the typed one: 05/03/2024 read
    // as dd/mm/yyyy gives '2024-03-05 00:00:00'.
    return QString::asprintf("'%04d-%02d-%02d 00:00:00'", int(y), int(m), int(day));
}

// The second field matters only when the first is -1: text appended after a trailing -- comment
// would become part of the comment.
struct Scan {
    qsizetype insertAt = -1; // -1: the end
    bool endsInLineComment = false;
};

// Finds the first clause that must stay after the WHERE conditions, looking only at the outer
// level of the statement.
Scan ScanStatement(const QString& s) {
    // Keywords, parentheses and semicolons count only in Normal; within literals, quoted names and
    // comments they are skipped.
    enum class St { Normal, Literal, QuotedName, LineComment, BlockComment };
    St st = St::Normal;
    // Above 0 the scan is inside parentheses, so the ORDER BY of a subquery is passed over and the
    // one of the outer statement is found.
    int depth = 0;
    const qsizetype n = s.size();
    // Returns the position after the word, or -1. The character that follows is checked here, so
    // LIMITE is not taken for LIMIT; the one before is checked by the main loop.
    auto wordAt = [&](qsizetype i, QLatin1StringView word) {
        const qsizetype len = word.size();
        if (i + len > n || s.mid(i, len).compare(word, Qt::CaseInsensitive) != 0)
            return qsizetype(-1);
        if (i + len < n && IsIdentChar(s[i + len]))
            return qsizetype(-1);
        return i + len;
    };
    // Any run of white space may stand between the two words, line breaks included. The BY is
    // required, so ORDER alone does not end the search.
    auto twoWords = [&](qsizetype i, QLatin1StringView first) {
        qsizetype j = wordAt(i, first);
        if (j < 0 || j >= n || !s[j].isSpace())
            return false;
        while (j < n && s[j].isSpace())
            ++j;
        return wordAt(j, QLatin1StringView("BY")) >= 0;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = s[i];
        switch (st) {
        case St::Literal:
            if (c == u'\'')
                st = St::Normal; // a doubled quote re-enters at once
            continue;
        case St::QuotedName:
            if (c == u'"')
                st = St::Normal;
            continue;
        case St::LineComment:
            if (c == u'\n' || c == u'\r')
                st = St::Normal;
            continue;
        case St::BlockComment:
            if (c == u'*' && i + 1 < n && s[i + 1] == u'/') {
                st = St::Normal;
                ++i;
            }
            continue;
        case St::Normal:
            break;
        }
        if (c == u'\'') {
            st = St::Literal;
        } else if (c == u'"') {
            st = St::QuotedName;
        } else if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
            st = St::LineComment;
            ++i;
        } else if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            st = St::BlockComment;
            ++i;
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            // A stray closing parenthesis must not take the depth below 0, or the tests for depth
            // 0 would miss the clauses after it.
            if (depth > 0)
                --depth;
        } else if (depth == 0 && c == u';') {
            // Conditions placed after the semicolon would fall outside the statement.
            return {i, false};
        } else if (depth == 0 && IsIdentStart(c) && (i == 0 || !IsIdentChar(s[i - 1]))) {
            if (twoWords(i, QLatin1StringView("GROUP")) ||
                twoWords(i, QLatin1StringView("ORDER")) ||
                wordAt(i, QLatin1StringView("HAVING")) >= 0 ||
                wordAt(i, QLatin1StringView("LIMIT")) >= 0)
                return {i, false};
        }
    }
    return {-1, st == St::LineComment};
}

} // namespace

const QStringList& QbeOperatorCaptions() {
    return qbe::OperatorCaptions();
}

bool QbeOperatorApplies(QbeOperator op, QbeFieldType type) {
    // Both are written with LIKE on a text pattern, so numbers and dates are excluded.
    if (op == QbeOperator::BeginsWith || op == QbeOperator::Contains)
        return type == QbeFieldType::Text;
    return true;
}

QString QbeLiteral(const QbeCriterion& c, const QbeOptions& o) {
    RefuseNul(c);
    switch (c.type) {
    case QbeFieldType::Integer:
        return IntegerLiteral(c);
    case QbeFieldType::Float:
        return FloatLiteral(c);
    case QbeFieldType::DateTime:
        return DateLiteral(c, o);
    case QbeFieldType::Text:
        break;
    }
    return Quote(c.value);
}

QString DateFormatHint(const QString& format, QChar separator) {
    QString hint = format;
    // The year letter becomes the Spanish one and the slash the separator in use: dd/MM/yyyy with
    // '-' reads dd-mm-aaaa.
    for (QChar& ch : hint) {
        if (ch == u'y' || ch == u'Y')
            ch = u'a';
        else if (ch == u'M')
            ch = u'm';
        else if (ch == u'/')
            ch = separator;
    }
    return hint;
}

QString BuildQbeCondition(const QbeCriterion& c, const QbeOptions& o) {
    if (!IsPlainColumn(c.column))
        Refuse(QStringLiteral("El campo \"%1\" no se puede usar en una condición.").arg(Label(c)));
    // The operator's number indexes the captions and, further down, the symbols, so its range is
    // checked before either is read.
    const int opIndex = int(c.op);
    if (opIndex < 0 || opIndex >= QbeOperatorCaptions().size())
        Refuse(QStringLiteral("Operador desconocido para el campo \"%1\".").arg(Label(c)));
    if (!QbeOperatorApplies(c.op, c.type))
        Refuse(QStringLiteral("El operador \"%1\" solo se aplica a campos de texto (campo \"%2\").")
                   .arg(QbeOperatorCaptions()[opIndex], Label(c)));
    const bool text = c.type == QbeFieldType::Text;
    // Handled before the check for a blank value, since this operator takes none. The OR relies on
    // the parentheses that QbeConditionText puts around each condition.
    if (c.op == QbeOperator::IsEmpty)
        return text ? QStringLiteral("%1 IS NULL OR %1 = ''").arg(c.column)
                    : QStringLiteral("%1 IS NULL").arg(c.column);
    // Blank text is a legitimate value to compare with; a number or a date needs something to
    // parse.
    if (!text && rtl::Trim(c.value).isEmpty())
        Refuse(QStringLiteral("Escriba un valor para el campo \"%1\".").arg(Label(c)));

    // UPPER is applied to both sides by the engine, so column and value are folded by the same
    // rules.
    const bool upper = text && o.upperCase;
    const QString lhs = upper ? QStringLiteral("UPPER(%1)").arg(c.column) : c.column;
    auto rhs = [&](const QString& literal) {
        return upper ? QStringLiteral("UPPER(%1)").arg(literal) : literal;
    };
    if (c.op == QbeOperator::BeginsWith || c.op == QbeOperator::Contains) {
        // This branch does not pass through QbeLiteral, which makes the check for the others.
        RefuseNul(c);
        const QString pattern = Quote(LikePattern(c.value, c.op == QbeOperator::Contains));
        // The arg call with several arguments fills all places in one pass, so a %1 typed by the
        // person is not mistaken for a place marker.
        return QStringLiteral("%1 LIKE %2 ESCAPE '%3'").arg(lhs, rhs(pattern), kLikeEscape);
    }
    // The order must follow the values of QbeOperator. BeginsWith, Contains and IsEmpty have
    // returned by now and have no symbol here.
    static const char* const symbols[] = {"=", "<>", ">", "<", ">=", "<="};
    return lhs + u' ' + QLatin1StringView(symbols[opIndex]) + u' ' + rhs(QbeLiteral(c, o));
}

qsizetype QbeInsertPosition(const QString& statement) {
    const Scan scan = ScanStatement(statement);
    return scan.insertAt < 0 ? statement.size() : scan.insertAt;
}

QString InsertQbeText(const QString& statement, const QString& text) {
    if (text.isEmpty())
        return statement;
    const Scan scan = ScanStatement(statement);
    // The line break ends a trailing -- comment, so that the conditions after it take effect.
    if (scan.insertAt < 0)
        return statement + (scan.endsInLineComment ? QStringLiteral("\r\n") : QString()) + text;
    // The added text begins with its own space; the one after it keeps the closing parenthesis
    // apart from the next keyword.
    return statement.left(scan.insertAt) + text + u' ' + statement.mid(scan.insertAt);
}

QString QbeConditionText(const QList<QbeCriterion>& criteria, int tag, const QbeOptions& options) {
    QString out;
    for (const QbeCriterion& c : criteria) {
        const QString cond = BuildQbeCondition(c, options);
        // Tag 1 is for a base statement that already has its WHERE. Two criteria give " WHERE (A =
        // 1) AND (B = 2)" with tag 0 and " AND (A = 1) AND (B = 2)" with tag 1.
        out += (out.isEmpty() && tag != 1) ? QStringLiteral(" WHERE (") : QStringLiteral(" AND (");
        out += cond;
        out += u')';
    }
    return out;
}

QString BuildQbeStatement(const QString& base, const QList<QbeCriterion>& criteria, int tag,
                          const QbeOptions& options) {
    // With no criteria the condition text is empty and the base comes back unchanged, whatever the
    // tag.
    return InsertQbeText(base, QbeConditionText(criteria, tag, options));
}

} // namespace veltra
