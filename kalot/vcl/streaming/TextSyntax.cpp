#include <kalot/vcl/streaming/TextSyntax.h>

#include <algorithm>
#include <array>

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

bool IsAsciiLetter(char32_t C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z'); }
bool IsAsciiDigit(char32_t C) { return C >= '0' && C <= '9'; }

}  // namespace

bool IsIdentStart(char32_t C) { return IsAsciiLetter(C) || C == '_'; }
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

}  // namespace vcl::textsyntax
