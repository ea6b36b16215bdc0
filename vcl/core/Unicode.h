#pragma once
// Conversions between the UTF-8 strings of the library and the UTF-16 units of wide strings.
#include <string>
#include <string_view>

namespace vcl {

// UTF-8 to UTF-16; a byte that does not start a valid UTF-8 sequence is taken as the Latin-1
// character of its value, so that legacy 8-bit text survives.
std::u16string Utf8ToUtf16(std::string_view Text);
// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view Units);
bool IsAscii(std::string_view Text);
bool IsAscii(std::u16string_view Units);

}  // namespace vcl
