// The font and its published properties.
#include <kalot/vcl/graphics/Graphics.h>

namespace vcl {

namespace {

// Listed in TFontStyle order, matching the bit positions that TFontStyles uses.
const TEnumInfo& FontStyleInfo() {
  static const TEnumInfo Info{{"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"}};
  return Info;
}

// Maps charset codes to names and back; a code or name not in the table gives nothing.
const TIdentMap& CharsetIdents() {
  static const std::pair<int, const char*> Names[] = {
      {0, "ANSI_CHARSET"},       {1, "DEFAULT_CHARSET"},   {2, "SYMBOL_CHARSET"},   {77, "MAC_CHARSET"},
      {128, "SHIFTJIS_CHARSET"}, {129, "HANGEUL_CHARSET"}, {134, "GB2312_CHARSET"}, {136, "CHINESEBIG5_CHARSET"},
      {161, "GREEK_CHARSET"},    {162, "TURKISH_CHARSET"}, {177, "HEBREW_CHARSET"}, {178, "ARABIC_CHARSET"},
      {186, "BALTIC_CHARSET"},   {204, "RUSSIAN_CHARSET"}, {222, "THAI_CHARSET"},   {238, "EASTEUROPE_CHARSET"},
      {255, "OEM_CHARSET"}};
  // Both directions scan the table; names compare through SameText, so case does not matter.
  static const TIdentMap Map{[](int64_t V) -> std::optional<std::string> {
                               for (auto& [N, S] : Names)
                                 if (N == V) return std::string(S);
                               return std::nullopt;
                             },
                             [](std::string_view Ident) -> std::optional<int64_t> {
                               for (auto& [N, S] : Names)
                                 if (SameText(S, Ident)) return N;
                               return std::nullopt;
                             }};
  return Map;
}

}  // namespace

// Registered once, with TPersistent as parent. Charset and Color carry identifier maps, so their
// values can be streamed as names; Height, Name and Style have none.
const TClassInfo& TFont::StaticClassInfo() {
  using namespace vcl::props;
  static const TClassInfo Info{"TFont",
                               &TPersistent::StaticClassInfo(),
                               {Integer<TFont>("Charset", &TFont::Charset, &TFont::SetCharset, {}, &CharsetIdents()),
                                Integer<TFont>("Color", &TFont::Color, &TFont::SetColor, {}, &ColorIdentMap()),
                                Integer<TFont>("Height", &TFont::Height, &TFont::SetHeight),
                                String<TFont>("Name", &TFont::Name, &TFont::SetName),
                                Set<TFont>("Style", FontStyleInfo(), &TFont::Style, &TFont::SetStyle)}};
  return Info;
}

TFont::TFont() = default;

// A source that is not a TFont goes to the base class. All five settings are copied before a
// single Changed call, so OnChange fires once; the handler itself is not copied.
void TFont::Assign(const TPersistent& Source) {
  const TFont* F = dynamic_cast<const TFont*>(&Source);
  if (!F) return TPersistent::Assign(Source);
  FName = F->FName;
  FHeight = F->FHeight;
  FColor = F->FColor;
  FStyle = F->FStyle;
  FCharset = F->FCharset;
  Changed();
}

// Compares only the five settings; OnChange plays no part.
bool TFont::operator==(const TFont& F) const {
  return FName == F.FName && FHeight == F.FHeight && FColor == F.FColor && FStyle == F.FStyle && FCharset == F.FCharset;
}

}  // namespace vcl
