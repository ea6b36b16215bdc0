#include <kalot/vcl/graphics/TextEngine.h>
#include <kalot/vcl/graphics/TextRuns.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace vcl::text;

namespace {

// A glyph as hb-shape prints it: id, cluster (a byte offset), offsets and advance.
struct TShaped {
  uint32_t Glyph = 0, Cluster = 0;
  int32_t XOffset = 0, YOffset = 0, XAdvance = 0;
  bool operator==(const TShaped&) const = default;
};

std::ostream& operator<<(std::ostream& Out, const TShaped& G) {
  return Out << G.Glyph << '=' << G.Cluster << '@' << G.XOffset << ',' << G.YOffset << '+' << G.XAdvance;
}

std::string Run(const std::string& Command) {
  std::unique_ptr<FILE, int (*)(FILE*)> Pipe(popen(Command.c_str(), "r"), pclose);
  std::string Out;
  if (!Pipe) return Out;
  char Buffer[4096];
  while (size_t N = fread(Buffer, 1, sizeof Buffer, Pipe.get())) Out.append(Buffer, N);
  return Out;
}

// Parses hb-shape's "[gid=cluster@dx,dy+ax|...]", moving the clusters by Offset.
std::vector<TShaped> ParseShaped(const std::string& Text, uint32_t Offset) {
  std::vector<TShaped> Glyphs;
  const size_t Open = Text.find('['), Close = Text.rfind(']');
  if (Open == std::string::npos || Close == std::string::npos) return Glyphs;
  std::stringstream Items(Text.substr(Open + 1, Close - Open - 1));
  for (std::string Item; std::getline(Items, Item, '|');) {
    TShaped G;
    char* Pos = Item.data();
    G.Glyph = uint32_t(std::strtoul(Pos, &Pos, 10));
    if (*Pos == '=') G.Cluster = Offset + uint32_t(std::strtoul(Pos + 1, &Pos, 10));
    if (*Pos == '@') {
      G.XOffset = int32_t(std::strtol(Pos + 1, &Pos, 10));
      if (*Pos == ',') G.YOffset = int32_t(std::strtol(Pos + 1, &Pos, 10));
    }
    if (*Pos == '+') G.XAdvance = int32_t(std::strtol(Pos + 1, &Pos, 10));
    Glyphs.push_back(G);
  }
  return Glyphs;
}

// A piece of the line shaped as one run: bytes [Begin, End) in one direction and script.
struct TPiece {
  size_t Begin, End;
  const char* Direction;  // "ltr" or "rtl"
  const char* Script;  // ISO 15924
};

// What hb-shape gives for the piece on the same font file at the same pixel size, with the
// text around it as context, with the glyphs' hinted advances as the layout uses them.
std::vector<TShaped> HbShape(const std::string& Font, int PixelsPerEm, const std::string& Text, const TPiece& Piece) {
  const auto Quote = [](const std::string& S) { return "'" + S + "'"; };
  const std::string Command =
      "hb-shape --font-funcs=ft --ft-load-flags=0 --no-glyph-names --utf8-clusters" + std::string(" --font-size=") +
      std::to_string(PixelsPerEm * 64) + " --direction=" + Piece.Direction + " --script=" + Piece.Script +
      " --text-before=" + Quote(Text.substr(0, Piece.Begin)) + " --text-after=" + Quote(Text.substr(Piece.End)) + " " +
      Quote(Font) + " " + Quote(Text.substr(Piece.Begin, Piece.End - Piece.Begin)) + " 2>&1";
  return ParseShaped(Run(Command), uint32_t(Piece.Begin));
}

bool HaveHbShape() { return std::system("hb-shape --version >/dev/null 2>&1") == 0; }

std::string FileName(const std::string& Path) { return Path.substr(Path.find_last_of('/') + 1); }

}  // namespace

// Each string is laid out in the font its script needs and compared glyph by glyph (id,
// cluster, offsets, advance) with HarfBuzz's own command-line shaper, piece by piece in
// visual order.
TEST(TextLayout, GlyphsEqualHbShapesOutput) {
  ASSERT_TRUE(HaveHbShape()) << "hb-shape is missing: scripts/deps installs it (libharfbuzz-bin)";
  struct TCase {
    const char* Family;
    const char* Text;
    const char* File;  // the face the text is shaped in
    std::vector<TPiece> Pieces;
  };
  const std::vector<TCase> Cases = {
      // Joining forms and the lam-alef ligature.
      {"DejaVu Sans", "سلام عليكم", "DejaVuSans.ttf", {{0, 19, "rtl", "Arab"}}},
      {"DejaVu Sans", "שלום עולם", "DejaVuSans.ttf", {{0, 17, "rtl", "Hebr"}}},
      // A conjunct (ksha) and a pre-base vowel sign (i) before its consonant cluster.
      {"Lohit Devanagari", "क्षत्रिय", "Lohit-Devanagari.ttf", {{0, 24, "ltr", "Deva"}}},
      {"Loma", "สวัสดีครับ", "Loma.otf", {{0, 30, "ltr", "Thai"}}},
      // Kerning: A-V, V-A, T-a.
      {"Arial", "AVATAR Tab", "LiberationSans-Regular.ttf", {{0, 10, "ltr", "Latn"}}},
      // A left-to-right paragraph: the digits after the Hebrew word join its right-to-left
      // stretch (at the level above), so they show left of it: "abc 123 <word> ". The space
      // and digits take the word's script.
      {"Arial",
       "abc שלום 123",
       "LiberationSans-Regular.ttf",
       {{0, 4, "ltr", "Latn"}, {13, 16, "ltr", "Hebr"}, {4, 13, "rtl", "Hebr"}}},
  };
  constexpr int Size = 40;
  for (const TCase& Case : Cases) {
    const TFontKey Key{Case.Family, -Size};
    const TLineLayout Layout = LayOutLine(Key, Case.Text);
    ASSERT_FALSE(Layout.Fonts.empty());
    EXPECT_EQ(FileName(Layout.Fonts.front()), Case.File) << Case.Text;
    std::vector<TShaped> Expected;
    for (const TPiece& Piece : Case.Pieces) {
      const std::vector<TShaped> Part = HbShape(Layout.Fonts.front(), Size, Case.Text, Piece);
      Expected.insert(Expected.end(), Part.begin(), Part.end());
    }
    std::vector<TShaped> Actual;
    for (const TPositionedGlyph& G : Layout.Glyphs)
      Actual.push_back({G.Glyph, G.Cluster, G.XOffset, G.YOffset, G.XAdvance});
    EXPECT_EQ(Actual, Expected) << Case.Text;
  }
}

// The visual order of characters, as the bidirectional algorithm gives it.
TEST(TextLayout, VisualOrderFollowsTheBidirectionalAlgorithm) {
  struct TCase {
    std::u32string Text;
    TTextDirection Direction;
    bool RightToLeft;
    std::u32string Visual;
  };
  // Hebrew letters alef, bet, gimel; Arabic-Indic digits one, two.
  const char32_t A = 0x5D0, B = 0x5D1, G = 0x5D2, One = 0x661, Two = 0x662;
  const std::vector<TCase> Cases = {
      {U"abc", TTextDirection::Auto, false, U"abc"},
      {{A, B, G}, TTextDirection::Auto, true, {G, B, A}},
      // Digits after right-to-left letters join their stretch, even in a left-to-right line.
      {{'x', ' ', A, B, ' ', '1', '2'}, TTextDirection::Auto, false, {'x', ' ', '1', '2', ' ', B, A}},
      // European digits after right-to-left letters keep their own order inside the run.
      {{A, ' ', '1', '2', ' ', B}, TTextDirection::Auto, true, {B, ' ', '1', '2', ' ', A}},
      {{One, Two, ' ', A}, TTextDirection::Auto, true, {A, ' ', One, Two}},
      // The paragraph starts at its first strong character, not at its first character.
      {{'1', ' ', A, ' ', 'b'}, TTextDirection::Auto, true, {'b', ' ', A, ' ', '1'}},
      // Told otherwise, the paragraph keeps the direction it is given.
      {{A, ' ', 'b', 'c'}, TTextDirection::LeftToRight, false, {A, ' ', 'b', 'c'}},
      {U"ab (c)", TTextDirection::RightToLeft, true, U"ab (c)"},
      // Brackets in a right-to-left stretch are reversed here and mirrored when shaped.
      {{A, ' ', '(', 'b', ')'}, TTextDirection::Auto, true, {')', 'b', '(', ' ', A}},
      {U"", TTextDirection::Auto, false, U""},
  };
  for (const TCase& Case : Cases) {
    const TBidiLine Line = ResolveBidi(Case.Text, Case.Direction);
    std::u32string Visual;
    for (uint32_t I : Line.VisualOrder) Visual.push_back(Case.Text[I]);
    EXPECT_EQ(Line.RightToLeft, Case.RightToLeft) << testing::PrintToString(Case.Text);
    EXPECT_EQ(Visual, Case.Visual) << testing::PrintToString(Case.Text);
  }
}

// Carets and hit tests from the positioned glyphs: the left edge of a left-to-right character,
// the right edge of a right-to-left one; the characters of a ligature share its width.
TEST(TextLayout, CaretsAndOffsetsComeFromTheGlyphs) {
  const TFontKey Key{"DejaVu Sans", -20};
  for (const std::string Text : {"abc", "שלום", "abc שלום 123", "لا", "سلام"}) {
    const TLineLayout Layout = LayOutLine(Key, Text);
    const std::vector<TClusterBox> Boxes = Clusters(Layout, Text.size());
    ASSERT_FALSE(Boxes.empty()) << Text;
    for (const TClusterBox& Box : Boxes) {
      EXPECT_EQ(CaretX(Layout, Text, Box.Begin), Box.RightToLeft ? Box.Right : Box.Left) << Text << " @" << Box.Begin;
      // A point just inside the leading edge finds the cluster's start; just inside the
      // trailing edge, its end.
      const int Leading = Box.RightToLeft ? Box.Right - 1 : Box.Left;
      const int Trailing = Box.RightToLeft ? Box.Left : Box.Right - 1;
      EXPECT_EQ(OffsetAtX(Layout, Text, Leading), Box.Begin) << Text << " @" << Box.Begin;
      EXPECT_EQ(OffsetAtX(Layout, Text, Trailing), Box.End) << Text << " @" << Box.Begin;
    }
  }
  // Lam-alef is one glyph for two characters: the caret between them stands in its middle.
  const std::string LamAlef = "لا";
  const TLineLayout Ligature = LayOutLine(Key, LamAlef);
  ASSERT_EQ(Ligature.Glyphs.size(), 1u);
  EXPECT_EQ(CaretX(Ligature, LamAlef, 2), Ligature.Width - Ligature.Width / 2);
  EXPECT_EQ(OffsetAtX(Ligature, LamAlef, Ligature.Width / 2), 2u);
  // Beyond the ends: the reading start before the line, the end after it.
  EXPECT_EQ(OffsetAtX(Ligature, LamAlef, Ligature.Width + 5), 0u);
  EXPECT_EQ(OffsetAtX(Ligature, LamAlef, -5), LamAlef.size());
  EXPECT_EQ(CaretX(Ligature, LamAlef, LamAlef.size()), 0);
}

TEST(TextLayout, KerningComesFromTheFont) {
  const TFontKey Key{"Arial", -40};
  EXPECT_LT(TextWidth(Key, "AV"), TextWidth(Key, "A") + TextWidth(Key, "V"));
  EXPECT_EQ(TextWidth(Key, "HH"), 2 * TextWidth(Key, "H"));
}

// A cluster the font lacks comes whole from a font that has it, and a run of one script
// keeps one fallback face across the spaces inside it.
TEST(TextLayout, FallbackIsChosenPerClusterAndKeptAcrossARun) {
  const std::string Text = "ab क्षत्रिय क्ष cd";
  const TLineLayout Layout = LayOutLine({"Arial", -20}, Text);
  ASSERT_EQ(Layout.Fonts.size(), 2u);
  EXPECT_EQ(FileName(Layout.Fonts[1]), "Lohit-Devanagari.ttf");
  for (const TPositionedGlyph& G : Layout.Glyphs) {
    if (Text[G.Cluster] == ' ') continue;  // a space stays in the face of the text before it
    const bool Latin = G.Cluster < 3 || G.Cluster >= Text.size() - 3;
    EXPECT_EQ(G.Font, Latin ? 0u : 1u) << "cluster " << G.Cluster;
  }
}

// The face chosen for a named family does not depend on what the configuration prefers for
// the generic families (a font package can make another face the default sans).
TEST(TextLayout, NamedFacesDoNotFollowTheGenericFamilies) {
  struct TCase {
    TFontKey Key;
    const char* File;
  };
  const std::vector<TCase> Cases = {{{"MS Sans Serif", -11}, "LiberationSans-Regular.ttf"},
                                    {{"MS Sans Serif", -11, true}, "LiberationSans-Bold.ttf"},
                                    {{"Arial", -11}, "LiberationSans-Regular.ttf"},
                                    {{"Arial", -11, false, true}, "LiberationSans-Italic.ttf"}};
  const std::string Config = testing::TempDir() + "prefer-other-sans.conf";
  std::ofstream(Config) << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
                           "  <include ignore_missing=\"no\">/etc/fonts/fonts.conf</include>\n"
                           "  <alias binding=\"strong\"><family>sans-serif</family>"
                           "<prefer><family>DejaVu Sans</family></prefer></alias>\n"
                           "</fontconfig>\n";
  const char* Before = std::getenv("FONTCONFIG_FILE");
  const std::string Saved = Before ? Before : "";
  setenv("FONTCONFIG_FILE", Config.c_str(), 1);
  ClearCaches();
  const std::string Generic = FileName(MatchedFile({"sans-serif", -11}));
  std::vector<std::string> Chosen;
  for (const TCase& Case : Cases) Chosen.push_back(FileName(MatchedFile(Case.Key)));
  if (Before) setenv("FONTCONFIG_FILE", Saved.c_str(), 1);
  else unsetenv("FONTCONFIG_FILE");
  ClearCaches();
  EXPECT_EQ(Generic, "DejaVuSans.ttf") << "the configuration did not take effect";
  for (size_t I = 0; I < Cases.size(); ++I) {
    EXPECT_EQ(Chosen[I], Cases[I].File) << Cases[I].Key.Name;
    EXPECT_EQ(FileName(MatchedFile(Cases[I].Key)), Cases[I].File) << Cases[I].Key.Name;
  }
}
