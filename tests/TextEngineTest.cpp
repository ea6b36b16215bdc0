#include <kalot/vcl/graphics/TextEngine.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace vcl;

using namespace vcl::text;

namespace {

const TFontKey Arial11{"Arial", -11};
const TFontKey Arial12{"Arial", -12};

std::string FileName(const std::string& Path) { return Path.substr(Path.find_last_of('/') + 1); }

bool SameCoverage(const TCoverage& A, const TCoverage& B) {
  return A.Left == B.Left && A.Top == B.Top && A.Width == B.Width && A.Height == B.Height && A.Alpha == B.Alpha;
}

uint8_t At(const TCoverage& C, int X, int Y) { return C.Alpha[size_t(Y) * size_t(C.Width) + size_t(X)]; }

}  // namespace

TEST(TextEngine, ArialMatchesTheLiberationSansFaceOfItsStyle) {
  struct TCase {
    bool Bold, Italic;
    const char* File;
  };
  for (const TCase& Case :
       {TCase{false, false, "LiberationSans-Regular.ttf"}, TCase{true, false, "LiberationSans-Bold.ttf"},
        TCase{false, true, "LiberationSans-Italic.ttf"}, TCase{true, true, "LiberationSans-BoldItalic.ttf"}}) {
    const TFontKey Key{"Arial", -11, Case.Bold, Case.Italic};
    EXPECT_EQ(FileName(MatchedFile(Key)), Case.File) << "bold " << Case.Bold << " italic " << Case.Italic;
  }
}

// Families that are not installed fall back to the classic sans face, with its metrics.
TEST(TextEngine, SansFamiliesAndUnknownFamiliesGetTheDefaultSansFace) {
  for (const char* Family : {"MS Sans Serif", "NoSuchFamily 123", ""}) {
    EXPECT_NE(MatchedFile({Family, -11}).find("LiberationSans-Regular"), std::string::npos) << '"' << Family << '"';
    EXPECT_EQ(TextHeight({Family, -11}, "Hello"), 13) << '"' << Family << '"';
  }
}

TEST(TextEngine, CharacterHeightGivesTheClassicCellHeight) {
  // Liberation Sans carries Arial's win metrics (1854 + 434 of 2048 units), rounded up per
  // side: 10 + 3 at 11 pixels and 11 + 3 at 12. Arial itself reports 15 at 12 pixels
  // through its per-size device metrics, which Liberation Sans does not carry.
  EXPECT_EQ(TextHeight(Arial11, "Hello"), 13);
  EXPECT_EQ(Ascent(Arial11), 10);
  EXPECT_EQ(TextHeight(Arial12, "Hello"), 14);
  EXPECT_EQ(Ascent(Arial12), 11);
  // Height 0 is the default character height.
  EXPECT_EQ(TextHeight({"Arial", 0}, ""), 13);
  EXPECT_EQ(TextWidth({"Arial", 0}, "Hello World"), TextWidth(Arial11, "Hello World"));
}

TEST(TextEngine, PositiveHeightIsTheCellHeight) {
  for (int Cell : {8, 13, 15, 16, 20, 41}) {
    const TFontKey Key{"Arial", Cell};
    EXPECT_EQ(TextHeight(Key, "Hg"), Cell);
    EXPECT_GT(Ascent(Key), Cell / 2) << Cell;
    EXPECT_LT(Ascent(Key), Cell) << Cell;
  }
}

TEST(TextEngine, TextWidthIsTheSumOfTheCharacterWidths) {
  EXPECT_EQ(TextWidth(Arial11, ""), 0);
  // Figures are 1139/2048 em wide: 6.67 pixels, hinted to 7.
  EXPECT_EQ(TextWidth(Arial12, "0123456789"), 70);
  const std::vector<std::vector<std::string>> Texts = {
      {"H", "e", "l", "l", "o", " ", "W", "o", "r", "l", "d"},
      {"M", "i", "x", "\xC3\xA9", "d", " ", "\xE2\x82\xAC", "1", "."},  // two and three bytes
      {"W", "W", "i", "i", " ", " "},
  };
  for (const TFontKey& Key : {Arial11, Arial12, TFontKey{"Arial", -16, true}, TFontKey{"MS Sans Serif", -11}}) {
    for (const auto& Characters : Texts) {
      std::string Text;
      int Sum = 0;
      for (const std::string& C : Characters) {
        Text += C;
        Sum += TextWidth(Key, C);
      }
      EXPECT_EQ(TextWidth(Key, Text), Sum) << Key.Name << ' ' << Key.Height << " \"" << Text << '"';
    }
  }
}

TEST(TextEngine, BoldIsWiderThanRegular) {
  for (int Height : {-11, -12, -16, 20}) {
    const TFontKey Regular{"Arial", Height}, Bold{"Arial", Height, true};
    EXPECT_GT(TextWidth(Bold, "Hello World"), TextWidth(Regular, "Hello World")) << Height;
  }
}

TEST(TextEngine, UnknownFamilyStillRenders) {
  const TFontKey Key{"NoSuchFamily 123", -11};
  const TCoverage Coverage = RenderText(Key, "OK");
  ASSERT_GT(Coverage.Width, 0);
  ASSERT_GT(Coverage.Height, 0);
  EXPECT_EQ(Coverage.Alpha.size(), size_t(Coverage.Width) * size_t(Coverage.Height));
  EXPECT_GT(*std::max_element(Coverage.Alpha.begin(), Coverage.Alpha.end()), 200);
  EXPECT_GT(TextWidth(Key, "OK"), 0);
}

TEST(TextEngine, RenderingIsDeterministic) {
  const TFontKey Italic{"Arial", -12, false, true};
  const TCoverage First = RenderText(Italic, "Quick fox 123");
  ASSERT_FALSE(First.Alpha.empty());
  // Fresh faces and glyphs, other fonts rendered in between.
  ClearCaches();
  RenderText(Arial11, "Quick fox 123");
  RenderText({"Arial", -12, true, true}, "Quick fox 123");
  EXPECT_TRUE(SameCoverage(RenderText(Italic, "Quick fox 123"), First));
}

TEST(TextEngine, DigitOneSitsOnTheBaselineInsideItsAdvance) {
  for (const TFontKey& Key : {Arial11, Arial12, TFontKey{"Arial", -24}}) {
    const TCoverage One = RenderText(Key, "1");
    const int Em = -Key.Height;
    EXPECT_GE(One.Left, 0);
    EXPECT_LE(One.Left + One.Width, TextWidth(Key, "1"));
    EXPECT_GT(One.Top, 0);  // below the cell top
    EXPECT_EQ(One.Top + One.Height, Ascent(Key));  // no descender: ends on the baseline
    EXPECT_GE(One.Height, Em * 6 / 10);  // figure height is about 0.72 em
    EXPECT_LE(One.Height, Em * 8 / 10 + 1);
    // Hinting snaps the foot to the pixel grid, so its row is nearly solid.
    const auto Foot = std::max_element(One.Alpha.end() - One.Width, One.Alpha.end());
    EXPECT_GE(int(*Foot), 224) << Key.Height;
  }
}

TEST(TextEngine, GlyphsLandAtTheirPenPositions) {
  const TCoverage One = RenderText(Arial12, "1");
  const TCoverage Pair = RenderText(Arial12, "1  1");
  const int Step = TextWidth(Arial12, "1  ");
  ASSERT_EQ(Pair.Left, One.Left);
  ASSERT_EQ(Pair.Top, One.Top);
  ASSERT_EQ(Pair.Height, One.Height);
  ASSERT_EQ(Pair.Width, Step + One.Width);
  for (int Y = 0; Y < One.Height; ++Y)
    for (int X = 0; X < One.Width; ++X) {
      EXPECT_EQ(At(Pair, X, Y), At(One, X, Y));
      EXPECT_EQ(At(Pair, Step + X, Y), At(One, X, Y));
    }
}

TEST(TextEngine, MalformedUtf8BecomesReplacementCharacters) {
  const std::string R = "\xEF\xBF\xBD";  // U+FFFD
  struct TCase {
    std::string Bytes, Same;
  };
  const std::vector<TCase> Cases = {
      {"a\x80"
       "b",
       "a" + R + "b"},  // stray continuation byte
      {"\xFF\xFE", R + R},  // bytes that never occur
      {"\xC0\xAF", R + R},  // overlong '/'
      {"\xED\xA0\x80", R + R + R},  // surrogate half
      {"\xF4\x90\x80\x80", R + R + R + R},  // past U+10FFFF
      {"\xE2\x82", R},  // truncated at the end
      {"\xE2\x82"
       "A",
       R + "A"},  // truncated before a valid character
      {"\xF0\x9F\x98"
       "\xC3\xA9",
       R + "\xC3\xA9"},  // truncated before a two-byte character
  };
  for (const TCase& Case : Cases) {
    const std::string Shown = testing::PrintToString(Case.Bytes);
    EXPECT_EQ(TextWidth(Arial11, Case.Bytes), TextWidth(Arial11, Case.Same)) << Shown;
    EXPECT_TRUE(SameCoverage(RenderText(Arial11, Case.Bytes), RenderText(Arial11, Case.Same))) << Shown;
  }
  // A well-formed multi-byte character is its own glyph, not a replacement.
  EXPECT_FALSE(SameCoverage(RenderText(Arial11, "\xE2\x82\xAC"), RenderText(Arial11, R)));
}

// Characters the caption's font lacks come from a font that has them, on the same baseline;
// only a character no installed font has shows the missing-glyph box.
TEST(TextEngine, MissingCharactersFallBackToAFontThatHasThem) {
  const std::string Check = "\xE2\x9C\x93";  // U+2713, in DejaVu Sans, not in Liberation Sans
  const TFontKey DejaVu12{"DejaVu Sans", -12};
  ASSERT_NE(FileName(MatchedFile(Arial12)).find("Liberation"), std::string::npos);
  const TCoverage Fallback = RenderText(Arial12, Check), Own = RenderText(DejaVu12, Check);
  ASSERT_FALSE(Fallback.Alpha.empty());
  EXPECT_EQ(Fallback.Alpha, Own.Alpha);
  EXPECT_EQ(Fallback.Left, Own.Left);
  EXPECT_EQ(Fallback.Top - Ascent(Arial12), Own.Top - Ascent(DejaVu12)) << "the same baseline";
  EXPECT_EQ(TextWidth(Arial12, "A" + Check), TextWidth(Arial12, "A") + TextWidth(DejaVu12, Check));
  EXPECT_EQ(TextHeight(Arial12, Check), TextHeight(Arial12, "A")) << "the cell stays the font's own";

  // The font's own characters stay its own, accented and Cyrillic letters included.
  for (const std::string Own : {"\xC3\xA9", "\xD0\x96"}) {  // é, Ж
    const TCoverage FromArial = RenderText(Arial12, Own);
    EXPECT_TRUE(SameCoverage(FromArial, RenderText({"Liberation Sans", -12}, Own))) << Own;
    EXPECT_FALSE(SameCoverage(FromArial, RenderText(DejaVu12, Own))) << Own;
  }

  // The same choice after the caches are dropped, with other fallbacks in between.
  ClearCaches();
  RenderText({"Arial", -12, true, false}, Check + "\xE2\x98\x85");
  EXPECT_TRUE(SameCoverage(RenderText(Arial12, Check), Fallback));
}

// CJK where a font for it is installed; the machine may have none.
TEST(TextEngine, CjkCharactersComeFromACjkFontWhereOneIsInstalled) {
  const std::string Middle = "\xE4\xB8\xAD";  // U+4E2D
  const TCoverage Shown = RenderText(Arial12, Middle);
  const TCoverage Missing = RenderText(Arial12, "\xF3\xBF\xBF\xBD");  // U+FFFFD, private use
  if (SameCoverage(Shown, Missing)) GTEST_SKIP() << "no installed font has U+4E2D";
  EXPECT_FALSE(Shown.Alpha.empty());
  EXPECT_GE(TextWidth(Arial12, Middle), 10);
}
