/*
 * Allocates and reads strings whose pointer addresses the characters, with the header in front of
 * them. SysAllocStringLen builds the blocks, and Block steps back to their start for freeing and
 * for reading the length.
 */
#include "win/ComString.h"

#include <cstdlib>
#include <cstring>

namespace win {
namespace {

// The block holds eight bytes of header, the last four of them the byte length, so that the
// characters start on an eight-byte boundary as they do on Windows.
constexpr size_t kHeader = 8;
// Keeps header, characters and terminator together within 32 bits: (4294967295 - 8 - 2) / 2 gives
// 2147483642 characters.
constexpr uint32_t kMaxLength = (UINT32_MAX - kHeader - 2) / 2;

// Callers rule out null first; the result is the address malloc returned, the one that free needs.
unsigned char* Block(BSTR text) {
    return reinterpret_cast<unsigned char*>(text) - kHeader;
}

} // namespace

BSTR SysAllocStringLen(const char16_t* text, uint32_t length) {
    if (length > kMaxLength)
        return nullptr;
    const size_t bytes = size_t(length) * 2;
    auto* block = static_cast<unsigned char*>(std::malloc(kHeader + bytes + 2));
    if (!block)
        return nullptr;
    const uint32_t prefix = uint32_t(bytes);
    std::memset(block, 0, kHeader);
    // The length goes into bytes 4 to 7 of the block, just before the characters; three characters
    // store 6.
    std::memcpy(block + kHeader - 4, &prefix, 4);
    auto* chars = reinterpret_cast<char16_t*>(block + kHeader);
    if (text)
        std::memcpy(chars, text, bytes);
    else
        std::memset(chars, 0, bytes);
    // The terminator is not counted in the prefix, hence the two extra bytes allocated.
    chars[length] = 0;
    return chars;
}

BSTR SysAllocString(const char16_t* text) {
    if (!text)
        return nullptr;
    uint32_t length = 0;
    while (text[length])
        ++length;
    return SysAllocStringLen(text, length);
}

void SysFreeString(BSTR text) {
    if (text)
        std::free(Block(text));
}

uint32_t SysStringByteLen(BSTR text) {
    if (!text)
        return 0;
    uint32_t prefix = 0;
    std::memcpy(&prefix, Block(text) + kHeader - 4, 4);
    return prefix;
}

uint32_t SysStringLen(BSTR text) {
    return SysStringByteLen(text) / 2;
}

BSTR BstrFromQString(const QString& text) {
    return SysAllocStringLen(reinterpret_cast<const char16_t*>(text.utf16()),
                             uint32_t(text.size()));
}

QString BstrToQString(BSTR text) {
    if (!text)
        return QString();
    return QString(reinterpret_cast<const QChar*>(text), qsizetype(SysStringLen(text)));
}

} // namespace win
