// Cost of laying out a line: the library's layout (itemising, bidi, fallback, shaping; with
// its cache missing, and hitting), HarfBuzz's hb_shape alone on the same strings and face,
// and the per-character advance sum the engine used before shaping (kept here as the peer).
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <kalot/vcl/core/Unicode.h>
#include <kalot/vcl/graphics/TextEngine.h>

using namespace vcl;

namespace {

struct TSample {
  const char* Name;
  const char* Family;
  std::string Text;
};

const std::vector<TSample>& Samples() {
  static const std::vector<TSample> List = {
      {"latin", "Arial", "The quick brown fox jumps over the lazy dog"},
      {"arabic", "DejaVu Sans",
       "\u0633\u0644\u0627\u0645 \u0639\u0644\u064A\u0643\u0645 \u064A\u0627 \u0635\u062F\u064A\u0642\u064A"},
      {"mixed", "Arial", "abc \u05E9\u05DC\u05D5\u05DD 123 def \u05E2\u05D5\u05DC\u05DD"},
  };
  return List;
}

constexpr int Size = 13;
// More distinct lines than the layout cache holds, so that every call lays out afresh.
constexpr int Variants = 1024;

std::vector<std::string> Lines(const TSample& Sample) {
  std::vector<std::string> Out;
  for (int I = 0; I < Variants; ++I) Out.push_back(Sample.Text + " " + std::to_string(I));
  return Out;
}

void LayoutMissing(benchmark::State& State, const TSample& Sample) {
  const std::vector<std::string> Text = Lines(Sample);
  const text::TFontKey Key{Sample.Family, -Size};
  size_t I = 0;
  for (auto _ : State) benchmark::DoNotOptimize(text::TextWidth(Key, Text[I++ % Text.size()]));
}

void LayoutCached(benchmark::State& State, const TSample& Sample) {
  const text::TFontKey Key{Sample.Family, -Size};
  for (auto _ : State) benchmark::DoNotOptimize(text::TextWidth(Key, Sample.Text));
}

// The face the layout picks for the sample's family, opened on its own at the same size.
struct TFreeTypeFace {
  FT_Library Library = nullptr;
  FT_Face Face = nullptr;
  explicit TFreeTypeFace(const TSample& Sample) {
    FT_Init_FreeType(&Library);
    FT_New_Face(Library, text::MatchedFile({Sample.Family, -Size}).c_str(), 0, &Face);
    FT_Set_Pixel_Sizes(Face, 0, Size);
  }
  ~TFreeTypeFace() {
    FT_Done_Face(Face);
    FT_Done_FreeType(Library);
  }
  TFreeTypeFace(const TFreeTypeFace&) = delete;
  TFreeTypeFace& operator=(const TFreeTypeFace&) = delete;
};

// hb_shape on the face the layout picked for the sample's family, without itemising.
void HbShapeAlone(benchmark::State& State, const TSample& Sample) {
  const std::vector<std::string> Text = Lines(Sample);
  const TFreeTypeFace Own(Sample);
  FT_Face Face = Own.Face;
  hb_font_t* Font = hb_ft_font_create_referenced(Face);
  hb_ft_font_set_load_flags(Font, FT_LOAD_DEFAULT);
  hb_buffer_t* Buffer = hb_buffer_create();
  size_t I = 0;
  for (auto _ : State) {
    const std::string& Line = Text[I++ % Text.size()];
    hb_buffer_clear_contents(Buffer);
    hb_buffer_add_utf8(Buffer, Line.data(), int(Line.size()), 0, int(Line.size()));
    hb_buffer_guess_segment_properties(Buffer);
    hb_shape(Font, Buffer, nullptr, 0);
    benchmark::DoNotOptimize(hb_buffer_get_length(Buffer));
  }
  hb_buffer_destroy(Buffer);
  hb_font_destroy(Font);
}

// The advance of each code point from a per-face cache, summed: no shaping, no order.
void PerCharacter(benchmark::State& State, const TSample& Sample) {
  const std::vector<std::string> Text = Lines(Sample);
  const TFreeTypeFace Own(Sample);
  FT_Face Face = Own.Face;
  std::unordered_map<char32_t, int> Advances;
  size_t I = 0;
  for (auto _ : State) {
    const std::string& Line = Text[I++ % Text.size()];
    int Width = 0;
    for (size_t Pos = 0; Pos < Line.size();) {
      const char32_t C = NextCodePoint(Line, Pos, buReplace);
      auto It = Advances.find(C);
      if (It == Advances.end()) {
        FT_Load_Glyph(Face, FT_Get_Char_Index(Face, C), FT_LOAD_DEFAULT);
        It = Advances.emplace(C, int((Face->glyph->advance.x + 32) / 64)).first;
      }
      Width += It->second;
    }
    benchmark::DoNotOptimize(Width);
  }
}

const bool Registered = [] {
  for (const TSample& S : Samples()) {
    benchmark::RegisterBenchmark(("Layout/missing/" + std::string(S.Name)).c_str(), LayoutMissing, S);
    benchmark::RegisterBenchmark(("Layout/cached/" + std::string(S.Name)).c_str(), LayoutCached, S);
    benchmark::RegisterBenchmark(("HbShape/" + std::string(S.Name)).c_str(), HbShapeAlone, S);
    benchmark::RegisterBenchmark(("PerCharacter/" + std::string(S.Name)).c_str(), PerCharacter, S);
  }
  return true;
}();

}  // namespace
