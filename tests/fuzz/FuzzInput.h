#pragma once
// Turns fuzzer bytes into text: the first byte chooses how the rest is read, so both well-formed
// text and raw UTF-16 (lone surrogates included) reach the code, and long inputs are made by
// repetition since the fuzzer's own inputs stay short.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

inline QString TextFrom(const uint8_t* data, size_t size, uint8_t mode, qsizetype repeatTo = 0) {
    QString text;
    if (mode & 1)
        text = QString(reinterpret_cast<const QChar*>(data), qsizetype(size / 2));
    else
        text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    if (repeatTo > 0 && !text.isEmpty() && text.size() < repeatTo)
        text = text.repeated(repeatTo / text.size() + 1).left(repeatTo);
    return text;
}

// An invariant that does not hold: stop with a report the fuzzer keeps.
[[noreturn]] inline void Fail(const char* what, const QString& detail) {
    fprintf(stderr, "invariant broken: %s\n%s\n", what, detail.left(2000).toUtf8().constData());
    abort();
}

} // namespace fuzz
