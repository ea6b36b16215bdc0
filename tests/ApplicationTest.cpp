// The application: creating forms from their resources, the message loop, and the message
// box, on the in-memory window system.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <kalot/vcl/controls/ExtCtrls.h>
#include <kalot/vcl/controls/Forms.h>
#include <kalot/vcl/core/Resources.h>
#include <kalot/vcl/platform/MemoryWindow.h>
#include <kalot/vcl/streaming/Filer.h>
#include "support/MemoryApplication.h"

using namespace vcl;

namespace {

class ApplicationTest : public ::testing::Test {
protected:
  void SetUp() override { System = UseMemoryWindowSystem(); }
  void Post(TWindowEventKind Kind, int X = 0, int Y = 0) { System->PostEvent(Kind, X, Y); }
  TMemoryWindowSystem* System = nullptr;
};

class TFormsTestForm : public TForm {
  KALOT_DECLARE_CLASS_INFO(TFormsTestForm)
public:
  using TForm::TForm;
  TPanel* Panel1 = nullptr;
};

const TClassInfo& TFormsTestForm::StaticClassInfo() {
  static const TClassInfo Info{"TFormsTestForm",
                               &TForm::StaticClassInfo(),
                               {},
                               {},
                               {vcl::props::Field<TFormsTestForm>("Panel1", &TFormsTestForm::Panel1)}};
  return Info;
}

// Stored data of a TFormsTestForm holding an aligned panel.
const std::vector<uint8_t>& TestFormData() {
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
    Panel->SetBounds(3, 3, 10, 10);  // as a form designer may have left it
    TMemoryStream S;
    TWriter(S).WriteRootComponent(Form);
    return S.Bytes();
  }();
  return Data;
}

TEST_F(ApplicationTest, CreateFormReadsTheResourceAndRunEndsWithTheMainForm) {
  const std::vector<uint8_t>& Data = TestFormData();
  RegisterResource("TFORMSTESTFORM", Data);
  const int Before = Application->ComponentCount();
  TFormsTestForm* Form = nullptr;
  Application->CreateForm(Form);
  ASSERT_NE(Form, nullptr);
  EXPECT_EQ(Application->MainForm(), Form);
  ASSERT_NE(Form->Panel1, nullptr);
  EXPECT_EQ(Form->Panel1->BoundsRect(), Rect(0, 0, 50, 40)) << "aligned once loaded";

  Form->Show();
  Post(weMouseMove, 5, 5);
  Post(weClose);
  Application->Run();
  EXPECT_TRUE(Application->Terminated());
  auto* Window = System->Window(0);
  ASSERT_NE(Window, nullptr);
  EXPECT_TRUE(Window->Shown());
  EXPECT_EQ(Window->Params().Caption, "Test");
  EXPECT_EQ(Window->Screen().Width(), 50);
  EXPECT_GE(Window->PresentCount(), 1);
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
  EXPECT_THROW(Application->CreateForm(Unlisted), EResNotFound);
  EXPECT_EQ(Unlisted, nullptr);

  static const std::vector<uint8_t> Truncated(TestFormData().begin(), TestFormData().end() - 5);
  RegisterResource("TFORMSTESTFORM", Truncated);
  TFormsTestForm* Form = nullptr;
  EXPECT_THROW(Application->CreateForm(Form), EReadError);
  EXPECT_EQ(Form, nullptr);
  EXPECT_EQ(Application->ComponentCount(), Before);
  EXPECT_EQ(Application->MainForm(), nullptr);
}

TEST_F(ApplicationTest, ShowMessageIsTitledWithTheApplicationsTitle) {
  EXPECT_FALSE(Application->Title().empty()) << "the program's name by default";
  std::vector<std::string> Captions;
  System->OnIdle = [&] {
    Captions.push_back(System->FrontWindow()->Params().Caption);
    System->PostKey(VK_RETURN);
  };
  ShowMessage("One\rTwo");
  Application->SetTitle("Custom");
  ShowMessage("Three");
  Application->SetTitle("");
  System->OnIdle = nullptr;
  EXPECT_EQ(Captions, (std::vector<std::string>{Application->Title(), "Custom"}));
}

// A control that paints itself at once, as the dome button's setters do.
class TLamp : public TGraphicControl {
public:
  using TGraphicControl::TGraphicControl;
  void SetLit(bool Value) {
    FLit = Value;
    Paint();
  }
  std::function<void()> OnUp;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override {
    SetLit(true);
    TGraphicControl::MouseDown(Button, Shift, X, Y);
  }
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override {
    if (OnUp) OnUp();
    SetLit(false);
    TGraphicControl::MouseUp(Button, Shift, X, Y);
  }

protected:
  void Paint() override {
    Canvas().Brush.Color = FLit ? clRed : clGreen;
    Canvas().FillRect(ClientRect());
  }

private:
  bool FLit = false;
};

// Notes what the first window shows whenever the loop waits.
class TWatchedSystem : public TMemoryWindowSystem {
public:
  std::function<void()> OnWait;
  std::optional<TWindowEvent> WaitEvent(int TimeoutMs) override {
    if (OnWait) OnWait();
    return TMemoryWindowSystem::WaitEvent(TimeoutMs);
  }
};

// What a control paints directly is on the screen before anything that may block: the wait
// for the next event, a handler, a modal box, and the next event of the same batch.
TEST(ApplicationPaintingTest, DirectPaintingIsShownBeforeAnythingBlocks) {
  auto Owned = std::make_unique<TWatchedSystem>();
  TWatchedSystem* System = Owned.get();
  Application->SetWindowSystem(std::move(Owned));
  Application->Initialize();
  auto Form = std::make_unique<TForm>(Application);
  Form->SetClientWidth(40);
  Form->SetClientHeight(40);
  auto* Lamp = new TLamp(Form.get());
  Lamp->SetParent(Form.get());
  Lamp->SetBounds(10, 10, 10, 10);
  Form->Show();
  auto* Window = System->Window(0);
  std::vector<std::string> Seen;
  const auto See = [&](const std::string& When, const TSurface& Screen) {
    const TColor C = Screen.Pixel(15, 15);
    Seen.push_back(When + (C == clRed ? " red" : C == clGreen ? " green" : " other"));
  };
  System->OnWait = [&] { See("wait", Window->Screen()); };
  Lamp->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { See("handler", Window->Screen()); };
  Lamp->OnUp = [&] { See("next event", Window->Screen()); };
  Lamp->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) { ShowMessage("box"); };
  // While the box is up, what the form shows is noted and the box closed.
  TSurface UnderTheBox;
  const auto CloseBox = [&] {
    if (!Application->ModalForm()) return;
    UnderTheBox = Window->Screen();
    System->PostKey(VK_ESCAPE);
  };

  Lamp->SetLit(true);  // from code, outside any event
  System->PostEvent(weMouseMove, 30, 30);
  Application->HandleMessage();
  EXPECT_EQ(Seen.front(), "wait red");
  Lamp->SetLit(false);
  Seen.clear();
  System->OnWait = nullptr;
  System->OnIdle = CloseBox;
  System->PostEvent(weMouseDown, 15, 15);
  System->PostEvent(weMouseUp, 15, 15);
  Application->ProcessMessages();
  System->OnIdle = nullptr;
  EXPECT_EQ(Seen, (std::vector<std::string>{"handler red", "next event red"}));
  ASSERT_EQ(UnderTheBox.Width(), 40) << "the box was shown";
  See("box", UnderTheBox);
  EXPECT_EQ(Seen.back(), "box green");
  EXPECT_EQ(Window->Screen().Pixel(15, 15), clGreen);
}

}  // namespace

// A program that runs the loop without choosing a window system is told how to get one,
// instead of waiting for ever on windows nobody sees.
TEST(ApplicationWithoutWindowSystem, RunSaysHowToShowRealWindows) {
  TApplication* Saved = Application;
  {
    TApplication Fresh(nullptr);
    Application = &Fresh;
    Fresh.Initialize();
    Fresh.SetMainForm(new TForm(&Fresh));
    try {
      Fresh.Run();
      ADD_FAILURE() << "Run returned";
    } catch (const EInvalidOperation& E) {
      EXPECT_NE(std::string(E.what()).find("Application->SetWindowSystem(vcl::CreateSdlWindowSystem())"),
                std::string::npos)
          << E.what();
    }
  }
  Application = Saved;
}

// The window seam's wheel reaches the form under the pointer, at the place and with the turn
// the window system gave.
TEST_F(ApplicationTest, TheWheelReachesTheFormUnderThePointer) {
  auto Form = std::make_unique<TForm>(Application);
  Form->SetClientWidth(100);
  Form->SetClientHeight(80);
  Form->Show();
  std::vector<std::string> Log;
  Form->OnMouseWheel = [&](TObject*, TShiftState Shift, int Delta, TPoint At, bool& Handled) {
    Log.push_back(std::to_string(Delta) + "@" + std::to_string(At.X) + "," + std::to_string(At.Y) +
                  ((Shift & ssCtrl) ? "+ctrl" : ""));
    Handled = true;
  };
  for (const auto& [Delta, Shift] : {std::pair{120, TShiftState(0)}, std::pair{-360, TShiftState(ssCtrl)}}) {
    TWindowEvent Wheel;
    Wheel.Kind = weMouseWheel;
    Wheel.WheelDelta = Delta;
    Wheel.X = 30;
    Wheel.Y = 40;
    Wheel.Shift = Shift;
    System->PostEvent(Wheel);
  }
  Application->ProcessMessages();
  EXPECT_EQ(Log, (std::vector<std::string>{"120@30,40", "-360@30,40+ctrl"}));
}
