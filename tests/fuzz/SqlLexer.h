#pragma once
// A plain SQL lexer for the fuzz targets, written apart from the code under test so that the two
// can be compared. It reads as PostgreSQL's lexer does: literals '...' with doubled quotes,
// optionally E'...' with backslash escapes, quoted names "...", line comments ending at CR or LF,
// block comments (not nested: SQLite does not nest them, and a nesting that ends later only hides
// more), names of ASCII letters, digits, '_', '$' and every character past ASCII, numbers and
// operators. Whitespace is space, tab, CR, LF, form feed and vertical tab.
#include <QString>
#include <vector>

namespace fuzz {

struct SqlToken {
    enum Kind { Name, QuotedName, Literal, Number, Symbol, Comment, Unterminated, Param };
    Kind kind;
    QString text;    // a literal's or quoted name's content with its quotes undone
    qsizetype begin; // first character in the statement
    qsizetype end;   // one past the last
};

inline bool IsSqlBlank(QChar c) {
    const char16_t u = c.unicode();
    return u == u' ' || u == u'\t' || u == u'\r' || u == u'\n' || u == u'\f' || u == u'\v';
}

inline bool IsAsciiLetter(QChar c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

inline bool IsAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

inline bool IsSqlNameStart(QChar c) {
    return IsAsciiLetter(c) || c == u'_' || c.unicode() >= 0x80;
}
inline bool IsSqlNameChar(QChar c) {
    return IsSqlNameStart(c) || IsAsciiDigit(c) || c == u'$';
}

struct SqlLexOptions {
    bool escapeStrings = false; // E'...' reads backslash escapes (PostgreSQL)
    bool params = false;        // :NAME (a letter or '_', then letters, digits, '_') is a token
};

inline std::vector<SqlToken> LexSql(const QString& s, SqlLexOptions options = {}) {
    std::vector<SqlToken> out;
    const qsizetype n = s.size();
    qsizetype i = 0;
    auto quoted = [&](qsizetype open, QChar q, bool escapes, SqlToken::Kind kind) {
        QString content;
        qsizetype j = open + 1;
        while (j < n) {
            if (escapes && s[j] == u'\\' && j + 1 < n) {
                content += s[j + 1];
                j += 2;
                continue;
            }
            if (s[j] == q) {
                if (j + 1 < n && s[j + 1] == q) {
                    content += q;
                    j += 2;
                    continue;
                }
                out.push_back({kind, content, open, j + 1});
                return j + 1;
            }
            content += s[j++];
        }
        out.push_back({SqlToken::Unterminated, content, open, n});
        return n;
    };
    while (i < n) {
        const QChar c = s[i];
        if (IsSqlBlank(c)) {
            ++i;
        } else if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
            qsizetype j = i + 2;
            while (j < n && s[j] != u'\n' && s[j] != u'\r')
                ++j;
            out.push_back({SqlToken::Comment, s.mid(i + 2, j - i - 2), i, j});
            i = j;
        } else if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            const qsizetype close = s.indexOf(QStringLiteral("*/"), i + 2);
            if (close < 0) {
                out.push_back({SqlToken::Unterminated, s.mid(i + 2), i, n});
                i = n;
            } else {
                out.push_back({SqlToken::Comment, s.mid(i + 2, close - i - 2), i, close + 2});
                i = close + 2;
            }
        } else if (c == u'\'') {
            i = quoted(i, u'\'', false, SqlToken::Literal);
        } else if (c == u'"') {
            i = quoted(i, u'"', false, SqlToken::QuotedName);
        } else if (options.params && c == u':' && i + 1 < n && s[i + 1] != u':' &&
                   s[i + 1] != u'=' && (s[i + 1].isLetter() || s[i + 1] == u'_')) {
            qsizetype j = i + 2;
            while (j < n && (s[j].isLetterOrNumber() || s[j] == u'_'))
                ++j;
            out.push_back({SqlToken::Param, s.mid(i + 1, j - i - 1), i, j});
            i = j;
        } else if (options.escapeStrings && (c == u'E' || c == u'e') && i + 1 < n &&
                   s[i + 1] == u'\'') {
            const qsizetype begin = i;
            i = quoted(i + 1, u'\'', true, SqlToken::Literal);
            out.back().begin = begin;
        } else if (IsAsciiDigit(c) || (c == u'.' && i + 1 < n && IsAsciiDigit(s[i + 1]))) {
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
            out.push_back({SqlToken::Number, s.mid(i, j - i), i, j});
            i = j;
        } else if (IsSqlNameStart(c)) {
            qsizetype j = i + 1;
            while (j < n && IsSqlNameChar(s[j]))
                ++j;
            out.push_back({SqlToken::Name, s.mid(i, j - i), i, j});
            i = j;
        } else {
            static const char16_t* const pairs[] = {u"<>", u">=", u"<=", u"!=",
                                                    u"||", u"::", u":="};
            qsizetype len = 1;
            for (const char16_t* p : pairs)
                if (i + 1 < n && s[i] == QChar(p[0]) && s[i + 1] == QChar(p[1]))
                    len = 2;
            out.push_back({SqlToken::Symbol, s.mid(i, len), i, i + len});
            i += len;
        }
    }
    return out;
}

} // namespace fuzz
