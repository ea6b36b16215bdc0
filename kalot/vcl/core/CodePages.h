#pragma once
// The single-byte code pages that legacy text comes in: each byte value stands for one
// character. Used for text form files that are not UTF-8 and for 8-bit strings in forms.
#include <kalot/vcl/core/Cpp20.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vcl {

class TCodePage {
public:
  // Built from the characters of the 256 byte values; they must all differ.
  TCodePage(std::string Name, const std::array<char32_t, 256>& Characters);

  const std::string& Name() const { return FName; }
  char32_t Decode(unsigned char Byte) const { return FCharacters[Byte]; }
  // The byte of a character, or nothing when the code page has none for it.
  std::optional<unsigned char> Encode(char32_t Character) const;
  // Whether a byte stands for a character one can see or a space (not a control).
  bool IsPrintable(unsigned char Byte) const;

  // Text in this code page as UTF-8, and back; Encode fails (nothing) on a character that
  // the code page has no byte for.
  std::string ToUtf8(std::string_view Bytes) const;
  std::optional<std::string> FromUtf8(std::string_view Utf8) const;

private:
  std::string FName;
  std::array<char32_t, 256> FCharacters;
  std::unordered_map<char32_t, unsigned char> FBytes;
};

// The code page of a name such as "cp1251", "windows-1251", "iso-8859-5", "latin1" or
// "koi8-r" (any case); EConvertError listing the known names for any other.
const TCodePage& CodePage(std::string_view Name);
// The names CodePage knows, in their short forms ("cp1250, ..., koi8-u").
std::string CodePageNames();
// The code page an encoding name chooses: nullptr for an empty name and for UTF-8 ("utf-8",
// "utf8", any case), which leave text in Unicode; CodePage(Name) for any other.
const TCodePage* EncodingCodePage(std::string_view Name);
// Windows-1252, the Western code page that form designers default to.
const TCodePage& DefaultCodePage();

}  // namespace vcl
