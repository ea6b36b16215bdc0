// The application's hints on the in-memory window system: the rows of the hint timer's table
// (Hints.cpp), each from every state it names, and where a hint's text comes from.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <kalot/vcl/controls/Forms.h>
#include <kalot/vcl/platform/MemoryWindow.h>
#include "support/MemoryApplication.h"

using namespace vcl;

namespace {

const char* StateName(THintState S) {
  switch (S) {
    case hsIdle: return "Idle";
    case hsWaiting: return "Waiting";
    case hsShowing: return "Showing";
    case hsDone: return "Done";
  }
  return "?";
}

// A shown form 200 by 100 that shows no hints itself, with two controls that do: Grey and
// Off (disabled). Elsewhere no control shows hints.
class HintTest : public ::testing::Test {
public:
  static constexpr TPoint AtGrey{15, 15}, AtOff{55, 15}, Elsewhere{40, 80};

  void SetUp() override {
    System = UseMemoryWindowSystem();
    Form.reset(new TForm(Application));
    Form->SetBounds(0, 0, 200, 100);
    Grey = Add(10, "Grey|Sets the text grey", true);
    Add(50, "Off", false);
    Form->Show();
  }
  void TearDown() override {
    Form.reset();
    Application->SetShowHint(true);
  }

  TControl* Add(int X, const std::string& Hint, bool Enabled) {
    auto* C = new TGraphicControl(Form.get());
    C->SetParent(Form.get());
    C->SetBounds(X, 10, 20, 20);
    C->SetHint(Hint);
    C->SetShowHint(true);
    C->SetEnabled(Enabled);
    return C;
  }

  void Move(TPoint P) {
    System->PostEvent(weMouseMove, P.X, P.Y);
    Application->ProcessMessages();
  }
  void Wait(uint64_t Milliseconds) {
    System->Advance(Milliseconds);
    Application->ProcessMessages();
  }
  // Brings the timer into state S with the pointer over Grey, or Elsewhere for Idle.
  void Reach(THintState S) {
    Move(S == hsIdle ? Elsewhere : AtGrey);
    if (S == hsShowing || S == hsDone) Wait(500);
    if (S == hsDone) Wait(2500);
    ASSERT_EQ(Application->HintState(), S);
  }
  // The text of the box on the screen, or nullptr.
  const char* Box() const { return System->Popup().Visible ? System->Popup().Text.c_str() : nullptr; }

  TMemoryWindowSystem* System = nullptr;
  std::unique_ptr<TForm> Form;
  TControl* Grey = nullptr;
};

// The events of the table's rows.
enum TEvent {
  MoveToOff,  // another hint control
  MoveElsewhere,  // where no control shows hints
  ShowTime,
  ShowTimeNoText,  // Grey's hint is cleared first
  ShowTimeFreed,  // Grey is freed first
  ShowTimeMoved,  // Grey is taken off the form first
  HideTime,
  Press,
  MessageBox,
  ShowHintOff,
  Leave,  // the pointer leaves the window
  WindowGoes
};

void Perform(HintTest& T, TEvent E) {
  switch (E) {
    case MoveToOff: T.Move(HintTest::AtOff); break;
    case MoveElsewhere: T.Move(HintTest::Elsewhere); break;
    case ShowTime: T.Wait(500); break;
    case ShowTimeNoText:
      T.Grey->SetHint("");
      T.Wait(500);
      break;
    case HideTime: T.Wait(2500); break;
    case Press:
      T.System->PostEvent(weMouseDown, HintTest::AtGrey.X, HintTest::AtGrey.Y);
      T.System->PostEvent(weMouseUp, HintTest::AtGrey.X, HintTest::AtGrey.Y);
      Application->ProcessMessages();
      break;
    case MessageBox:  // the message form is closed with Return as soon as its loop waits
      T.System->OnIdle = [&T] { T.System->PostKey(VK_RETURN); };
      Application->ShowMessage("Saved");
      T.System->OnIdle = nullptr;
      break;
    case ShowHintOff: Application->SetShowHint(false); break;
    case Leave:
      T.System->PostEvent(weMouseLeave);
      Application->ProcessMessages();
      break;
    case WindowGoes: T.Form->Hide(); break;
    case ShowTimeFreed:
      delete T.Grey;
      T.Wait(500);
      break;
    case ShowTimeMoved:
      T.Grey->SetParent(nullptr);
      T.Wait(500);
      break;
  }
}

// Each row from every state it names: the state after the event and the box then, and what
// the timer does next: when the message loop waits for it, the time it waited and the box
// after (Next -1: no timer is left, and nothing shows however long the loop waits).
TEST_F(HintTest, EveryRowOfTheTimersTable) {
  const std::vector<THintState> Any{hsIdle, hsWaiting, hsShowing, hsDone};
  const struct {
    const char* Row;
    TEvent Event;
    std::vector<THintState> From;
    THintState To;
    const char* Box;
    int Next;
    const char* NextBox;
  } Rows[] = {
      {"move to another hint control", MoveToOff, {hsShowing}, hsWaiting, nullptr, 50, "Off"},
      {"move to another hint control", MoveToOff, {hsIdle, hsWaiting, hsDone}, hsWaiting, nullptr, 500, "Off"},
      {"move to where no control shows hints", MoveElsewhere, Any, hsIdle, nullptr, -1, nullptr},
      {"show time reached", ShowTime, {hsWaiting}, hsShowing, "Grey", 2500, nullptr},
      {"show time reached, no hint text", ShowTimeNoText, {hsWaiting}, hsIdle, nullptr, -1, nullptr},
      {"show time reached, the control is gone (freed)", ShowTimeFreed, {hsWaiting}, hsIdle, nullptr, -1, nullptr},
      {"show time reached, the control is gone (moved)", ShowTimeMoved, {hsWaiting}, hsIdle, nullptr, -1, nullptr},
      {"hide time reached", HideTime, {hsShowing}, hsDone, nullptr, -1, nullptr},
      {"press", Press, Any, hsDone, nullptr, -1, nullptr},
      {"message box", MessageBox, Any, hsDone, nullptr, -1, nullptr},
      {"ShowHint off", ShowHintOff, Any, hsDone, nullptr, -1, nullptr},
      {"pointer leaves the window", Leave, Any, hsDone, nullptr, -1, nullptr},
      {"the window goes", WindowGoes, Any, hsDone, nullptr, -1, nullptr},
  };
  for (const auto& Row : Rows) {
    for (THintState From : Row.From) {
      SCOPED_TRACE(std::string(Row.Row) + " from " + StateName(From));
      SetUp();
      Reach(From);
      Perform(*this, Row.Event);
      EXPECT_STREQ(StateName(Application->HintState()), StateName(Row.To));
      EXPECT_STREQ(Box(), Row.Box);
      if (Row.Next >= 0) {
        const uint64_t Before = System->TickCount();
        Application->HandleMessage();  // nothing to do but wait for the timer
        EXPECT_EQ(System->TickCount() - Before, uint64_t(Row.Next));
        EXPECT_STREQ(Box(), Row.NextBox);
      } else {
        Wait(10000);
        EXPECT_STREQ(Box(), nullptr);
        EXPECT_STREQ(StateName(Application->HintState()), StateName(Row.To));
      }
      if (Row.Event == Leave || Row.Event == WindowGoes) {
        EXPECT_EQ(Application->HintControl(), nullptr) << "forgets the control";
      }
      TearDown();
    }
  }
}

// The first row: a move within the hint control (or where none is) changes nothing, not even
// the time of the timer's next step.
TEST_F(HintTest, AMoveOverTheSameHintControlChangesNothing) {
  for (THintState From : {hsIdle, hsWaiting, hsShowing, hsDone}) {
    SCOPED_TRACE(StateName(From));
    SetUp();
    Reach(From);
    const uint64_t Start = System->TickCount();
    Move(From == hsIdle ? TPoint{41, 81} : TPoint{16, 16});
    EXPECT_STREQ(StateName(Application->HintState()), StateName(From));
    EXPECT_EQ(Box() != nullptr, From == hsShowing);
    if (From == hsWaiting || From == hsShowing) {
      Application->HandleMessage();
      EXPECT_EQ(System->TickCount() - Start, From == hsWaiting ? 500u : 2500u);
      EXPECT_EQ(Box() != nullptr, From == hsWaiting);
    }
    TearDown();
  }
}

TEST_F(HintTest, TheBoxShowsTheShortHintBelowThePointer) {
  Move(AtGrey);
  Move({17, 12});  // the same control: the box goes where the pointer is at the time
  Wait(500);
  ASSERT_STREQ(Box(), "Grey");
  const auto& Popup = System->Popup();
  EXPECT_EQ(Popup.X, 17);
  EXPECT_EQ(Popup.Y, 12 + HintCursorHeight);
  EXPECT_EQ(Popup.Owner, Form->NativeWindow());
  EXPECT_EQ(Popup.Box.Pixel(0, 0), 0x000000u) << "thin border";
  EXPECT_EQ(Popup.Box.Pixel(1, 1), ColorToRGB(clInfoBk));
}

// The hint control is the nearest control with ShowHint, itself or a parent; the text is the
// nearest Hint from there up.
TEST_F(HintTest, TheHintComesFromTheNearestControlThatHasOne) {
  auto* Panel = new TWinControl(Form.get());
  Panel->SetParent(Form.get());
  Panel->SetBounds(100, 40, 100, 60);
  Panel->SetHint("Panel|The panel's");
  Panel->SetShowHint(true);
  const auto Child = [&](int X, const std::string& Hint) {
    auto* C = new TGraphicControl(Form.get());
    C->SetParent(Panel);
    C->SetBounds(X, 10, 20, 20);
    C->SetHint(Hint);
    return C;
  };
  TControl* Own = Child(10, "Own");
  TControl* Inherits = Child(40, "");
  TControl* Silent = Child(70, "Silent");
  Silent->SetShowHint(false);
  const struct {
    TPoint At;
    TControl* HintControl;
    const char* Text;
  } Cases[] = {
      {{115, 55}, Own, "Own"},
      {{145, 55}, Inherits, "Panel"},
      {{175, 55}, Panel, "Panel"},  // the nearest with ShowHint is the panel
      {{105, 95}, Panel, "Panel"},
  };
  for (const auto& C : Cases) {
    Move(Elsewhere);
    Move(C.At);
    EXPECT_EQ(Application->HintControl(), C.HintControl) << C.At.X << "," << C.At.Y;
    Wait(500);
    EXPECT_STREQ(Box(), C.Text) << C.At.X << "," << C.At.Y;
  }
}

}  // namespace
