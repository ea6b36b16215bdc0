// The tester's form as the program loads it, driven through the in-memory window system.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <kalot/vcl/streaming/Filer.h>
#include <kalot/vcl/controls/Forms.h>
#include <kalot/vcl/controls/MemoryInput.h>
#include "support/MemoryApplication.h"
#include "support/KalotBtnTestAccess.h"
#include "support/KalotImagesPaths.h"
#include <kalot/vcl/core/Resources.h>
#include "Unit1.h"
#include <kalot/vcl/platform/MemoryWindow.h>

using namespace vcl;
using namespace kalot;

namespace {

class TesterTest : public ::testing::Test {
protected:
  void SetUp() override {
    System = UseMemoryWindowSystem();
    Application->CreateForm(Form1);
    Form1->Show();
  }
  void TearDown() override {
    delete Form1;
    Form1 = nullptr;
  }

  void Post(TWindowEventKind Kind, int X, int Y) { System->PostEvent(Kind, X, Y); }
  static TPoint Centre(const TControl* C) {
    const TPoint P = C->SurfaceOrigin();
    return {P.X + C->Width() / 2, P.Y + C->Height() / 2};
  }
  void Click(const TControl* C) {
    PostClick(*System, *C);
    Application->ProcessMessages();
  }
  const TSurface& Screen() const { return static_cast<TMemoryWindow*>(Form1->NativeWindow())->Screen(); }
  // How many pixels of the display's text area have exactly this colour on the screen.
  int DisplayPixels(TColor Color) const {
    const TRect T = Form1->Edit1->TextRect().Offset(Form1->Edit1->SurfaceOrigin().X, Form1->Edit1->SurfaceOrigin().Y);
    int N = 0;
    for (int Y = T.Top; Y < T.Bottom; ++Y)
      for (int X = T.Left; X < T.Right; ++X) N += Screen().Pixel(X, Y) == Color;
    return N;
  }

  TMemoryWindowSystem* System = nullptr;
};

TEST_F(TesterTest, KeypadDelAndClearEditTheDisplay) {
  TForm1& F = *Form1;
  const struct {
    TKalotButton* Key;
    const char* Display;
  } Steps[] = {
      {F.KalotButton10, "1"},       {F.KalotButton11, "12"},   {F.KalotButton12, "123"},   {F.KalotButton8, "12"},
      {F.KalotButton7, ""},         {F.KalotButton8, ""},      {F.KalotButton20, "0"},     {F.KalotButton18, "09"},
      {F.KalotButton13, "094"},     {F.KalotButton15, "0946"}, {F.KalotButton17, "09468"}, {F.KalotButton14, "094685"},
      {F.KalotButton16, "0946857"},
  };
  EXPECT_EQ(F.Edit1->Text(), "");
  for (const auto& S : Steps) {
    Click(S.Key);
    EXPECT_EQ(F.Edit1->Text(), S.Display) << "after " << S.Key->Name();
    EXPECT_FALSE(S.Key->Pressed()) << S.Key->Name();
  }
  EXPECT_GT(DisplayPixels(clWhite), 0) << "the text is on the screen";
}

TEST_F(TesterTest, DisabledKeysAndTheTrayNeverFire) {
  TForm1& F = *Form1;
  for (TKalotButton* B : {F.KalotButton19, F.KalotButton21, F.KalotButton2}) {
    Click(B);
    EXPECT_EQ(F.Edit1->Text(), "") << B->Name();
    EXPECT_FALSE(B->Pressed()) << B->Name();
  }
  // Their handler defines the characters all the same, for when such a key is enabled.
  F.OnDigitClick(F.KalotButton19);
  F.OnDigitClick(F.KalotButton21);
  EXPECT_EQ(F.Edit1->Text(), "*#");
}

TEST_F(TesterTest, DigitHandlerAppendsNothingForOtherTags) {
  TForm1& F = *Form1;
  for (int Tag : {-1, 12, 48, 1000}) {
    F.KalotButton10->SetTag(Tag);
    F.OnDigitClick(F.KalotButton10);
  }
  EXPECT_EQ(F.Edit1->Text(), "");
}

TEST_F(TesterTest, ColourButtonsFormAnExclusiveSetAndRecolourTheText) {
  TForm1& F = *Form1;
  Click(F.KalotButton17);  // "8", so that there is text to colour
  const std::vector<TKalotButton*> Options{F.KalotButton3, F.KalotButton4, F.KalotButton5, F.KalotButton6};
  EXPECT_TRUE(F.KalotButton3->Pressed());
  EXPECT_EQ(F.Edit1->Font().Color(), clWhite);
  const struct {
    TKalotButton* Button;
    TColor Color;
  } Cases[] = {{F.KalotButton5, clSilver},
               {F.KalotButton6, clLime},
               {F.KalotButton4, clYellow},
               {F.KalotButton3, clWhite},
               {F.KalotButton5, 0xC0C0C0}};
  for (const auto& C : Cases) {
    Click(C.Button);
    EXPECT_EQ(F.Edit1->Font().Color(), C.Color) << C.Button->Hint();
    EXPECT_GT(DisplayPixels(C.Color), 0) << C.Button->Hint() << ": repainted in the new colour";
    for (TKalotButton* O : Options) EXPECT_EQ(O->Pressed(), O == C.Button) << C.Button->Hint() << " " << O->Hint();
    EXPECT_EQ(F.Edit1->Text(), "8");
  }
  // A click on the pressed member fires again and leaves it pressed.
  F.Edit1->Font().SetColor(clRed);
  Click(F.KalotButton5);
  EXPECT_EQ(F.Edit1->Font().Color(), clSilver);
  EXPECT_TRUE(F.KalotButton5->Pressed());
}

TEST_F(TesterTest, APressThatEndsOutsideFiresNothing) {
  TForm1& F = *Form1;
  const TPoint In = Centre(F.KalotButton6), Out = {In.X, In.Y - 30};
  Post(weMouseDown, In.X, In.Y);
  Post(weMouseMove, Out.X, Out.Y);
  Post(weMouseUp, Out.X, Out.Y);
  const TPoint Key = Centre(F.KalotButton10);
  Post(weMouseDown, Key.X, Key.Y);
  Post(weMouseMove, Key.X + 20, Key.Y + 20);
  Post(weMouseUp, Key.X + 20, Key.Y + 20);
  Application->ProcessMessages();
  EXPECT_EQ(F.Edit1->Font().Color(), clWhite);
  EXPECT_TRUE(F.KalotButton3->Pressed());
  EXPECT_FALSE(F.KalotButton6->Pressed());
  EXPECT_EQ(F.Edit1->Text(), "");
}

TEST_F(TesterTest, TheTrayShowsThroughTheCornersOfTheColourButtons) {
  TForm1& F = *Form1;
  const TBitmap& Tray = F.KalotButton2->ImageOut();
  const auto Check = [&](const char* When) {
    for (TKalotButton* B : {F.KalotButton3, F.KalotButton4, F.KalotButton5, F.KalotButton6}) {
      const TPoint P = B->SurfaceOrigin(), T = F.KalotButton2->SurfaceOrigin();
      for (auto [X, Y] :
           {std::pair{0, 0}, {B->Width() - 1, 0}, {0, B->Height() - 1}, {B->Width() - 1, B->Height() - 1}}) {
        const uint32_t Under = Tray.Surface().Pixel(P.X + X - T.X, P.Y + Y - T.Y);
        EXPECT_EQ(Screen().Pixel(P.X + X, P.Y + Y), Under) << When << " " << B->Hint() << " corner " << X << "," << Y;
        EXPECT_NE(B->ImageOut().Surface().Pixel(X, Y), Under) << "the corner would not tell";
      }
    }
  };
  Check("first paint");
  Click(F.KalotButton6);  // the buttons repaint themselves directly
  Check("after a click");
}

TEST_F(TesterTest, QuestionMarkShowsTheAuthorsMessage) {
  TForm* Box = nullptr;
  TSurface UnderTheBox;
  std::string Message;
  System->OnIdle = [&] {
    if (!(Box = Application->ModalForm())) return;
    UnderTheBox = Screen();
    for (int I = 0; I < Box->ComponentCount(); ++I)
      if (auto* L = dynamic_cast<TLabel*>(Box->Components(I))) Message = L->Caption();
    EXPECT_EQ(Box->Caption(), Application->Title());
    System->PostKey(VK_RETURN);
  };
  Click(Form1->KalotButton1);
  System->OnIdle = nullptr;
  ASSERT_NE(Box, nullptr) << "no message form";
  EXPECT_EQ(Application->ModalForm(), nullptr) << "Return closed it";
  EXPECT_EQ(Message, AuthorMessage);
  // The press and release came in one batch; the pressed "?" is on the screen under the box.
  const TPoint C = Centre(Form1->KalotButton1);
  const TPoint Origin = Form1->KalotButton1->SurfaceOrigin();
  EXPECT_EQ(UnderTheBox.Pixel(C.X, C.Y),
            Form1->KalotButton1->ImageIn().Surface().Pixel(C.X - Origin.X, C.Y - Origin.Y));
  EXPECT_NE(Form1->KalotButton1->ImageIn().Surface().Pixel(C.X - Origin.X, C.Y - Origin.Y),
            Form1->KalotButton1->ImageOut().Surface().Pixel(C.X - Origin.X, C.Y - Origin.Y));
  const std::string Text = AuthorMessage;
  EXPECT_TRUE(Text.starts_with("Author:\r\r"));
  EXPECT_EQ(std::count(Text.begin(), Text.end(), '\r'), 3);
  EXPECT_NE(Text.find('@'), std::string::npos);
  // The tester goes on.
  Click(Form1->KalotButton14);
  EXPECT_EQ(Form1->Edit1->Text(), "5");
}

// Typing a key does what clicking it does, on the screen too: held, the key shows pressed as
// under a held mouse button; released, it clicks.
TEST_F(TesterTest, TheKeyboardWorksTheKeypad) {
  TForm1& F = *Form1;
  const TSurface Before = Screen();
  Post(weMouseMove, Centre(F.KalotButton14).X, Centre(F.KalotButton14).Y);
  Post(weMouseDown, Centre(F.KalotButton14).X, Centre(F.KalotButton14).Y);
  Application->ProcessMessages();
  const TSurface MouseHeld = Screen();
  Post(weMouseUp, Centre(F.KalotButton14).X, Centre(F.KalotButton14).Y);
  Application->ProcessMessages();
  const TSurface MouseClicked = Screen();
  F.KalotButton7Click(nullptr);
  Application->ProcessMessages();
  ASSERT_EQ(Screen().Pixels(), Before.Pixels());

  System->PostKeyDown('5');
  System->PostText("5");
  Application->ProcessMessages();
  EXPECT_TRUE(F.KalotButton14->Pressed());
  EXPECT_EQ(Screen().Pixels(), MouseHeld.Pixels());
  System->PostKeyDown('5');  // the key repeats while held
  System->PostText("5");
  System->PostKeyUp('5');
  Application->ProcessMessages();
  EXPECT_EQ(F.Edit1->Text(), "5");
  EXPECT_EQ(Screen().Pixels(), MouseClicked.Pixels());

  const struct {
    TKey Key;
    TShiftState Shift;
    const char* Text;
    const char* Display;
  } Steps[] = {
      {VK_NUMPAD0 + 7, 0, "7", "57"},
      {'8', ssShift, "*", "57"},
      {'3', ssShift, "#", "57"},
      {VK_BACK, 0, "", "5"},
      {'1', 0, "1", "51"},
      {VK_ESCAPE, 0, "", ""},
      {'A', 0, "a", ""},
  };
  for (const auto& S : Steps) {
    System->PostKey(S.Key, S.Shift, S.Text);
    Application->ProcessMessages();
    EXPECT_EQ(F.Edit1->Text(), S.Display) << "after key " << S.Key << " " << S.Text;
  }
  // Text from an input method clicks at once; the display field, even focused, types nothing.
  F.Edit1->SetFocus();
  System->PostText("90");
  Application->ProcessMessages();
  EXPECT_EQ(F.Edit1->Text(), "90");
  for (TKalotButton* B : {F.KalotButton10, F.KalotButton14, F.KalotButton18, F.KalotButton20, F.KalotButton8})
    EXPECT_FALSE(B->Pressed()) << B->Name();
}

// Tab reaches every enabled key once, Space and Return click the focused one, and the keys
// of the colour group follow the arrows.
TEST_F(TesterTest, TabSpaceAndReturnWorkEveryKey) {
  TForm1& F = *Form1;
  const auto Key = [&](TKey K, TShiftState Shift = 0) {
    System->PostKeyDown(K, Shift);
    System->PostKeyUp(K, Shift);
    Application->ProcessMessages();
  };
  std::vector<TControl*> Reached;
  for (int I = 0; I < 40 && (Reached.empty() || F.ActiveControl() != Reached.front()); ++I) {
    Reached.push_back(F.ActiveControl());
    Key(VK_TAB);
  }
  EXPECT_EQ(Reached.size(), 17u) << "ten digits, C, <-, ? and four colours";
  for (TKalotButton* B : {F.KalotButton2, F.KalotButton19, F.KalotButton21})
    EXPECT_EQ(std::count(Reached.begin(), Reached.end(), B), 0) << "disabled " << B->Name();

  F.SetActiveControl(F.KalotButton14);
  Key(VK_SPACE);
  Key(VK_RETURN);
  EXPECT_EQ(F.Edit1->Text(), "55");
  F.SetActiveControl(F.KalotButton3);
  Key(VK_SPACE);
  EXPECT_TRUE(F.KalotButton3->Pressed());
  Key(VK_RIGHT);
  EXPECT_EQ(F.ActiveControl(), F.KalotButton4);
  EXPECT_FALSE(F.KalotButton3->Pressed());
  EXPECT_TRUE(F.KalotButton4->Pressed());
  EXPECT_EQ(F.Edit1->Font().Color(), clYellow);
}

// The form shows the images stored with it: a form whose stored images are marked loads,
// shows and paints with the marks untouched, so nothing was built along the way.
TEST_F(TesterTest, StartUpBuildsNoImage) {
  constexpr uint32_t MarkOut = 0x123456, MarkIn = 0x654321;
  const auto Mark = [](TBitmap& B, uint32_t Colour) {
    for (int Y = 0; Y < B.Height(); ++Y)
      for (int X = 0; X < B.Width(); ++X) B.Surface().SetPixel(X, Y, Colour);
  };
  std::vector<TKalotButton*> Buttons;
  for (int I = 0; I < Form1->ComponentCount(); ++I)
    if (auto* B = dynamic_cast<TKalotButton*>(Form1->Components(I))) {
      TKalotButtonTestAccess Access(*B);
      ASSERT_FALSE(Access.ImageOut().Empty()) << B->Name();
      Mark(Access.ImageOut(), MarkOut);
      Mark(Access.ImageIn(), MarkIn);
      Buttons.push_back(B);
    }
  ASSERT_EQ(Buttons.size(), 20u);
  static TMemoryStream Marked;  // a resource outlives its registration
  Marked.Clear();
  TWriter(Marked).WriteRootComponent(*Form1);
  const std::span<const uint8_t> Stored = FindResource("TFORM1");
  RegisterResource("TFORM1", {Marked.Bytes().data(), Marked.Bytes().size()});

  TForm1* Loaded = nullptr;
  Application->CreateForm(Loaded);
  RegisterResource("TFORM1", Stored);
  ASSERT_NE(Loaded, nullptr);
  Loaded->Show();
  Application->ProcessMessages();
  for (TKalotButton* Original : Buttons) {
    auto* B = dynamic_cast<TKalotButton*>(Loaded->FindComponent(Original->Name()));
    ASSERT_NE(B, nullptr);
    for (auto [Image, Colour] : {std::pair{&B->ImageOut(), MarkOut}, {&B->ImageIn(), MarkIn}}) {
      ASSERT_EQ(Image->Width(), Original->Width());
      for (uint32_t P : Image->Surface().Pixels()) ASSERT_EQ(P, Colour) << B->Name();
    }
    const TPoint C = Centre(B);
    EXPECT_EQ(static_cast<TMemoryWindow*>(Loaded->NativeWindow())->Screen().Pixel(C.X, C.Y),
              B->Pressed() ? MarkIn : MarkOut)
        << B->Name();
  }
  delete Loaded;
}

// The tester's stored images, built with the form, are the fast path's: it builds every button
// of the form (it does not leave one to the reference), and the reference gives the same.
TEST_F(TesterTest, EveryButtonIsBuiltByTheFastPath) {
  int Buttons = 0;
  for (int I = 0; I < Form1->ComponentCount(); ++I)
    if (auto* B = dynamic_cast<TKalotButton*>(Form1->Components(I))) {
      ++Buttons;
      for (paths::TPath Path : {paths::TPath::Fast, paths::TPath::Reference}) {
        TBitmap Released, Pressed;
        ASSERT_TRUE(paths::BuildImagesBy(Path, B->Look(), Released, Pressed))
            << B->Name() << ": the fast path declined";
        EXPECT_EQ(Released.Surface().Pixels(), B->ImageOut().Surface().Pixels()) << B->Name() << ", " << PathName(Path);
        EXPECT_EQ(Pressed.Surface().Pixels(), B->ImageIn().Surface().Pixels()) << B->Name() << ", " << PathName(Path);
      }
    }
  EXPECT_EQ(Buttons, 20);
}

// At scale 1.5 the form is read at 144 pixels per inch and every control is where the scaled
// form puts it: presses reach the scaled keys, also at a point that lies on another key at
// scale 1 ("5" there, "1" here).
TEST_F(TesterTest, AtAnotherScaleClicksReachTheScaledControls) {
  delete Form1;
  Form1 = nullptr;
  System->SetPixelsPerInch(144);
  Application->CreateForm(Form1);
  Form1->Show();
  EXPECT_EQ(Form1->ClientWidth(), 204);
  EXPECT_EQ(Form1->KalotButton10->BoundsRect(), Bounds(8, 56, 38, 38));
  EXPECT_EQ(Form1->KalotButton10->BevelWidth(), 3);
  EXPECT_EQ(Form1->KalotButton10->ImageOut().Width(), 38);
  Click(Form1->KalotButton10);
  Click(Form1->KalotButton11);
  Click(Form1->KalotButton12);
  EXPECT_EQ(Form1->Edit1->Text(), "123");
  Post(weMouseMove, 40, 75);
  Post(weMouseDown, 40, 75);
  Post(weMouseUp, 40, 75);
  Application->ProcessMessages();
  EXPECT_EQ(Form1->Edit1->Text(), "1231");
  Click(Form1->KalotButton5);
  EXPECT_EQ(Form1->Edit1->Font().Color(), clSilver);
  EXPECT_GT(DisplayPixels(clSilver), 0);
}

// Without a display the program says so and stops, instead of running on where nobody sees it;
// nothing of the window system's own chatter (a Wayland client without XDG_RUNTIME_DIR)
// comes before its message or after it.
TEST(TesterProgramTest, WithoutADisplayItNamesTheDisplayAndExits) {
  const std::string Program = KALOT_BINARY_DIR "/tester/KalotTester";
  if (access(Program.c_str(), X_OK) != 0) GTEST_SKIP() << "KalotTester is not built";
  const std::string Errors = testing::TempDir() + "kalot-tester-no-display.txt";
  // A display number that no X server on this machine has taken (no socket, no lock file).
  int Free = 77;
  while (access(("/tmp/.X11-unix/X" + std::to_string(Free)).c_str(), F_OK) == 0 ||
         access(("/tmp/.X" + std::to_string(Free) + "-lock").c_str(), F_OK) == 0)
    ++Free;
  const std::string Unused = ":" + std::to_string(Free);
  for (auto [Display, Expected] :
       {std::pair{"DISPLAY=" + Unused, "cannot open display " + Unused},
        std::pair{std::string("-u DISPLAY"), std::string("cannot open display: DISPLAY is not set")}}) {
    SCOPED_TRACE(Display);
    const std::string Command = std::string("env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u XDG_RUNTIME_DIR ") + Display +
                                " timeout 10 " + Program + " 2>" + Errors;
    const int Status = std::system(Command.c_str());
    ASSERT_TRUE(WIFEXITED(Status));
    EXPECT_NE(WEXITSTATUS(Status), 0);
    EXPECT_NE(WEXITSTATUS(Status), 124) << "still running after 10 seconds";
    std::stringstream Read;
    Read << std::ifstream(Errors).rdbuf();
    const std::string Text = Read.str();
    EXPECT_EQ(Text.substr(0, Text.find('\n')), std::string("KalotTester: ") + Expected) << "first: " << Text;
    EXPECT_EQ(Text.find("XDG_RUNTIME_DIR"), std::string::npos) << Text;
  }
}

}  // namespace
