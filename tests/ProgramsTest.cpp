// What the three programs share, run as programs: the version, the choice of image format by
// the file name, output files that are written whole or not at all, and the tester's scale.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <kalot/Version.h>
#include <kalot/vcl/graphics/Graphics.h>
#include "support/PngPixels.h"
#include "support/RunCommand.h"

using namespace vcl;

namespace {

namespace fs = std::filesystem;

// The tester's path, used by several tests below.
const std::string Tester = BuiltProgram("tester/KalotTester");

class Programs : public ::testing::Test {
protected:
  void SetUp() override {
    // The process id in the name keeps concurrent test processes apart; TearDown removes the
    // directory with everything written into it.
    Dir = fs::path(testing::TempDir()) / ("kalot-programs-" + std::to_string(getpid()));
    fs::create_directories(Dir);
  }
  void TearDown() override { fs::remove_all(Dir); }

  std::string Path(const std::string& Name) const { return (Dir / Name).string(); }
  std::vector<std::string> Files() const {
    std::vector<std::string> Names;
    for (const fs::directory_entry& E : fs::directory_iterator(Dir)) Names.push_back(E.path().filename().string());
    // The names are sorted so that comparing them with a fixed list does not depend on directory
    // order.
    std::sort(Names.begin(), Names.end());
    return Names;
  }

  fs::path Dir;
};

TEST_F(Programs, VersionIsTheProjectVersion) {
  for (const std::string Name : {"tools/kalot-render", "tools/kalot-form", "tester/KalotTester"}) {
    SCOPED_TRACE(Name);
    const TCommandRun R = RunCommand(BuiltProgram(Name), {"--version"});
    EXPECT_EQ(R.Status, 0);
    // The expected output is the program's file name without its directory, a space, the version
    // string and a newline. A value given to --version is a usage error with status 2, like the
    // other bad arguments below.
    EXPECT_EQ(R.Out, fs::path(Name).filename().string() + " " + kalot::VersionString + "\n");
    EXPECT_EQ(RunCommand(BuiltProgram(Name), {"--version=2"}).Status, 2);
  }
}

TEST_F(Programs, ScreenshotIsABitmapOrAPngByItsName) {
  // The extension is matched regardless of case: "BMP" in capitals is taken as a bitmap.
  ASSERT_EQ(RunCommand(Tester, {"--screenshot", Path("shot.BMP")}).Status, 0);
  ASSERT_EQ(RunCommand(Tester, {"--screenshot", Path("shot.png")}).Status, 0);
  TBitmap Bitmap;
  Bitmap.LoadFromFile(Path("shot.BMP"));
  const TSurface Png = ReadPngPixels(Path("shot.png"));
  EXPECT_EQ(Bitmap.Width(), 136);
  EXPECT_EQ(Bitmap.Height(), 218);
  // Both files hold identical pixels, so the name chooses only the encoding.
  EXPECT_EQ(Bitmap.Surface().Pixels(), Png.Pixels());

  // An unknown extension, no extension, and ".png" followed by another extension are each rejected
  // with status 2, and the message quotes the whole path.
  for (const std::string Name : {"shot.gif", "shot", "shot.png.txt"}) {
    const TCommandRun R = RunCommand(Tester, {"--screenshot", Path(Name)});
    EXPECT_EQ(R.Status, 2) << Name;
    EXPECT_NE(R.Err.find("--screenshot: '" + Path(Name) + "'"), std::string::npos) << R.Err;
  }
  // The rejected names leave no file behind.
  EXPECT_EQ(Files(), (std::vector<std::string>{"shot.BMP", "shot.png"}));
}

// At scale 2 the tester draws every control at twice the size instead of enlarging its
// picture: key "1" is exactly kalot-render's button of twice the size, ring width and font
// height over the panel's face, and inside each key's ellipse most pixels differ from the
// scale-1 picture with every pixel doubled.
TEST_F(Programs, AtScaleTwoTheTesterIsDrawnAtTwiceTheResolution) {
  ASSERT_EQ(RunCommand(Tester, {"--scale", "2", "--screenshot", Path("s2.bmp")}).Status, 0);
  ASSERT_EQ(RunCommand(Tester, {"--screenshot", Path("s1.bmp")}).Status, 0);
  const TCommandRun Render = RunCommand(BuiltProgram("tools/kalot-render"), {"--size",         "50x50",
                                                                             "--color-dark",   "clTeal",
                                                                             "--color-bright", "clWhite",
                                                                             "--bevel-outer",  "lowered",
                                                                             "--bevel-width",  "4",
                                                                             "--caption",      "1",
                                                                             "--font-name",    "Arial",
                                                                             "--font-height",  "-24",
                                                                             "--font-color",   "clBlack",
                                                                             "--backdrop",     "clBtnFace",
                                                                             "--out-released", Path("key1.bmp")});
  ASSERT_EQ(Render.Status, 0) << Render.Err;
  TBitmap Large, Small, Key;
  Large.LoadFromFile(Path("s2.bmp"));
  Small.LoadFromFile(Path("s1.bmp"));
  Key.LoadFromFile(Path("key1.bmp"));
  // 272 by 436 is exactly twice the 136 by 218 of the scale-1 screenshot.
  ASSERT_EQ(Large.Width(), 272);
  ASSERT_EQ(Large.Height(), 436);
  // Key "1" lies at (10,74) in the scale-2 picture, and all 2500 of its pixels must match the
  // single rendered key.
  for (int Y = 0; Y < 50; ++Y)
    for (int X = 0; X < 50; ++X)
      ASSERT_EQ(Large.Surface().Pixel(10 + X, 74 + Y), Key.Surface().Pixel(X, Y)) << X << ", " << Y;

  // Left and Top are key corners in the scale-1 picture; doubled, they give the scale-2 corner.
  // Left 5 and Top 37 give (10,74), the key checked above.
  for (int Left : {5, 34, 63})
    for (int Top : {37, 65, 93, 121}) {
      int Inside = 0, Differ = 0;
      for (int Y = 0; Y < 50; ++Y)
        for (int X = 0; X < 50; ++X) {
          // The offset of the pixel's centre from the key's centre, in units of the radius 25; a
          // sum of squares above 1 lies outside the ellipse.
          const double DX = (X + 0.5 - 25) / 25, DY = (Y + 0.5 - 25) / 25;
          if (DX * DX + DY * DY > 1) continue;
          ++Inside;
          const int LX = 2 * Left + X, LY = 2 * Top + Y;
          // The scale-1 pixel at half the coordinates is what a plain doubling of the small
          // picture would show here.
          Differ += Large.Surface().Pixel(LX, LY) != Small.Surface().Pixel(LX / 2, LY / 2);
        }
      // Differ * 2 > Inside means more than half differ, with no division.
      EXPECT_GT(Differ * 2, Inside) << "key at " << Left << ", " << Top << ": " << Differ << " of " << Inside;
    }
}

// --scale takes quarter steps from 1 to 8; KALOT_SCALE does the same without it, and a
// malformed one is an error that names it.
TEST_F(Programs, TheTestersScaleIsAFactorFromOneToEight) {
  const struct {
    const char* Scale;
    int Width, Height;
  } Sizes[] = {{"1.25", 170, 273}, {"1.5", 204, 327}, {"1.75", 238, 382}, {"3", 408, 654}};
  for (const auto& S : Sizes) {
    ASSERT_EQ(RunCommand(Tester, {"--scale", S.Scale, "--screenshot", Path("s.bmp")}).Status, 0) << S.Scale;
    TBitmap Shot;
    Shot.LoadFromFile(Path("s.bmp"));
    EXPECT_EQ(Shot.Width(), S.Width) << S.Scale;
    EXPECT_EQ(Shot.Height(), S.Height) << S.Scale;
  }
  // Below 1, above 8, a word and an empty value are each usage errors with status 2, and the
  // message quotes the value.
  for (const char* Bad : {"0.5", "9", "two", ""}) {
    const TCommandRun R = RunCommand(Tester, {"--scale", Bad, "--screenshot", Path("bad.bmp")});
    EXPECT_EQ(R.Status, 2) << Bad;
    EXPECT_NE(R.Err.find(std::string("--scale: '") + Bad + "' is not a scale from 1 to 8"), std::string::npos) << R.Err;
  }

  // env runs the tester with KALOT_SCALE set only in its own environment.
  ASSERT_EQ(RunCommand("/usr/bin/env", {"KALOT_SCALE=1.5", Tester, "--screenshot", Path("env.bmp")}).Status, 0);
  ASSERT_EQ(RunCommand(Tester, {"--scale", "1.5", "--screenshot", Path("option.bmp")}).Status, 0);
  ASSERT_EQ(
      RunCommand("/usr/bin/env", {"KALOT_SCALE=3", Tester, "--scale", "1.5", "--screenshot", Path("both.bmp")}).Status,
      0);
  // Files equal byte for byte: the variable and the option give the same picture.
  EXPECT_EQ(ReadWholeFile(Path("env.bmp")), ReadWholeFile(Path("option.bmp")));
  EXPECT_EQ(ReadWholeFile(Path("both.bmp")), ReadWholeFile(Path("option.bmp"))) << "--scale comes first";
  const TCommandRun R = RunCommand("/usr/bin/env", {"KALOT_SCALE=huge", Tester, "--screenshot", Path("bad.bmp")});
  // A bad KALOT_SCALE fails with status 1, not the usage status 2 of a bad --scale, and no
  // screenshot is written.
  EXPECT_EQ(R.Status, 1);
  EXPECT_NE(R.Err.find("KALOT_SCALE='huge' is not a scale from 1 to 8"), std::string::npos) << R.Err;
  EXPECT_FALSE(fs::exists(Path("bad.bmp")));
}

// Cut short by the file size limit (2 KiB here), each program fails naming the file and
// leaves neither a partial file nor a temporary one.
TEST_F(Programs, AWriteCutShortLeavesNoFile) {
  // Each output is large enough to pass the 2 KiB limit, as the unlimited run below confirms.
  const struct {
    std::string Program, File;
    std::vector<std::string> Args;
  } Cases[] = {
      {"tester/KalotTester", "big.bmp", {"--scale", "4", "--screenshot"}},
      {"tools/kalot-render", "big.bmp", {"--size", "200x200", "--out-released"}},
      {"tools/kalot-render", "big.png", {"--size", "200x200", "--caption", "Dome", "--out-pressed"}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Program + " " + C.File);
    std::vector<std::string> Args = C.Args;
    Args.push_back(Path(C.File));
    const TCommandRun R = RunCommand(BuiltProgram(C.Program), Args, 4);
    EXPECT_EQ(R.Status, 1) << R.Err;
    EXPECT_NE(R.Err.find("Cannot write file " + Path(C.File) + ": File too large"), std::string::npos) << R.Err;
    // The directory is empty: neither the target nor a temporary sibling is left.
    EXPECT_EQ(Files(), std::vector<std::string>{});
    // Without the limit the same run writes the file.
    ASSERT_EQ(RunCommand(BuiltProgram(C.Program), Args).Status, 0);
    // The file written without the limit exceeds 2 KiB, so the limited run failed because it was
    // cut short, not for another reason.
    EXPECT_GT(fs::file_size(Path(C.File)), 2048u);
    // Removed so that the next case starts with an empty directory for the Files() check.
    fs::remove(Path(C.File));
  }
}

}  // namespace
