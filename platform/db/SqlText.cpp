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

// A comment, opening at i, ends before the returned index; i itself when none opens there.
qsizetype SkipComment(QStringView s, qsizetype i) {
    const qsizetype n = s.size();
    if (s[i] == u'-' && i + 1 < n && s[i + 1] == u'-') {
        while (i < n && s[i] != u'\n')
            ++i;
        return i;
    }
    if (s[i] == u'/' && i + 1 < n && s[i + 1] == u'*') {
        const qsizetype end = s.indexOf(u"*/", i + 2);
        return end < 0 ? n : end + 2;
    }
    return i;
}

} // namespace

bool HasSecondStatement(QStringView s) {
    const qsizetype n = s.size();
    bool ended = false;
    for (qsizetype i = 0; i < n;) {
        const qsizetype afterComment = SkipComment(s, i);
        if (afterComment != i) {
            i = afterComment;
            continue;
        }
        const QChar c = s[i];
        if (c == u';') {
            ended = true;
            ++i;
            continue;
        }
        if (ended && !c.isSpace())
            return true;
        i = (c == u'\'' || c == u'"') ? SkipQuoted(s, i, c, false) : i + 1;
    }
    return false;
}

std::vector<SqlParamRef> FindSqlParams(QStringView s) {
    std::vector<SqlParamRef> refs;
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = s[i];
        if (c == u'\'') {
            // E'...' is PostgreSQL's literal with backslash escapes.
            const bool escaped =
                i > 0 && (s[i - 1] == u'E' || s[i - 1] == u'e') && (i < 2 || !IsNameChar(s[i - 2]));
            i = SkipQuoted(s, i, c, escaped);
        } else if (c == u'"') {
            i = SkipQuoted(s, i, c, false);
        } else if (const qsizetype afterComment = SkipComment(s, i); afterComment != i) {
            i = afterComment;
        } else if (c == u':') {
            if (i + 1 < n && (s[i + 1] == u':' || s[i + 1] == u'=')) {
                i += 2;
            } else if (i + 1 < n && IsNameStart(s[i + 1])) {
                qsizetype j = i + 2;
                while (j < n && IsNameChar(s[j]))
                    ++j;
                refs.push_back({i, j - i, s.mid(i + 1, j - i - 1).toString()});
                i = j;
            } else {
                ++i;
            }
        } else if (IsNameChar(c)) {
            // A name (or a number) as a whole, so that a colon right after it is still seen.
            while (i < n && IsNameChar(s[i]))
                ++i;
        } else {
            ++i;
        }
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

} // namespace db
