/*
 * Builds, counts and reads the host's strings; UStrNew puts struct and characters into one
 * allocation, so the last release is a single free.
 */
#include "win/UString.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace win {

UString* UStrNew(const char16_t* text, int32_t length) {
    // A negative length is taken as an empty string.
    if (length < 0)
        length = 0;
    const size_t bytes = size_t(length) * 2;
    void* block = std::malloc(sizeof(UString) + bytes + 2);
    if (!block)
        throw std::bad_alloc();
    auto* s = new (block) UString;
    s->RefCount = 1;
    s->Length = length;
    // Points just past the struct, inside the same block, so Data must not be freed by itself.
    s->Data = reinterpret_cast<char16_t*>(s + 1);
    if (text)
        std::memcpy(s->Data, text, bytes);
    else
        std::memset(s->Data, 0, bytes);
    s->Data[length] = 0;
    return s;
}

UString* UStrFromQString(const QString& text) {
    return UStrNew(reinterpret_cast<const char16_t*>(text.utf16()), int32_t(text.size()));
}

void UStrAddRef(UString* text) {
    if (text)
        ++text->RefCount;
}

void UStrRelease(UString* text) {
    if (text && --text->RefCount == 0)
        std::free(text);
}

QString UStrToQString(const UString* text) {
    if (!text)
        return QString();
    // Uses the stored length, so zeros inside the text survive.
    return QString(reinterpret_cast<const QChar*>(text->Data), text->Length);
}

} // namespace win
