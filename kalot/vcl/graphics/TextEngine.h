#pragma once
// Font matching, line layout and glyph rasterising for the canvas: fontconfig picks the font
// file for a family and style; a line is split into runs by bidirectional level, script and
// font, the runs are put in visual order and each is shaped by HarfBuzz on the FreeType face;
// FreeType renders the hinted, anti-aliased glyphs. A cluster that the font lacks (a check
// mark, Arabic or Devanagari in a Latin font) comes from the font that fontconfig prefers for
// the family, the style and that cluster's characters, at the same height and on the same
// baseline; only where no installed font has it does the font's missing-glyph box show. Faces,
// rendered glyphs and recent layouts are cached for the life of the process (single-threaded
// use).
#include <kalot/vcl/core/Cpp20.h>
#include <kalot/vcl/graphics/TextRuns.h>

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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

// One shaped glyph, in visual order. Advance and offsets are in 1/64 pixel, as HarfBuzz gives
// them on the hinted face (offsets: right and up); the whole-pixel places are rounded from
// the pen's exact position.
struct TPositionedGlyph {
  uint32_t Glyph = 0;  // glyph id in the font Font
  uint32_t Font = 0;  // index into TLineLayout::Fonts
  uint32_t Cluster = 0;  // byte offset in the text of the first character the glyph shows
  int32_t XAdvance = 0, XOffset = 0, YOffset = 0;
  int X = 0, Y = 0;  // the glyph's origin: the pen plus the offsets, Y up
  int Left = 0, Right = 0;  // the pen before and after the glyph
  bool RightToLeft = false;
};

// A laid-out line of text.
struct TLineLayout {
  std::vector<std::string> Fonts;  // font files, the key's own first
  std::vector<TPositionedGlyph> Glyphs;
  bool RightToLeft = false;  // the paragraph's direction
  int Width = 0;  // the pen's end, in whole pixels
};

// A cluster's place on the line: the characters in bytes [Begin, End) of the text are shown
// by glyphs covering pixels [Left, Right).
struct TClusterBox {
  uint32_t Begin = 0, End = 0;
  int Left = 0, Right = 0;
  bool RightToLeft = false;
};

// The line as it is drawn (line breaks are the caller's: they show as missing glyphs).
TLineLayout LayOutLine(const TFontKey& Font, std::string_view Utf8, TTextDirection Direction = TTextDirection::Auto);
// The shaping clusters of a layout in logical order.
std::vector<TClusterBox> Clusters(const TLineLayout& Layout, size_t TextSize);
// Where a caret before byte Offset stands, in pixels from the line's left. Within a cluster of
// several characters (a ligature), the cluster's width is shared out evenly.
int CaretX(const TLineLayout& Layout, std::string_view Utf8, size_t Offset);
// The byte offset of the character boundary nearest to pixel X on the line.
size_t OffsetAtX(const TLineLayout& Layout, std::string_view Utf8, int X);
// The pixels [first, second) of the character at byte Offset; empty past the text.
std::pair<int, int> CharacterSpan(const TLineLayout& Layout, std::string_view Utf8, size_t Offset);
// The byte offset of the character whose pixels hold X; nothing between or beyond them.
std::optional<size_t> CharacterAtX(const TLineLayout& Layout, std::string_view Utf8, int X);

// The laid-out line's advance, in pixels.
int TextWidth(const TFontKey& Font, std::string_view Utf8);
// Ascent plus descent of the font (the cell height), in pixels; the text does not matter.
int TextHeight(const TFontKey& Font, std::string_view Utf8);
// Distance from the cell top to the baseline, in pixels.
int Ascent(const TFontKey& Font);
// The string's glyphs with the pen starting at cell (0, Ascent). Empty when nothing inks.
TCoverage RenderText(const TFontKey& Font, std::string_view Utf8, TTextDirection Direction = TTextDirection::Auto);
// The font file fontconfig chose for the key; empty when no font could be loaded.
std::string MatchedFile(const TFontKey& Font);

// Drops every cached face, glyph, layout and font match and reads the font configuration
// (FONTCONFIG_FILE) and the installed fonts again; the next call matches and renders afresh.
void ClearCaches();

}  // namespace text

}  // namespace vcl
