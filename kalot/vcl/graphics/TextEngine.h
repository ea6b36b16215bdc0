#pragma once
// Font matching and glyph rasterising for the canvas: fontconfig picks the font file for a
// family and style, FreeType renders hinted, anti-aliased glyphs. A character that the font
// lacks (a check mark, Cyrillic or CJK in a Latin font) comes from the font that fontconfig
// prefers for the family, the style and that character, at the same height and on the same
// baseline; only where no installed font has it does the font's missing-glyph box show. Faces
// and rendered glyphs are cached for the life of the process (single-threaded use).
#include <kalot/vcl/core/Cpp20.h>

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vcl {

namespace text {

// Largest character or cell height the engine renders; guards against absurd font sizes.
constexpr int MaxPixelHeight = 2048;

// What identifies a rasterised font.
struct TFontKey {
  std::string Name;  // family name as the user wrote it, e.g. "Arial", "MS Sans Serif"
  // Negative: character (em) height in pixels; positive: cell height (ascent + descent) in
  // pixels; 0: the default, -11. Magnitudes above MaxPixelHeight are clamped to it.
  int Height = -11;
  bool Bold = false;
  bool Italic = false;
  auto operator<=>(const TFontKey&) const = default;
};

// Anti-aliased coverage of a rendered string, relative to the text cell's top-left.
struct TCoverage {
  int Left = 0, Top = 0;  // offset of the mask from the cell origin (negative for overhangs)
  int Width = 0, Height = 0;
  std::vector<uint8_t> Alpha;  // Width * Height, row-major, 0..255
};

// Sum of the hinted advances of the string's characters, in pixels.
int TextWidth(const TFontKey& Font, std::string_view Utf8);
// Ascent plus descent of the font (the cell height), in pixels; the text does not matter.
int TextHeight(const TFontKey& Font, std::string_view Utf8);
// Distance from the cell top to the baseline, in pixels.
int Ascent(const TFontKey& Font);
// The string's glyphs with the pen starting at cell (0, Ascent). Empty when nothing inks.
TCoverage RenderText(const TFontKey& Font, std::string_view Utf8);
// The font file fontconfig chose for the key; empty when no font could be loaded.
std::string MatchedFile(const TFontKey& Font);

// Drops every cached face, glyph and font match; the next call matches and renders afresh.
void ClearCaches();

}  // namespace text

}  // namespace vcl
