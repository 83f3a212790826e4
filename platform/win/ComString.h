#pragma once
// COM strings (BSTR): UTF-16 text preceded by its length in bytes and followed by a zero. The
// allocator lives in libveltra, so a string that the module allocates is freed by the host and
// the other way round.
#include <QString>
#include <cstdint>

namespace win {

using BSTR = char16_t*;

// A copy of a zero-terminated text; null gives null.
BSTR SysAllocString(const char16_t* text);
// A string of length characters copied from text, zeros included; a null text gives that many
// zero characters. Null when the length cannot be allocated.
BSTR SysAllocStringLen(const char16_t* text, uint32_t length);
// Null is allowed.
void SysFreeString(BSTR text);
// Characters, from the length prefix; 0 for null.
uint32_t SysStringLen(BSTR text);
uint32_t SysStringByteLen(BSTR text);

// Always a new string, also for an empty text; the caller frees it.
BSTR BstrFromQString(const QString& text);
// The whole length of the prefix, zeros included; null reads as empty.
QString BstrToQString(BSTR text);

} // namespace win
