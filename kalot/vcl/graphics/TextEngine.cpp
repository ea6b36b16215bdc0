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
#include <hb-ft.h>
#include <hb.h>

#include <kalot/vcl/core/Unicode.h>

namespace vcl {

namespace text {
namespace {

constexpr int DefaultHeight = -11;
constexpr const char* DefaultFamily = "sans-serif";
// Families that are not installed fall back to this face first: it has the classic sans
// metrics (a Height -11 cell of 13 pixels), where the configured sans-serif may be taller.
constexpr const char* ClassicSansFamily = "Liberation Sans";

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

// The font that stands in for the family and style where its own font lacks a cluster: the
// first in fontconfig's order of preference for the family, the style and those characters
// that really has them all. Nothing when no installed font has them. The order depends only
// on the configuration and the installed fonts, so the choice is the same on every run.
std::optional<TFontFile> MatchFallbackFont(FcConfig* Config, const std::string& Family, bool Bold, bool Italic,
                                           std::u32string_view Cluster) {
  TPatternPtr Pattern = QueryPattern(Family, Bold, Italic);
  std::unique_ptr<FcCharSet, TCharSetDeleter> Wanted(FcCharSetCreate());
  if (!Config || !Pattern || !Wanted) return std::nullopt;
  for (char32_t C : Cluster)
    if (!FcCharSetAddChar(Wanted.get(), FcChar32(C))) return std::nullopt;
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
        !FcCharSetIsSubset(Wanted.get(), Has) ||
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

// Loads, hints and renders one glyph; a glyph that fails to load is empty.
TGlyph RenderGlyph(FT_Face Face, FT_UInt Index) {
  TGlyph Glyph;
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

// One sized face, its HarfBuzz font and the glyphs rendered from it. A face without a font
// renders nothing.
class TFace {
public:
  TFace() = default;
  TFace(FT_Face Face, std::string File, TCellMetrics Metrics) : FFace(Face), FFile(std::move(File)), FMetrics(Metrics) {
    // HarfBuzz reads advances through FreeType with the same hinting the glyphs render with.
    FFont = hb_ft_font_create_referenced(FFace);
    hb_ft_font_set_load_flags(FFont, FT_LOAD_DEFAULT);
  }
  ~TFace() {
    if (FFont) hb_font_destroy(FFont);
    if (FFace) FT_Done_Face(FFace);
  }
  TFace(const TFace&) = delete;
  TFace& operator=(const TFace&) = delete;

  // Opens the file at the key's size; nothing when FreeType cannot use it.
  static std::unique_ptr<TFace> Open(FT_Library Library, const TFontFile& File, int Height);

  const std::string& File() const { return FFile; }
  int Ascent() const { return FMetrics.Ascent; }
  int CellHeight() const { return FMetrics.Ascent + FMetrics.Descent; }
  hb_font_t* Font() const { return FFont; }

  // Rendered once per glyph id; the reference stays valid while the face lives.
  const TGlyph& Glyph(uint32_t Index) {
    auto It = FGlyphs.find(Index);
    if (It == FGlyphs.end()) It = FGlyphs.emplace(Index, FFace ? RenderGlyph(FFace, Index) : TGlyph{}).first;
    return It->second;
  }

  bool HasCharacter(char32_t CodePoint) const { return FFace && FT_Get_Char_Index(FFace, FT_ULong(CodePoint)) != 0; }

private:
  FT_Face FFace = nullptr;
  hb_font_t* FFont = nullptr;
  std::string FFile;
  TCellMetrics FMetrics;
  std::unordered_map<uint32_t, TGlyph> FGlyphs;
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

// Whether a character needs a glyph of its own: controls, joiners and variation selectors do
// not, and a font is not chosen for them.
bool NeedsGlyph(char32_t C) {
  return C >= 0x20 && C != 0x200C && C != 0x200D && !(C >= 0xFE00 && C <= 0xFE0F) && !(C >= 0xE0100 && C <= 0xE01EF);
}

// Whether the face has every character of a cluster that needs a glyph.
bool HasCluster(const TFace& Face, std::u32string_view Cluster) {
  return std::all_of(Cluster.begin(), Cluster.end(), [&](char32_t C) { return Face.HasCharacter(C); });
}

// A laid-out line and the faces its glyphs come from (owned by the engine).
struct TShapedLine {
  TLineLayout Layout;
  std::vector<TFace*> Faces;
};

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
    if (It == FFaces.end()) It = FFaces.emplace(Key, OpenFace(Key)).first;
    return *It->second;
  }

  // The face that stands in for the key's family where its own lacks a cluster, at the key's
  // height; nothing when no installed font has every character of it.
  TFace* FallbackFace(const TFontKey& Key, std::u32string_view Cluster) {
    if (!IsNormal(Key)) return FallbackFace(Normalised(Key), Cluster);
    TFallbackKey MatchKey{Key.Name, Key.Bold, Key.Italic, std::u32string(Cluster)};
    auto Match = FFallbackMatches.find(MatchKey);
    if (Match == FFallbackMatches.end())
      Match = FFallbackMatches
                  .emplace(std::move(MatchKey), MatchFallbackFont(FConfig, Key.Name, Key.Bold, Key.Italic, Cluster))
                  .first;
    const std::optional<TFontFile>& File = Match->second;
    if (!File) return nullptr;
    TFaceFileKey FaceKey{File->Path, File->Index, Key.Height};
    auto It = FFallbackFaces.find(FaceKey);
    if (It == FFallbackFaces.end())
      It = FFallbackFaces.emplace(std::move(FaceKey), TFace::Open(FLibrary, *File, Key.Height)).first;
    if (!It->second || !HasCluster(*It->second, Cluster)) return nullptr;
    return It->second.get();
  }

  // Recent layouts, so that measuring and drawing the same line shape it once.
  const TShapedLine* CachedLine(const TFontKey& Key, std::string_view Utf8, TTextDirection Direction) {
    auto It = FLines.find(TLayoutKey{Key, std::string(Utf8), Direction});
    return It == FLines.end() ? nullptr : &It->second;
  }
  const TShapedLine& RememberLine(const TFontKey& Key, std::string_view Utf8, TTextDirection Direction,
                                  TShapedLine Line) {
    if (FLines.size() >= MaxCachedLines) FLines.clear();
    return FLines.insert_or_assign(TLayoutKey{Key, std::string(Utf8), Direction}, std::move(Line)).first->second;
  }

  // Forgets everything and reads the font configuration and the installed fonts again.
  void Reload() {
    Clear();
    if (FConfig) FcConfigDestroy(FConfig);
    FConfig = FcInitLoadConfigAndFonts();
  }

  void Clear() {
    FLines.clear();
    FFaces.clear();
    FFallbackFaces.clear();
    FMatches.clear();
    FFallbackMatches.clear();
  }

private:
  static constexpr size_t MaxCachedLines = 256;
  using TStyleKey = std::tuple<std::string, bool, bool>;  // family, bold, italic
  using TFallbackKey = std::tuple<std::string, bool, bool, std::u32string>;  // the style and the cluster
  using TFaceFileKey = std::tuple<std::string, int, int>;  // path, index, height
  using TLayoutKey = std::tuple<TFontKey, std::string, TTextDirection>;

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
  // Faces that stand in for clusters the key's own face lacks.
  std::map<TFaceFileKey, std::unique_ptr<TFace>> FFallbackFaces;
  std::map<TFallbackKey, std::optional<TFontFile>> FFallbackMatches;
  std::map<TLayoutKey, TShapedLine> FLines;
};

// ---- Layout --------------------------------------------------------------------------------

// Whole pixels from 1/64 pixels, halves rounding up.
int Round64(int64_t Value) { return int((Value + 32) >> 6); }

// A stretch of characters [Begin, End) with one level, script and face.
struct TRun {
  size_t Begin = 0, End = 0;
  uint8_t Level = 0;
  uint32_t Script = 0;
  uint32_t Font = 0;
  uint32_t VisualPlace = 0;  // the run's first place in visual order
};

// The face of each character, chosen per cluster: the key's own face where it has the whole
// cluster; else the face the text before it uses, where that one has it; else fontconfig's
// fallback for the cluster. Spaces, digits and punctuation stay in the face of the text
// before them, so that a run of one script is not split by them.
std::vector<uint32_t> ChooseFaces(TEngine& Engine, const TFontKey& Key, const TCharacters& Text,
                                  std::vector<TFace*>& Faces) {
  const std::u32string_view Chars = Text.Chars;
  const std::vector<bool> Starts = ClusterStarts(Chars);
  std::vector<uint32_t> FaceOf(Chars.size(), 0);
  uint32_t Previous = 0;
  hb_unicode_funcs_t* Unicode = hb_unicode_funcs_get_default();
  for (size_t Begin = 0; Begin < Chars.size();) {
    size_t End = Begin + 1;
    while (End < Chars.size() && !Starts[End]) ++End;
    std::u32string Cluster;
    for (char32_t C : Chars.substr(Begin, End - Begin))
      if (NeedsGlyph(C)) Cluster.push_back(C);
    const bool Common = Cluster.empty() || hb_unicode_script(Unicode, Cluster[0]) == HB_SCRIPT_COMMON;
    uint32_t Chosen = 0;
    if (Common && HasCluster(*Faces[Previous], Cluster)) Chosen = Previous;
    else if (HasCluster(*Faces[0], Cluster)) Chosen = 0;
    else if (HasCluster(*Faces[Previous], Cluster)) Chosen = Previous;
    else if (TFace* Fallback = Engine.FallbackFace(Key, Cluster)) {
      const auto Known = std::find(Faces.begin(), Faces.end(), Fallback);
      Chosen = uint32_t(Known - Faces.begin());
      if (Known == Faces.end()) Faces.push_back(Fallback);
    }
    std::fill(FaceOf.begin() + long(Begin), FaceOf.begin() + long(End), Chosen);
    Previous = Chosen;
    Begin = End;
  }
  return FaceOf;
}

// Splits the line where the level, the script or the face changes, in visual order.
std::vector<TRun> VisualRuns(const TBidiLine& Bidi, const std::vector<uint32_t>& Scripts,
                             const std::vector<uint32_t>& FaceOf) {
  std::vector<uint32_t> PlaceOf(Bidi.VisualOrder.size());
  for (size_t Place = 0; Place < Bidi.VisualOrder.size(); ++Place) PlaceOf[Bidi.VisualOrder[Place]] = uint32_t(Place);
  std::vector<TRun> Runs;
  for (size_t I = 0; I < FaceOf.size(); ++I) {
    if (Runs.empty() || Bidi.Levels[I] != Runs.back().Level || Scripts[I] != Runs.back().Script ||
        FaceOf[I] != Runs.back().Font)
      Runs.push_back({I, I, Bidi.Levels[I], Scripts[I], FaceOf[I], PlaceOf[I]});
    Runs.back().End = I + 1;
    Runs.back().VisualPlace = std::min(Runs.back().VisualPlace, PlaceOf[I]);
  }
  std::sort(Runs.begin(), Runs.end(), [](const TRun& A, const TRun& B) { return A.VisualPlace < B.VisualPlace; });
  return Runs;
}

struct TBufferDeleter {
  void operator()(hb_buffer_t* Buffer) const { hb_buffer_destroy(Buffer); }
};

// Shapes one run and appends its glyphs at the pen, which it advances.
void ShapeRun(const TCharacters& Text, const TRun& Run, TFace& Face, hb_buffer_t* Buffer, int64_t& Pen,
              TLineLayout& Layout) {
  hb_buffer_clear_contents(Buffer);
  // The text as decoded once for the whole line, so that invalid bytes read the same
  // everywhere; HarfBuzz's clusters are then character indices, turned into byte offsets.
  hb_buffer_add_codepoints(Buffer, reinterpret_cast<const hb_codepoint_t*>(Text.Chars.data()), int(Text.Chars.size()),
                           unsigned(Run.Begin), int(Run.End - Run.Begin));
  const bool RightToLeft = (Run.Level & 1) != 0;
  hb_buffer_set_direction(Buffer, RightToLeft ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  hb_buffer_set_script(Buffer, hb_script_t(Run.Script));
  if (Face.Font()) hb_shape(Face.Font(), Buffer, nullptr, 0);
  unsigned Count = 0;
  const hb_glyph_info_t* Infos = hb_buffer_get_glyph_infos(Buffer, &Count);
  const hb_glyph_position_t* Positions = hb_buffer_get_glyph_positions(Buffer, &Count);
  for (unsigned I = 0; I < Count && Face.Font(); ++I) {
    TPositionedGlyph Glyph;
    Glyph.Glyph = Infos[I].codepoint;
    Glyph.Font = Run.Font;
    Glyph.Cluster = Text.Offsets[Infos[I].cluster];
    Glyph.XAdvance = Positions[I].x_advance;
    Glyph.XOffset = Positions[I].x_offset;
    Glyph.YOffset = Positions[I].y_offset;
    Glyph.X = Round64(Pen + Glyph.XOffset);
    Glyph.Y = Round64(Glyph.YOffset);
    Glyph.Left = Round64(Pen);
    Pen += Glyph.XAdvance;
    Glyph.Right = Round64(Pen);
    Glyph.RightToLeft = RightToLeft;
    Layout.Glyphs.push_back(Glyph);
  }
}

TShapedLine Shape(TEngine& Engine, const TFontKey& Key, std::string_view Utf8, TTextDirection Direction) {
  TShapedLine Line;
  TLineLayout& Layout = Line.Layout;
  std::vector<TFace*>& Faces = Line.Faces;
  Faces.assign(1, &Engine.Face(Key));
  const TCharacters Text = DecodeUtf8(Utf8);
  const TBidiLine Bidi = ResolveBidi(Text.Chars, Direction);
  Layout.RightToLeft = Bidi.RightToLeft;
  const std::vector<uint32_t> Scripts = ResolveScripts(Text.Chars);
  const std::vector<uint32_t> FaceOf = ChooseFaces(Engine, Key, Text, Faces);
  std::unique_ptr<hb_buffer_t, TBufferDeleter> Buffer(hb_buffer_create());
  int64_t Pen = 0;
  for (const TRun& Run : VisualRuns(Bidi, Scripts, FaceOf))
    ShapeRun(Text, Run, *Faces[Run.Font], Buffer.get(), Pen, Layout);
  for (const TFace* Face : Faces) Layout.Fonts.push_back(Face->File());
  Layout.Width = Round64(Pen);
  return Line;
}

const TShapedLine& ShapedLine(const TFontKey& Key, std::string_view Utf8, TTextDirection Direction) {
  TEngine& Engine = TEngine::Instance();
  if (const TShapedLine* Cached = Engine.CachedLine(Key, Utf8, Direction)) return *Cached;
  return Engine.RememberLine(Key, Utf8, Direction, Shape(Engine, Key, Utf8, Direction));
}

// A glyph with ink, placed with its bitmap's top-left in cell coordinates.
struct TPlacedGlyph {
  const TGlyph* Glyph = nullptr;
  int X = 0, Y = 0;
};

std::vector<TPlacedGlyph> Place(const TShapedLine& Line, int Ascent) {
  std::vector<TPlacedGlyph> Placed;
  for (const TPositionedGlyph& G : Line.Layout.Glyphs) {
    const TGlyph& Glyph = Line.Faces[G.Font]->Glyph(G.Glyph);
    if (!Glyph.Alpha.empty()) Placed.push_back({&Glyph, G.X + Glyph.Left, Ascent - G.Y - Glyph.Top});
  }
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

TLineLayout LayOutLine(const TFontKey& Font, std::string_view Utf8, TTextDirection Direction) {
  return ShapedLine(Font, Utf8, Direction).Layout;
}

std::vector<TClusterBox> Clusters(const TLineLayout& Layout, size_t TextSize) {
  std::map<uint32_t, TClusterBox> ByCluster;
  for (const TPositionedGlyph& G : Layout.Glyphs) {
    auto [It, New] = ByCluster.try_emplace(G.Cluster, TClusterBox{G.Cluster, 0, G.Left, G.Right, G.RightToLeft});
    It->second.Left = std::min(It->second.Left, G.Left);
    It->second.Right = std::max(It->second.Right, G.Right);
  }
  std::vector<TClusterBox> Boxes;
  for (auto& [Cluster, Box] : ByCluster) {
    if (!Boxes.empty()) Boxes.back().End = Cluster;
    Boxes.push_back(Box);
  }
  if (!Boxes.empty()) Boxes.back().End = uint32_t(TextSize);
  return Boxes;
}

namespace {

// The number of characters in bytes [Begin, End).
size_t CountCharacters(std::string_view Utf8, size_t Begin, size_t End) {
  size_t Count = 0;
  for (size_t Pos = Begin; Pos < End && Pos < Utf8.size(); ++Count) NextCodePoint(Utf8, Pos, buReplace);
  return Count;
}

// The byte offset of the character Index characters after Begin.
size_t SkipCharacters(std::string_view Utf8, size_t Begin, size_t Index) {
  size_t Pos = Begin;
  for (; Index > 0 && Pos < Utf8.size(); --Index) NextCodePoint(Utf8, Pos, buReplace);
  return Pos;
}

}  // namespace

int CaretX(const TLineLayout& Layout, std::string_view Utf8, size_t Offset) {
  const std::vector<TClusterBox> Boxes = Clusters(Layout, Utf8.size());
  if (Boxes.empty()) return Layout.RightToLeft ? Layout.Width : 0;
  for (const TClusterBox& Box : Boxes) {
    if (Offset < Box.Begin || Offset >= Box.End) continue;
    const size_t Count = std::max<size_t>(1, CountCharacters(Utf8, Box.Begin, Box.End));
    const int Into = int((Box.Right - Box.Left) * CountCharacters(Utf8, Box.Begin, Offset) / Count);
    return Box.RightToLeft ? Box.Right - Into : Box.Left + Into;
  }
  const TClusterBox& Last = Offset < Boxes.front().Begin ? Boxes.front() : Boxes.back();
  const bool Before = Offset < Last.Begin;
  return Last.RightToLeft != Before ? Last.Left : Last.Right;
}

size_t OffsetAtX(const TLineLayout& Layout, std::string_view Utf8, int X) {
  const std::vector<TClusterBox> Boxes = Clusters(Layout, Utf8.size());
  if (Boxes.empty()) return 0;
  const TClusterBox* Leftmost = &Boxes.front();
  const TClusterBox* Rightmost = &Boxes.front();
  for (const TClusterBox& Box : Boxes) {
    if (Box.Left < Leftmost->Left) Leftmost = &Box;
    if (Box.Right > Rightmost->Right) Rightmost = &Box;
    if (X < Box.Left || X >= Box.Right) continue;
    const size_t Count = std::max<size_t>(1, CountCharacters(Utf8, Box.Begin, Box.End));
    const int Width = Box.Right - Box.Left;
    const int Into = Box.RightToLeft ? Box.Right - X : X - Box.Left;
    // Characters of a ligature share its width; the nearer edge of the character wins.
    const size_t Index = std::min(Count, size_t((2 * size_t(Into) * Count + size_t(Width)) / (2 * size_t(Width))));
    return SkipCharacters(Utf8, Box.Begin, Index);
  }
  if (X < Leftmost->Left) return Leftmost->RightToLeft ? Leftmost->End : Leftmost->Begin;
  return Rightmost->RightToLeft ? Rightmost->Begin : Rightmost->End;
}

std::pair<int, int> CharacterSpan(const TLineLayout& Layout, std::string_view Utf8, size_t Offset) {
  for (const TClusterBox& Box : Clusters(Layout, Utf8.size())) {
    if (Offset < Box.Begin || Offset >= Box.End) continue;
    const long Count = long(std::max<size_t>(1, CountCharacters(Utf8, Box.Begin, Box.End)));
    const long Index = long(CountCharacters(Utf8, Box.Begin, Offset)), Width = Box.Right - Box.Left;
    const int From = int(Width * Index / Count), To = int(Width * (Index + 1) / Count);
    if (Box.RightToLeft) return {Box.Right - To, Box.Right - From};
    return {Box.Left + From, Box.Left + To};
  }
  return {0, 0};
}

std::optional<size_t> CharacterAtX(const TLineLayout& Layout, std::string_view Utf8, int X) {
  for (const TClusterBox& Box : Clusters(Layout, Utf8.size())) {
    if (X < Box.Left || X >= Box.Right) continue;
    const size_t Count = std::max<size_t>(1, CountCharacters(Utf8, Box.Begin, Box.End));
    const int Into = Box.RightToLeft ? Box.Right - 1 - X : X - Box.Left;
    return SkipCharacters(Utf8, Box.Begin, size_t(Into) * Count / size_t(Box.Right - Box.Left));
  }
  return std::nullopt;
}

int TextWidth(const TFontKey& Font, std::string_view Utf8) {
  return ShapedLine(Font, Utf8, TTextDirection::Auto).Layout.Width;
}

int TextHeight(const TFontKey& Font, std::string_view /*Utf8*/) { return TEngine::Instance().Face(Font).CellHeight(); }

int Ascent(const TFontKey& Font) { return TEngine::Instance().Face(Font).Ascent(); }

TCoverage RenderText(const TFontKey& Font, std::string_view Utf8, TTextDirection Direction) {
  const std::vector<TPlacedGlyph> Placed = Place(ShapedLine(Font, Utf8, Direction), Ascent(Font));
  TCoverage Mask = EmptyMask(Placed);
  for (const TPlacedGlyph& P : Placed) Stamp(Mask, P);
  return Mask;
}

std::string MatchedFile(const TFontKey& Font) { return TEngine::Instance().Face(Font).File(); }

void ClearCaches() { TEngine::Instance().Reload(); }

}  // namespace text

}  // namespace vcl
