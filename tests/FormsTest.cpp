// Forms, panels, edit fields and the application's loop and hints, on the in-memory window
// system.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <kalot/vcl/controls/ExtCtrls.h>
#include <kalot/vcl/streaming/Filer.h>
#include <kalot/vcl/controls/Forms.h>
#include "support/MemoryApplication.h"
#include <kalot/vcl/core/Resources.h>
#include <kalot/vcl/controls/StdCtrls.h>
#include <kalot/vcl/platform/MemoryWindow.h>

using namespace vcl;

namespace {

// These are the expected pixel colours of the panel bevels and the edit border: the face fill, the
// lit edge and the shaded edge.
constexpr TColor Face = 0xC0C0C0, Highlight = 0xFFFFFF, Shadow = 0x808080;

// A pixel position relative to the panel's top-left corner and the colour expected there.
struct TPixelCase {
  int X, Y;
  TColor Color;
};

// The panel is 20 by 12 at (5, 4), so offsets run 0 to 19 and 0 to 11. A raised bevel lights the
// top and left and shades the bottom and right, the shade also taking the corners (19, 0) and (0,
// 11); lowered swaps the two. An inner bevel lies one pixel inside an outer one, or at the edge
// when there is none, and width 2 doubles the lines.
TEST(PanelTest, BevelsAreOnePixelHighlightAndShadowLines) {
  const struct {
    TBevelCut Outer, Inner;
    int Width;
    std::vector<TPixelCase> Pixels;
  } Cases[] = {
      {bvRaised, bvNone, 1,
       {{0, 0, Highlight}, {18, 0, Highlight}, {19, 0, Shadow}, {0, 10, Highlight}, {0, 11, Shadow},
        {10, 11, Shadow}, {19, 5, Shadow}, {19, 11, Shadow}, {1, 1, Face}, {18, 10, Face}}},
      {bvNone, bvRaised, 1, {{0, 0, Highlight}, {19, 0, Shadow}, {0, 11, Shadow}, {1, 1, Face}}},
      {bvNone, bvLowered, 1, {{0, 0, Shadow}, {18, 0, Shadow}, {19, 0, Highlight}, {0, 11, Highlight}, {1, 1, Face}}},
      {bvLowered, bvRaised, 1,
       {{0, 0, Shadow}, {19, 0, Highlight}, {1, 1, Highlight}, {17, 1, Highlight}, {18, 1, Shadow}, {1, 10, Shadow},
        {18, 10, Shadow}, {19, 11, Highlight}, {2, 2, Face}}},
      {bvRaised, bvNone, 2,
       {{0, 0, Highlight}, {1, 1, Highlight}, {18, 1, Shadow}, {1, 10, Shadow}, {19, 0, Shadow}, {2, 2, Face}}},
      {bvNone, bvNone, 1, {{0, 0, Face}, {19, 11, Face}, {10, 5, Face}}},
  };
  for (const auto& C : Cases) {
    TForm Form(nullptr);
    Form.SetClientWidth(30);
    Form.SetClientHeight(20);
    Form.SetColor(clWhite);  // so that the panel's own pixels tell
    auto* Panel = new TPanel(&Form);
    Panel->SetParent(&Form);
    Panel->SetBounds(5, 4, 20, 12);
    Panel->SetBevelOuter(C.Outer);
    Panel->SetBevelInner(C.Inner);
    Panel->SetBevelWidth(C.Width);
    Form.Repaint();
    // Panel offsets are shifted by the panel's position to read the form's surface.
    for (const TPixelCase& P : C.Pixels)
      EXPECT_EQ(Form.Surface().Pixel(5 + P.X, 4 + P.Y), P.Color)
          << "outer " << int(C.Outer) << " inner " << int(C.Inner) << " width " << C.Width << " at " << P.X << ","
          << P.Y;
    // (4, 3) is the form pixel just above and to the left of the panel, and it must keep the
    // form's white.
    EXPECT_EQ(Form.Surface().Pixel(4, 3), 0xFFFFFFu) << "nothing outside the panel";
  }
}

// Each test gets a 60 by 23 edit at the form's origin, so form and edit coordinates coincide. A
// dark background under white bold text makes every inked pixel differ from Back.
class EditTest : public ::testing::Test {
protected:
  void SetUp() override {
    Form.SetClientWidth(80);
    Form.SetClientHeight(30);
    Edit = new TEdit(&Form);
    Edit->SetParent(&Form);
    Edit->SetBounds(0, 0, 60, 23);
    Edit->SetColor(Back);
    Edit->Font().SetName("Arial");
    Edit->Font().SetHeight(-12);
    Edit->Font().SetStyle(FontStyle(fsBold));
    Edit->Font().SetColor(clWhite);
  }
  // Width of Text in the edit's font, measured on a separate bitmap canvas.
  int TextWidth(const std::string& Text) {
    TBitmap B;
    B.Canvas().Font.Assign(Edit->Font());
    return B.Canvas().TextWidth(Text);
  }
  // The columns and rows that the text inks, in the edit's coordinates.
  TRect Ink() {
    // Paints anything pending first, so the surface shows the current text.
    Form.Update();
    // The rectangle starts inverted so that the first inked pixel sets all four sides; with no ink
    // it stays inverted. Only pixels inside the two-pixel border are scanned.
    TRect R{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (int Y = 2; Y < Edit->Height() - 2; ++Y)
      for (int X = 2; X < Edit->Width() - 2; ++X)
        if (Form.Surface().Pixel(X, Y) != Back) R = {std::min(R.Left, X), std::min(R.Top, Y), std::max(R.Right, X + 1), std::max(R.Bottom, Y + 1)};
    return R;
  }
  // The border is two pixels and sunken. The outer line is shadow on the top and left and
  // highlight on the bottom and right, including the corners (W - 1, 0) and (0, H - 1). The inner
  // line is black at the top-left and face at the bottom and right. Columns 2 and W - 3 must stay
  // background.
  void ExpectBorder() {
    const TSurface& S = Form.Surface();
    const int W = Edit->Width(), H = Edit->Height();
    EXPECT_EQ(S.Pixel(0, 0), Shadow);
    EXPECT_EQ(S.Pixel(W - 2, 0), Shadow);
    EXPECT_EQ(S.Pixel(W - 1, 0), Highlight);
    EXPECT_EQ(S.Pixel(0, H - 1), Highlight);
    EXPECT_EQ(S.Pixel(1, 1), 0x000000u);
    EXPECT_EQ(S.Pixel(W - 2, 1), Face);
    EXPECT_EQ(S.Pixel(1, H - 2), Face);
    EXPECT_EQ(S.Pixel(W - 1, H - 1), Highlight);
    for (int Y = 2; Y < H - 2; ++Y) {
      EXPECT_EQ(S.Pixel(2, Y), Back) << "left margin, row " << Y;
      EXPECT_EQ(S.Pixel(W - 3, Y), Back) << "right margin, row " << Y;
    }
  }

  static constexpr TColor Back = 0x303030;
  TForm Form{nullptr};
  TEdit* Edit = nullptr;
};

// The ink must start within 2 pixels of TextRect's left edge and end by its measured width plus 2,
// and the gaps above and below may differ by at most 4 pixels.
TEST_F(EditTest, ShortTextStartsAtTheLeftAndIsCentredVertically) {
  Edit->SetText("12");
  const TRect I = Ink();
  const TRect T = Edit->TextRect();
  ExpectBorder();
  EXPECT_GE(I.Left, T.Left);
  EXPECT_LE(I.Left, T.Left + 2);
  EXPECT_LE(I.Right, T.Left + TextWidth("12") + 2);
  EXPECT_LE(std::abs((I.Top - T.Top) - (T.Bottom - I.Bottom)), 4) << "about as much room above as below";
}

// Forty digits are far wider than the edit, so the start is cut off at the left, and the last
// digit must end within 2 pixels of the right edge.
TEST_F(EditTest, LongTextIsClippedAndKeepsItsEndInView) {
  std::string Text;
  for (int I = 0; I < 40; ++I) Text += char('0' + I % 10);
  Edit->SetText(Text);
  const TRect I = Ink();
  const TRect T = Edit->TextRect();
  ExpectBorder();
  EXPECT_GE(I.Left, T.Left);
  EXPECT_LE(I.Left, T.Left + 3) << "the text runs out of the left edge";
  EXPECT_LE(I.Right, T.Right);
  EXPECT_GE(I.Right, T.Right - 2) << "the last character ends at the right edge";
}

TEST_F(EditTest, TextAndFontColourRepaint) {
  // Flushes the first paint so that the update rectangle starts empty.
  Form.Repaint();
  const TRect Bounds = Edit->BoundsRect();
  const std::vector<std::pair<const char*, std::function<void()>>> Changes{
      {"text", [&] { Edit->SetText("5"); }},
      {"font colour", [&] { Edit->Font().SetColor(clYellow); }},
      {"clear", [&] { Edit->Clear(); }},
  };
  for (const auto& [What, Change] : Changes) {
    ASSERT_TRUE(Form.UpdateRect().IsEmpty());
    Change();
    // If a union with Bounds leaves the rectangle unchanged, the invalidated area covers the whole
    // edit; Update then empties it for the next change.
    EXPECT_EQ(Form.UpdateRect().Union(Bounds), Form.UpdateRect()) << What;
    Form.Update();
  }
  // After Clear, the yellow font colour must still apply when new text is painted.
  Edit->SetText("5");
  Form.Update();
  EXPECT_GT(std::count(Form.Surface().Pixels().begin(), Form.Surface().Pixels().end(), clYellow), 0);
}

// The steps are applied in order, and each one gives the expected ShowHint of the panel and of the
// control, and whether the control follows its parent. Setting ShowHint stops following the
// parent. Setting ParentShowHint to true takes the parent's current value, while setting it to
// false keeps the value the control already has.
TEST(ShowHintTest, ParentShowHintFollowsTheParent) {
  TForm Form(nullptr);
  auto* Panel = new TPanel(&Form);
  Panel->SetParent(&Form);
  auto* Control = new TGraphicControl(&Form);
  Control->SetParent(Panel);
  const struct {
    const char* Step;
    std::function<void()> Do;
    bool Panel, Control, ControlParent;
  } Steps[] = {
      {"start", [] {}, false, false, true},
      {"form on", [&] { Form.SetShowHint(true); }, true, true, true},
      {"panel off", [&] { Panel->SetShowHint(false); }, false, false, true},
      {"control on", [&] { Control->SetShowHint(true); }, false, true, false},
      {"control follows again", [&] { Control->SetParentShowHint(true); }, false, false, true},
      {"panel follows again", [&] { Panel->SetParentShowHint(true); }, true, true, true},
      {"control keeps its value", [&] { Control->SetParentShowHint(false); }, true, true, false},
      {"form off", [&] { Form.SetShowHint(false); }, false, true, false},
  };
  for (const auto& S : Steps) {
    S.Do();
    EXPECT_EQ(Panel->ShowHint(), S.Panel) << S.Step;
    EXPECT_EQ(Control->ShowHint(), S.Control) << S.Step;
    EXPECT_EQ(Control->ParentShowHint(), S.ControlParent) << S.Step;
  }
  // The panel follows the form again at the end, so this holds only if the form itself does not
  // follow a parent.
  EXPECT_FALSE(Panel->ParentShowHint() && Form.ParentShowHint());
}

// A control that follows its parent's ShowHint stores nothing of it, so that it follows the
// parent again once the form is read back.
TEST(ShowHintTest, FollowingTheParentSurvivesAFormRoundTrip) {
  RegisterControlClasses();
  TForm Form(nullptr);
  Form.SetName("Form");
  Form.SetShowHint(true);
  auto* Panel = new TPanel(&Form);
  Panel->SetName("Panel");
  Panel->SetParent(&Form);
  TMemoryStream Stream;
  TWriter(Stream).WriteRootComponent(Form);

  TForm Copy(nullptr);
  Stream.SetPosition(0);
  TReader(Stream).ReadRootComponent(&Copy);
  auto* Read = dynamic_cast<TPanel*>(Copy.FindComponent("Panel"));
  ASSERT_NE(Read, nullptr);
  // Nothing of ShowHint was stored for the panel, so the read panel follows the copy's form and
  // turns off with it.
  EXPECT_TRUE(Read->ParentShowHint());
  Copy.SetShowHint(false);
  EXPECT_FALSE(Read->ShowHint());
  // The same holds for a font taken from the parent.
  EXPECT_TRUE(Read->ParentFont());
  Copy.Font().SetColor(clRed);
  EXPECT_EQ(Read->Font().Color(), clRed);
}

TEST(FormStreaming, AFormStoresItsClientSizeNotItsSize) {
  TForm Form(nullptr);
  Form.SetName("Form");
  Form.SetClientWidth(136);
  Form.SetClientHeight(218);
  TMemoryStream Stream;
  TWriter(Stream).WriteRootComponent(Form);
  const std::string Raw(Stream.Bytes().begin(), Stream.Bytes().end());
  // Names are searched with the length byte before them: 0x0B counts the 11 characters of
  // ClientWidth and 0x0C the 12 of ClientHeight. The byte 5 before Width keeps the search from
  // matching inside ClientWidth.
  EXPECT_NE(Raw.find("\x0B" "ClientWidth"), std::string::npos);
  EXPECT_NE(Raw.find("\x0C" "ClientHeight"), std::string::npos);
  EXPECT_EQ(Raw.find("\x05" "Width"), std::string::npos);
  EXPECT_EQ(Raw.find("\x06" "Height"), std::string::npos);
}

// ---- The application ------------------------------------------------------------------------

class ApplicationTest : public ::testing::Test {
protected:
  // Each test runs on the in-memory window system, whose clock and event queue the test drives.
  void SetUp() override {
    System = UseMemoryWindowSystem();
  }
  // Queues one window event of the given kind at the given position.
  void Post(TWindowEventKind Kind, int X = 0, int Y = 0) {
    TWindowEvent E;
    E.Kind = Kind;
    E.X = X;
    E.Y = Y;
    System->PostEvent(E);
  }
  TMemoryWindowSystem* System = nullptr;
};

// The steps set these timings: a hint shows 500 ticks after the pointer stops on a control and
// stays for 2500 ticks. It does not return on the same control, and it switches after only 50
// ticks while another hint is showing.
TEST_F(ApplicationTest, HintsAppearAfterAPauseAndGoAway) {
  std::unique_ptr<TForm> Form(new TForm(Application));
  Form->SetShowHint(true);
  const auto Add = [&](int X, int Y, const std::string& Hint, bool Enabled) {
    auto* C = new TGraphicControl(Form.get());
    C->SetParent(Form.get());
    C->SetBounds(X, Y, 20, 20);
    C->SetHint(Hint);
    C->SetEnabled(Enabled);
  };
  // Only the text before '|' appears in the popup. The empty hint shows nothing, and the disabled
  // control still shows its hint.
  Add(10, 10, "Grey|Sets the text grey", true);
  Add(50, 10, "", true);
  Add(10, 50, "Off", false);
  Form->Show();
  const auto& Popup = System->Popup();
  // Processes queued events before checking, so each step sees the effect of its posts.
  const auto Expect = [&](const char* Step, const char* Text) {
    Application->ProcessMessages();
    EXPECT_EQ(Popup.Visible, Text != nullptr) << Step;
    if (Text && Popup.Visible) {
      EXPECT_EQ(Popup.Text, Text) << Step;
    }
  };

  Post(weMouseMove, 15, 15);
  Expect("just arrived", nullptr);
  System->Advance(499);
  Expect("before the pause", nullptr);
  System->Advance(1);
  Expect("after the pause", "Grey");
  // The popup sits at the pointer's X and HintCursorHeight below it, with a one-pixel black border
  // around the info-background fill.
  EXPECT_EQ(Popup.X, 15);
  EXPECT_EQ(Popup.Y, 15 + HintCursorHeight);
  EXPECT_EQ(Popup.Box.Pixel(0, 0), 0x000000u) << "thin border";
  EXPECT_EQ(Popup.Box.Pixel(1, 1), ColorToRGB(clInfoBk));
  System->Advance(2499);
  Expect("still shown", "Grey");
  System->Advance(1);
  Expect("hidden after a while", nullptr);
  // A move within the same control after the hint timed out must not show it again.
  Post(weMouseMove, 16, 16);
  Application->ProcessMessages();
  System->Advance(1000);
  Expect("not again over the same control", nullptr);

  Post(weMouseMove, 55, 15);
  Application->ProcessMessages();
  System->Advance(1000);
  Expect("a control without a hint", nullptr);

  Post(weMouseMove, 15, 15);
  Application->ProcessMessages();
  const uint64_t Before = System->TickCount();
  Application->HandleMessage();  // nothing to do but wait for the hint's time
  // With the queue empty, the loop sleeps exactly until the hint is due, 500 ticks, and no longer.
  EXPECT_EQ(System->TickCount() - Before, 500u);
  Expect("the loop waited for it", "Grey");

  Post(weMouseMove, 15, 55);
  Application->ProcessMessages();
  System->Advance(50);
  Expect("from one hint to the next after a short pause", "Off");

  // A button press hides the hint, and after the release it stays hidden over that control.
  Post(weMouseDown, 15, 55);
  Expect("a press hides it", nullptr);
  Post(weMouseUp, 15, 55);
  Application->ProcessMessages();
  System->Advance(1000);
  Expect("and it stays away", nullptr);

  Post(weMouseMove, 15, 15);
  Application->ProcessMessages();
  System->Advance(500);
  Expect("back again", "Grey");
  // Leaving the window hides the hint at once, and turning off the form's ShowHint prevents new
  // hints.
  Post(weMouseLeave);
  Expect("leaving the window hides it", nullptr);

  Form->SetShowHint(false);
  Post(weMouseMove, 15, 15);
  Application->ProcessMessages();
  System->Advance(1000);
  Expect("ShowHint off", nullptr);
}

// Publishes Panel1 as a field, so that reading the form sets the member to the child component of
// that name.
class TFormsTestForm : public TForm {
  KALOT_DECLARE_CLASS_INFO(TFormsTestForm)
public:
  using TForm::TForm;
  TPanel* Panel1 = nullptr;
};

const TClassInfo& TFormsTestForm::StaticClassInfo() {
  static const TClassInfo Info{"TFormsTestForm", &TForm::StaticClassInfo(), {}, {},
                               {vcl::props::Field<TFormsTestForm>("Panel1", &TFormsTestForm::Panel1)}};
  return Info;
}

// Stored data of a TFormsTestForm holding an aligned panel.
const std::vector<uint8_t>& TestFormData() {
  // Built once and kept: the form is written to bytes on the first call, and later calls return
  // the same data.
  static const std::vector<uint8_t> Data = [] {
    TFormsTestForm Form(nullptr);
    Form.SetName("FormsTestForm");
    Form.SetCaption("Test");
    Form.SetClientWidth(50);
    Form.SetClientHeight(40);
    auto* Panel = new TPanel(&Form);
    Panel->SetName("Panel1");
    Panel->SetParent(&Form);
    Panel->SetBounds(3, 3, 10, 10);
    Panel->SetAlign(alClient);
    // Bounds set after alClient are stale, the stored form keeps them, and loading must align the
    // panel again.
    Panel->SetBounds(3, 3, 10, 10);  // as a form designer may have left it
    TMemoryStream S;
    TWriter(S).WriteRootComponent(Form);
    return S.Bytes();
  }();
  return Data;
}

TEST_F(ApplicationTest, CreateFormReadsTheResourceAndRunEndsWithTheMainForm) {
  const std::vector<uint8_t>& Data = TestFormData();
  // The data is registered under the class name in capitals; TUnlistedForm, with nothing
  // registered, fails with EResNotFound.
  RegisterResource("TFORMSTESTFORM", Data);
  const int Before = Application->ComponentCount();
  TFormsTestForm* Form = nullptr;
  // CreateForm sets the pointer, and the first form created becomes the main form.
  Application->CreateForm(Form);
  ASSERT_NE(Form, nullptr);
  EXPECT_EQ(Application->MainForm(), Form);
  ASSERT_NE(Form->Panel1, nullptr);
  // The panel fills the 50 by 40 client area even though its stored bounds were (3, 3, 10, 10).
  EXPECT_EQ(Form->Panel1->BoundsRect(), Rect(0, 0, 50, 40)) << "aligned once loaded";

  Form->Show();
  Post(weMouseMove, 5, 5);
  // Closing the main form ends Run; the mouse move before it only passes through the loop.
  Post(weClose);
  Application->Run();
  EXPECT_TRUE(Application->Terminated());
  auto* Window = System->Window(0);
  ASSERT_NE(Window, nullptr);
  EXPECT_TRUE(Window->Shown());
  EXPECT_EQ(Window->Params().Caption, "Test");
  // The window's screen is as wide as the stored client width.
  EXPECT_EQ(Window->Screen().Width(), 50);
  EXPECT_GE(Window->PresentCount(), 1);
  // Deleting the form clears MainForm and removes it from the application's components.
  delete Form;
  EXPECT_EQ(Application->MainForm(), nullptr);
  EXPECT_EQ(Application->ComponentCount(), Before);
}

// A form class whose data nobody compiled in.
class TUnlistedForm : public TForm {
  KALOT_DECLARE_CLASS_INFO(TUnlistedForm)
public:
  using TForm::TForm;
};

const TClassInfo& TUnlistedForm::StaticClassInfo() {
  static const TClassInfo Info{"TUnlistedForm", &TForm::StaticClassInfo()};
  return Info;
}

TEST_F(ApplicationTest, AFormThatCannotBeReadLeavesNothing) {
  const int Before = Application->ComponentCount();
  TUnlistedForm* Unlisted = nullptr;
  // A failed CreateForm leaves the pointer null.
  EXPECT_THROW(Application->CreateForm(Unlisted), EResNotFound);
  EXPECT_EQ(Unlisted, nullptr);

  // The data without its last five bytes cannot be read. The reader must throw EReadError and
  // leave no half-made form, either among the application's components or as the main form.
  static const std::vector<uint8_t> Truncated(TestFormData().begin(), TestFormData().end() - 5);
  RegisterResource("TFORMSTESTFORM", Truncated);
  TFormsTestForm* Form = nullptr;
  EXPECT_THROW(Application->CreateForm(Form), EReadError);
  EXPECT_EQ(Form, nullptr);
  EXPECT_EQ(Application->ComponentCount(), Before);
  EXPECT_EQ(Application->MainForm(), nullptr);
}

// The first message is shown under the default title. Messages[0] is compared with Title() after
// SetTitle(""), so an empty title must bring the default back. The text keeps its carriage return
// as given.
TEST_F(ApplicationTest, ShowMessageIsTitledWithTheApplicationsTitle) {
  EXPECT_FALSE(Application->Title().empty()) << "the program's name by default";
  ShowMessage("One\rTwo");
  Application->SetTitle("Custom");
  ShowMessage("Three");
  Application->SetTitle("");
  ASSERT_EQ(System->Messages().size(), 2u);
  EXPECT_EQ(System->Messages()[0].Title, Application->Title());
  EXPECT_EQ(System->Messages()[0].Text, "One\rTwo");
  EXPECT_EQ(System->Messages()[1].Title, "Custom");
}

}  // namespace
