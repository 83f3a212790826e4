#include "host/ExtraerParametros.h"

#include "veltra/SessionGlobals.h"

#include <QStringList>

namespace {

bool IsBlank(QChar c) {
    return c.unicode() <= 32;
}

// Narrows [b, e) of s past blanks and control characters at both ends.
void TrimRange(const QString& s, qsizetype& b, qsizetype& e) {
    while (b < e && IsBlank(s[b]))
        ++b;
    while (e > b && IsBlank(s[e - 1]))
        --e;
}

QString Trimmed(const QString& s, qsizetype b, qsizetype e) {
    TrimRange(s, b, e);
    return s.mid(b, e - b);
}

// Only a to z change case, so no other letter can pass for AND.
bool BeginsWithAnd(const QString& entry) {
    if (entry.size() < 3)
        return false;
    const auto up = [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'a' && u <= u'z') ? char16_t(u - 32) : u;
    };
    return up(entry[0]) == u'A' && up(entry[1]) == u'N' && up(entry[2]) == u'D';
}

} // namespace

void ExtraerParametros(QString& S) {
    QStringList entries;
    // The rest still to read is S[b, e), always trimmed. Trimming it before the first entry too
    // keeps leading blanks from adding an empty entry. Positions are as wide as the string.
    qsizetype b = 0, e = S.size();
    TrimRange(S, b, e);
    while (b < e) {
        if (S[b] == u'"') {
            // A quoted entry runs to the next quote. Without one it is empty, and the rest after
            // the opening quote is read on as words.
            const qsizetype close = S.indexOf(u'"', b + 1);
            if (close < 0 || close >= e) {
                entries.append(QString());
                b += 1;
            } else {
                entries.append(Trimmed(S, b + 1, close));
                b = close + 1;
            }
        } else {
            // A word ends at a space or at a quote. A quote inside a word starts a quoted entry
            // right there, and the part before it is an entry of its own: ab"c d" reads as ab and
            // c d, as if a space stood before the quote.
            qsizetype i = b;
            while (i < e && S[i] != u' ' && S[i] != u'"')
                ++i;
            entries.append(Trimmed(S, b, i));
            b = i;
        }
        TrimRange(S, b, e);
    }

    // The first AND entry goes back into S; no AND entry stays in the list.
    QString condition;
    bool found = false;
    QStringList kept;
    kept.reserve(entries.size());
    for (QString& entry : entries) {
        if (BeginsWithAnd(entry)) {
            if (!found)
                condition = entry;
            found = true;
        } else {
            kept.append(std::move(entry));
        }
    }
    S = condition;
    gSlParams = kept;
}
