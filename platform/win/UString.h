#pragma once
// The host's own reference-counted UTF-16 string, as it hands texts to the W entries: one block
// with the count, the length and the characters. The creator holds the first reference; whoever
// keeps the string adds one and releases it when done; the last release frees the block.
#include <QString>
#include <cstdint>

namespace win {

// Plain C layout, so a host written in any language can build and read it.
struct UString {
    int32_t RefCount;
    int32_t Length; // UTF-16 code units, the terminating zero not counted
    char16_t* Data; // the characters, zero-terminated, stored in the same block right after
};

// A new string with one reference. A null text with a length gives that many zeros.
UString* UStrNew(const char16_t* text, int32_t length);
UString* UStrFromQString(const QString& text);
// Null is allowed for both.
void UStrAddRef(UString* text);
void UStrRelease(UString* text);
// Null reads as empty, as the host's empty string is a null reference.
QString UStrToQString(const UString* text);

// Holds one reference for its own lifetime, as an entry does for the length of a call.
class UStrHold {
public:
    explicit UStrHold(UString* text) : m_text(text) { UStrAddRef(m_text); }
    ~UStrHold() { UStrRelease(m_text); }
    UStrHold(const UStrHold&) = delete;
    UStrHold& operator=(const UStrHold&) = delete;
    QString Text() const { return UStrToQString(m_text); }

private:
    UString* m_text;
};

} // namespace win
