#include <kalot/vcl/streaming/TextSyntax.h>

#include <algorithm>
#include <array>

#include <kalot/vcl/core/CodePages.h>
#include <kalot/vcl/core/Unicode.h>

namespace vcl::textsyntax {

namespace {

struct TObjectWord {
  std::string_view Word;
  TFilerFlags Flags;
};
constexpr std::array<TObjectWord, 3> ObjectWords{{{"object", 0}, {"inherited", ffInherited}, {"inline", ffInline}}};

struct TValueWord {
  std::string_view Word;
  TValueType Type;
};
constexpr std::array<TValueWord, 4> ValueWords{
    {{"False", vaFalse}, {"True", vaTrue}, {"nil", vaNil}, {"Null", vaNull}}};

constexpr std::array<TValueWord, 2> StringCastWords{{{"WideString", vaWString}, {"UTF8String", vaUTF8String}}};

bool IsAsciiLetter(char32_t C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z'); }
bool IsAsciiDigit(char32_t C) { return C >= '0' && C <= '9'; }

// The characters outside ASCII that are not letters or digits of some script: spaces,
// punctuation, symbols, controls, surrogates, private use and noncharacters, by blocks.
struct TRange {
  char32_t First, Last;
};
constexpr std::array<TRange, 16> NotLetters{{
    {0x80, 0xA9},  // C1 controls, no-break space, Latin-1 punctuation and signs
    {0xAB, 0xB4},
    {0xB6, 0xB9},
    {0xBB, 0xBF},
    {0xD7, 0xD7},  // multiplication sign
    {0xF7, 0xF7},  // division sign
    {0x2000, 0x2BFF},  // general punctuation, symbols, arrows, mathematical operators, shapes
    {0x2E00, 0x2E7F},  // supplemental punctuation
    {0x3000, 0x3003},  // ideographic space and punctuation
    {0x3008, 0x3020},
    {0xD800, 0xF8FF},  // surrogates and private use
    {0xFD3E, 0xFD3F},
    {0xFDD0, 0xFDEF},  // noncharacters
    {0xFE10, 0xFE6F},  // vertical forms, small forms, compatibility punctuation
    {0xFEFF, 0xFF0F},  // byte order mark, full-width punctuation
    {0xFFF0, 0xFFFF},  // specials (replacement character) and noncharacters
}};

// A letter or digit of a script other than Latin's ASCII: everything from U+0080 on that is
// not in one of the ranges above, nor a noncharacter or past U+10FFFF.
bool IsOtherScriptLetter(char32_t C) {
  if (C < 0x80 || C > 0x10FFFF || (C & 0xFFFE) == 0xFFFE) return false;
  return std::none_of(NotLetters.begin(), NotLetters.end(), [C](TRange R) { return C >= R.First && C <= R.Last; });
}

}  // namespace

bool IsIdentStart(char32_t C) { return IsAsciiLetter(C) || C == '_' || IsOtherScriptLetter(C); }
bool IsIdentChar(char32_t C) { return IsIdentStart(C) || IsAsciiDigit(C); }

size_t IdentLength(std::string_view Text) {
  size_t Pos = 0;
  for (size_t Next = 0; Next < Text.size(); Pos = Next) {
    const char32_t C = NextCodePoint(Text, Next, buReplace);
    if (!(Pos == 0 ? IsIdentStart(C) : IsIdentChar(C))) break;
  }
  return Pos;
}

bool IsIdent(std::string_view Text, bool Dotted) {
  for (;;) {
    const size_t Length = IdentLength(Text);
    if (Length == 0) return false;
    if (Length == Text.size()) return true;
    if (!Dotted || Text[Length] != '.') return false;
    Text.remove_prefix(Length + 1);
  }
}

bool IsObjectWord(std::string_view Word) {
  return std::any_of(ObjectWords.begin(), ObjectWords.end(),
                     [Word](const TObjectWord& W) { return SameText(W.Word, Word); });
}

TFilerFlags ObjectWordFlags(std::string_view Word) {
  for (const TObjectWord& W : ObjectWords)
    if (SameText(W.Word, Word)) return W.Flags;
  return 0;
}

std::string_view ObjectWord(TFilerFlags Flags) {
  for (const TObjectWord& W : ObjectWords)
    if (W.Flags && (Flags & W.Flags)) return W.Word;
  return ObjectWords[0].Word;
}

bool IsEndWord(std::string_view Word) { return SameText(Word, EndWord); }

bool IsReservedPropertyWord(std::string_view Word) { return IsEndWord(Word) || IsObjectWord(Word); }

std::optional<TValueType> ValueWordType(std::string_view Word) {
  for (const TValueWord& W : ValueWords)
    if (SameText(W.Word, Word)) return W.Type;
  return std::nullopt;
}

std::optional<TValueType> StringCastType(std::string_view Word) {
  for (const TValueWord& W : StringCastWords)
    if (SameText(W.Word, Word)) return W.Type;
  return std::nullopt;
}

std::string_view StringCastWord(TValueType Type) {
  for (const TValueWord& W : StringCastWords)
    if (W.Type == Type) return W.Word;
  return {};
}

bool IsReservedValueWord(std::string_view Word) {
  return ValueWordType(Word) || StringCastType(Word) || IsReservedPropertyWord(Word.substr(0, Word.find('.')));
}

std::optional<unsigned char> ByteOfChar(char32_t C, const TCodePage* CodePage) {
  if (CodePage) return CodePage->Encode(C);
  if (C < 0x80) return static_cast<unsigned char>(C);
  return std::nullopt;
}

bool IsByteString(const std::vector<TStringPiece>& String, const TCodePage* CodePage, TTextFormSyntax Syntax) {
  const char32_t LastByteCode = Syntax == tfExact ? 0xFF : 0x7F;
  return std::all_of(String.begin(), String.end(), [CodePage, LastByteCode](const TStringPiece& P) {
    return P.Code ? P.Value <= LastByteCode : ByteOfChar(P.Value, CodePage).has_value();
  });
}

// Not controls, surrogates, noncharacters or the byte order mark.
bool IsPrintable(char32_t C) {
  if (C < 0x80) return C >= 0x20 && C != 0x7F;
  return C >= 0xA0 && C <= 0x10FFFF && !(C >= 0xD800 && C <= 0xDFFF) && !(C >= 0xFDD0 && C <= 0xFDEF) &&
         (C & 0xFFFE) != 0xFFFE && C != 0xFEFF;
}

}  // namespace vcl::textsyntax
