#pragma once
// The words and identifier rules of the text form format, shared by the parser, both
// conversions and the recognition of a text form. Not installed: the library's own.
#include <optional>
#include <string_view>

#include <kalot/vcl/streaming/Filer.h>
#include <kalot/vcl/streaming/Parser.h>
#include <kalot/vcl/streaming/TextForm.h>

namespace vcl::textsyntax {

// A character that may start an identifier, and one that may follow inside it.
bool IsIdentStart(char32_t C);
bool IsIdentChar(char32_t C);
// Whether Text (UTF-8) is one identifier, or with Dotted, identifiers joined by dots.
bool IsIdent(std::string_view Text, bool Dotted);
// The length in bytes of the identifier at the start of Text (UTF-8), 0 when none starts there.
size_t IdentLength(std::string_view Text);

// The words that open a component block ("object", "inherited", "inline"), in any case.
bool IsObjectWord(std::string_view Word);
// The flags a component block's opening word stands for: 0 for object.
TFilerFlags ObjectWordFlags(std::string_view Word);
// The word that opens a component block with these flags.
std::string_view ObjectWord(TFilerFlags Flags);
// The word that closes a component block or a collection item, and the one that opens an item.
inline constexpr std::string_view EndWord = "end", ItemWord = "item";
bool IsEndWord(std::string_view Word);
// A name the parser would take for one of its words when it starts a property: "end" and
// the object words.
bool IsReservedPropertyWord(std::string_view Word);
// The identifiers that stand for a value type of their own (True, False, nil, Null).
std::optional<TValueType> ValueWordType(std::string_view Word);
// The words that give a string its kind when it could be taken for another, written like a
// type cast: WideString('abc') is vaWString, UTF8String('abc') is vaUTF8String.
std::optional<TValueType> StringCastType(std::string_view Word);
std::string_view StringCastWord(TValueType Type);
// Whether an identifier value (dotted too) must be written with '&' to read back as one: the
// value words, the cast words, and the words that open or close a block.
bool IsReservedValueWord(std::string_view Word);

// Whether a string's characters make an 8-bit string, which is how a string without a cast
// is stored: every quoted character has a byte in the code page of the text (ASCII only when
// the text is UTF-8 or UTF-16, CodePage nullptr), and every #N code is ASCII (a character,
// standard syntax) or a byte (exact syntax). Otherwise the string is wide.
bool IsByteString(const std::vector<TStringPiece>& String, const TCodePage* CodePage, TTextFormSyntax Syntax);
// The byte of a quoted character in an 8-bit string, as IsByteString decides it.
std::optional<unsigned char> ByteOfChar(char32_t C, const TCodePage* CodePage);
// Whether a character is written as itself inside quotes; others are written as #N codes.
bool IsPrintable(char32_t C);

}  // namespace vcl::textsyntax
