// BiDiMode: the direction a control's text reads in and the side it lines up at; without one,
// the text's own direction.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include <kalot/vcl/controls/Forms.h>
#include <kalot/vcl/controls/StdCtrls.h>
#include <kalot/vcl/streaming/Filer.h>
#include <kalot/vcl/streaming/TextForm.h>

#include "support/MemoryApplication.h"

using namespace vcl;

namespace {

const char* const Hebrew = "\u05E9\u05DC\u05D5\u05DD";  // shalom

struct TCase {
  const char* Text;
  std::optional<TBiDiMode> Mode;
  bool InkAtRight;  // a left-justified label lines up at the right
  bool ReadsRightToLeft;  // "!" after the text lies left of its first character
};

const TCase Cases[] = {
    {Hebrew, std::nullopt, true, true},         {Hebrew, bdLeftToRight, false, false},
    {"abc", std::nullopt, false, false},        {"abc", bdRightToLeft, true, true},
    {"abc", bdRightToLeftNoAlign, false, true}, {"abc", bdRightToLeftReadingOnly, false, true},
};

std::string Describe(const TCase& C) {
  return std::string(C.Text == Hebrew ? "Hebrew" : C.Text) + " in mode " +
         (C.Mode ? BiDiModeInfo().Names[*C.Mode] : std::string("(none)"));
}

// The leftmost and rightmost columns of a row band of the surface that differ from Back.
std::pair<int, int> InkColumns(const TSurface& S, const TRect& R, uint32_t Back) {
  int First = R.Right, Last = R.Left - 1;
  for (int Y = R.Top; Y < R.Bottom; ++Y)
    for (int X = R.Left; X < R.Right; ++X)
      if (S.Pixel(X, Y) != Back) {
        First = std::min(First, X);
        Last = std::max(Last, X);
      }
  return {First, Last};
}

TEST(BiDiModeTest, ALabelLinesUpAtTheSideItsModeSays) {
  UseMemoryWindowSystem();
  for (const TCase& C : Cases) {
    TForm Form(nullptr);
    Form.SetColor(clWhite);
    auto* Label = new TLabel(&Form);
    Label->SetParent(&Form);
    Label->SetAutoSize(false);
    Label->SetBounds(0, 0, 200, 20);
    Label->Font().SetName("Arial");
    Label->Font().SetHeight(-14);
    if (C.Mode) Label->SetBiDiMode(*C.Mode);
    Label->SetCaption(C.Text);
    Form.Repaint();
    const auto [First, Last] = InkColumns(Form.Surface(), Bounds(0, 0, 200, 20), ColorToRGB(clWhite));
    ASSERT_LE(First, Last) << Describe(C);
    if (C.InkAtRight) EXPECT_GT(First, 100) << Describe(C);
    else EXPECT_LT(Last, 100) << Describe(C);
  }
}

TEST(BiDiModeTest, AnEditReadsAndStartsAsItsModeSays) {
  UseMemoryWindowSystem();
  for (const TCase& C : Cases) {
    TForm Form(nullptr);
    auto* Edit = new TEdit(&Form);
    Edit->SetParent(&Form);
    Edit->SetBounds(0, 0, 200, 23);
    Edit->Font().SetName("Arial");
    if (C.Mode) Edit->SetBiDiMode(*C.Mode);
    Edit->SetText(std::string(C.Text) + "!");
    Form.Repaint();
    const TRect First = Edit->CharacterExtents(0), Mark = Edit->CharacterExtents(4 - (C.Text == Hebrew ? 0 : 1));
    EXPECT_EQ(Mark.Left < First.Left, C.ReadsRightToLeft) << Describe(C);
    const int Start = C.ReadsRightToLeft ? First.Right : First.Left;
    EXPECT_EQ(Start > 100, C.InkAtRight) << Describe(C);
  }
}

// A mode that was set is stored, whatever it is; one never set is not.
TEST(BiDiModeTest, OnlyAModeThatWasSetIsStored) {
  const std::string Text =
      "object Form1: TForm\n"
      "  BiDiMode = bdLeftToRight\n"
      "  object Label1: TLabel\n"
      "    BiDiMode = bdRightToLeftNoAlign\n"
      "    Caption = 'x'\n"
      "  end\n"
      "  object Edit1: TEdit\n"
      "    TabOrder = 0\n"
      "  end\n"
      "end\n";
  TMemoryStream In, Binary, Written, Out;
  In.WriteBuffer(Text.data(), int64_t(Text.size()));
  In.SetPosition(0);
  ObjectTextToBinary(In, Binary);
  Binary.SetPosition(0);
  TForm Form(nullptr);
  TReader(Binary).ReadRootComponent(&Form);
  EXPECT_TRUE(Form.BiDiModeSet());
  EXPECT_FALSE(static_cast<TEdit*>(Form.FindComponent("Edit1"))->BiDiModeSet());
  TWriter(Written).WriteRootComponent(Form);
  Written.SetPosition(0);
  ObjectBinaryToText(Written, Out);
  const std::string Back(Out.Bytes().begin(), Out.Bytes().end());
  EXPECT_NE(Back.find("  BiDiMode = bdLeftToRight\n"), std::string::npos) << Back;
  EXPECT_NE(Back.find("    BiDiMode = bdRightToLeftNoAlign\n"), std::string::npos) << Back;
  size_t Count = 0;
  for (size_t At = Back.find("BiDiMode"); At != std::string::npos; At = Back.find("BiDiMode", At + 1)) ++Count;
  EXPECT_EQ(Count, 2u) << Back;
}

}  // namespace
