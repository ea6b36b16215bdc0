// Colours: names, the system palette, conversions from text.
#include <kalot/vcl/graphics/Graphics.h>

#include <charconv>
#include <iterator>

namespace vcl {

namespace {

// Pairs a colour value with the identifier that forms use for it.
struct TColorName {
  TColor Value;
  const char* Name;
};

// The names a form may use; where two names share a value, the first is the one written.
constexpr TColorName ColorNames[] = {
    {clBlack, "clBlack"},
    {clMaroon, "clMaroon"},
    {clGreen, "clGreen"},
    {clOlive, "clOlive"},
    {clNavy, "clNavy"},
    {clPurple, "clPurple"},
    {clTeal, "clTeal"},
    {clGray, "clGray"},
    {clSilver, "clSilver"},
    {clRed, "clRed"},
    {clLime, "clLime"},
    {clYellow, "clYellow"},
    {clBlue, "clBlue"},
    {clFuchsia, "clFuchsia"},
    {clAqua, "clAqua"},
    {clWhite, "clWhite"},
    {clMoneyGreen, "clMoneyGreen"},
    {clSkyBlue, "clSkyBlue"},
    {clCream, "clCream"},
    {clMedGray, "clMedGray"},
    {clLtGray, "clLtGray"},
    {clDkGray, "clDkGray"},
    {clScrollBar, "clScrollBar"},
    {clBackground, "clBackground"},
    {clActiveCaption, "clActiveCaption"},
    {clInactiveCaption, "clInactiveCaption"},
    {clMenu, "clMenu"},
    {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"},
    {clMenuText, "clMenuText"},
    {clWindowText, "clWindowText"},
    {clCaptionText, "clCaptionText"},
    {clActiveBorder, "clActiveBorder"},
    {clInactiveBorder, "clInactiveBorder"},
    {clAppWorkSpace, "clAppWorkSpace"},
    {clHighlight, "clHighlight"},
    {clHighlightText, "clHighlightText"},
    {clBtnFace, "clBtnFace"},
    {clBtnShadow, "clBtnShadow"},
    {clGrayText, "clGrayText"},
    {clBtnText, "clBtnText"},
    {clInactiveCaptionText, "clInactiveCaptionText"},
    {clBtnHighlight, "clBtnHighlight"},
    {cl3DDkShadow, "cl3DDkShadow"},
    {cl3DLight, "cl3DLight"},
    {clInfoText, "clInfoText"},
    {clInfoBk, "clInfoBk"},
    {clHotLight, "clHotLight"},
    {clGradientActiveCaption, "clGradientActiveCaption"},
    {clGradientInactiveCaption, "clGradientInactiveCaption"},
    {clMenuHighlight, "clMenuHighlight"},
    {clMenuBar, "clMenuBar"},
    {clNone, "clNone"},
    {clDefault, "clDefault"},
};

// The classic system palette, indexed by the low byte of a system colour.
constexpr TColor SystemPalette[] = {
    0xC0C0C0,  // clScrollBar
    0x808000,  // clBackground
    0x800000,  // clActiveCaption
    0x808080,  // clInactiveCaption
    0xC0C0C0,  // clMenu
    0xFFFFFF,  // clWindow
    0x000000,  // clWindowFrame
    0x000000,  // clMenuText
    0x000000,  // clWindowText
    0xFFFFFF,  // clCaptionText
    0xC0C0C0,  // clActiveBorder
    0xC0C0C0,  // clInactiveBorder
    0x808080,  // clAppWorkSpace
    0x800000,  // clHighlight
    0xFFFFFF,  // clHighlightText
    0xC0C0C0,  // clBtnFace
    0x808080,  // clBtnShadow
    0x808080,  // clGrayText
    0x000000,  // clBtnText
    0xC0C0C0,  // clInactiveCaptionText
    0xFFFFFF,  // clBtnHighlight
    0x000000,  // cl3DDkShadow
    0xC0C0C0,  // cl3DLight
    0x000000,  // clInfoText
    0xE1FFFF,  // clInfoBk
    0xC0C0C0,  // unused
    0x800000,  // clHotLight
    0xD08410,  // clGradientActiveCaption
    0xB5B5B5,  // clGradientInactiveCaption
    0x800000,  // clMenuHighlight
    0xC0C0C0,  // clMenuBar
};

// An index past the table's end gives silver, the same value as the unused slot.
TColor SystemColor(uint32_t Index) { return Index < std::size(SystemPalette) ? SystemPalette[Index] : 0xC0C0C0; }

}  // namespace

// A set top bit selects the palette by the low byte: clBtnFace 0x8000000F gives index 15,
// 0xC0C0C0. Any other value only loses its top byte, so clNone draws as 0xFFFFFF and clDefault as
// 0.
TColor ColorToRGB(TColor Color) {
  if (Color & 0x80000000u) return SystemColor(Color & 0xFF);
  return Color & 0xFFFFFF;
}

// Linear search; the first match wins, so 0x808080 gives "clGray" rather than "clDkGray", and
// 0xC0C0C0 gives "clSilver" rather than "clLtGray".
std::optional<std::string> ColorToIdent(TColor Color) {
  for (const TColorName& C : ColorNames)
    if (C.Value == Color) return std::string(C.Name);
  return std::nullopt;
}

// Linear search using SameText, so "CLTEAL" also finds clTeal.
std::optional<TColor> IdentToColor(std::string_view Ident) {
  for (const TColorName& C : ColorNames)
    if (SameText(C.Name, Ident)) return C.Value;
  return std::nullopt;
}

// Lists every entry in table order, including names that share a value with an earlier one.
std::vector<std::string> ColorIdents() {
  std::vector<std::string> Names;
  for (const TColorName& C : ColorNames) Names.emplace_back(C.Name);
  return Names;
}

// Names are tried first, then "#RRGGBB", then a number. For example, "#008080" gives red 0x00,
// green 0x80 and blue 0x80, which is 0x808000.
TColor StringToColor(std::string_view Text) {
  if (auto C = IdentToColor(Text)) return *C;
  if (Text.size() == 7 && Text[0] == '#') {
    // Red, green and blue in this order, as on the web.
    uint32_t RGBValue = 0;
    auto [End, Error] = std::from_chars(Text.data() + 1, Text.data() + Text.size(), RGBValue, 16);
    // A '#' form that is not six hex digits falls through to the number parse, which stops at the
    // '#' and throws.
    if (Error == std::errc() && End == Text.data() + Text.size())
      return RGB(uint8_t(RGBValue >> 16), uint8_t(RGBValue >> 8), uint8_t(RGBValue));
  }
  std::string_view Digits = Text;
  int Base = 10;
  // "$" and "0x" mark hexadecimal; anything else is read as decimal.
  if (Digits.starts_with("$")) {
    Digits.remove_prefix(1);
    Base = 16;
  } else if (Digits.starts_with("0x") || Digits.starts_with("0X")) {
    Digits.remove_prefix(2);
    Base = 16;
  }
  int64_t Value = 0;
  auto [End, Error] = std::from_chars(Digits.data(), Digits.data() + Digits.size(), Value, Base);
  // Accepts both the signed and the unsigned 32-bit range, so a system colour written as a
  // negative number reads back: "-2147483633" becomes 0x8000000F, clBtnFace. A bare prefix leaves
  // no digits and throws.
  if (Digits.empty() || Error != std::errc() || End != Digits.data() + Digits.size() || Value < INT32_MIN ||
      Value > int64_t(UINT32_MAX))
    throw EConvertError("'" + std::string(Text) + "' is not a valid colour");
  return TColor(uint32_t(Value));
}

// Built once, on first use. Writing cuts the value to 32 bits before finding a name. Reading
// returns the colour as a signed 32-bit number, so system colour names come out negative, in the
// range StringToColor accepts.
const TIdentMap& ColorIdentMap() {
  static const TIdentMap Map{[](int64_t V) { return ColorToIdent(TColor(uint32_t(V))); },
                             [](std::string_view N) -> std::optional<int64_t> {
                               if (auto C = IdentToColor(N)) return int64_t(int32_t(*C));
                               return std::nullopt;
                             }};
  return Map;
}

}  // namespace vcl
