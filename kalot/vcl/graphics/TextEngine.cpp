#include <kalot/vcl/graphics/TextEngine.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <utility>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <kalot/vcl/core/Unicode.h>

namespace vcl {

namespace text {
namespace {

constexpr int DefaultHeight = -11;
constexpr const char* DefaultFamily = "sans-serif";
// Families that are not installed fall back to this face first: it has the classic sans
// metrics (a Height -11 cell of 13 pixels), where the configured sans-serif may be taller.
constexpr const char* ClassicSansFamily = "Liberation Sans";

// ---- UTF-8 ---------------------------------------------------------------------------------

template <class TVisit>
void ForEachCodePoint(std::string_view Text, TVisit&& Visit) {
  for (size_t Pos = 0; Pos < Text.size();) Visit(NextCodePoint(Text, Pos, buReplace));
}

// ---- Keys ----------------------------------------------------------------------------------

bool IsNormal(const TFontKey& Key) {
  return Key.Height != 0 && Key.Height >= -MaxPixelHeight && Key.Height <= MaxPixelHeight;
}

// The key the caches use: the default height made explicit, absurd heights clamped.
TFontKey Normalised(TFontKey Key) {
  if (Key.Height == 0) Key.Height = DefaultHeight;
  Key.Height = std::clamp(Key.Height, -MaxPixelHeight, MaxPixelHeight);
  return Key;
}

// ---- Font matching -------------------------------------------------------------------------

struct TFontFile {
  std::string Path;
  int Index = 0;  // face within a collection (and named instance, in the high bits)
};

struct TPatternDeleter {
  void operator()(FcPattern* Pattern) const { FcPatternDestroy(Pattern); }
};
using TPatternPtr = std::unique_ptr<FcPattern, TPatternDeleter>;

TPatternPtr QueryPattern(const std::string& Family, bool Bold, bool Italic) {
  TPatternPtr Pattern(FcPatternCreate());
  if (!Pattern) return nullptr;
  const std::string Name = Family.empty() ? std::string(DefaultFamily) : Family;
  FcPatternAddString(Pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(Name.c_str()));
  FcPatternAddString(Pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(ClassicSansFamily));
  FcPatternAddInteger(Pattern.get(), FC_WEIGHT, Bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(Pattern.get(), FC_SLANT, Italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  return Pattern;
}

// The file fontconfig picks for the family and style. An unknown family gets the configured
// default face, as the substitution rules append the generic families to every query.
std::optional<TFontFile> MatchFont(FcConfig* Config, const std::string& Family, bool Bold, bool Italic) {
  TPatternPtr Pattern = QueryPattern(Family, Bold, Italic);
  if (!Config || !Pattern) return std::nullopt;
  FcConfigSubstitute(Config, Pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(Pattern.get());
  FcResult Result = FcResultNoMatch;
  TPatternPtr Font(FcFontMatch(Config, Pattern.get(), &Result));
  FcChar8* Path = nullptr;
  if (!Font || FcPatternGetString(Font.get(), FC_FILE, 0, &Path) != FcResultMatch || !Path) return std::nullopt;
  int Index = 0;
  FcPatternGetInteger(Font.get(), FC_INDEX, 0, &Index);
  return TFontFile{reinterpret_cast<const char*>(Path), Index};
}

struct TCharSetDeleter {
  void operator()(FcCharSet* Set) const { FcCharSetDestroy(Set); }
};
struct TFontSetDeleter {
  void operator()(FcFontSet* Set) const { FcFontSetDestroy(Set); }
};

// The font that stands in for the family and style where its own font lacks a character: the
// first in fontconfig's order of preference for the family, the style and that character
// that really has it. Nothing when no installed font has it. The order depends only on the
// configuration and the installed fonts, so the choice is the same on every run.
std::optional<TFontFile> MatchFallbackFont(FcConfig* Config, const std::string& Family, bool Bold, bool Italic,
                                           char32_t CodePoint) {
  TPatternPtr Pattern = QueryPattern(Family, Bold, Italic);
  std::unique_ptr<FcCharSet, TCharSetDeleter> Wanted(FcCharSetCreate());
  if (!Config || !Pattern || !Wanted || !FcCharSetAddChar(Wanted.get(), FcChar32(CodePoint))) return std::nullopt;
  FcPatternAddCharSet(Pattern.get(), FC_CHARSET, Wanted.get());
  FcConfigSubstitute(Config, Pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(Pattern.get());
  FcResult Result = FcResultNoMatch;
  std::unique_ptr<FcFontSet, TFontSetDeleter> Fonts(FcFontSort(Config, Pattern.get(), FcFalse, nullptr, &Result));
  if (!Fonts) return std::nullopt;
  for (int I = 0; I < Fonts->nfont; ++I) {
    FcCharSet* Has = nullptr;
    FcChar8* Path = nullptr;
    if (FcPatternGetCharSet(Fonts->fonts[I], FC_CHARSET, 0, &Has) != FcResultMatch ||
        !FcCharSetHasChar(Has, FcChar32(CodePoint)) ||
        FcPatternGetString(Fonts->fonts[I], FC_FILE, 0, &Path) != FcResultMatch || !Path)
      continue;
    int Index = 0;
    FcPatternGetInteger(Fonts->fonts[I], FC_INDEX, 0, &Index);
    return TFontFile{reinterpret_cast<const char*>(Path), Index};
  }
  return std::nullopt;
}

// ---- Sizing --------------------------------------------------------------------------------

// Ascender and descender above and below the baseline, both positive.
struct TExtent {
  long Ascender = 0, Descender = 0;
  long Total() const { return Ascender + Descender; }
};

// The face's design extent in font units: the OS/2 win metrics (usWinAscent and
// usWinDescent, which bound every glyph the font was made for), else the hhea ones. None for faces without an outline
// em square.
std::optional<TExtent> DesignExtent(FT_Face Face) {
  if (!FT_IS_SCALABLE(Face) || Face->units_per_EM == 0) return std::nullopt;
  const auto* Os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(Face, FT_SFNT_OS2));
  if (Os2 && Os2->version != 0xFFFF && Os2->usWinAscent + Os2->usWinDescent > 0)
    return TExtent{Os2->usWinAscent, Os2->usWinDescent};
  const auto* Hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(Face, FT_SFNT_HHEA));
  if (Hhea && Hhea->Ascender - Hhea->Descender > 0) return TExtent{Hhea->Ascender, -Hhea->Descender};
  if (Face->ascender - Face->descender > 0) return TExtent{Face->ascender, -Face->descender};
  return std::nullopt;
}

// Divisions of non-negative numerators by positive denominators.
long RoundDiv(long Numerator, long Denominator) { return (std::max(0L, Numerator) + Denominator / 2) / Denominator; }
long CeilDiv(long Numerator, long Denominator) { return (std::max(0L, Numerator) + Denominator - 1) / Denominator; }

// Pixels per em for a (normalised) height: a character height is the em itself; a cell
// height is scaled by em / (ascender + descender).
int PixelsPerEm(int Height, const std::optional<TExtent>& Extent, FT_Face Face) {
  if (Height < 0) return -Height;
  if (!Extent) return Height;
  return std::max(1, int(RoundDiv(long(Height) * Face->units_per_EM, Extent->Total())));
}

// Sets the pixel size; a bitmap-only face takes its nearest strike instead.
bool SetPixelSize(FT_Face Face, int PixelsPerEm) {
  if (FT_Set_Pixel_Sizes(Face, 0, FT_UInt(PixelsPerEm)) == 0) return true;
  if (Face->num_fixed_sizes <= 0) return false;
  int Best = 0;
  for (int I = 1; I < Face->num_fixed_sizes; ++I)
    if (std::abs(Face->available_sizes[I].height - PixelsPerEm) <
        std::abs(Face->available_sizes[Best].height - PixelsPerEm))
      Best = I;
  return FT_Select_Size(Face, Best) == 0;
}

struct TCellMetrics {
  int Ascent = 0, Descent = 0;
};

// Splits a requested cell height in the proportion of the ascender to the descender, so the
// cell is exactly as tall as asked.
TCellMetrics SplitCell(int Cell, long Ascender, long Descender) {
  if (Ascender < 0 || Descender < 0 || Ascender + Descender <= 0) return {Cell, 0};
  const int Ascent = int(RoundDiv(long(Cell) * Ascender, Ascender + Descender));
  return {Ascent, Cell - Ascent};
}

// Whole-pixel ascent and descent once the face has its size. For a character height the
// design extent is scaled to the em and rounded up, so that no glyph leaves its cell; without a
// design extent FreeType's (already rounded) size metrics stand in.
TCellMetrics CellMetrics(FT_Face Face, int Height, const std::optional<TExtent>& Extent) {
  if (Height > 0) {
    if (Extent) return SplitCell(Height, Extent->Ascender, Extent->Descender);
    return SplitCell(Height, Face->size->metrics.ascender, -Face->size->metrics.descender);
  }
  if (Extent) {
    const long Em = -Height, Units = Face->units_per_EM;
    return {int(CeilDiv(Extent->Ascender * Em, Units)), int(CeilDiv(Extent->Descender * Em, Units))};
  }
  const FT_Size_Metrics& Metrics = Face->size->metrics;
  return {int(CeilDiv(Metrics.ascender, 64)), int(CeilDiv(-Metrics.descender, 64))};
}

// ---- Glyphs --------------------------------------------------------------------------------

struct TGlyph {
  int Left = 0, Top = 0;  // bitmap origin: right of the pen, above the baseline
  int Width = 0, Height = 0;
  int Advance = 0;  // hinted, whole pixels
  std::vector<uint8_t> Alpha;
};

// The top row of a bitmap; a negative pitch means the rows are stored bottom-up.
const unsigned char* TopRow(const FT_Bitmap& Bitmap) {
  if (Bitmap.pitch >= 0) return Bitmap.buffer;
  return Bitmap.buffer + long(-Bitmap.pitch) * long(Bitmap.rows - 1);
}

void CopyGrayRow(const unsigned char* Row, unsigned Width, unsigned Grays, uint8_t* Out) {
  if (Grays == 256 || Grays < 2) {
    std::memcpy(Out, Row, Width);
    return;
  }
  for (unsigned X = 0; X < Width; ++X) Out[X] = uint8_t(Row[X] * 255u / (Grays - 1));
}

void CopyMonoRow(const unsigned char* Row, unsigned Width, uint8_t* Out) {
  for (unsigned X = 0; X < Width; ++X) Out[X] = (Row[X >> 3] & (0x80 >> (X & 7))) ? 255 : 0;
}

void CopyBgraRow(const unsigned char* Row, unsigned Width, uint8_t* Out) {
  for (unsigned X = 0; X < Width; ++X) Out[X] = Row[X * 4 + 3];
}

// Copies a rendered bitmap into the glyph as 0..255 coverage. Outlines render to 8-bit gray;
// embedded bitmaps may also be 1-bit or colour (whose alpha is the coverage).
void CopyCoverage(const FT_Bitmap& Bitmap, TGlyph& Glyph) {
  const bool Known = Bitmap.pixel_mode == FT_PIXEL_MODE_GRAY || Bitmap.pixel_mode == FT_PIXEL_MODE_MONO ||
                     Bitmap.pixel_mode == FT_PIXEL_MODE_BGRA;
  if (!Known || Bitmap.width == 0 || Bitmap.rows == 0 || !Bitmap.buffer) return;
  Glyph.Width = int(Bitmap.width);
  Glyph.Height = int(Bitmap.rows);
  Glyph.Alpha.resize(size_t(Bitmap.width) * Bitmap.rows);
  for (unsigned Y = 0; Y < Bitmap.rows; ++Y) {
    const unsigned char* Row = TopRow(Bitmap) + long(Y) * Bitmap.pitch;
    uint8_t* Out = Glyph.Alpha.data() + size_t(Y) * Bitmap.width;
    if (Bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) CopyGrayRow(Row, Bitmap.width, unsigned(Bitmap.num_grays), Out);
    else if (Bitmap.pixel_mode == FT_PIXEL_MODE_MONO) CopyMonoRow(Row, Bitmap.width, Out);
    else CopyBgraRow(Row, Bitmap.width, Out);
  }
}

// Loads, hints and renders one glyph. A code point the face lacks renders its missing-glyph
// box; a glyph that fails to load is empty with no advance.
TGlyph RenderGlyph(FT_Face Face, char32_t CodePoint) {
  TGlyph Glyph;
  const FT_UInt Index = FT_Get_Char_Index(Face, FT_ULong(CodePoint));
  if (FT_Load_Glyph(Face, Index, FT_LOAD_DEFAULT) != 0) return Glyph;
  FT_GlyphSlot Slot = Face->glyph;
  Glyph.Advance = int((Slot->advance.x + 32) / 64);  // hinted advances are whole pixels already
  if (Slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(Slot, FT_RENDER_MODE_NORMAL) != 0) return Glyph;
  Glyph.Left = Slot->bitmap_left;
  Glyph.Top = Slot->bitmap_top;
  CopyCoverage(Slot->bitmap, Glyph);
  return Glyph;
}

// ---- Faces ---------------------------------------------------------------------------------

// One sized face and the glyphs rendered from it. A face without a font renders nothing.
class TFace {
public:
  // Renders a character that the face lacks, from another font; nothing when none has it.
  using TFallback = std::function<std::optional<TGlyph>(char32_t CodePoint)>;

  TFace() = default;
  TFace(FT_Face Face, std::string File, TCellMetrics Metrics)
      : FFace(Face), FFile(std::move(File)), FMetrics(Metrics) {}
  ~TFace() {
    if (FFace) FT_Done_Face(FFace);
  }
  TFace(const TFace&) = delete;
  TFace& operator=(const TFace&) = delete;

  // Opens the file at the key's size; nothing when FreeType cannot use it.
  static std::unique_ptr<TFace> Open(FT_Library Library, const TFontFile& File, int Height);

  const std::string& File() const { return FFile; }
  int Ascent() const { return FMetrics.Ascent; }
  int CellHeight() const { return FMetrics.Ascent + FMetrics.Descent; }

  void SetFallback(TFallback Fallback) { FFallback = std::move(Fallback); }

  // Rendered once per code point; the reference stays valid while the face lives.
  const TGlyph& Glyph(char32_t CodePoint) {
    auto It = FGlyphs.find(CodePoint);
    if (It == FGlyphs.end()) It = FGlyphs.emplace(CodePoint, Render(CodePoint)).first;
    return It->second;
  }

  bool HasCharacter(char32_t CodePoint) const { return FFace && FT_Get_Char_Index(FFace, FT_ULong(CodePoint)) != 0; }

private:
  // A character the face lacks comes from the fallback font, else the face's missing-glyph
  // box. Control characters are never looked for elsewhere.
  TGlyph Render(char32_t CodePoint) {
    if (!FFace) return {};
    if (CodePoint >= 0x20 && FFallback && !HasCharacter(CodePoint))
      if (std::optional<TGlyph> Glyph = FFallback(CodePoint)) return std::move(*Glyph);
    return RenderGlyph(FFace, CodePoint);
  }

  TFallback FFallback;
  FT_Face FFace = nullptr;
  std::string FFile;
  TCellMetrics FMetrics;
  std::unordered_map<char32_t, TGlyph> FGlyphs;
};

std::unique_ptr<TFace> TFace::Open(FT_Library Library, const TFontFile& File, int Height) {
  FT_Face Face = nullptr;
  if (!Library || FT_New_Face(Library, File.Path.c_str(), File.Index, &Face) != 0) return nullptr;
  const std::optional<TExtent> Extent = DesignExtent(Face);
  if (!SetPixelSize(Face, PixelsPerEm(Height, Extent, Face))) {
    FT_Done_Face(Face);
    return nullptr;
  }
  return std::make_unique<TFace>(Face, File.Path, CellMetrics(Face, Height, Extent));
}

// ---- Engine --------------------------------------------------------------------------------

// The process-wide FreeType library, fontconfig configuration and caches. Destroyed at exit
// so that everything it allocated is released.
class TEngine {
public:
  TEngine() {
    if (FT_Init_FreeType(&FLibrary) != 0) FLibrary = nullptr;
    FConfig = FcInitLoadConfigAndFonts();
  }
  ~TEngine() {
    Clear();
    if (FLibrary) FT_Done_FreeType(FLibrary);
    if (FConfig) FcConfigDestroy(FConfig);
  }
  TEngine(const TEngine&) = delete;
  TEngine& operator=(const TEngine&) = delete;

  static TEngine& Instance() {
    static TEngine Engine;
    return Engine;
  }

  TFace& Face(const TFontKey& Key) {
    if (!IsNormal(Key)) return Face(Normalised(Key));
    auto It = FFaces.find(Key);
    if (It == FFaces.end()) {
      It = FFaces.emplace(Key, OpenFace(Key)).first;
      It->second->SetFallback([this, Key](char32_t CodePoint) { return FallbackGlyph(Key, CodePoint); });
    }
    return *It->second;
  }

  void Clear() {
    FFaces.clear();
    FFallbackFaces.clear();
    FMatches.clear();
    FFallbackMatches.clear();
  }

private:
  using TStyleKey = std::tuple<std::string, bool, bool>;  // family, bold, italic
  using TFallbackKey = std::tuple<std::string, bool, bool, char32_t>;  // the style and the character
  using TFaceFileKey = std::tuple<std::string, int, int>;  // path, index, height

  // The character from the font that stands in for the key's family, at the key's height.
  std::optional<TGlyph> FallbackGlyph(const TFontKey& Key, char32_t CodePoint) {
    TFallbackKey MatchKey{Key.Name, Key.Bold, Key.Italic, CodePoint};
    auto Match = FFallbackMatches.find(MatchKey);
    if (Match == FFallbackMatches.end())
      Match = FFallbackMatches
                  .emplace(std::move(MatchKey), MatchFallbackFont(FConfig, Key.Name, Key.Bold, Key.Italic, CodePoint))
                  .first;
    const std::optional<TFontFile>& File = Match->second;
    if (!File) return std::nullopt;
    TFaceFileKey FaceKey{File->Path, File->Index, Key.Height};
    auto It = FFallbackFaces.find(FaceKey);
    if (It == FFallbackFaces.end())
      It = FFallbackFaces.emplace(std::move(FaceKey), TFace::Open(FLibrary, *File, Key.Height)).first;
    if (!It->second || !It->second->HasCharacter(CodePoint)) return std::nullopt;
    return It->second->Glyph(CodePoint);
  }

  const std::optional<TFontFile>& Match(const std::string& Family, bool Bold, bool Italic) {
    TStyleKey StyleKey{Family, Bold, Italic};
    auto It = FMatches.find(StyleKey);
    if (It == FMatches.end())
      It = FMatches.emplace(std::move(StyleKey), MatchFont(FConfig, Family, Bold, Italic)).first;
    return It->second;
  }

  // The family's face, else the default sans face, else a face that renders nothing.
  std::unique_ptr<TFace> OpenFace(const TFontKey& Key) {
    for (const std::string& Family : {Key.Name, std::string(DefaultFamily)}) {
      const std::optional<TFontFile>& File = Match(Family, Key.Bold, Key.Italic);
      if (!File) continue;
      if (std::unique_ptr<TFace> Face = TFace::Open(FLibrary, *File, Key.Height)) return Face;
    }
    return std::make_unique<TFace>();
  }

  FT_Library FLibrary = nullptr;
  FcConfig* FConfig = nullptr;
  std::map<TFontKey, std::unique_ptr<TFace>> FFaces;
  std::map<TStyleKey, std::optional<TFontFile>> FMatches;
  // Faces that stand in for missing characters, without fallbacks of their own.
  std::map<TFaceFileKey, std::unique_ptr<TFace>> FFallbackFaces;
  std::map<TFallbackKey, std::optional<TFontFile>> FFallbackMatches;
};

// ---- Layout --------------------------------------------------------------------------------

// A glyph with ink, placed with its bitmap's top-left in cell coordinates.
struct TPlacedGlyph {
  const TGlyph* Glyph = nullptr;
  int X = 0, Y = 0;
};

std::vector<TPlacedGlyph> Layout(TFace& Face, std::string_view Utf8) {
  std::vector<TPlacedGlyph> Placed;
  int Pen = 0;
  ForEachCodePoint(Utf8, [&](char32_t CodePoint) {
    const TGlyph& Glyph = Face.Glyph(CodePoint);
    if (!Glyph.Alpha.empty()) Placed.push_back({&Glyph, Pen + Glyph.Left, Face.Ascent() - Glyph.Top});
    Pen += Glyph.Advance;
  });
  return Placed;
}

// The mask covering every placed glyph, still blank.
TCoverage EmptyMask(const std::vector<TPlacedGlyph>& Placed) {
  TCoverage Mask;
  if (Placed.empty()) return Mask;
  int Left = INT_MAX, Top = INT_MAX, Right = INT_MIN, Bottom = INT_MIN;
  for (const TPlacedGlyph& P : Placed) {
    Left = std::min(Left, P.X);
    Top = std::min(Top, P.Y);
    Right = std::max(Right, P.X + P.Glyph->Width);
    Bottom = std::max(Bottom, P.Y + P.Glyph->Height);
  }
  Mask.Left = Left, Mask.Top = Top;
  Mask.Width = Right - Left, Mask.Height = Bottom - Top;
  Mask.Alpha.assign(size_t(Mask.Width) * size_t(Mask.Height), 0);
  return Mask;
}

// Where glyphs overlap (italic overhangs) the larger coverage wins, so a shared edge is not
// inked twice as dark.
void Stamp(TCoverage& Mask, const TPlacedGlyph& P) {
  const TGlyph& Glyph = *P.Glyph;
  for (int Y = 0; Y < Glyph.Height; ++Y) {
    const uint8_t* Source = Glyph.Alpha.data() + size_t(Y) * size_t(Glyph.Width);
    uint8_t* Dest = Mask.Alpha.data() + size_t(P.Y - Mask.Top + Y) * size_t(Mask.Width) + size_t(P.X - Mask.Left);
    for (int X = 0; X < Glyph.Width; ++X) Dest[X] = std::max(Dest[X], Source[X]);
  }
}

}  // namespace

int TextWidth(const TFontKey& Font, std::string_view Utf8) {
  TFace& Face = TEngine::Instance().Face(Font);
  int Width = 0;
  ForEachCodePoint(Utf8, [&](char32_t CodePoint) { Width += Face.Glyph(CodePoint).Advance; });
  return Width;
}

int TextHeight(const TFontKey& Font, std::string_view /*Utf8*/) { return TEngine::Instance().Face(Font).CellHeight(); }

int Ascent(const TFontKey& Font) { return TEngine::Instance().Face(Font).Ascent(); }

TCoverage RenderText(const TFontKey& Font, std::string_view Utf8) {
  const std::vector<TPlacedGlyph> Placed = Layout(TEngine::Instance().Face(Font), Utf8);
  TCoverage Mask = EmptyMask(Placed);
  for (const TPlacedGlyph& P : Placed) Stamp(Mask, P);
  return Mask;
}

std::string MatchedFile(const TFontKey& Font) { return TEngine::Instance().Face(Font).File(); }

void ClearCaches() { TEngine::Instance().Clear(); }

}  // namespace text

}  // namespace vcl
