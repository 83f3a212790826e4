// The extra-parameter parser on any text: no crash or sanitizer report, and the result equals the
// plain reading of the grammar: the text cut at double quotes alternates between stretches of
// words (split at spaces) and quoted entries; an opening quote with no closing one gives an empty
// entry and the words after it.
#include "FuzzInput.h"
#include "host/ExtraerParametros.h"
#include "rtl/Convert.h"
#include "veltra/SessionGlobals.h"

#include <QStringList>

namespace {

bool BeginsWithAnd(const QString& s) {
    return s.size() >= 3 && (s[0] == u'A' || s[0] == u'a') && (s[1] == u'N' || s[1] == u'n') &&
           (s[2] == u'D' || s[2] == u'd');
}

void AppendWords(const QString& stretch, QStringList& out) {
    for (const QString& w : stretch.split(u' ')) {
        const QString t = rtl::Trim(w);
        if (!t.isEmpty())
            out << t;
    }
}

QStringList Reading(const QString& text) {
    const QStringList parts = text.split(u'"');
    QStringList out;
    for (qsizetype k = 0; k < parts.size(); ++k) {
        if (k % 2 == 0) {
            AppendWords(parts[k], out);
        } else if (k == parts.size() - 1) {
            out << QString(); // the quote never closes
            AppendWords(parts[k], out);
        } else {
            out << rtl::Trim(parts[k]);
        }
    }
    return out;
}

// A few inputs are stretched to 100,000 characters, well past 16-bit positions. A long input costs
// a thousand short ones under the sanitizers, so the choice hangs on a hash of the whole input,
// which the fuzzer cannot steer towards.
bool Stretched(const uint8_t* data, size_t size) {
    if ((data[0] & 0xFE) != 0xA4)
        return false;
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < size; ++i)
        h = (h ^ data[i]) * 16777619u;
    return h % 8 == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const uint8_t mode = data[0];
    const QString text =
        fuzz::TextFrom(data + 1, size - 1, mode, Stretched(data, size) ? 100000 : 0);

    QString s = text;
    ExtraerParametros(s);
    const QStringList list = gSlParams;

    if (!s.isEmpty() && !BeginsWithAnd(s))
        fuzz::Fail("the text left behind is neither empty nor an AND condition", s);
    const bool hasQuote = text.contains(u'"');
    for (const QString& e : list) {
        if (BeginsWithAnd(e))
            fuzz::Fail("an AND entry stayed in the list", e);
        if (rtl::Trim(e) != e)
            fuzz::Fail("an entry is not trimmed", e);
        if (!hasQuote && e.contains(u' '))
            fuzz::Fail("a blank inside an entry without quotes", e);
    }

    const QStringList expected = Reading(text);
    QStringList kept;
    QString condition;
    for (const QString& e : expected) {
        if (!BeginsWithAnd(e))
            kept << e;
        else if (condition.isEmpty())
            condition = e;
    }
    if (list != kept)
        fuzz::Fail("the list differs from the reading of the text", text);
    if (s != condition)
        fuzz::Fail("the condition is not the first AND entry", text);
    // Nothing allocated here outlives the input, so the leak check has nothing to scan for.
    gSlParams = QStringList();
    return 0;
}
