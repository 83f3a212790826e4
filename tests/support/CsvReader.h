#pragma once
// A standard CSV reader (RFC 4180), written apart from the module's writer so that it checks it:
// records end at CR LF; a value in double quotes may hold commas, doubled quotes, CR and LF; a
// quote inside a bare value, a quote that never closes or a record that does not end at CR LF is
// not well-formed. Header-only, on QtCore alone, so the fuzz build uses it too.
#include <QList>
#include <QString>
#include <QStringList>

namespace testenv {

// False, with what went wrong in why, for text that is not well-formed.
inline bool ReadCsvText(const QString& text, QList<QStringList>& rows, QString* why = nullptr) {
    auto fail = [why](const char* what) {
        if (why)
            *why = QString::fromLatin1(what);
        return false;
    };
    rows.clear();
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        QStringList record;
        for (;;) {
            QString value;
            if (i < n && text[i] == u'"') {
                for (++i;; ++i) {
                    if (i >= n)
                        return fail("a quote never closes");
                    if (text[i] == u'"') {
                        if (i + 1 < n && text[i + 1] == u'"') {
                            value += u'"';
                            ++i;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    value += text[i];
                }
            } else {
                while (i < n && text[i] != u',' && text[i] != u'\r' && text[i] != u'\n') {
                    if (text[i] == u'"')
                        return fail("a quote inside a bare value");
                    value += text[i++];
                }
            }
            record << value;
            if (i < n && text[i] == u',') {
                ++i;
                continue;
            }
            if (i + 1 < n && text[i] == u'\r' && text[i + 1] == u'\n') {
                i += 2;
                break;
            }
            return fail("a record does not end at CR LF");
        }
        rows << record;
    }
    return true;
}

} // namespace testenv
