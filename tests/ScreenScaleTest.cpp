// The screen's scale: which setting decides, how factors and densities become quarter steps,
// Xft.dpi in an X resource database, and the rounding of scaled measures.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <kalot/vcl/core/SysUtils.h>
#include <kalot/vcl/graphics/Graphics.h>
#include <kalot/vcl/platform/ScreenScale.h>

using namespace vcl;

namespace {

// A factor times 96 gives pixels per inch, rounded to the nearest quarter: "1.1" gives 1 (96),
// "1.125" lies halfway and gives 1.25 (120), and "2.9" gives 3 (288). Out-of-range factors are
// bent into 1 to 8: "0.5" and "-2" give 96, "12" gives 768. Surrounding whitespace is accepted,
// and nullopt marks text that does not parse.
TEST(ScreenScale, FactorsRoundToTheNearestQuarterStepWithinOneToEight) {
  const struct {
    const char* Text;
    std::optional<int> PixelsPerInch;
  } Cases[] = {
      {"1", 96},
      {"1.25", 120},
      {"1.5", 144},
      {" 1.75\n", 168},
      {"2", 192},
      {"8", 768},
      {"1.1", 96},
      {"1.125", 120},
      {"1.3", 120},
      {"2.9", 288},
      {"0.5", 96},
      {"12", 768},
      {"-2", 96},
      {"", std::nullopt},
      {"abc", std::nullopt},
      {"1,5", std::nullopt},
      {"2x", std::nullopt},
      {"nan", std::nullopt},
      {"inf", std::nullopt},
      {"1e400", std::nullopt},
  };
  for (const auto& C : Cases) {
    // Parsing rejects a comma decimal, a suffix, nan, inf and the overflowing 1e400; only parsed
    // factors reach PixelsPerInchOfFactor.
    const std::optional<double> Factor = ParseScaleFactor(C.Text);
    EXPECT_EQ(Factor ? std::optional<int>(PixelsPerInchOfFactor(*Factor)) : std::nullopt, C.PixelsPerInch)
        << "'" << C.Text << "'";
  }
}

// What the program is given must be a scale it can draw at; desktop settings are bent into range.
TEST(ScreenScale, AGivenScaleIsAFactorFromOneToEight) {
  // Unlike a factor, a given scale outside 1 to 8 is refused rather than clamped, yet inside the
  // range it still rounds to quarter steps: "1.3" gives 120.
  EXPECT_EQ(PixelsPerInchOfScale("1.5"), 144);
  EXPECT_EQ(PixelsPerInchOfScale("8"), 768);
  EXPECT_EQ(PixelsPerInchOfScale("1.3"), 120);
  for (const char* Bad : {"0.99", "8.01", "0", "-1", "two", ""})
    EXPECT_EQ(PixelsPerInchOfScale(Bad), std::nullopt) << Bad;
}

// Dots per inch over 96, rounded down to a quarter: 143 gives 1.49, so 1.25 (120), and 191 gives
// 1.75 (168). 72 and 1 are raised to 96 and 5000 is lowered to 768; zero and negative densities
// give nothing.
TEST(ScreenScale, DensitiesRoundDownToQuarterStepsSoThat84To119IsScaleOne) {
  const struct {
    double Dpi;
    std::optional<int> PixelsPerInch;
  } Cases[] = {{84, 96},   {96, 96},   {100, 96}, {119.9, 96}, {120, 120},  {143, 120},        {144, 144},
               {191, 168}, {192, 192}, {72, 96},  {1, 96},     {5000, 768}, {0, std::nullopt}, {-96, std::nullopt}};
  for (const auto& C : Cases) EXPECT_EQ(PixelsPerInchOfDensity(C.Dpi), C.PixelsPerInch) << C.Dpi;
}

// Only a key of exactly "Xft.dpi" counts: "Xft.Dpi", "*dpi" and "Xft.dpiX" do not. Spaces around
// the key and the value are allowed. A line without a colon, or with a value that is no number,
// gives nothing.
TEST(ScreenScale, XftDpiIsReadFromItsOwnLineOfTheResourceDatabase) {
  const struct {
    const char* Resources;
    std::optional<double> Dpi;
  } Cases[] = {
      {"Xft.dpi:\t144\n", 144},
      {"Xcursor.size:\t24\nXft.antialias:\t1\nXft.dpi:\t120\nXft.hinting:\t1\n", 120},
      {"Xft.dpi: 96\nXft.dpi: 192", 192},  // a later entry wins
      {"  Xft.dpi  :  110.5  ", 110.5},
      {"Xft.dpiX:\t144\n*dpi:\t144\nXft.Dpi:\t144\n", std::nullopt},
      {"Xft.dpi:\tlarge\n", std::nullopt},
      {"Xft.dpi\t144\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& C : Cases) EXPECT_EQ(XftDpi(C.Resources), C.Dpi) << C.Resources;
}

// Each source decides only when those before it say nothing usable.
TEST(ScreenScale, TheUsersSettingsComeBeforeTheDisplayInTheirOrder) {
  // Every source holds a different value, so the result shows which one decided.
  TScaleSettings All;
  All.KalotScale = "1.5";
  All.GdkScale = "2";
  All.QtScaleFactor = "1.25";
  All.XResources = "Xft.dpi:\t168\n";
  All.DisplayDpi = 220;
  const struct {
    const char* Drop;  // the settings left out, by their first letters
    int PixelsPerInch;
    std::string Source;
  } Cases[] = {{"", 144, "KALOT_SCALE"}, {"K", 192, "GDK_SCALE"},  {"KG", 120, "QT_SCALE_FACTOR"},
               {"KGQ", 168, "Xft.dpi"},  {"KGQX", 216, "display"}, {"KGQXD", 96, "default"}};
  for (const auto& C : Cases) {
    TScaleSettings S = All;
    const std::string Drop = C.Drop;
    // Each letter in Drop resets one source; with all five gone the result is 96 from "default".
    if (Drop.find('K') != std::string::npos) S.KalotScale.reset();
    if (Drop.find('G') != std::string::npos) S.GdkScale.reset();
    if (Drop.find('Q') != std::string::npos) S.QtScaleFactor.reset();
    if (Drop.find('X') != std::string::npos) S.XResources.reset();
    if (Drop.find('D') != std::string::npos) S.DisplayDpi.reset();
    const TScreenScale Chosen = ChooseScreenScale(S);
    EXPECT_EQ(Chosen.PixelsPerInch, C.PixelsPerInch) << C.Drop;
    EXPECT_EQ(Chosen.Source, C.Source) << C.Drop;
  }

  // Other toolkits' settings that are no factor are passed over, as is a resource database
  // without Xft.dpi; Xvfb's 100 dots per inch then give scale 1.
  TScaleSettings Odd;
  Odd.GdkScale = "auto";
  Odd.QtScaleFactor = "0";
  Odd.XResources = "Xcursor.size:\t24\n";
  Odd.DisplayDpi = 100;
  const TScreenScale Chosen = ChooseScreenScale(Odd);
  EXPECT_EQ(Chosen.PixelsPerInch, 96);
  EXPECT_EQ(Chosen.Source, std::string("display"));
}

// Unlike GDK_SCALE, a bad KALOT_SCALE is not passed over: ChooseScreenScale throws even though the
// GDK_SCALE of 2 would be usable.
TEST(ScreenScale, AMalformedKalotScaleIsAnErrorNamingIt) {
  for (const char* Bad : {"big", "0.5", "9", "1.5x"}) {
    TScaleSettings S;
    S.KalotScale = Bad;
    S.GdkScale = "2";
    try {
      ChooseScreenScale(S);
      ADD_FAILURE() << Bad << " was taken";
    } catch (const EConvertError& E) {
      EXPECT_NE(std::string(E.what()).find(std::string("KALOT_SCALE='") + Bad + "' is not a scale from 1 to 8"),
                std::string::npos)
          << E.what();
    }
  }
}

// Rounding half away from zero: 25*144/96 = 37.5 gives 38, -11*144/96 = -16.5 gives -17, and
// 3*1/-2 = -1.5 gives -2. Results beyond int saturate: (1<<24)*768 gives INT32_MAX. INT32_MIN
// divided by itself gives 1.
TEST(ScreenScale, MulDivRoundsHalvesAwayFromZeroAndStaysWithinInt) {
  const struct {
    int Number, Numerator, Denominator, Result;
  } Cases[] = {{25, 192, 96, 50},
               {25, 144, 96, 38},
               {59, 144, 96, 89},
               {5, 120, 96, 6},
               {1, 144, 96, 2},
               {1, 120, 96, 1},
               {-11, 144, 96, -17},
               {-12, 168, 96, -21},
               {3, 1, -2, -2},
               {-3, 1, -2, 2},
               {0, 5, 7, 0},
               {1 << 24, 768, 1, INT32_MAX},
               {-(1 << 24), 768, 1, INT32_MIN},
               {INT32_MIN, 1, INT32_MIN, 1}};
  for (const auto& C : Cases)
    EXPECT_EQ(MulDiv(C.Number, C.Numerator, C.Denominator), C.Result)
        << C.Number << " * " << C.Numerator << " / " << C.Denominator;
}

}  // namespace
