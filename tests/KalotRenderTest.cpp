// The image export tool, run as a program: its .bmp output is the composition bit for bit,
// its backdrop and PNG outputs show the same pixels, and bad options fail with status 2.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <kalot/KalotBtn.h>
#include "support/PngPixels.h"
#include "support/RunCommand.h"

using namespace vcl;
using namespace kalot;

namespace {

const std::string Tool = BuiltProgram("tools/kalot-render");

// Each name sits in gtest's temp directory and carries the process id, so test processes running
// side by side do not overwrite each other's files; "out.bmp" in process 4242 becomes
// kalot_render_4242_out.bmp.
std::string TempFile(const std::string& Name) {
  return (std::filesystem::path(testing::TempDir()) / ("kalot_render_" + std::to_string(getpid()) + "_" + Name))
      .string();
}

// Every test drives the same built executable through this, and reads its exit status, standard
// output and standard error from the returned run.
TCommandRun RunTool(const std::vector<std::string>& Args) { return RunCommand(Tool, Args); }

// The "Clear" button of the keypad, with a border and wider rings.
const std::vector<std::string> ClearOptions = {
    "--size",        "59x25", "--color-dark",  "clNavy", "--bevel-outer",  "raised",   "--bevel-inner", "lowered",
    "--bevel-width", "2",     "--border",      "single", "--border-color", "0x606060", "--caption",     "Clear",
    "--font-name",   "Arial", "--font-height", "-12",    "--font-color",   "clWhite",  "--font-style",  "bold"};

// The same button built here, as a form would set it.
std::unique_ptr<TKalotButton> ClearButton() {
  // Each setter below mirrors one option pair of ClearOptions, so a change to one side without the
  // other breaks every comparison that uses both.
  auto B = std::make_unique<TKalotButton>(nullptr);
  B->SetLoading(true);
  B->SetBounds(0, 0, 59, 25);
  B->SetColorDark(clNavy);
  B->SetBevelOuter(kbRaised);
  B->SetBevelInner(kbLowered);
  B->SetBevelWidth(2);
  B->SetBorderStyle(bsSingle);
  B->SetBorderColor(0x606060);
  B->SetCaption("Clear");
  B->Font().SetName("Arial");
  B->Font().SetHeight(-12);
  B->Font().SetColor(clWhite);
  B->Font().SetStyle(FontStyle(fsBold));
  // Loading is switched off only after every property is set, and the images are rebuilt after
  // that, so the images compared with the tool's files are built from the full set of properties.
  B->SetLoading(false);
  B->RebuildImages();
  return B;
}

// Serialising through a stream makes the comparison cover the whole .bmp file, headers included,
// not just the pixels.
std::string Saved(const TBitmap& B) {
  TMemoryStream S;
  B.SaveToStream(S);
  return std::string(S.Bytes().begin(), S.Bytes().end());
}

// Args is taken by value, so the shared ClearOptions stays unchanged while each test appends its
// own outputs after it.
std::vector<std::string> With(std::vector<std::string> Args, std::initializer_list<std::string> More) {
  Args.insert(Args.end(), More);
  return Args;
}

// The mask the button paints through: 0 inside its ellipse.
std::unique_ptr<TBitmap> PaintMask(int W, int H) {
  // Pen and brush are both black, so the ellipse's outline and inside read as 0; the tests treat
  // any other value as outside the button.
  auto Mask = std::make_unique<TBitmap>();
  Mask->SetWidth(W);
  Mask->SetHeight(H);
  Mask->Canvas().Pen.Color = clBlack;
  Mask->Canvas().Brush.Color = clBlack;
  Mask->Canvas().Ellipse(0, 0, W, H);
  return Mask;
}

}  // namespace

TEST(KalotRender, BitmapsAreTheCompositionBitForBit) {
  const std::string Out = TempFile("out.bmp"), In = TempFile("in.bmp");
  const TCommandRun R = RunTool(With(ClearOptions, {"--out-released", Out, "--out-pressed", In}));
  ASSERT_EQ(R.Status, 0) << R.Err;
  EXPECT_TRUE(R.Err.empty()) << R.Err;
  auto B = ClearButton();
  // Byte equality with the in-process images shows the tool composes exactly as a button in a form
  // does.
  EXPECT_EQ(ReadWholeFile(Out), Saved(B->ImageOut()));
  EXPECT_EQ(ReadWholeFile(In), Saved(B->ImageIn()));
  // Released and pressed must differ, or writing one image to both files would also pass.
  EXPECT_NE(ReadWholeFile(Out), ReadWholeFile(In));

  // Unset options are those of a new button.
  ASSERT_EQ(RunTool({"--size", "25x25", "--out-released", Out}).Status, 0);
  // Only the bounds are set here, matching the tool run that was given nothing but --size.
  TKalotButton New(nullptr);
  New.SetBounds(0, 0, 25, 25);
  EXPECT_EQ(ReadWholeFile(Out), Saved(New.ImageOut()));
  std::filesystem::remove(Out);
  std::filesystem::remove(In);
}

// The caption's direction reaches the images as a button's BiDiMode does; unset, a caption
// that opens with Latin reads left to right.
TEST(KalotRender, CaptionDirectionIsTheButtonsBiDiMode) {
  const std::string Out = TempFile("direction.bmp");
  // A mixed-direction caption, so the left-to-right and right-to-left layouts give different
  // pixels.
  const std::string Caption = "ab \u05e9\u05dc\u05d5\u05dd 12";
  const struct {
    const char* Direction;
    std::optional<TBiDiMode> Mode;
  } Cases[] = {{"auto", std::nullopt}, {"ltr", bdLeftToRight}, {"rtl", bdRightToLeft}};
  std::vector<std::string> Images;
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Direction);
    ASSERT_EQ(
        RunTool({"--size", "90x30", "--caption", Caption, "--caption-direction", C.Direction, "--out-released", Out})
            .Status,
        0);
    TKalotButton B(nullptr);
    B.SetBounds(0, 0, 90, 30);
    B.SetCaption(Caption);
    if (C.Mode) B.SetBiDiMode(*C.Mode);
    // Images fills in the order of Cases: index 0 is auto, 1 is ltr and 2 is rtl.
    Images.push_back(ReadWholeFile(Out));
    EXPECT_EQ(Images.back(), Saved(B.ImageOut()));
  }
  // Auto matches ltr because the caption opens with Latin.
  EXPECT_EQ(Images[0], Images[1]);
  // Without this, a tool that ignored the option would still pass the two checks above.
  EXPECT_NE(Images[1], Images[2]);
  std::filesystem::remove(Out);
}

TEST(KalotRender, BackdropShowsThePaintedButton) {
  const std::string In = TempFile("backdrop.bmp");
  // 0x123456 is an RGB value that differs from the button's colours, so any pixel left outside the
  // ellipse shows up as it.
  ASSERT_EQ(RunTool(With(ClearOptions, {"--backdrop", "0x123456", "--out-pressed", In})).Status, 0);
  TBitmap Shown;
  Shown.LoadFromFile(In);
  auto B = ClearButton();
  const std::unique_ptr<TBitmap> Mask = PaintMask(59, 25);
  ASSERT_EQ(Shown.Width(), 59);
  ASSERT_EQ(Shown.Height(), 25);
  // Inside the mask every pixel must be the pressed image's; outside it every pixel must be the
  // backdrop.
  for (int Y = 0; Y < 25; ++Y)
    for (int X = 0; X < 59; ++X)
      ASSERT_EQ(Shown.Surface().Pixel(X, Y),
                Mask->Surface().Pixel(X, Y) == 0 ? B->ImageIn().Surface().Pixel(X, Y) : 0x123456u)
          << X << "," << Y;
  std::filesystem::remove(In);
}

TEST(KalotRender, PngHoldsTheSamePixelsAndIsDeterministic) {
  const std::string A = TempFile("a.png"), B2 = TempFile("b.png");
  ASSERT_EQ(RunTool(With(ClearOptions, {"--out-released", A})).Status, 0);
  ASSERT_EQ(RunTool(With(ClearOptions, {"--out-released", B2})).Status, 0);
  // Two separate runs giving identical bytes show the PNG output depends only on the options.
  EXPECT_EQ(ReadWholeFile(A), ReadWholeFile(B2));

  // Decoding the PNG checks its pixels against the released image, not just its bytes against
  // another run.
  const TSurface Png = ReadPngPixels(A);
  ASSERT_EQ(Png.Width(), 59);
  ASSERT_EQ(Png.Height(), 25);
  EXPECT_EQ(Png.Pixels(), ClearButton()->ImageOut().Surface().Pixels());
  std::filesystem::remove(A);
  std::filesystem::remove(B2);
}

// --alpha: the raw image with the mask the button paints through as its alpha channel.
TEST(KalotRender, AlphaIsTheMaskTheButtonPaintsThrough) {
  const std::string Out = TempFile("alpha.png"), Plain = TempFile("plain.png");
  ASSERT_EQ(RunTool(With(ClearOptions, {"--alpha", "--out-pressed", Out})).Status, 0);
  ASSERT_EQ(RunTool(With(ClearOptions, {"--out-pressed", Plain})).Status, 0);
  const TPngAlpha Alpha = ReadPngAlpha(Out);
  EXPECT_TRUE(Alpha.HasAlpha);
  // Without --alpha the PNG carries no alpha channel at all.
  EXPECT_FALSE(ReadPngAlpha(Plain).HasAlpha);
  // One alpha byte per pixel in row order, so pixel (X, Y) is at index Y * 59 + X.
  ASSERT_EQ(Alpha.Alpha.size(), size_t(59 * 25));
  const std::unique_ptr<TBitmap> Mask = PaintMask(59, 25);
  for (int Y = 0; Y < 25; ++Y)
    for (int X = 0; X < 59; ++X)
      ASSERT_EQ(Alpha.Alpha[size_t(Y * 59 + X)], Mask->Surface().Pixel(X, Y) == 0 ? 255 : 0) << X << "," << Y;
  // The colour channels hold the raw pressed image, unmasked.
  EXPECT_EQ(Alpha.Colors.Pixels(), ClearButton()->ImageIn().Surface().Pixels());
  // Zoomed, every pixel and its alpha become a square.
  ASSERT_EQ(RunTool(With(ClearOptions, {"--alpha", "--zoom", "3", "--out-pressed", Out})).Status, 0);
  const TPngAlpha LargeAlpha = ReadPngAlpha(Out);
  const TSurface& Large = LargeAlpha.Colors;
  const auto Button = ClearButton();
  ASSERT_EQ(Large.Width(), 59 * 3);
  ASSERT_EQ(LargeAlpha.Alpha.size(), size_t(59 * 3 * 25 * 3));
  for (int Y = 0; Y < 75; ++Y)
    for (int X = 0; X < 177; ++X) {
      // A zoom of 3 turns 59x25 into 177x75, and output pixel (X, Y) comes from source pixel (X /
      // 3, Y / 3); (5, 7) reads (1, 2).
      ASSERT_EQ(Large.Pixel(X, Y), Button->ImageIn().Surface().Pixel(X / 3, Y / 3));
      // The alpha is zoomed the same way, reusing the unzoomed alpha read above as the source.
      ASSERT_EQ(LargeAlpha.Alpha[size_t(Y * 177 + X)], Alpha.Alpha[size_t(Y / 3 * 59 + X / 3)]);
    }
  // --alpha with a .bmp output or with --backdrop is a usage error: status 2, and the message
  // contains the paired text.
  for (const auto& [Args, Named] :
       {std::pair{std::vector<std::string>{"--out-released", TempFile("a.bmp")}, "needs PNG"},
        std::pair{std::vector<std::string>{"--out-released", Out, "--backdrop", "clRed"}, "--backdrop"}}) {
    std::vector<std::string> Line = {"--size", "25x25", "--alpha"};
    Line.insert(Line.end(), Args.begin(), Args.end());
    const TCommandRun R = RunTool(Line);
    EXPECT_EQ(R.Status, 2);
    EXPECT_NE(R.Err.find(Named), std::string::npos) << R.Err;
  }
  std::filesystem::remove(Out);
  std::filesystem::remove(Plain);
}

// Colours as people who draw write them: #rrggbb is red, green, blue in that order.
TEST(KalotRender, WebColoursAreTheSameColours) {
  const std::string Web = TempFile("web.bmp"), Named = TempFile("named.bmp");
  ASSERT_EQ(RunTool({"--size", "25x25", "--color-dark", "#008080", "--font-color", "#FF0000", "--caption", "x",
                     "--out-released", Web})
                .Status,
            0);
  ASSERT_EQ(RunTool({"--size", "25x25", "--color-dark", "clTeal", "--font-color", "clRed", "--caption", "x",
                     "--out-released", Named})
                .Status,
            0);
  // #008080 and #FF0000 must give the same bytes as clTeal and clRed, which pins the #rrggbb order
  // to red, green, blue.
  EXPECT_EQ(ReadWholeFile(Web), ReadWholeFile(Named));
  // A bad colour lists what would do.
  const TCommandRun R = RunTool({"--size", "25x25", "--out-released", Web, "--color-dark", "teal"});
  EXPECT_EQ(R.Status, 2);
  // The message quotes the rejected value and names the accepted forms, both #rrggbb and cl names.
  for (const char* Expected : {"'teal'", "#rrggbb", "clTeal", "clBtnFace", "clWhite"})
    EXPECT_NE(R.Err.find(Expected), std::string::npos) << Expected << " in " << R.Err;
  // Five digits, seven digits and a non-hex digit are each rejected with status 2.
  for (const char* Bad : {"#00808", "#0080800", "#00808g"})
    EXPECT_EQ(RunTool({"--size", "25x25", "--out-released", Web, "--color-dark", Bad}).Status, 2) << Bad;
  std::filesystem::remove(Web);
  std::filesystem::remove(Named);
}

// "-" is standard output; --format names the format where the name does not.
TEST(KalotRender, StandardOutputAndFormatOption) {
  const std::string File = TempFile("file.png"), Bmp = TempFile("named.bmp");
  ASSERT_EQ(RunTool(With(ClearOptions, {"--out-released", File})).Status, 0);
  const TCommandRun ToStdout = RunTool(With(ClearOptions, {"--out-released", "-"}));
  ASSERT_EQ(ToStdout.Status, 0) << ToStdout.Err;
  // With no --format and no extension to read, standard output gets PNG, byte for byte the file
  // written above.
  EXPECT_EQ(ToStdout.Out, ReadWholeFile(File)) << "PNG by default";
  const TCommandRun AsBmp = RunTool(With(ClearOptions, {"--out-pressed", "-", "--format", "bmp"}));
  ASSERT_EQ(AsBmp.Status, 0) << AsBmp.Err;
  EXPECT_EQ(AsBmp.Out, Saved(ClearButton()->ImageIn()));
  // A path with no extension needs --format; with it the file matches the bytes sent to standard
  // output.
  const std::string NoExtension = TempFile("image");
  ASSERT_EQ(RunTool(With(ClearOptions, {"--out-pressed", NoExtension, "--format", "bmp"})).Status, 0);
  EXPECT_EQ(ReadWholeFile(NoExtension), AsBmp.Out);
  const TCommandRun Unnamed = RunTool(With(ClearOptions, {"--out-pressed", NoExtension}));
  // Without --format the tool cannot tell the format from the name, which is a usage error naming
  // --format.
  EXPECT_EQ(Unnamed.Status, 2);
  EXPECT_NE(Unnamed.Err.find("--format"), std::string::npos) << Unnamed.Err;
  // A format name the tool does not write is a usage error too.
  EXPECT_EQ(RunTool(With(ClearOptions, {"--out-pressed", "-", "--format", "gif"})).Status, 2);
  std::filesystem::remove(File);
  std::filesystem::remove(Bmp);
  std::filesystem::remove(NoExtension);
}

// Every case must fail with status 2, name the offending option or word, print exactly one line to
// standard error and write no output file.
TEST(KalotRender, BadOptionsExitWithStatus2NamingTheOption) {
  const std::string Out = TempFile("bad.bmp");
  struct TCase {
    std::vector<std::string> Args;
    const char* Named;
  };
  const TCase Cases[] = {
      {{"--size", "25x25", "--out-released", Out, "--frobnicate"}, "--frobnicate"},
      {{"--size", "25x25", "--out-released", Out, "stray"}, "stray"},
      {{"--out-released", Out, "--size"}, "--size"},
      {{"--size", "25", "--out-released", Out}, "--size"},
      {{"--size", "0x25", "--out-released", Out}, "--size"},
      {{"--size", "25x-4", "--out-released", Out}, "--size"},
      {{"--size", "100000x25", "--out-released", Out}, "--size"},
      {{"--out-released", Out}, "--size"},
      {{"--size", "25x25"}, "--out-released"},
      {{"--size", "25x25", "--out-released", "x.gif"}, "--out-released"},
      {{"--size", "25x25", "--out-released", Out, "--color-dark", "clTealish"}, "--color-dark"},
      {{"--size", "25x25", "--out-released", Out, "--color-bright", "0xZZ"}, "--color-bright"},
      {{"--size", "25x25", "--out-released", Out, "--border-color", ""}, "--border-color"},
      {{"--size", "25x25", "--out-released", Out, "--backdrop", "12abc"}, "--backdrop"},
      // Neither an RGB value nor a system colour.
      {{"--size", "25x25", "--out-released", Out, "--color-dark", "0x1000000"}, "--color-dark"},
      {{"--size", "25x25", "--out-released", Out, "--font-color", "0x80000100"}, "--font-color"},
      {{"--size", "25x25", "--out-released", Out, "--backdrop", "clNone"}, "--backdrop"},
      {{"--size", "25x25", "--out-released", Out, "--bevel-outer", "sunken"}, "--bevel-outer"},
      {{"--size", "25x25", "--out-released", Out, "--bevel-inner", "Raised"}, "--bevel-inner"},
      {{"--size", "25x25", "--out-released", Out, "--bevel-width", "0"}, "--bevel-width"},
      {{"--size", "25x25", "--out-released", Out, "--bevel-width", "2x"}, "--bevel-width"},
      {{"--size", "25x25", "--out-released", Out, "--border", "double"}, "--border"},
      {{"--size", "25x25", "--out-released", Out, "--font-height", "many"}, "--font-height"},
      {{"--size", "25x25", "--out-released", Out, "--font-height", "99999999999"}, "--font-height"},
      {{"--size", "25x25", "--out-released", Out, "--font-style", "bold,wavy"}, "--font-style"},
      {{"--size", "25x25", "--out-released", Out, "--font-color"}, "--font-color"},
      {{"--size", "25x25", "--out-released", Out, "--caption-direction", "rtl-ish"}, "--caption-direction"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Named);
    const TCommandRun R = RunTool(C.Args);
    EXPECT_EQ(R.Status, 2);
    EXPECT_NE(R.Err.find(C.Named), std::string::npos) << R.Err;
    // One newline in standard error means a single-line message, with no usage text dumped after
    // it.
    EXPECT_EQ(std::count(R.Err.begin(), R.Err.end(), '\n'), 1) << R.Err;
    // Out is never created by a failing case, so its existence after any case means a bad option
    // still wrote output.
    EXPECT_FALSE(std::filesystem::exists(Out));
  }

  // Help goes to standard output with status 0, and it lists the bevel choices.
  const TCommandRun Help = RunTool({"--help"});
  EXPECT_EQ(Help.Status, 0);
  EXPECT_NE(Help.Out.find("--bevel-outer none|lowered|raised"), std::string::npos);

  // System colours are colours.
  ASSERT_EQ(RunTool({"--size", "25x25", "--out-released", Out, "--color-dark", "clBtnFace", "--backdrop", "0x80000018"})
                .Status,
            0);
  std::filesystem::remove(Out);

  // A file that cannot be written is no usage error.
  const TCommandRun Unwritable = RunTool({"--size", "25x25", "--out-released", "/nonexistent-dir/x.png"});
  // Status 1 marks a failure to write, kept apart from status 2 for bad options; the message names
  // the path.
  EXPECT_EQ(Unwritable.Status, 1);
  EXPECT_NE(Unwritable.Err.find("/nonexistent-dir/x.png"), std::string::npos) << Unwritable.Err;
  // Nor is a folder in the output's place, and it is left as it was.
  const std::string Folder = TempFile("folder.png");
  // An empty folder stands where the output file would go.
  std::filesystem::create_directory(Folder);
  const TCommandRun OntoFolder = RunTool({"--size", "25x25", "--out-released", Folder});
  EXPECT_EQ(OntoFolder.Status, 1);
  EXPECT_NE(OntoFolder.Err.find("directory"), std::string::npos) << OntoFolder.Err;
  // The folder must still be empty afterwards, so the tool neither wrote into it nor replaced it.
  EXPECT_TRUE(std::filesystem::is_empty(Folder));
  std::filesystem::remove(Folder);
}
