#pragma once
// Conversions between the UTF-8 strings of the library and the UTF-16 units of wide strings.
#include <kalot/vcl/core/Cpp20.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vcl {

// What a decoder makes of bytes that are not valid UTF-8 (overlong forms, surrogates and
// values past U+10FFFF are not valid either).
enum TBadUtf8 : uint8_t {
  buLatin1,  // each byte that does not start a valid sequence is the Latin-1 character of its value
  buReplace  // U+FFFD for each maximal invalid subpart, so a stray byte never swallows the text after it
};

// The code point at Text[Pos], moving Pos past it; Pos must be inside Text.
char32_t NextCodePoint(std::string_view Text, size_t& Pos, TBadUtf8 Policy);
// Appends a code point as one UTF-16 unit or a surrogate pair.
void AppendUtf16(std::u16string& Units, char32_t CodePoint);
// Appends a code point as UTF-8; a surrogate code point becomes U+FFFD.
void AppendUtf8(std::string& Text, char32_t CodePoint);
// The offset of the first byte that does not belong to a valid UTF-8 sequence, or npos.
size_t InvalidUtf8At(std::string_view Text);

// UTF-8 to UTF-16; a byte that does not start a valid UTF-8 sequence is taken as the Latin-1
// character of its value, so that legacy 8-bit text survives.
std::u16string Utf8ToUtf16(std::string_view Text);
// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view Units);
bool IsAscii(std::string_view Text);
bool IsAscii(std::u16string_view Units);

}  // namespace vcl
