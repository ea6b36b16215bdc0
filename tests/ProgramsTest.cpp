// What the three programs share, run as programs: the version, the choice of image format by
// the file name, and output files that are written whole or not at all.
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

const std::string Tester = BuiltProgram("tester/KalotTester");

class Programs : public ::testing::Test {
protected:
  void SetUp() override {
    Dir = fs::path(testing::TempDir()) / ("kalot-programs-" + std::to_string(getpid()));
    fs::create_directories(Dir);
  }
  void TearDown() override { fs::remove_all(Dir); }

  std::string Path(const std::string& Name) const { return (Dir / Name).string(); }
  std::vector<std::string> Files() const {
    std::vector<std::string> Names;
    for (const fs::directory_entry& E : fs::directory_iterator(Dir)) Names.push_back(E.path().filename().string());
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
    EXPECT_EQ(R.Out, fs::path(Name).filename().string() + " " + kalot::VersionString + "\n");
    EXPECT_EQ(RunCommand(BuiltProgram(Name), {"--version=2"}).Status, 2);
  }
}

TEST_F(Programs, ScreenshotIsABitmapOrAPngByItsName) {
  ASSERT_EQ(RunCommand(Tester, {"--screenshot", Path("shot.BMP")}).Status, 0);
  ASSERT_EQ(RunCommand(Tester, {"--screenshot", Path("shot.png")}).Status, 0);
  TBitmap Bitmap;
  Bitmap.LoadFromFile(Path("shot.BMP"));
  const TSurface Png = ReadPngPixels(Path("shot.png"));
  EXPECT_EQ(Bitmap.Width(), 136);
  EXPECT_EQ(Bitmap.Height(), 218);
  EXPECT_EQ(Bitmap.Surface().Pixels(), Png.Pixels());

  for (const std::string Name : {"shot.gif", "shot", "shot.png.txt"}) {
    const TCommandRun R = RunCommand(Tester, {"--screenshot", Path(Name)});
    EXPECT_EQ(R.Status, 2) << Name;
    EXPECT_NE(R.Err.find("--screenshot: '" + Path(Name) + "'"), std::string::npos) << R.Err;
  }
  EXPECT_EQ(Files(), (std::vector<std::string>{"shot.BMP", "shot.png"}));
}

// Cut short by the file size limit (2 KiB here), each program fails naming the file and
// leaves neither a partial file nor a temporary one.
TEST_F(Programs, AWriteCutShortLeavesNoFile) {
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
    EXPECT_EQ(Files(), std::vector<std::string>{});
    // Without the limit the same run writes the file.
    ASSERT_EQ(RunCommand(BuiltProgram(C.Program), Args).Status, 0);
    EXPECT_GT(fs::file_size(Path(C.File)), 2048u);
    fs::remove(Path(C.File));
  }
}

}  // namespace
