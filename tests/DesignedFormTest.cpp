// What form designers store on forms and controls: read, honoured where it shows, and written
// back as it was.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include <kalot/KalotBtn.h>
#include <kalot/vcl/controls/ExtCtrls.h>
#include <kalot/vcl/controls/Forms.h>
#include <kalot/vcl/controls/StdCtrls.h>
#include <kalot/vcl/streaming/Filer.h>
#include <kalot/vcl/streaming/TextForm.h>

#include "support/MemoryApplication.h"

using namespace vcl;

namespace {

// The text is copied into a memory stream that is rewound, so readers start at its first byte.
TMemoryStream StreamOfText(const std::string& Text) {
  TMemoryStream S;
  S.WriteBuffer(Text.data(), int64_t(Text.size()));
  S.SetPosition(0);
  return S;
}

// The text form is converted to binary and then read into Form. Keeping unbound methods lets
// OnClick = FormClick and PanelClick be read although this test binds no such methods, and the
// round trip below expects them written back.
void ReadText(const std::string& Text, TForm& Form) {
  TMemoryStream In = StreamOfText(Text), Binary;
  ObjectTextToBinary(In, Binary);
  Binary.SetPosition(0);
  TReader Reader(Binary);
  Reader.SetKeepUnboundMethods(true);
  Reader.ReadRootComponent(&Form);
}

// The form is written to binary and converted to text, and those bytes are returned for comparison
// with the source text.
std::string WriteText(TForm& Form) {
  TMemoryStream Binary, Out;
  TWriter(Binary).WriteRootComponent(Form);
  Binary.SetPosition(0);
  ObjectBinaryToText(Binary, Out);
  return std::string(Out.Bytes().begin(), Out.Bytes().end());
}

// A form as a designer stores it, with the properties every designer writes.
const char* const DesignedForm = R"(object Form1: TForm
  Left = 192
  Top = 107
  ActiveControl = Edit1
  BorderIcons = [biSystemMenu, biMinimize]
  Caption = 'Designed'
  ClientHeight = 120
  ClientWidth = 200
  Color = clSkyBlue
  Constraints.MinWidth = 150
  Enabled = False
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  FormStyle = fsStayOnTop
  OldCreateOrder = True
  Position = poScreenCenter
  Visible = True
  OnClick = FormClick
  DesignSize = (
    200
    120)
  PixelsPerInch = 96
  TextHeight = 13
  object Label1: TLabel
    Left = 8
    Top = 8
    Width = 26
    Height = 13
    Cursor = crHelp
    Caption = 'Label'
    Color = cl3DLight
    Enabled = False
    ParentColor = False
  end
  object Panel1: TPanel
    Left = 8
    Top = 30
    Width = 184
    Height = 50
    Cursor = crHandPoint
    Anchors = [akLeft, akTop, akRight, akBottom]
    Color = clMoneyGreen
    Constraints.MaxHeight = 60
    TabOrder = 0
    OnClick = PanelClick
    DesignSize = (
      184
      50)
    object Edit1: TEdit
      Left = 0
      Top = 0
      Width = 100
      Height = 50
      Cursor = crIBeam
      Align = alLeft
      Anchors = [akTop, akRight]
      PasswordChar = '*'
      TabOrder = 0
      Text = 'secret'
    end
  end
  object Timer1: TTimer
    Interval = 500
    Left = 8
    Top = 96
  end
end
)";

// The comparison is made both as text and as binary, so the round trip must keep the text layout
// and the binary encoding unchanged.
TEST(DesignedFormTest, WhatDesignersStoreIsReadAndWrittenBackUnchanged) {
  TForm Form(nullptr);
  ReadText(DesignedForm, Form);
  EXPECT_EQ(WriteText(Form), DesignedForm);
  TMemoryStream In = StreamOfText(DesignedForm), Designed, Written;
  ObjectTextToBinary(In, Designed);
  TWriter(Written).WriteRootComponent(Form);
  EXPECT_EQ(Written.Bytes(), Designed.Bytes());
  EXPECT_EQ(static_cast<TPanel*>(Form.FindComponent("Panel1"))->DesignSize(), (std::vector<int>{184, 50}));
}

// A list of integers takes integers of any width and nothing else, each of 32 bits.
TEST(DesignedFormTest, AListOfIntegersRefusesOtherValues) {
  // The cases are a single integer where a list is needed, a string as the second item, and 2 to
  // the 32nd, one past what 32 bits can hold unsigned.
  const struct {
    const char* Value;
    const char* Message;
  } Cases[] = {
      {"5", "List of integers expected for DesignSize, found the integer 5"},
      {"(\n    1\n    'a')", "Integer expected for DesignSize, found a string 'a' as item 2 of the list"},
      {"(\n    4294967296)", "Integer of 32 bits expected for DesignSize, found 4294967296, which is out of range"},
  };
  for (const auto& C : Cases) {
    TForm Form(nullptr);
    // Each case builds a minimal form whose only property is DesignSize.
    const std::string Text = std::string("object Form1: TForm\n  DesignSize = ") + C.Value + "\nend\n";
    try {
      ReadText(Text, Form);
      ADD_FAILURE() << C.Value << " was read";
    } catch (const EReadError& E) {
      EXPECT_NE(std::string(E.what()).find(C.Message), std::string::npos) << E.what();
    }
  }
  TForm Form(nullptr);
  // -70000 needs more than 16 bits but fits in 32, so it is accepted, and a list of three items is
  // allowed.
  ReadText("object Form1: TForm\n  DesignSize = (\n    -70000\n    0\n    300)\nend\n", Form);
  EXPECT_EQ(Form.DesignSize(), (std::vector<int>{-70000, 0, 300}));
}

TEST(DesignedFormTest, StoredSettingsTakeEffect) {
  TMemoryWindowSystem* System = UseMemoryWindowSystem();
  TForm Form(nullptr);
  ReadText(DesignedForm, Form);
  auto* Edit = static_cast<TEdit*>(Form.FindComponent("Edit1"));
  auto* Panel = static_cast<TPanel*>(Form.FindComponent("Panel1"));
  auto* Label = static_cast<TLabel*>(Form.FindComponent("Label1"));
  EXPECT_EQ(Label->Color(), cl3DLight);
  EXPECT_EQ(ColorToRGB(cl3DLight), 0xC0C0C0u);
  EXPECT_EQ(Panel->Constraints().MaxHeight(), 60);
  EXPECT_EQ(Edit->Text(), "secret");
  // The stored form has Enabled = False. It is enabled before showing, and then the stored
  // ActiveControl is the one reported.
  Form.SetEnabled(true);
  Form.Show();
  EXPECT_EQ(Form.ActiveControl(), Edit);
  // Position = poScreenCenter reaches the window system as CentreOnScreen in the first window's
  // parameters.
  EXPECT_TRUE(System->Window(0)->Params().CentreOnScreen);
  Form.Hide();
}

// A control keeps its distances to the edges it is anchored to when its parent is resized;
// without anchors in a direction it keeps its place relative to the centre. Scaling moves
// nothing by anchors: every control scales itself.
TEST(DesignedFormTest, AnchoredControlsFollowTheirParentsEdges) {
  // The parent grows by 60 by 40. Right and bottom: 20+60=80 and 10+40=50. All four: 50+60=110
  // wide and 30+40=70 high. None: the panel moves by half the growth, 20+30=50 and 10+20=30.
  const struct {
    const char* Name;
    TAnchors Anchors;
    TRect After;  // when the parent grows from 200x100 to 260x140
  } Cases[] = {
      {"left top", DefaultAnchors, Bounds(20, 10, 50, 30)},
      {"right bottom", AnchorSet(akRight) | AnchorSet(akBottom), Bounds(80, 50, 50, 30)},
      {"all four", AnchorSet(akLeft) | AnchorSet(akTop) | AnchorSet(akRight) | AnchorSet(akBottom),
       Bounds(20, 10, 110, 70)},
      {"none", 0, Bounds(50, 30, 50, 30)},
  };
  for (const auto& C : Cases) {
    TForm Form(nullptr);
    Form.SetBounds(0, 0, 200, 100);
    auto* Panel = new TPanel(&Form);
    Panel->SetParent(&Form);
    Panel->SetBounds(20, 10, 50, 30);
    Panel->SetAnchors(C.Anchors);
    Form.SetBounds(0, 0, 260, 140);
    EXPECT_EQ(Panel->BoundsRect(), C.After) << C.Name;
    // ChangeScale(2, 1) doubles every bound with no anchor adjustment added.
    Form.ChangeScale(2, 1);
    EXPECT_EQ(Panel->BoundsRect(), Bounds(2 * C.After.Left, 2 * C.After.Top, 2 * C.After.Width(), 2 * C.After.Height()))
        << C.Name;
  }
}

TEST(DesignedFormTest, ConstraintsLimitTheSizeAndScaleWithTheControl) {
  TForm Form(nullptr);
  auto* Panel = new TPanel(&Form);
  Panel->SetParent(&Form);
  Panel->Constraints().SetMinWidth(40);
  Panel->Constraints().SetMaxHeight(30);
  // The minimum width of 40 and maximum height of 30 clamp 10 by 100 to 40 by 30.
  Panel->SetBounds(0, 0, 10, 100);
  EXPECT_EQ(Panel->BoundsRect(), Bounds(0, 0, 40, 30));
  Panel->Constraints().SetMinWidth(50);  // a new limit applies at once
  EXPECT_EQ(Panel->Width(), 50);
  // Scaling by 2 doubles the limit as well, 30 to 60, and the bounds go from 50 by 30 to 100 by
  // 60.
  Form.ChangeScale(2, 1);
  EXPECT_EQ(Panel->Constraints().MaxHeight(), 60);
  EXPECT_EQ(Panel->BoundsRect(), Bounds(0, 0, 100, 60));
}

// The pointer takes the shape of the control under it, or of the nearest parent that has one.
TEST(DesignedFormTest, TheWindowShowsTheCursorOfTheControlUnderThePointer) {
  TMemoryWindowSystem* System = UseMemoryWindowSystem();
  TForm Form(nullptr);
  Form.SetBounds(0, 0, 200, 100);
  auto* Panel = new TPanel(&Form);
  Panel->SetParent(&Form);
  Panel->SetBounds(0, 0, 100, 100);
  Panel->SetCursor(crHandPoint);
  auto* Inner = new TPanel(&Form);
  Inner->SetParent(Panel);
  Inner->SetBounds(0, 0, 20, 20);
  Form.Show();
  const struct {
    int X, Y;
    TCursor Shape;
  } Moves[] = {{50, 50, crHandPoint}, {10, 10, crHandPoint}, {150, 50, crDefault}};
  // (50,50) is over Panel, and (10,10) is over Inner, which has no cursor of its own and so shows
  // Panel's. (150,50) is over the bare form and gets crDefault.
  for (const auto& M : Moves) {
    Form.DispatchMouseMove(0, M.X, M.Y);
    EXPECT_EQ(System->Window(0)->Cursor(), M.Shape) << M.X;
  }
  Form.Hide();
}

TEST(DesignedFormTest, StandardCursorAndColourNamesAreKnown) {
  for (const char* Name : {"crHandPoint", "crSizeAll", "crIBeam", "crHourGlass", "crDefault"}) {
    // Each standard name must map to a value, and that value must map back to the same name.
    const std::optional<int64_t> Value = CursorIdentMap().FromIdent(Name);
    ASSERT_TRUE(Value) << Name;
    EXPECT_EQ(CursorIdentMap().ToIdent(*Value), Name);
  }
  const struct {
    const char* Name;
    TColor RGB;
  } Colours[] = {{"clSkyBlue", 0xF0CAA6},     {"clMoneyGreen", 0xC0DCC0},
                 {"clCream", 0xF0FBFF},       {"clMedGray", 0xA4A0A0},
                 {"cl3DDkShadow", 0x000000},  {"clBackground", 0x808000},
                 {"clCaptionText", 0xFFFFFF}, {"clHotLight", 0x800000},
                 {"clMenuBar", 0xC0C0C0},     {"clGradientActiveCaption", 0xD08410}};
  // Each name must survive a round trip through its value and resolve to the RGB value listed.
  for (const auto& C : Colours) {
    const std::optional<TColor> Value = IdentToColor(C.Name);
    ASSERT_TRUE(Value) << C.Name;
    EXPECT_EQ(ColorToIdent(*Value), C.Name);
    EXPECT_EQ(ColorToRGB(*Value), C.RGB) << C.Name;
  }
  // Where two names share a value, the older one is written.
  EXPECT_EQ(ColorToIdent(clLtGray), "clSilver");
}

// A handler may free the control that fires it; its own captures live until it returns.
TEST(DesignedFormTest, AHandlerMayFreeItsOwnControl) {
  TForm Form(nullptr);
  Form.SetBounds(0, 0, 200, 100);
  std::string Seen;
  auto* Panel = new TPanel(&Form);
  Panel->SetParent(&Form);
  Panel->SetBounds(0, 0, 50, 50);
  // The handler reads its captured Text after deleting Sender, which works only if the closure
  // outlives the deletion of its control.
  Panel->OnClick = [&Seen, Text = std::string(64, 'p')](TObject* Sender) {
    delete Sender;
    Seen += Text.substr(0, 1);
  };
  auto* Button = new TButton(&Form);
  Button->SetParent(&Form);
  Button->SetBounds(100, 0, 50, 50);
  Button->OnClick = [&Seen, Text = std::string(64, 'b')](TObject* Sender) {
    delete Sender;
    Seen += Text.substr(0, 1);
  };
  auto* Dome = new kalot::TKalotButton(&Form);
  Dome->SetParent(&Form);
  Dome->SetBounds(0, 60, 40, 40);
  Dome->OnClick = [&Seen, Text = std::string(64, 'd')](TObject* Sender) {
    delete Sender;
    Seen += Text.substr(0, 1);
  };
  Form.OnClick = [&Seen](TObject*) { Seen += "f"; };
  // The clicks land on the panel, the button, the Dome, and then bare form, where Form.OnClick
  // fires, giving "pbdf".
  for (const TPoint P : {TPoint{10, 10}, TPoint{110, 10}, TPoint{20, 80}, TPoint{170, 10}}) {
    Form.DispatchMouseDown(mbLeft, 0, P.X, P.Y);
    Form.DispatchMouseUp(mbLeft, 0, P.X, P.Y);
  }
  EXPECT_EQ(Seen, "pbdf");
  // All three controls freed themselves, and each left the form's child list.
  EXPECT_EQ(Form.ControlCount(), 0);
}

TEST(DesignedFormTest, APasswordFieldShowsItsMaskCharacterOnly) {
  TForm Form(nullptr);
  Form.SetBounds(0, 0, 200, 50);
  auto* Plain = new TEdit(&Form);
  Plain->SetParent(&Form);
  Plain->SetBounds(0, 0, 100, 21);
  // Plain shows four literal asterisks, which Masked must match pixel for pixel.
  Plain->SetText("****");
  auto* Masked = new TEdit(&Form);
  Masked->SetParent(&Form);
  Masked->SetBounds(100, 0, 100, 21);
  Masked->SetText("wörd");
  // Only the first character of the mask string is kept. Masking goes by character, not byte:
  // "wörd" has four characters but more bytes in UTF-8, and it paints like four asterisks.
  Masked->SetPasswordChar("*x");
  EXPECT_EQ(Masked->PasswordChar(), "*");
  Form.Repaint();
  const TSurface& S = Form.Surface();
  for (int Y = 0; Y < 21; ++Y)
    for (int X = 0; X < 100; ++X) ASSERT_EQ(S.Pixel(X, Y), S.Pixel(X + 100, Y)) << X << "," << Y;
  // Masking changes only the painting, and Text keeps the real content.
  EXPECT_EQ(Masked->Text(), "wörd");
}

TEST(DesignedFormTest, FontStylesCannotBeGivenTheWrongWay) {
  // A bare int does not convert to TFontStyles, so a number cannot be passed where a style set is
  // expected.
  static_assert(!std::is_convertible_v<int, TFontStyles>);
  TFont Font;
  Font.SetStyle(fsItalic);
  EXPECT_TRUE(Font.Style().Contains(fsItalic));
  EXPECT_FALSE(Font.Style().Contains(fsBold));
  // SetStyle replaces the set rather than adding to it, so italic is gone afterwards.
  Font.SetStyle(fsBold);
  EXPECT_EQ(Font.Style(), TFontStyles(fsBold));
  Font.SetStyle(fsBold | fsUnderline);
  EXPECT_TRUE(Font.Style().Contains(fsUnderline) && Font.Style().Contains(fsBold));
  EXPECT_FALSE(Font.Style().Contains(fsStrikeOut));
}

}  // namespace

namespace {

TEST(DesignedFormTest, ALabelReadFromAFormShowsItsWholeCaption) {
  TForm Form(nullptr);
  ReadText(R"(object Form1: TForm
  object Tip: TLabel
    Left = 8
    Top = 8
    Width = 20
    Height = 13
    Caption = 'Tip: choose a percentage'
  end
end
)",
           Form);
  auto* Tip = static_cast<TLabel*>(Form.FindComponent("Tip"));
  TBitmap Measure;
  Measure.Canvas().Font.Assign(Form.Font());
  // The stored Width of 20 is narrower than the caption. The label ends up exactly as wide as the
  // caption measured in the form's font.
  EXPECT_EQ(Tip->Width(), Measure.Canvas().TextWidth(Tip->Caption()));
}

// Every control's own font scales with it: a label with a font of its own is as large at
// scale 2 as its twin that takes its parent's.
TEST(DesignedFormTest, ALabelsOwnFontScalesWithIt) {
  TForm Form(nullptr);
  TLabel* Twins[2];
  for (TLabel*& L : Twins) {
    L = new TLabel(&Form);
    L->SetParent(&Form);
    L->SetCaption("Scaled caption");
  }
  // Assign gives the label a font of its own equal to the form's, which clears ParentFont.
  Twins[1]->Font().Assign(Form.Font());
  ASSERT_FALSE(Twins[1]->ParentFont());
  Form.ChangeScale(2, 1);
  // Both heights end at -22, so the label's own font scaled exactly as the parent's did.
  EXPECT_EQ(Twins[1]->Font().Height(), -22);
  EXPECT_EQ(Form.Font().Height(), -22);
  // Equal fonts and equal captions give twins with the same auto-sized bounds.
  EXPECT_EQ(Twins[1]->BoundsRect(), Twins[0]->BoundsRect());
}

TEST(DesignedFormTest, ALabelShowsItsParentsColourUnlessItHasItsOwn) {
  TForm Form(nullptr);
  Form.SetBounds(0, 0, 200, 60);
  Form.SetColor(clWhite);
  TLabel* Labels[2];
  for (int I = 0; I < 2; ++I) {
    Labels[I] = new TLabel(&Form);
    Labels[I]->SetParent(&Form);
    // With AutoSize off, the given 100 by 20 bounds hold, so x=90 lies inside the label, past the
    // text "ab".
    Labels[I]->SetAutoSize(false);
    Labels[I]->SetBounds(0, 30 * I, 100, 20);
    Labels[I]->SetCaption("ab");
  }
  Labels[1]->SetColor(clYellow);
  EXPECT_TRUE(Labels[0]->ParentColor());
  EXPECT_FALSE(Labels[1]->ParentColor());
  // Labels[0] follows the new colour at once, and Labels[1] keeps its yellow.
  Form.SetColor(clAqua);  // followed at once
  Form.Repaint();
  // (90,10) is in the first label's background past its text, and (90,40) is in the second
  // label's.
  EXPECT_EQ(Form.Surface().Pixel(90, 10), ColorToRGB(clAqua));
  EXPECT_EQ(Form.Surface().Pixel(90, 40), ColorToRGB(clYellow));
}

}  // namespace

namespace {

// Code that places controls after the form took another density gives design units: a control
// scaled with the form takes them scaled at once, a new one when the form next paints.
TEST(DesignedFormTest, ControlsArePlacedInDesignUnitsAfterTheFormIsScaled) {
  TForm Form(nullptr);
  auto* Old = new TPanel(&Form);
  Old->SetParent(&Form);
  // After the density doubles, design units are doubled: 10,5,50,20 becomes 20,10,100,40.
  Form.ScaleForPPI(2 * DefaultPixelsPerInch);
  auto* New = new TPanel(&Form);
  New->SetParent(&Form);
  for (TPanel* P : {Old, New}) P->SetDesignBounds(10, 5, 50, 20);
  EXPECT_EQ(Old->BoundsRect(), Bounds(20, 10, 100, 40));
  // New was created after the scaling, so it takes the scaled bounds only when the form presents.
  Form.Present();
  EXPECT_EQ(New->BoundsRect(), Bounds(20, 10, 100, 40));
}

}  // namespace
