// Scaled forms: a form read at another density than the screen's scales itself and every
// control, a shown form rescales when its screen's density changes, and windows keep or
// follow their size.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <kalot/KalotBtn.h>
#include <kalot/vcl/controls/Dialogs.h>
#include <kalot/vcl/controls/ExtCtrls.h>
#include <kalot/vcl/controls/Forms.h>
#include <kalot/vcl/controls/StdCtrls.h>
#include <kalot/vcl/streaming/Filer.h>
#include <kalot/vcl/streaming/TextForm.h>
#include "support/KalotBtnTestAccess.h"
#include "support/MemoryApplication.h"

using namespace vcl;
using namespace kalot;

namespace {

// A form designed at 96 pixels per inch: a panel filling it, a dome button and an edit.
std::string FormText(const std::string& BorderStyle = "bsToolWindow", bool Scaled = true) {
  return "object ScaleForm: TForm\n"
         "  Left = 30\n  Top = 40\n  BorderStyle = " +
         BorderStyle + "\n  Caption = 'Scale'\n  ClientHeight = 120\n  ClientWidth = 100\n" +
         (Scaled ? "" : "  Scaled = False\n") +
         "  PixelsPerInch = 96\n  TextHeight = 13\n"
         "  object Panel: TPanel\n"
         "    Left = 0\n    Top = 0\n    Width = 100\n    Height = 120\n    Align = alClient\n"
         "    BevelInner = bvRaised\n    BevelOuter = bvNone\n"
         "    object Dome: TKalotButton\n"
         "      Left = 5\n      Top = 7\n      Width = 25\n      Height = 25\n"
         "      BevelWidth = 2\n      Caption = '5'\n      ColorDark = clTeal\n      ColorBright = clWhite\n"
         "      Font.Color = clBlack\n      Font.Height = -12\n      Font.Name = 'Arial'\n"
         "    end\n"
         "    object Edit: TEdit\n"
         "      Left = 9\n      Top = 40\n      Width = 59\n      Height = 23\n      Color = 3158064\n"
         "      ParentFont = False\n      Font.Color = clWhite\n      Font.Height = -12\n"
         "      Font.Name = 'Arial'\n      Text = 'Ab5'\n"
         "    end\n"
         "  end\n"
         "end\n";
}

class FormScaleTest : public ::testing::Test {
protected:
  void SetUp() override { System = UseMemoryWindowSystem(); }

  // The form's binary data from its text; with the dome's images built, as a form designed at
  // 96 pixels per inch stores them.
  TMemoryStream Binary(const std::string& Text, bool WithImages) {
    TMemoryStream In, Out;
    In.WriteBuffer(Text.data(), int64_t(Text.size()));
    In.SetPosition(0);
    ObjectTextToBinary(In, Out);
    if (!WithImages) return Out;
    System->SetPixelsPerInch(96);
    TForm Designed(nullptr);
    Out.SetPosition(0);
    TReader(Out).ReadRootComponent(&Designed);
    static_cast<TKalotButton*>(Designed.FindComponent("Dome"))->RebuildImages();
    TMemoryStream Stored;
    TWriter(Stored).WriteRootComponent(Designed);
    return Stored;
  }

  // The form read on a screen of that density, owned by the application so that the events
  // of its window reach it.
  std::unique_ptr<TForm> Read(TMemoryStream& Data, int ScreenPPI) {
    System->SetPixelsPerInch(ScreenPPI);
    auto Form = std::make_unique<TForm>(Application);
    Data.SetPosition(0);
    TReader(Data).ReadRootComponent(Form.get());
    return Form;
  }
  std::unique_ptr<TForm> Read(const std::string& Text, int ScreenPPI, bool WithImages = true) {
    TMemoryStream Data = Binary(Text, WithImages);
    return Read(Data, ScreenPPI);
  }

  static TKalotButton& Dome(TForm& F) { return *static_cast<TKalotButton*>(F.FindComponent("Dome")); }
  static TEdit& Edit(TForm& F) { return *static_cast<TEdit*>(F.FindComponent("Edit")); }
  static TPanel& Panel(TForm& F) { return *static_cast<TPanel*>(F.FindComponent("Panel")); }
  static const TSurface& Screen(TForm& F) { return static_cast<TMemoryWindow*>(F.NativeWindow())->Screen(); }

  TMemoryWindowSystem* System = nullptr;
};

TEST_F(FormScaleTest, AFormReadAtAnotherDensityScalesItselfAndEveryControl) {
  auto F = Read(FormText(), 192);
  EXPECT_EQ(F->PixelsPerInch(), 192);
  EXPECT_EQ(F->TextHeight(), 26);
  EXPECT_EQ(F->BoundsRect(), Bounds(30, 40, 200, 240)) << "the form stays where it is";
  EXPECT_EQ(F->Font().Height(), -22);
  EXPECT_EQ(Panel(*F).BoundsRect(), Bounds(0, 0, 200, 240));
  EXPECT_EQ(Panel(*F).BevelWidth(), 2);
  EXPECT_EQ(Dome(*F).BoundsRect(), Bounds(10, 14, 50, 50));
  EXPECT_EQ(Dome(*F).BevelWidth(), 4);
  EXPECT_EQ(Dome(*F).Font().Height(), -24);
  EXPECT_EQ(Edit(*F).BoundsRect(), Bounds(18, 80, 118, 46));
  EXPECT_EQ(Edit(*F).Font().Height(), -24);
  EXPECT_EQ(Edit(*F).TextRect(), Rect(6, 4, 112, 42)) << "two frames of 2 pixels and a margin of 2";

  // A form that is not Scaled, and one read at the screen's own density, stay as designed.
  for (auto& Same : {Read(FormText("bsToolWindow", false), 192), Read(FormText(), 96)}) {
    EXPECT_EQ(Same->PixelsPerInch(), 96);
    EXPECT_EQ(Same->BoundsRect(), Bounds(30, 40, 100, 120));
    EXPECT_EQ(Dome(*Same).BoundsRect(), Bounds(5, 7, 25, 25));
    EXPECT_EQ(Dome(*Same).BevelWidth(), 2);
    EXPECT_EQ(Edit(*Same).TextRect(), Rect(3, 2, 56, 21));
  }
}

// A form file cannot ask for an absurd enlargement: a density outside 24 to 768 is refused,
// naming the property.
TEST_F(FormScaleTest, APixelsPerInchOutOfRangeIsRefused) {
  for (const char* Bad : {"3", "0", "-96", "769"}) {
    std::string Text = FormText();
    Text.replace(Text.find("PixelsPerInch = 96"), 18, std::string("PixelsPerInch = ") + Bad);
    try {
      Read(Text, 96, false);
      ADD_FAILURE() << Bad << " was taken";
    } catch (const EInvalidOperation& E) {
      EXPECT_NE(std::string(E.what()).find(std::string("PixelsPerInch ") + Bad + " is not a density from 24 to 768"),
                std::string::npos)
          << E.what();
      EXPECT_NE(std::string(E.what()).find("property PixelsPerInch"), std::string::npos) << E.what();
    }
  }
}

// At every quarter step the scaled dome is exactly the button built in code with the scaled
// size, ring width and font height: its images are built for them, not enlarged.
TEST_F(FormScaleTest, AScaledDomeIsTheButtonOfTheScaledValues) {
  const struct {
    int PixelsPerInch, Size, BevelWidth, FontHeight;
  } Cases[] = {{120, 31, 3, -15}, {144, 38, 3, -18}, {168, 44, 4, -21}, {192, 50, 4, -24}, {288, 75, 6, -36}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.PixelsPerInch);
    auto F = Read(FormText(), C.PixelsPerInch);
    TKalotButton& Scaled = Dome(*F);
    TKalotButton Built(nullptr);
    Built.SetLoading(true);  // no parent to paint on: set everything, then build once
    Built.SetBounds(0, 0, C.Size, C.Size);
    Built.SetBevelWidth(C.BevelWidth);
    Built.SetColorDark(clTeal);
    TFont Font;
    Font.SetName("Arial");
    Font.SetHeight(C.FontHeight);
    Font.SetColor(clBlack);
    Built.SetFont(Font);
    Built.SetCaption("5");
    Built.SetLoading(false);
    Built.RebuildImages();
    EXPECT_EQ(Scaled.Width(), C.Size);
    EXPECT_EQ(Scaled.BevelWidth(), C.BevelWidth);
    EXPECT_EQ(Scaled.Font().Height(), C.FontHeight);
    EXPECT_EQ(Scaled.ImageOut().Surface().Pixels(), Built.ImageOut().Surface().Pixels());
    EXPECT_EQ(Scaled.ImageIn().Surface().Pixels(), Built.ImageIn().Surface().Pixels());
  }
}

// Stored images that fit are shown as stored; a form scaled while it is read builds them anew
// at the new size, as does a form stored without images.
TEST_F(FormScaleTest, StoredImagesAreRebuiltOnlyWhenTheyNoLongerFit) {
  auto Designed = Read(FormText(), 96);
  TKalotButtonTestAccess Access(Dome(*Designed));
  for (TBitmap* Image : {&Access.ImageOut(), &Access.ImageIn()})
    for (int Y = 0; Y < Image->Height(); ++Y)
      for (int X = 0; X < Image->Width(); ++X) Image->Surface().SetPixel(X, Y, 0x123456);
  TMemoryStream Marked;
  TWriter(Marked).WriteRootComponent(*Designed);

  auto Same = Read(Marked, 96);
  for (uint32_t P : Dome(*Same).ImageOut().Surface().Pixels()) ASSERT_EQ(P, 0x123456u);
  auto Larger = Read(Marked, 144);
  EXPECT_EQ(Dome(*Larger).ImageOut().Width(), 38);
  EXPECT_EQ(Dome(*Larger).ImageIn().Height(), 38);
  EXPECT_NE(Dome(*Larger).ImageOut().Surface().Pixel(19, 19), 0x123456u);
  auto Bare = Read(FormText(), 144, false);
  EXPECT_EQ(Dome(*Bare).ImageOut().Surface().Pixels(), Dome(*Larger).ImageOut().Surface().Pixels());
}

// A shown form whose window reaches a screen of another density rescales, resizes its window
// and repaints: it then looks exactly as the form read at that density, and going back gives
// the first picture again.
TEST_F(FormScaleTest, ADensityChangeRescalesAShownForm) {
  auto Expected = Read(FormText(), 192);
  Expected->Show();
  const TSurface Large = Screen(*Expected);
  Expected.reset();

  auto F = Read(FormText(), 96);
  F->Show();
  const TSurface Small = Screen(*F);
  TWindowEvent E;
  E.Kind = weDensityChanged;
  E.PixelsPerInch = 192;
  System->PostEvent(E);
  Application->ProcessMessages();
  auto* Window = static_cast<TMemoryWindow*>(F->NativeWindow());
  EXPECT_EQ(Window->Params().ClientWidth, 200);
  EXPECT_EQ(Window->Params().ClientHeight, 240);
  EXPECT_EQ(F->PixelsPerInch(), 192);
  EXPECT_EQ(Screen(*F).Pixels(), Large.Pixels());

  E.PixelsPerInch = 96;
  System->PostEvent(E);
  Application->ProcessMessages();
  EXPECT_EQ(Window->Params().ClientWidth, 100);
  EXPECT_EQ(Screen(*F).Pixels(), Small.Pixels());

  F->SetScaled(false);
  E.PixelsPerInch = 144;
  System->PostEvent(E);
  Application->ProcessMessages();
  EXPECT_EQ(F->PixelsPerInch(), 96) << "a form that is not Scaled keeps its size";
  EXPECT_EQ(Screen(*F).Pixels(), Small.Pixels());
}

// A sizeable form takes the size the user gives its window, realigns and repaints all of it;
// any other border style puts the window back to the form's size.
TEST_F(FormScaleTest, ASizeableFormFollowsItsWindowAndAFixedOneKeepsItsSize) {
  auto Sizeable = Read(FormText("bsSizeable"), 96);
  Sizeable->Show();
  TWindowEvent E;
  E.Kind = weResize;
  E.Width = 160;
  E.Height = 90;
  System->PostEvent(E);
  Application->ProcessMessages();
  EXPECT_EQ(Sizeable->ClientWidth(), 160);
  EXPECT_EQ(Sizeable->ClientHeight(), 90);
  EXPECT_EQ(Panel(*Sizeable).BoundsRect(), Bounds(0, 0, 160, 90));
  auto* Window = static_cast<TMemoryWindow*>(Sizeable->NativeWindow());
  EXPECT_EQ(Window->Params().ClientWidth, 160);
  // Every pixel of the new area is painted: the picture is that of the form made this size.
  auto Made = Read(FormText("bsSizeable"), 96);
  Made->SetBounds(Made->Left(), Made->Top(), 160, 90);
  Made->Show();
  EXPECT_EQ(Screen(*Sizeable).Width(), 160);
  EXPECT_EQ(Screen(*Sizeable).Pixels(), Screen(*Made).Pixels());
  Made.reset();
  Sizeable.reset();

  for (const char* Style : {"bsToolWindow", "bsSingle", "bsDialog", "bsNone"}) {
    SCOPED_TRACE(Style);
    auto Fixed = Read(FormText(Style), 96);
    Fixed->Show();
    const TSurface Before = Screen(*Fixed);
    System->PostEvent(E);
    Application->ProcessMessages();
    auto* W = static_cast<TMemoryWindow*>(Fixed->NativeWindow());
    EXPECT_EQ(W->Params().ClientWidth, 100);
    EXPECT_EQ(W->Params().ClientHeight, 120);
    EXPECT_EQ(Fixed->ClientWidth(), 100);
    EXPECT_EQ(Screen(*Fixed).Pixels(), Before.Pixels());
  }
}

// Aligned children share the client area as the class library shares it: top, bottom, left and
// right edges in turn, each keeping its own height or width, and the client-aligned one gets the
// rest; a new size of a sizeable window shares it again.
TEST_F(FormScaleTest, AlignedChildrenShareTheClientAreaAndFollowTheWindow) {
  auto F = std::unique_ptr<TForm>(new TForm(Application));
  F->SetBounds(0, 0, 200, 100);
  const auto Add = [&F](TAlign Align, int Width, int Height) {
    auto* P = new TPanel(F.get());
    P->SetBounds(0, 0, Width, Height);
    P->SetParent(F.get());
    P->SetAlign(Align);
    return P;
  };
  TPanel* Client = Add(alClient, 10, 10);
  TPanel* Top = Add(alTop, 10, 20);
  TPanel* Bottom = Add(alBottom, 10, 15);
  TPanel* Left = Add(alLeft, 30, 10);
  TPanel* Right = Add(alRight, 25, 10);
  TPanel* Loose = Add(alNone, 7, 8);
  const auto Check = [&](int W, int H) {
    EXPECT_EQ(Top->BoundsRect(), Rect(0, 0, W, 20));
    EXPECT_EQ(Bottom->BoundsRect(), Rect(0, H - 15, W, H));
    EXPECT_EQ(Left->BoundsRect(), Rect(0, 20, 30, H - 15));
    EXPECT_EQ(Right->BoundsRect(), Rect(W - 25, 20, W, H - 15));
    EXPECT_EQ(Client->BoundsRect(), Rect(30, 20, W - 25, H - 15));
    EXPECT_EQ(Loose->BoundsRect(), Rect(0, 0, 7, 8));
  };
  Check(200, 100);
  F->Show();
  TWindowEvent E;
  E.Kind = weResize;
  E.Width = 300;
  E.Height = 160;
  System->PostEvent(E);
  Application->ProcessMessages();
  Check(300, 160);
  Top->SetAlign(alNone);
  EXPECT_EQ(Left->BoundsRect(), Rect(0, 0, 30, 145)) << "the space Top leaves goes to the others";
}

// The hint box is drawn for its form's density: border, margins, text and the distance below
// the pointer scale with it.
TEST_F(FormScaleTest, TheHintBoxScalesWithItsForm) {
  const TSurface Small = PaintHintBox("Grey"), Large = PaintHintBox("Grey", 192);
  TBitmap Measure;
  Measure.Canvas().Font.SetHeight(-22);
  EXPECT_EQ(Large.Width(), Measure.Canvas().TextWidth("Grey") + 16);
  EXPECT_EQ(Large.Height(), Measure.Canvas().TextHeight("Grey") + 8);
  EXPECT_EQ(Small.Pixel(1, 1), ColorToRGB(clInfoBk));
  EXPECT_EQ(Large.Pixel(1, 1), clBlack) << "a border two pixels wide";
  EXPECT_EQ(Large.Pixel(2, 2), ColorToRGB(clInfoBk));

  auto F = Read(FormText(), 192);
  F->SetShowHint(true);
  Dome(*F).SetHint("Five");
  F->Show();
  TWindowEvent Move;
  Move.Kind = weMouseMove;
  Move.X = 30;
  Move.Y = 30;
  System->PostEvent(Move);
  Application->ProcessMessages();
  System->Advance(uint64_t(Application->HintPause()));
  Application->ProcessMessages();
  ASSERT_TRUE(System->Popup().Visible);
  EXPECT_EQ(System->Popup().Y, 30 + 2 * HintCursorHeight);
  EXPECT_EQ(System->Popup().Box.Pixels(), PaintHintBox("Five", 192).Pixels());
}

// The message form is laid out in the standard density's measures and drawn at the screen's.
TEST_F(FormScaleTest, TheMessageFormScalesWithTheScreen) {
  System->SetPixelsPerInch(96);
  const auto Small = CreateMessageForm("T", "Saved");
  System->SetPixelsPerInch(192);
  const auto Large = CreateMessageForm("T", "Saved");
  EXPECT_EQ(Large->PixelsPerInch(), 192);
  EXPECT_NEAR(Large->ClientWidth(), 2 * Small->ClientWidth(), 4);
  EXPECT_NEAR(Large->ClientHeight(), 2 * Small->ClientHeight(), 4);
  EXPECT_EQ(Large->Font().Height(), 2 * Small->Font().Height());
}

// A control put on a scaled form in code is in design units and takes the form's scale before
// the form next paints, once, whether it comes alone, inside a new container or into one
// scaled already; one freed or moved to another form first is left alone.
TEST_F(FormScaleTest, ControlsPutOnAScaledFormTakeItsScaleBeforeItPaints) {
  TForm Form(nullptr), Other(nullptr);
  auto* Scaled = new TPanel(&Form);
  Scaled->SetParent(&Form);
  Form.ScaleForPPI(192);
  auto Put = [](TControl* C, TWinControl* Parent) {
    C->SetBounds(5, 6, 40, 20);
    C->SetParent(Parent);
    return C;
  };
  TControl* Alone = Put(new TLabel(&Form), &Form);
  TControl* IntoScaled = Put(new TEdit(&Form), Scaled);
  auto* Container = new TPanel(&Form);
  TControl* InNew = Put(new TEdit(&Form), Container);
  Put(Container, &Form);
  delete Put(new TPanel(&Form), &Form);
  TControl* Moved = Put(new TPanel(&Other), &Form);
  Moved->SetParent(&Other);
  Form.Present();
  for (TControl* C : std::initializer_list<TControl*>{Alone, IntoScaled, Container, InNew})
    EXPECT_EQ(C->BoundsRect(), Bounds(10, 12, 80, 40)) << C->ClassName();
  EXPECT_EQ(Moved->BoundsRect(), Bounds(5, 6, 40, 20));
  Form.Present();
  EXPECT_EQ(InNew->BoundsRect(), Bounds(10, 12, 80, 40));
}

}  // namespace
