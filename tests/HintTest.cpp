// The application's hints on the in-memory window system: the rows of the hint timer's table
// (Hints.cpp), each from every state it names, and where a hint's text comes from.
#include <gtest/gtest.h>

#include <functional>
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

TEST_F(HintTest, EveryRowOfTheTimersTable) {
  const std::vector<THintState> Any{hsIdle, hsWaiting, hsShowing, hsDone};
  struct TRow {
    const char* Event;
    std::vector<THintState> From;
    std::function<void(HintTest&, THintState From)> Do;
    // The state after the event (Same: the state before) and the box then.
    int To;
    const char* BoxAfter;
    // The box that comes next (nullptr: it hides), when the message loop waits for it; no
    // timer is left when After is -1.
    int After;
    const char* BoxNext;
    bool Forgets = false;  // the hint control
  };
  constexpr int Same = -1;
  const TRow Rows[] = {
      {"move, same hint control as before", Any,
       [](HintTest& T, THintState S) {
         T.Move(S == hsIdle ? TPoint{41, 81} : TPoint{16, 16});
       },
       Same, "", 0, ""},
      {"move to another hint control",
       {hsShowing},
       [](HintTest& T, THintState) { T.Move(AtOff); },
       hsWaiting,
       nullptr,
       50,
       "Off"},
      {"move to another hint control",
       {hsIdle, hsWaiting, hsDone},
       [](HintTest& T, THintState) { T.Move(AtOff); },
       hsWaiting,
       nullptr,
       500,
       "Off"},
      {"move to where no control shows hints", Any, [](HintTest& T, THintState) { T.Move(Elsewhere); }, hsIdle, nullptr,
       -1, nullptr},
      {"show time reached",
       {hsWaiting},
       [](HintTest& T, THintState) { T.Wait(500); },
       hsShowing,
       "Grey",
       2500,
       nullptr},
      {"show time reached, no hint text",
       {hsWaiting},
       [](HintTest& T, THintState) {
         T.Grey->SetHint("");
         T.Wait(500);
       },
       hsIdle,
       nullptr,
       -1,
       nullptr},
      {"show time reached, the control is gone (freed)",
       {hsWaiting},
       [](HintTest& T, THintState) {
         delete T.Grey;
         T.Wait(500);
       },
       hsIdle,
       nullptr,
       -1,
       nullptr},
      {"show time reached, the control is gone (off the form)",
       {hsWaiting},
       [](HintTest& T, THintState) {
         T.Grey->SetParent(nullptr);
         T.Wait(500);
       },
       hsIdle,
       nullptr,
       -1,
       nullptr},
      {"hide time reached", {hsShowing}, [](HintTest& T, THintState) { T.Wait(2500); }, hsDone, nullptr, -1, nullptr},
      {"press", Any,
       [](HintTest& T, THintState) {
         T.System->PostEvent(weMouseDown, AtGrey.X, AtGrey.Y);
         T.System->PostEvent(weMouseUp, AtGrey.X, AtGrey.Y);
         Application->ProcessMessages();
       },
       hsDone, nullptr, -1, nullptr},
      {"message box", Any, [](HintTest&, THintState) { Application->ShowMessage("Saved"); }, hsDone, nullptr, -1,
       nullptr},
      {"ShowHint off", Any, [](HintTest&, THintState) { Application->SetShowHint(false); }, hsDone, nullptr, -1,
       nullptr},
      {"pointer leaves the window", Any,
       [](HintTest& T, THintState) {
         T.System->PostEvent(weMouseLeave);
         Application->ProcessMessages();
       },
       hsDone, nullptr, -1, nullptr, true},
      {"the window goes", Any, [](HintTest& T, THintState) { T.Form->Hide(); }, hsDone, nullptr, -1, nullptr, true},
  };
  for (const TRow& Row : Rows) {
    for (THintState From : Row.From) {
      SCOPED_TRACE(std::string(Row.Event) + " from " + StateName(From));
      SetUp();
      Reach(From);
      const bool Shown = From == hsShowing;
      Row.Do(*this, From);
      const THintState To = Row.To == Same ? From : THintState(Row.To);
      EXPECT_EQ(StateName(Application->HintState()), StateName(To));
      const char* Expected = Row.To == Same ? (Shown ? "Grey" : nullptr) : Row.BoxAfter;
      EXPECT_STREQ(Box(), Expected);
      if (To == hsShowing || To == hsWaiting) {
        const uint64_t Before = System->TickCount();
        Application->HandleMessage();  // nothing to do but wait for the timer
        const uint64_t Due = Row.To == Same ? (From == hsWaiting ? 500 : 2500) : uint64_t(Row.After);
        EXPECT_EQ(System->TickCount() - Before, Due);
        EXPECT_STREQ(Box(), Row.To == Same ? (Shown ? nullptr : "Grey") : Row.BoxNext);
      } else {
        Wait(10000);
        EXPECT_STREQ(Box(), nullptr);
        EXPECT_EQ(StateName(Application->HintState()), StateName(To));
      }
      if (Row.Forgets) {
        EXPECT_EQ(Application->HintControl(), nullptr) << "forgets the control";
      }
      TearDown();
    }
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
