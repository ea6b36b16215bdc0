// What the programs' output files do with what already sits at the output path: a regular
// file (or nothing) is replaced whole, through symbolic links; a FIFO or a terminal is written
// through; a folder is refused. Only files and devices the test makes itself are touched.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "OutputFile.h"
#include "support/RunCommand.h"

using namespace kalot::programs;

namespace {

namespace fs = std::filesystem;

class OutputFile : public testing::Test {
protected:
  void SetUp() override {
    Dir = fs::path(testing::TempDir()) / ("output_file_" + std::to_string(getpid()));
    fs::remove_all(Dir);
    fs::create_directories(Dir);
  }
  void TearDown() override { fs::remove_all(Dir); }
  std::string Path(const std::string& Name) const { return (Dir / Name).string(); }
  void Save(const std::string& FileName, const std::string& Text) {
    SaveFileSafely(FileName, std::span(reinterpret_cast<const uint8_t*>(Text.data()), Text.size()));
  }
  std::vector<std::string> Entries() const {
    std::vector<std::string> Names;
    for (const auto& E : fs::directory_iterator(Dir)) Names.push_back(E.path().filename().string());
    std::sort(Names.begin(), Names.end());
    return Names;
  }
  fs::path Dir;
};

}  // namespace

TEST_F(OutputFile, RegularFilesAreReplacedWholeKeepingTheirPermissions) {
  Save(Path("new.txt"), "first");
  EXPECT_EQ(ReadWholeFile(Path("new.txt")), "first");
  fs::permissions(Path("new.txt"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  Save(Path("new.txt"), "second, longer");
  EXPECT_EQ(ReadWholeFile(Path("new.txt")), "second, longer");
  EXPECT_EQ(fs::status(Path("new.txt")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(Entries(), std::vector<std::string>{"new.txt"}) << "no temporary file left";
}

TEST_F(OutputFile, ASymbolicLinkStaysAndItsTargetIsReplaced) {
  fs::create_directory(Path("real"));
  Save(Path("real/target.txt"), "old");
  fs::create_symlink("real/target.txt", Path("link.txt"));  // relative to the link's folder
  Save(Path("link.txt"), "new");
  EXPECT_TRUE(fs::is_symlink(Path("link.txt")));
  EXPECT_EQ(fs::read_symlink(Path("link.txt")), "real/target.txt");
  EXPECT_EQ(ReadWholeFile(Path("real/target.txt")), "new");
  // A chain of links, and a link whose target is not there yet.
  fs::create_symlink(Path("link.txt"), Path("chain.txt"));
  Save(Path("chain.txt"), "through two");
  EXPECT_EQ(ReadWholeFile(Path("real/target.txt")), "through two");
  fs::create_symlink("real/later.txt", Path("dangling.txt"));
  Save(Path("dangling.txt"), "made");
  EXPECT_TRUE(fs::is_symlink(Path("dangling.txt")));
  EXPECT_EQ(ReadWholeFile(Path("real/later.txt")), "made");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"chain.txt", "dangling.txt", "link.txt", "real"}));
  // A circle of links is an error, not a hang.
  fs::create_symlink("b", Path("a"));
  fs::create_symlink("a", Path("b"));
  EXPECT_THROW(Save(Path("a"), "x"), vcl::EWriteError);
}

TEST_F(OutputFile, AFifoIsWrittenThroughToItsReader) {
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
  std::string Received;
  std::thread Reader([&] { Received = ReadWholeFile(Path("fifo")); });
  Save(Path("fifo"), "through the pipe");
  Reader.join();
  EXPECT_EQ(Received, "through the pipe");
  EXPECT_EQ(fs::status(Path("fifo")).type(), fs::file_type::fifo) << "still a FIFO";
  EXPECT_EQ(Entries(), std::vector<std::string>{"fifo"});
}

// A terminal is a character device: the test opens a pseudo-terminal of its own.
TEST_F(OutputFile, ATerminalIsWrittenThrough) {
  const int Master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(Master, 0);
  ASSERT_EQ(grantpt(Master), 0);
  ASSERT_EQ(unlockpt(Master), 0);
  const std::string Terminal = ptsname(Master);
  // Raw, so that the bytes come back as written.
  const int Slave = open(Terminal.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(Slave, 0);
  termios Mode;
  tcgetattr(Slave, &Mode);
  cfmakeraw(&Mode);
  tcsetattr(Slave, TCSANOW, &Mode);
  Save(Terminal, "on the terminal");
  char Buffer[64] = {};
  const ssize_t Read = read(Master, Buffer, sizeof Buffer);
  EXPECT_EQ(std::string(Buffer, size_t(std::max<ssize_t>(Read, 0))), "on the terminal");
  EXPECT_TRUE(fs::is_character_file(Terminal));
  close(Slave);
  close(Master);
}

TEST_F(OutputFile, AFolderIsRefusedAndLeftAsItWas) {
  fs::create_directory(Path("folder"));
  try {
    Save(Path("folder"), "x");
    ADD_FAILURE() << "a folder was written";
  } catch (const vcl::EWriteError& E) {
    EXPECT_EQ(std::string(E.what()), "Cannot write file " + Path("folder") + ": Is a directory");
  }
  EXPECT_TRUE(fs::is_empty(Path("folder")));
}

// The tools' output options, run as programs: a FIFO's reader gets the image, and "-" is
// standard output.
TEST_F(OutputFile, ToolsWriteThroughFifosAndToStandardOutput) {
  const std::string Render = BuiltProgram("tools/kalot-render");
  ASSERT_EQ(RunCommand(Render, {"--size", "30x20", "--out-released", Path("file.png")}).Status, 0);
  ASSERT_EQ(mkfifo(Path("fifo.png").c_str(), 0600), 0);
  std::string Received;
  std::thread Reader([&] { Received = ReadWholeFile(Path("fifo.png")); });
  const TCommandRun R = RunCommand(Render, {"--size", "30x20", "--out-released", Path("fifo.png")});
  Reader.join();
  EXPECT_EQ(R.Status, 0) << R.Err;
  EXPECT_EQ(Received, ReadWholeFile(Path("file.png")));

  const std::string Form = BuiltProgram("tools/kalot-form");
  const std::string Source = std::string(KALOT_SOURCE_DIR) + "/examples/form_file/Counter.dfm";
  ASSERT_EQ(RunCommand(Form, {"to-binary", Source, Path("counter.bin")}).Status, 0);
  const TCommandRun Text = RunCommand(Form, {"to-text", Path("counter.bin"), "-"});
  ASSERT_EQ(Text.Status, 0) << Text.Err;
  EXPECT_EQ(Text.Out.rfind("object ", 0), 0u) << Text.Out;
  const TCommandRun Binary = RunCommand(Form, {"to-binary", Source, "-"});
  ASSERT_EQ(Binary.Status, 0) << Binary.Err;
  EXPECT_EQ(Binary.Out, ReadWholeFile(Path("counter.bin")));
}
