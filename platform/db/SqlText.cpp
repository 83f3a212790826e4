#include "db/SqlText.h"

namespace db {
namespace {

bool IsNameStart(QChar c) {
    return c.isLetter() || c == u'_';
}
bool IsNameChar(QChar c) {
    return c.isLetterOrNumber() || c == u'_';
}

qsizetype IndexOfName(const QStringList& names, const QString& name) {
    for (qsizetype i = 0; i < names.size(); ++i)
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Index just after a quoted run that opens at i with the quote q; a doubled quote stays inside.
qsizetype SkipQuoted(QStringView s, qsizetype i, QChar q, bool backslashEscapes) {
    const qsizetype n = s.size();
    for (++i; i < n; ++i) {
        if (backslashEscapes && s[i] == u'\\') {
            ++i;
            continue;
        }
        if (s[i] == q) {
            if (i + 1 < n && s[i + 1] == q) {
                ++i;
                continue;
            }
            return i + 1;
        }
    }
    return n;
}

// A comment, opening at i, ends before the returned index; i itself when none opens there. A
// line comment ends at CR as well as at LF, as PostgreSQL ends it.
qsizetype SkipComment(QStringView s, qsizetype i) {
    const qsizetype n = s.size();
    if (s[i] == u'-' && i + 1 < n && s[i + 1] == u'-') {
        while (i < n && s[i] != u'\n' && s[i] != u'\r')
            ++i;
        return i;
    }
    if (s[i] == u'/' && i + 1 < n && s[i + 1] == u'*') {
        const qsizetype end = s.indexOf(u"*/", i + 2);
        return end < 0 ? n : end + 2;
    }
    return i;
}

bool IsAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}
// PostgreSQL's names: ASCII letters, '_' and everything past ASCII; then also digits and '$'.
bool IsWordStart(QChar c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' || c.unicode() >= 0x80;
}
bool IsWordChar(QChar c) {
    return IsWordStart(c) || IsAsciiDigit(c) || c == u'$';
}
// The blanks of the engines' lexers; other spaces of Unicode are characters of a name to them.
bool IsSqlBlank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v';
}

enum class TokenKind { Other, Word, Quoted, Comment, Param };
struct Token {
    TokenKind kind;
    qsizetype end;
};

// The token that begins at i, cut as PostgreSQL's lexer cuts it, so that an E right before a
// quote opens an escaped literal exactly where the server sees one. Names and numbers are read
// whole for that reason.
Token TokenAt(QStringView s, qsizetype i) {
    const qsizetype n = s.size();
    const QChar c = s[i];
    if (c == u'\'' || c == u'"')
        return {TokenKind::Quoted, SkipQuoted(s, i, c, false)};
    if ((c == u'E' || c == u'e') && i + 1 < n && s[i + 1] == u'\'')
        return {TokenKind::Quoted, SkipQuoted(s, i + 1, u'\'', true)};
    if (const qsizetype afterComment = SkipComment(s, i); afterComment != i)
        return {TokenKind::Comment, afterComment};
    if (c == u':') {
        if (i + 1 < n && (s[i + 1] == u':' || s[i + 1] == u'='))
            return {TokenKind::Other, i + 2};
        if (i + 1 < n && IsNameStart(s[i + 1])) {
            qsizetype j = i + 2;
            while (j < n && IsNameChar(s[j]))
                ++j;
            return {TokenKind::Param, j};
        }
        return {TokenKind::Other, i + 1};
    }
    if (IsAsciiDigit(c) || (c == u'.' && i + 1 < n && IsAsciiDigit(s[i + 1]))) {
        qsizetype j = i;
        while (j < n && IsAsciiDigit(s[j]))
            ++j;
        if (j < n && s[j] == u'.')
            for (++j; j < n && IsAsciiDigit(s[j]);)
                ++j;
        if (j < n && (s[j] == u'e' || s[j] == u'E')) {
            qsizetype k = j + 1;
            if (k < n && (s[k] == u'+' || s[k] == u'-'))
                ++k;
            if (k < n && IsAsciiDigit(s[k])) {
                while (k < n && IsAsciiDigit(s[k]))
                    ++k;
                j = k;
            }
        }
        return {TokenKind::Word, j};
    }
    if (IsWordStart(c)) {
        qsizetype j = i + 1;
        while (j < n && IsWordChar(s[j]))
            ++j;
        return {TokenKind::Word, j};
    }
    return {TokenKind::Other, i + 1};
}

} // namespace

bool HasSecondStatement(QStringView s) {
    bool ended = false;
    for (qsizetype i = 0; i < s.size();) {
        const Token t = TokenAt(s, i);
        if (t.kind != TokenKind::Comment) {
            if (s[i] == u';')
                ended = true;
            else if (ended && !IsSqlBlank(s[i]))
                return true;
        }
        i = t.end;
    }
    return false;
}

std::vector<SqlParamRef> FindSqlParams(QStringView s) {
    std::vector<SqlParamRef> refs;
    for (qsizetype i = 0; i < s.size();) {
        const Token t = TokenAt(s, i);
        if (t.kind == TokenKind::Param)
            refs.push_back({i, t.end - i, s.mid(i + 1, t.end - i - 1).toString()});
        i = t.end;
    }
    return refs;
}

QStringList SqlParamNames(QStringView sql) {
    QStringList names;
    for (const SqlParamRef& ref : FindSqlParams(sql))
        if (!names.contains(ref.name, Qt::CaseInsensitive))
            names.append(ref.name);
    return names;
}

PositionalSql ToPositionalParams(QStringView sql) {
    PositionalSql out;
    qsizetype copied = 0;
    for (const SqlParamRef& ref : FindSqlParams(sql)) {
        out.text += sql.mid(copied, ref.position - copied);
        qsizetype index = IndexOfName(out.names, ref.name);
        if (index < 0) {
            out.names.append(ref.name);
            index = out.names.size() - 1;
        }
        out.text += u'$' + QString::number(index + 1);
        copied = ref.position + ref.length;
    }
    out.text += sql.mid(copied);
    return out;
}

QString ReplaceColumnReference(QStringView s, QStringView table, QStringView column,
                               const QString& replacement) {
    // The tokens that count, with blanks and comments left out.
    struct Piece {
        qsizetype start, end;
        TokenKind kind;
    };
    std::vector<Piece> pieces;
    for (qsizetype i = 0; i < s.size();) {
        const Token t = TokenAt(s, i);
        if (t.kind != TokenKind::Comment && !(t.kind == TokenKind::Other && IsSqlBlank(s[i])))
            pieces.push_back({i, t.end, t.kind});
        i = t.end;
    }
    auto is = [&](size_t k, QStringView word) {
        return pieces[k].kind == TokenKind::Word &&
               s.mid(pieces[k].start, pieces[k].end - pieces[k].start)
                       .compare(word, Qt::CaseInsensitive) == 0;
    };
    auto isDot = [&](size_t k) {
        return pieces[k].kind == TokenKind::Other && pieces[k].end - pieces[k].start == 1 &&
               s[pieces[k].start] == u'.';
    };
    QString out;
    qsizetype copied = 0;
    for (size_t k = 0; k + 2 < pieces.size(); ++k) {
        if (!is(k, table) || !isDot(k + 1) || !is(k + 2, column) || (k > 0 && isDot(k - 1)))
            continue;
        out += s.mid(copied, pieces[k].start - copied);
        out += replacement;
        copied = pieces[k + 2].end;
        k += 2;
    }
    out += s.mid(copied);
    return out;
}

qsizetype TrailingOrderByItems(QStringView s) {
    qsizetype found = -1;
    int depth = 0;
    bool afterOrder = false; // the last token that counts was the word ORDER
    for (qsizetype i = 0; i < s.size();) {
        const Token t = TokenAt(s, i);
        if (t.kind == TokenKind::Word) {
            const QStringView word = s.mid(i, t.end - i);
            if (depth == 0 && afterOrder && word.compare(u"BY", Qt::CaseInsensitive) == 0)
                found = t.end;
            afterOrder = word.compare(u"ORDER", Qt::CaseInsensitive) == 0;
        } else if (t.kind != TokenKind::Comment && !IsSqlBlank(s[i])) {
            if (s[i] == u'(')
                ++depth;
            else if (s[i] == u')')
                --depth;
            afterOrder = false;
        }
        i = t.end;
    }
    return found;
}

} // namespace db
