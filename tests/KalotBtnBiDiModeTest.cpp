// The dome's caption in the direction its BiDiMode gives: the images built for it, rebuilt
// when it changes, and the mode stored only when set.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <kalot/KalotBtn.h>
#include <kalot/vcl/controls/ExtCtrls.h>
#include <kalot/vcl/controls/Forms.h>
#include <kalot/vcl/streaming/Filer.h>
#include <kalot/vcl/streaming/TextForm.h>

#include "support/KalotImagesPaths.h"
#include "support/MemoryApplication.h"

using namespace vcl;
using namespace kalot;
using kalot::paths::AllPaths;
using kalot::paths::TPath;
using text::TTextDirection;

namespace {

// Latin, Hebrew (shalom) and a number: laid out left to right the Latin comes first, right to
// left the number does, and the Hebrew reads from its right end either way.
const std::string Mixed = "abc \u05E9\u05DC\u05D5\u05DD 123";

// A white dome without rings, so that the caption's pixels are all that is not white.
TKalotLook WhiteLook(const std::string& Caption) {
  TKalotLook Look;
  Look.Width = 160;
  Look.Height = 40;
  Look.ColorDark = clWhite;
  Look.ColorBright = clWhite;
  Look.BevelOuter = kbNone;
  Look.Caption = Caption;
  Look.Font.SetName("Arial");
  Look.Font.SetHeight(-16);
  return Look;
}

// The pixels of the smallest rectangle that holds every pixel that is not white, row by row.
std::vector<uint32_t> Ink(const TBitmap& B) {
  const TSurface& S = B.Surface();
  const uint32_t White = ColorToRGB(clWhite);
  TRect Box{B.Width(), B.Height(), 0, 0};
  for (int Y = 0; Y < B.Height(); ++Y)
    for (int X = 0; X < B.Width(); ++X)
      if (S.Pixel(X, Y) != White)
        Box = {std::min(Box.Left, X), std::min(Box.Top, Y), std::max(Box.Right, X + 1), std::max(Box.Bottom, Y + 1)};
  std::vector<uint32_t> Pixels;
  for (int Y = Box.Top; Y < Box.Bottom; ++Y)
    for (int X = Box.Left; X < Box.Right; ++X) Pixels.push_back(S.Pixel(X, Y));
  return Pixels;
}

// The look's caption as a canvas draws it in a direction, black on white.
std::vector<uint32_t> CanvasInk(const TKalotLook& Look, TTextDirection Direction) {
  TBitmap B;
  B.SetSize(Look.Width, Look.Height);
  TCanvas& C = B.Canvas();
  C.Font.Assign(Look.Font);
  C.TextDirection = Direction;
  C.Brush.Style = bsClear;
  C.TextOut(4, 4, Look.Caption);
  return Ink(B);
}

std::vector<uint32_t> Pixels(const TBitmap& B) { return B.Surface().Pixels(); }

class KalotBtnBiDiModeTest : public testing::TestWithParam<TPath> {};

// Every builder draws the caption's ink in the order its direction gives, which differs for a
// mixed line; the pressed dome's caption is the released one's.
TEST_P(KalotBtnBiDiModeTest, AMixedCaptionReadsInTheLooksDirection) {
  std::vector<uint32_t> Drawn[2];
  for (const TTextDirection Direction : {TTextDirection::LeftToRight, TTextDirection::RightToLeft}) {
    TKalotLook Look = WhiteLook(Mixed);
    Look.CaptionDirection = Direction;
    TBitmap Out, In;
    ASSERT_TRUE(paths::BuildImagesBy(GetParam(), Look, Out, In));
    const std::vector<uint32_t> Expected = CanvasInk(Look, Direction);
    ASSERT_FALSE(Expected.empty());
    EXPECT_EQ(Ink(Out), Expected) << paths::PathName(GetParam());
    EXPECT_EQ(Ink(In), Expected) << paths::PathName(GetParam());
    Drawn[Direction == TTextDirection::RightToLeft] = Ink(Out);
  }
  EXPECT_NE(Drawn[0], Drawn[1]) << "the two directions drew the same ink";
}

INSTANTIATE_TEST_SUITE_P(Paths, KalotBtnBiDiModeTest, testing::ValuesIn(AllPaths),
                         [](const testing::TestParamInfo<TPath>& Info) {
                           return std::string(Info.param == TPath::Reference ? "Reference"
                                              : Info.param == TPath::Fast    ? "Fast"
                                                                             : "FastExact");
                         });

// A button given its look and, optionally, a mode.
std::unique_ptr<TKalotButton> Button(const std::string& Caption, std::optional<TBiDiMode> Mode) {
  auto B = std::make_unique<TKalotButton>(nullptr);
  B->SetLook(WhiteLook(Caption));
  if (Mode) B->SetBiDiMode(*Mode);
  return B;
}

std::vector<uint32_t> Built(TKalotLook Look, TTextDirection Direction) {
  Look.CaptionDirection = Direction;
  TBitmap Out, In;
  BuildImages(Look, Out, In);
  return Pixels(Out);
}

// Without a mode the caption reads as its first strong character says, as it always did: a
// Latin caption as with bdLeftToRight, a Hebrew one as with bdRightToLeft. Every right-to-left
// mode gives the right-to-left images (the caption is centred, so alignment plays no part).
TEST(KalotBtnBiDiMode, TheModeGivesTheCaptionsDirection) {
  struct TCase {
    std::string Caption;
    std::optional<TBiDiMode> Mode;
    TTextDirection Expected;
  };
  const std::string HebrewFirst = "\u05E9\u05DC\u05D5\u05DD abc 123";
  const TCase Cases[] = {
      {"OK 12", std::nullopt, TTextDirection::LeftToRight},
      {"OK 12", bdLeftToRight, TTextDirection::LeftToRight},
      {HebrewFirst, std::nullopt, TTextDirection::RightToLeft},
      {HebrewFirst, bdLeftToRight, TTextDirection::LeftToRight},
      {Mixed, bdRightToLeft, TTextDirection::RightToLeft},
      {Mixed, bdRightToLeftNoAlign, TTextDirection::RightToLeft},
      {Mixed, bdRightToLeftReadingOnly, TTextDirection::RightToLeft},
  };
  for (const TCase& C : Cases) {
    const auto B = Button(C.Caption, C.Mode);
    const std::string Name = C.Caption + " with mode " + (C.Mode ? BiDiModeInfo().Names[*C.Mode] : "(none)");
    EXPECT_EQ(B->Look().CaptionDirection, C.Mode ? C.Expected : TTextDirection::Auto) << Name;
    EXPECT_EQ(Pixels(B->ImageOut()), Built(WhiteLook(C.Caption), C.Expected)) << Name;
  }
  // Unset, the look's direction is the automatic one, which built today's images.
  const auto Latin = Button("OK 12", std::nullopt);
  EXPECT_EQ(Pixels(Latin->ImageOut()), Built(WhiteLook("OK 12"), TTextDirection::Auto));
}

// A change of mode rebuilds both images and paints them at once; the same mode again does
// nothing.
TEST(KalotBtnBiDiMode, ChangingTheModeRebuildsAndRepaints) {
  UseMemoryWindowSystem();
  TForm Form(nullptr);
  auto* B = new TKalotButton(&Form);
  B->SetParent(&Form);
  B->SetBounds(0, 0, 160, 40);
  TKalotLook Look = WhiteLook(Mixed);
  B->SetLook(Look);
  Form.Repaint();
  const std::vector<uint32_t> Before = Pixels(B->ImageOut());
  B->SetBiDiMode(bdRightToLeft);
  EXPECT_NE(Pixels(B->ImageOut()), Before);
  EXPECT_EQ(Pixels(B->ImageOut()), Built(Look, TTextDirection::RightToLeft));
  Look.CaptionDirection = TTextDirection::RightToLeft;
  TBitmap Out, In;
  BuildImages(Look, Out, In);
  EXPECT_EQ(Pixels(B->ImageIn()), Pixels(In));
  // Painted at once: the form's surface shows the new caption in the middle row band.
  const TSurface& S = Form.Surface();
  const TBitmap& Image = B->ImageOut();
  for (int Y = 12; Y < 28; ++Y)
    for (int X = 20; X < 140; ++X) ASSERT_EQ(S.Pixel(X, Y), Image.Surface().Pixel(X, Y)) << X << ", " << Y;
}

// A dome without a mode of its own builds its images for its parent's: again when the
// parent's mode changes or it moves to another parent, and not when it has its own mode.
TEST(KalotBtnBiDiMode, ADomeWithoutAModeBuildsForItsParentsMode) {
  UseMemoryWindowSystem();
  TForm Form(nullptr);
  const auto Dome = [&Form](std::optional<TBiDiMode> Mode) {
    auto* B = new TKalotButton(&Form);
    B->SetParent(&Form);
    B->SetLook(WhiteLook(Mixed));
    if (Mode) B->SetBiDiMode(*Mode);
    return B;
  };
  TKalotButton* Following = Dome(std::nullopt);
  TKalotButton* Own = Dome(bdLeftToRight);
  const std::vector<uint32_t> Auto = Built(WhiteLook(Mixed), TTextDirection::Auto);
  const std::vector<uint32_t> LeftToRight = Built(WhiteLook(Mixed), TTextDirection::LeftToRight);
  const std::vector<uint32_t> RightToLeft = Built(WhiteLook(Mixed), TTextDirection::RightToLeft);
  ASSERT_NE(LeftToRight, RightToLeft);
  EXPECT_EQ(Pixels(Following->ImageOut()), Auto);
  Form.SetBiDiMode(bdRightToLeftNoAlign);
  EXPECT_EQ(Pixels(Following->ImageOut()), RightToLeft);
  EXPECT_EQ(Pixels(Own->ImageOut()), LeftToRight);
  // A dome put on a panel that does not follow the form reads as its caption does.
  auto* Panel = new TPanel(&Form);
  Panel->SetParent(&Form);
  Panel->SetParentBiDiMode(false);
  Following->SetParent(Panel);
  EXPECT_EQ(Pixels(Following->ImageOut()), Auto);
  Panel->SetBiDiMode(bdRightToLeft);
  EXPECT_EQ(Pixels(Following->ImageOut()), RightToLeft);
  // Off, the dome no longer follows the panel.
  Following->SetParentBiDiMode(false);
  EXPECT_EQ(Pixels(Following->ImageOut()), Auto);
  EXPECT_EQ(Following->Look().CaptionDirection, TTextDirection::Auto);
}

// SetLook takes the look's direction as a mode that reads that way, keeping one that does,
// and leaves the mode as it is for an automatic direction.
TEST(KalotBtnBiDiMode, SetLookSetsAModeThatReadsItsWay) {
  struct TCase {
    std::optional<TBiDiMode> Before;
    TTextDirection Direction;
    std::optional<TBiDiMode> After;
  };
  const TCase Cases[] = {
      {std::nullopt, TTextDirection::Auto, std::nullopt},
      {bdRightToLeft, TTextDirection::Auto, bdRightToLeft},
      {std::nullopt, TTextDirection::RightToLeft, bdRightToLeft},
      {bdRightToLeftReadingOnly, TTextDirection::RightToLeft, bdRightToLeftReadingOnly},
      {bdRightToLeftNoAlign, TTextDirection::LeftToRight, bdLeftToRight},
      {std::nullopt, TTextDirection::LeftToRight, bdLeftToRight},
  };
  for (const TCase& C : Cases) {
    auto B = Button(Mixed, C.Before);
    TKalotLook Look = WhiteLook(Mixed);
    Look.CaptionDirection = C.Direction;
    B->SetLook(Look);
    const std::string Name = std::string(C.Before ? BiDiModeInfo().Names[*C.Before] : "(none)") + " given direction " +
                             std::to_string(int(C.Direction));
    EXPECT_EQ(B->BiDiModeSet(), C.After.has_value()) << Name;
    if (C.After) {
      EXPECT_EQ(B->BiDiMode(), *C.After) << Name;
    }
    EXPECT_EQ(Pixels(B->ImageOut()), Built(Look, B->Look().CaptionDirection)) << Name;
  }
}

// Only a mode that was set is stored; the stored images come back with it as they were.
TEST(KalotBtnBiDiMode, OnlyAModeThatWasSetIsStored) {
  UseMemoryWindowSystem();
  TForm Form(nullptr);
  Form.SetName("Form1");
  for (const char* Name : {"Plain", "Mirrored"}) {
    auto* B = new TKalotButton(&Form);
    B->SetName(Name);
    B->SetParent(&Form);
    B->SetBounds(0, 0, 160, 40);
    B->SetLook(WhiteLook(Mixed));
  }
  auto* Mirrored = static_cast<TKalotButton*>(Form.FindComponent("Mirrored"));
  Mirrored->SetBiDiMode(bdRightToLeftReadingOnly);
  TMemoryStream Binary, Text;
  TWriter(Binary).WriteRootComponent(Form);
  Binary.SetPosition(0);
  ObjectBinaryToText(Binary, Text);
  const std::string Written(Text.Bytes().begin(), Text.Bytes().end());
  size_t Count = 0;
  for (size_t At = Written.find("BiDiMode"); At != std::string::npos; At = Written.find("BiDiMode", At + 1)) ++Count;
  EXPECT_EQ(Count, 1u);
  EXPECT_NE(Written.find("    BiDiMode = bdRightToLeftReadingOnly\n"), std::string::npos);

  Binary.SetPosition(0);
  TForm Read(nullptr);
  TReader(Binary).ReadRootComponent(&Read);
  const auto* Plain = static_cast<TKalotButton*>(Read.FindComponent("Plain"));
  const auto* Back = static_cast<TKalotButton*>(Read.FindComponent("Mirrored"));
  EXPECT_FALSE(Plain->BiDiModeSet());
  EXPECT_TRUE(Back->BiDiModeSet());
  EXPECT_EQ(Back->BiDiMode(), bdRightToLeftReadingOnly);
  EXPECT_EQ(Pixels(Back->ImageOut()), Pixels(Mirrored->ImageOut()));
}

}  // namespace
