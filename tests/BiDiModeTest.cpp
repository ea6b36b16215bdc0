// BiDiMode: the direction a control's text reads in and the side it lines up at; without one,
// the text's own direction.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include <kalot/vcl/controls/ExtCtrls.h>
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

// Reads a form from its text.
void ReadText(const std::string& Text, TForm& Form) {
  TMemoryStream In, Binary;
  In.WriteBuffer(Text.data(), int64_t(Text.size()));
  In.SetPosition(0);
  ObjectTextToBinary(In, Binary);
  Binary.SetPosition(0);
  TReader(Binary).ReadRootComponent(&Form);
}

// The text a form is written as.
std::string WrittenText(TForm& Form) {
  TMemoryStream Binary, Out;
  TWriter(Binary).WriteRootComponent(Form);
  Binary.SetPosition(0);
  ObjectBinaryToText(Binary, Out);
  return std::string(Out.Bytes().begin(), Out.Bytes().end());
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
  TForm Form(nullptr);
  ReadText(Text, Form);
  EXPECT_TRUE(Form.BiDiModeSet());
  EXPECT_FALSE(static_cast<TEdit*>(Form.FindComponent("Edit1"))->BiDiModeSet());
  const std::string Back = WrittenText(Form);
  EXPECT_NE(Back.find("  BiDiMode = bdLeftToRight\n"), std::string::npos) << Back;
  EXPECT_NE(Back.find("    BiDiMode = bdRightToLeftNoAlign\n"), std::string::npos) << Back;
  size_t Count = 0;
  for (size_t At = Back.find("BiDiMode"); At != std::string::npos; At = Back.find("BiDiMode", At + 1)) ++Count;
  EXPECT_EQ(Count, 2u) << Back;
}

// A control without a mode of its own reads as its parent does, down the tree, unless
// ParentBiDiMode is off; one with its own mode keeps it.
TEST(BiDiModeTest, AControlWithoutAModeFollowsItsParent) {
  using D = text::TTextDirection;
  struct TChainCase {
    std::optional<TBiDiMode> FormMode, PanelMode;
    bool PanelFollows, LabelFollows;
    std::optional<TBiDiMode> LabelMode;
    D Expected;
    bool AlignsRight;  // for text that reads left to right
  };
  const TChainCase Cases[] = {
      {std::nullopt, std::nullopt, true, true, std::nullopt, D::Auto, false},
      {bdRightToLeft, std::nullopt, true, true, std::nullopt, D::RightToLeft, true},
      {bdRightToLeftNoAlign, std::nullopt, true, true, std::nullopt, D::RightToLeft, false},
      {bdRightToLeft, bdLeftToRight, true, true, std::nullopt, D::LeftToRight, false},
      {bdRightToLeft, std::nullopt, false, true, std::nullopt, D::Auto, false},
      {bdRightToLeft, std::nullopt, true, false, std::nullopt, D::Auto, false},
      {bdRightToLeft, std::nullopt, true, false, bdLeftToRight, D::LeftToRight, false},
      {std::nullopt, bdRightToLeftReadingOnly, true, true, std::nullopt, D::RightToLeft, false},
  };
  for (size_t I = 0; I < std::size(Cases); ++I) {
    const TChainCase& C = Cases[I];
    TForm Form(nullptr);
    auto* Panel = new TPanel(&Form);
    Panel->SetParent(&Form);
    auto* Label = new TLabel(&Form);
    Label->SetParent(Panel);
    // Set in an order that has the children in place before and after the modes.
    if (C.FormMode) Form.SetBiDiMode(*C.FormMode);
    Panel->SetParentBiDiMode(C.PanelFollows);
    if (C.PanelMode) Panel->SetBiDiMode(*C.PanelMode);
    if (C.LabelMode) Label->SetBiDiMode(*C.LabelMode);
    Label->SetParentBiDiMode(C.LabelFollows);
    EXPECT_EQ(Label->TextDirection(), C.Expected) << "case " << I;
    EXPECT_EQ(Label->AlignsRight(false), C.AlignsRight) << "case " << I;
    EXPECT_EQ(Label->BiDiModeSet(), C.LabelMode.has_value()) << "case " << I;
  }
}

// A change of the parent's mode, or of the parent, reaches the children that follow it: a
// label under a form that turns right to left lines up at the right, and back on a new parent.
TEST(BiDiModeTest, TheParentsChangeReachesTheChildrenThatFollowIt) {
  UseMemoryWindowSystem();
  TForm Form(nullptr);
  Form.SetColor(clWhite);
  auto* Panel = new TPanel(&Form);
  Panel->SetParent(&Form);
  Panel->SetBounds(0, 0, 200, 40);
  Panel->SetBevelOuter(bvNone);
  Panel->SetColor(clWhite);
  auto* Label = new TLabel(&Form);
  Label->SetParent(Panel);
  Label->SetAutoSize(false);
  Label->SetBounds(0, 0, 200, 20);
  Label->Font().SetName("Arial");
  Label->SetCaption("abc");
  const auto InkFirst = [&] {
    Form.Repaint();
    return InkColumns(Form.Surface(), Bounds(0, 0, 200, 20), ColorToRGB(clWhite)).first;
  };
  EXPECT_LT(InkFirst(), 100);
  Form.SetBiDiMode(bdRightToLeft);
  EXPECT_GT(InkFirst(), 100);
  auto* Other = new TPanel(&Form);
  Other->SetParent(&Form);
  Other->SetParentBiDiMode(false);
  Other->SetBounds(0, 0, 200, 40);
  Other->SetBevelOuter(bvNone);
  Other->SetColor(clWhite);
  Label->SetParent(Other);
  EXPECT_LT(InkFirst(), 100);
}

// ParentBiDiMode is stored only when off, and a mode that children follow is stored once, on
// the control that has it: such a form reads and writes back byte for byte.
TEST(BiDiModeTest, AFollowedModeIsStoredOnceAndParentBiDiModeOnlyWhenOff) {
  const std::string Text =
      "object Form1: TForm\n"
      "  Left = 0\n"
      "  Top = 0\n"
      "  BiDiMode = bdRightToLeft\n"
      "  ClientHeight = 240\n"
      "  ClientWidth = 320\n"
      "  Font.Charset = DEFAULT_CHARSET\n"
      "  Font.Color = clWindowText\n"
      "  Font.Height = -11\n"
      "  Font.Name = 'MS Sans Serif'\n"
      "  Font.Style = []\n"
      "  PixelsPerInch = 96\n"
      "  TextHeight = 13\n"
      "  object Panel1: TPanel\n"
      "    Left = 0\n"
      "    Top = 0\n"
      "    Width = 185\n"
      "    Height = 41\n"
      "    TabOrder = 0\n"
      "    object Label1: TLabel\n"
      "      Left = 0\n"
      "      Top = 0\n"
      "      Width = 6\n"
      "      Height = 13\n"
      "      Caption = 'x'\n"
      "    end\n"
      "    object Label2: TLabel\n"
      "      Left = 0\n"
      "      Top = 0\n"
      "      Width = 6\n"
      "      Height = 13\n"
      "      Caption = 'y'\n"
      "      ParentBiDiMode = False\n"
      "    end\n"
      "  end\n"
      "end\n";
  TForm Form(nullptr);
  ReadText(Text, Form);
  const auto* Label1 = static_cast<TLabel*>(Form.FindComponent("Label1"));
  const auto* Label2 = static_cast<TLabel*>(Form.FindComponent("Label2"));
  EXPECT_EQ(Label1->TextDirection(), text::TTextDirection::RightToLeft);
  EXPECT_FALSE(Label1->BiDiModeSet());
  EXPECT_FALSE(Label2->ParentBiDiMode());
  EXPECT_EQ(Label2->TextDirection(), text::TTextDirection::Auto);
  EXPECT_EQ(WrittenText(Form), Text);
}

}  // namespace
