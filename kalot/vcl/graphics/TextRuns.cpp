/*
 * Decodes UTF-8 into code points with their byte offsets, then derives per-character facts from
 * that sequence: bidirectional levels and visual order from FriBidi, scripts from HarfBuzz's
 * default Unicode functions, and where grapheme clusters start. Each function takes the Chars that
 * DecodeUtf8 produced and returns one entry per character, so every result lines up index for
 * index with TCharacters::Offsets. The functions share no state and can be called in any order.
 */
#include <kalot/vcl/graphics/TextRuns.h>

#include <algorithm>

#include <fribidi.h>
#include <hb.h>

#include <kalot/vcl/core/Unicode.h>

namespace vcl {

namespace text {

TCharacters DecodeUtf8(std::string_view Utf8) {
  TCharacters Out;
  Out.Chars.reserve(Utf8.size());
  Out.Offsets.reserve(Utf8.size() + 1);
  for (size_t Pos = 0; Pos < Utf8.size();) {
    Out.Offsets.push_back(uint32_t(Pos));
    // The loop ends only because NextCodePoint moves Pos past each character it reads.
    Out.Chars.push_back(NextCodePoint(Utf8, Pos, buReplace));
  }
  Out.Offsets.push_back(uint32_t(Utf8.size()));
  return Out;
}

TBidiLine ResolveBidi(std::u32string_view Chars, TTextDirection Direction) {
  TBidiLine Line;
  const auto Length = FriBidiStrIndex(Chars.size());
  // These defaults are what an empty input or a FriBidi failure returns: identity order, and every
  // level 0 (or 1 when told right to left), so Auto counts as left to right.
  Line.Levels.assign(Chars.size(), Direction == TTextDirection::RightToLeft ? 1 : 0);
  Line.VisualOrder.resize(Chars.size());
  for (size_t I = 0; I < Chars.size(); ++I) Line.VisualOrder[I] = uint32_t(I);
  Line.RightToLeft = Direction == TTextDirection::RightToLeft;
  if (Chars.empty()) return Line;
  std::vector<FriBidiCharType> Types(Chars.size());
  std::vector<FriBidiBracketType> Brackets(Chars.size());
  std::vector<FriBidiLevel> Levels(Chars.size());
  // FriBidiChar and char32_t both hold one 32-bit code point, so the buffer is passed as is.
  const auto* Text = reinterpret_cast<const FriBidiChar*>(Chars.data());
  fribidi_get_bidi_types(Text, Length, Types.data());
  fribidi_get_bracket_types(Text, Length, Types.data(), Brackets.data());
  // FRIBIDI_PAR_ON lets FriBidi take the direction from the first strong character; Base is in and
  // out, and afterwards holds the resolved direction read below.
  FriBidiParType Base = Direction == TTextDirection::LeftToRight   ? FRIBIDI_PAR_LTR
                        : Direction == TTextDirection::RightToLeft ? FRIBIDI_PAR_RTL
                                                                   : FRIBIDI_PAR_ON;
  if (fribidi_get_par_embedding_levels_ex(Types.data(), Brackets.data(), Length, &Base, Levels.data()) == 0)
    return Line;
  std::vector<FriBidiStrIndex> Map(Chars.size());
  for (size_t I = 0; I < Map.size(); ++I) Map[I] = FriBidiStrIndex(I);
  // Map starts as the identity and comes back holding, at each visual place, the logical index of
  // the character shown there.
  if (fribidi_reorder_line(0, Types.data(), Length, 0, Base, Levels.data(), nullptr, Map.data()) == 0) return Line;
  Line.RightToLeft = FRIBIDI_IS_RTL(Base);
  for (size_t I = 0; I < Chars.size(); ++I) {
    Line.Levels[I] = uint8_t(Levels[I]);
    Line.VisualOrder[I] = uint32_t(Map[I]);
  }
  return Line;
}

namespace {

bool IsCommon(hb_script_t Script) {
  return Script == HB_SCRIPT_COMMON || Script == HB_SCRIPT_INHERITED || Script == HB_SCRIPT_UNKNOWN;
}

bool IsMark(hb_unicode_general_category_t Category) {
  return Category == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK ||
         Category == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK || Category == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK;
}

bool IsJoiner(char32_t C) { return C == 0x200C || C == 0x200D; }
bool IsVariationSelector(char32_t C) {
  return (C >= 0xFE00 && C <= 0xFE0F) || (C >= 0xE0100 && C <= 0xE01EF) || (C >= 0x1F3FB && C <= 0x1F3FF);
}

}  // namespace

// Example: "12 abc" gives Common for '1', '2' and ' ' until 'a' at index 3 sets Latin; the
// back-fill then makes all six Latin.
std::vector<uint32_t> ResolveScripts(std::u32string_view Chars) {
  hb_unicode_funcs_t* Funcs = hb_unicode_funcs_get_default();
  std::vector<uint32_t> Scripts(Chars.size(), HB_SCRIPT_COMMON);
  hb_script_t Last = HB_SCRIPT_COMMON;
  size_t FirstReal = Chars.size();
  for (size_t I = 0; I < Chars.size(); ++I) {
    const hb_script_t Script = hb_unicode_script(Funcs, Chars[I]);
    if (!IsCommon(Script)) {
      if (FirstReal == Chars.size()) FirstReal = I;
      Last = Script;
    }
    Scripts[I] = Last;
  }
  // The FirstReal < size test keeps an all-Common string as HB_SCRIPT_COMMON instead of reading
  // past the end.
  for (size_t I = 0; I < FirstReal && FirstReal < Chars.size(); ++I) Scripts[I] = Scripts[FirstReal];
  return Scripts;
}

std::vector<bool> ClusterStarts(std::u32string_view Chars) {
  hb_unicode_funcs_t* Funcs = hb_unicode_funcs_get_default();
  // The first character always starts a cluster.
  std::vector<bool> Starts(Chars.size(), true);
  for (size_t I = 1; I < Chars.size(); ++I) {
    const char32_t C = Chars[I];
    // A character after U+200D also joins the cluster, so base, ZWJ and base form one cluster.
    if (Chars[I - 1] == 0x200D || IsJoiner(C) || IsVariationSelector(C) ||
        IsMark(hb_unicode_general_category(Funcs, C)))
      Starts[I] = false;
  }
  return Starts;
}

}  // namespace text

}  // namespace vcl
