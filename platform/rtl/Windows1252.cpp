#include "rtl/Windows1252.h"

#include <QChar>
#include <atomic>
#include <cstdint>
#include <cstring>

namespace rtl {
namespace {

// Code points of bytes 0x80 to 0x9F; 0 marks the five bytes that Windows-1252 leaves undefined.
constexpr char16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

int DirectByte(char16_t u) {
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    // The five undefined bytes stand for the control characters of the same code both ways, as
    // in Windows' own table, so every byte survives a read and a write.
    if (u >= 0x80 && u <= 0x9F && kHigh[u - 0x80] == 0)
        return u;
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] && kHigh[i] == u)
            return 0x80 + i;
    return -1;
}

int BestFit(char16_t u) {
    // Letters with a stroke or other marks that do not decompose.
    switch (u) {
    case 0x0141:
        return 'L';
    case 0x0142:
        return 'l';
    case 0x0110:
        return 'D';
    case 0x0111:
        return 'd';
    case 0x0131:
        return 'i';
    case 0x0126:
        return 'H';
    case 0x0127:
        return 'h';
    case 0x2212:
        return '-';
    case 0x00A0:
        return ' ';
    default:
        break;
    }
    // Only a letter or digit: the compatibility forms of punctuation (a fullwidth comma or quote)
    // would otherwise turn into the separators of the lines they stand in.
    const QString decomposed = QChar(u).decomposition();
    if (!decomposed.isEmpty()) {
        const int b = DirectByte(decomposed[0].unicode());
        if (b >= 0 && QChar(char16_t(b)).isLetterOrNumber())
            return b;
    }
    return '?';
}

std::atomic<long long> replacedCharacters{0};

// Writes the text's bytes from out on and returns the end: never more bytes than code units.
char* PutWindows1252(QStringView text, char* out) {
    const char16_t* u = text.utf16();
    const qsizetype n = text.size();
    long long replaced = 0;
    for (qsizetype i = 0; i < n; ++i) {
        // Lines are mostly ASCII: four characters at a time while they are.
        while (i + 4 <= n) {
            uint64_t four;
            std::memcpy(&four, u + i, sizeof four);
            if (four & 0xFF80FF80FF80FF80ull)
                break;
            out[0] = char(u[i]);
            out[1] = char(u[i + 1]);
            out[2] = char(u[i + 2]);
            out[3] = char(u[i + 3]);
            out += 4;
            i += 4;
        }
        if (i == n)
            break;
        const char16_t c = u[i];
        if (c < 0x80) {
            *out++ = char(c);
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(u[i + 1])) {
            ++i; // one character outside the plane: one replacement
            *out++ = '?';
            ++replaced;
            continue;
        }
        int b = DirectByte(c);
        if (b < 0) {
            b = BestFit(c);
            ++replaced;
        }
        *out++ = char(b);
    }
    if (replaced)
        replacedCharacters += replaced;
    return out;
}

} // namespace

long long ReplacedCharacters() {
    return replacedCharacters.load();
}

QByteArray ToWindows1252(const QString& text) {
    QByteArray out(text.size(), Qt::Uninitialized);
    out.truncate(PutWindows1252(text, out.data()) - out.data());
    return out;
}

QString FromWindows1252(const QByteArray& bytes) {
    QString out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b >= 0x80 && b <= 0x9F && kHigh[b - 0x80])
            out += QChar(kHigh[b - 0x80]);
        else
            out += QChar(b);
    }
    return out;
}

QByteArray EncodeLines(const QStringList& lines) {
    qsizetype total = 0;
    for (const QString& l : lines)
        total += l.size() + 2;
    QByteArray out(total, Qt::Uninitialized);
    char* p = out.data();
    for (const QString& l : lines) {
        p = PutWindows1252(l, p);
        *p++ = '\r';
        *p++ = '\n';
    }
    out.truncate(p - out.data());
    return out;
}

} // namespace rtl
