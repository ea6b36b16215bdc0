// The dome button's hit test, press tracking, clicks and exclusive groups.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/KalotBtnTestAccess.h"

using namespace vcl;
using namespace kalot;

namespace {

using TStrings = std::vector<std::string>;

// A window that owns and holds the buttons, so that their repaints have a surface.
class KalotBtnMouseTest : public ::testing::Test {
protected:
  TWinControl Form{nullptr};
  std::vector<std::string> Log;

  void SetUp() override { Form.SetBounds(0, 0, 200, 100); }

  // An 18 by 18 button at (Left, 0) whose OnClick and OnDblClick log its name and Pressed.
  TKalotButton& Make(const std::string& Name, int Left = 0, TComponent* Owner = nullptr) {
    auto* B = new TKalotButton(Owner ? Owner : &Form);
    B->SetName(Name);
    B->SetParent(&Form);
    B->SetBounds(Left, 0, 18, 18);
    B->OnClick = [this, B](TObject* S) { Note(S, B, "Click"); };
    B->OnDblClick = [this, B](TObject* S) { Note(S, B, "DblClick"); };
    return *B;
  }

  void Note(TObject* Sender, TKalotButton* B, const char* What) {
    EXPECT_EQ(Sender, B);
    Log.push_back(B->Name() + ":" + What + (B->Pressed() ? "+" : "-"));
  }

  std::vector<std::string> Take() { return std::exchange(Log, {}); }

  // A press and release at the centre, straight to the button.
  static void Click(TKalotButton& B, TMouseButton Which = mbLeft) {
    B.MouseDown(Which, 0, 9, 9);
    B.MouseUp(Which, 0, 9, 9);
  }

  static std::vector<bool> PressedOf(std::initializer_list<TKalotButton*> Buttons) {
    std::vector<bool> R;
    for (auto* B : Buttons) R.push_back(B->Pressed());
    return R;
  }
};

}  // namespace

TEST_F(KalotBtnMouseTest, HitTestFollowsTheEllipseInsideTheRings) {
  const struct {
    int W, H;
    TKalotBevel Outer, Inner;
    int BevelWidth;
    int X, Y;
    bool Inside;
  } Cases[] = {
      // One ring of width 1: semi-axes 8 about (9, 9); points on the ellipse count.
      {18, 18, kbLowered, kbNone, 1, 9, 1, true},
      {18, 18, kbLowered, kbNone, 1, 1, 9, true},
      {18, 18, kbLowered, kbNone, 1, 9, 0, false},
      {18, 18, kbLowered, kbNone, 1, 1, 8, false},
      // Centre (12.5, 12.5), semi-axes 10.5.
      {25, 25, kbLowered, kbNone, 2, 12, 3, true},
      {25, 25, kbLowered, kbNone, 2, 22, 12, true},
      {25, 25, kbLowered, kbNone, 2, 12, 2, false},
      {25, 25, kbLowered, kbNone, 2, 23, 12, false},
      {25, 25, kbLowered, kbNone, 2, 0, 0, false},
      // Both rings count; without rings the ellipse touches the rectangle.
      {25, 25, kbRaised, kbLowered, 2, 12, 5, true},
      {25, 25, kbRaised, kbLowered, 2, 12, 4, false},
      {20, 10, kbNone, kbNone, 1, 0, 5, true},
      {20, 10, kbNone, kbNone, 1, 10, 0, true},
      {20, 10, kbNone, kbNone, 1, 1, 1, false},
      // A zero semi-axis holds nothing, not even the centre.
      {18, 18, kbLowered, kbNone, 9, 9, 9, false},
      {18, 2, kbLowered, kbNone, 1, 9, 1, false},
      {0, 0, kbNone, kbNone, 1, 0, 0, false},
      // Rings wider than half the control: the semi-axes act by their absolute value (2).
      {10, 10, kbLowered, kbNone, 7, 5, 3, true},
      {10, 10, kbLowered, kbNone, 7, 5, 2, false},
  };
  auto& B = Make("B");
  B.SetLoading(true);  // the hit test needs the fields only, not the images
  for (auto& C : Cases) {
    B.SetBounds(0, 0, C.W, C.H);
    B.SetBevelWidth(C.BevelWidth);
    B.SetBevelOuter(C.Outer);
    B.SetBevelInner(C.Inner);
    EXPECT_EQ(PressLands(B, C.X, C.Y), C.Inside)
        << C.W << "x" << C.H << " bevels " << int(C.Outer) << "/" << int(C.Inner) << " width " << C.BevelWidth
        << " at (" << C.X << "," << C.Y << ")";
  }
}

TEST_F(KalotBtnMouseTest, AnyMouseButtonPressesAndClicks) {
  auto& B = Make("B");
  for (TMouseButton Which : {mbLeft, mbRight, mbMiddle}) {
    B.MouseDown(Which, 0, 9, 9);
    EXPECT_TRUE(B.Pressed()) << int(Which);
    B.MouseUp(Which, 0, 9, 9);
    EXPECT_FALSE(B.Pressed()) << int(Which);
    EXPECT_EQ(Take(), TStrings{"B:Click+"}) << int(Which);
  }
}

// The rows of the table at the top of KalotBtnMouse.cpp, each from every state it names.
// Before: T = tracking, W = was pressed, P = pressed, '.' any (every value is tried). After:
// '.' as before, '!' the opposite of W before. Every row runs with each mouse button, and a
// press also as the second of a double click. Beside the button B lies M, pressed, in B's
// group when the row has one. The picture is repainted exactly when Pressed changes (a
// release in a group may paint the same picture again).
namespace {

// Brings a button to the state T, W, P of the table through the mouse: a press inside starts
// tracking with W = Pressed, and a release far outside ends it without a click.
void Reach(TKalotButton& B, bool T, bool W, bool P) {
  B.SetPressed(W);
  B.MouseDown(mbLeft, 0, 9, 9);
  if (!T) B.MouseUp(mbLeft, 0, Far, Far);
  B.SetPressed(P);
}

// Which press the button follows, told by the mouse: the picture of a press that began
// released follows the pointer out of the ellipse; any tracked press clicks when released
// inside. Leaves the button released and not tracking.
const char* Tracking(TKalotButton& B) {
  B.SetPressed(true);
  B.MouseMove(0, Far, Far);
  const bool Follows = !B.Pressed();
  bool Clicked = false;
  B.OnClick = [&Clicked](TObject*) { Clicked = true; };
  B.MouseUp(mbLeft, 0, 9, 9);
  B.OnClick = nullptr;
  if (Follows) return Clicked ? "a press that began released" : "a picture that follows without a press";
  return Clicked ? "a press that began pressed" : "no press";
}

}  // namespace

TEST(KalotBtnMouseTableTest, EveryRowOfTheMouseTable) {
  enum TEvent { Press, Move, Release };
  enum TWhere { Inside, Outside, Anywhere };
  enum TEnabled { Enabled, Disabled, EnabledOrNot };
  enum TGroup { NoGroup, Group, GroupAllUp };
  const struct {
    const char* Row;
    TEvent Event;
    TWhere Where;
    TEnabled Enabled;
    TGroup Group;
    const char *Before, *After;
    bool Clicks, DblClicksIfDouble, ReleasesMembers;
  } Rows[] = {
      {"press outside", Press, Outside, Enabled, NoGroup, "...", "...", false, false, false},
      {"press, disabled", Press, Inside, Disabled, NoGroup, "...", "...", false, false, false},
      {"press inside", Press, Inside, Enabled, NoGroup, "..0", "101", false, true, false},
      {"press inside", Press, Inside, Enabled, NoGroup, "..1", "111", false, true, false},
      {"move inside", Move, Inside, EnabledOrNot, NoGroup, "100", "101", false, false, false},
      {"move outside", Move, Outside, EnabledOrNot, NoGroup, "101", "100", false, false, false},
      {"move, any", Move, Anywhere, EnabledOrNot, NoGroup, "0..", "...", false, false, false},
      {"move, any", Move, Anywhere, EnabledOrNot, NoGroup, "11.", "...", false, false, false},
      {"release, not tracking", Release, Anywhere, EnabledOrNot, NoGroup, "0..", "...", false, false, false},
      {"release outside", Release, Outside, EnabledOrNot, Group, "1..", "0..", false, false, false},
      {"release inside, no group", Release, Inside, EnabledOrNot, NoGroup, "1..", "0.0", true, false, false},
      {"release inside, group, not AllowAllUp", Release, Inside, EnabledOrNot, Group, "111", "011", true, false, false},
      {"release inside, group (other cases)", Release, Inside, EnabledOrNot, Group, "10.", "0.!", true, false, true},
      {"release inside, group (other cases)", Release, Inside, EnabledOrNot, GroupAllUp, "1..", "0.!", true, false,
       true},
  };
  constexpr uint32_t Mark = 0x123456;
  const auto Matches = [](const char* Pattern, int I, bool V) { return Pattern[I] == '.' || (Pattern[I] == '1') == V; };
  for (const auto& Row : Rows)
    for (int Case = 0; Case < 8 * 24; ++Case) {
      // Before-state, then where, enabled, which button and double.
      const bool T = Case & 4, W = Case & 2, P = Case & 1;
      const int V = Case / 8;
      const bool In = V & 1, On = V & 2, Double = V & 4;
      const auto Which = TMouseButton(V / 8);
      if (!Matches(Row.Before, 0, T) || !Matches(Row.Before, 1, W) || !Matches(Row.Before, 2, P)) continue;
      if ((Row.Where == Inside && !In) || (Row.Where == Outside && In)) continue;
      if ((Row.Enabled == Enabled && !On) || (Row.Enabled == Disabled && On)) continue;
      if ((Row.Event == Move && Which != mbLeft) || (Row.Event != Press && Double)) continue;
      SCOPED_TRACE(std::string(Row.Row) + ", before " + (T ? "1" : "0") + (W ? "1" : "0") + (P ? "1" : "0") +
                   (In ? ", inside" : ", outside") + (On ? "" : ", disabled") + ", button " +
                   std::to_string(int(Which)) + (Double ? ", double" : ""));
      TWinControl Window(nullptr);
      Window.SetBounds(0, 0, 40, 20);
      TKalotButton* Buttons[2];
      for (int I = 0; I < 2; ++I) {
        Buttons[I] = new TKalotButton(&Window);
        Buttons[I]->SetParent(&Window);
        Buttons[I]->SetBounds(20 * I, 0, 18, 18);
        Buttons[I]->SetGroupIndex(Row.Group == NoGroup ? 0 : 1);
      }
      TKalotButton &B = *Buttons[0], &M = *Buttons[1];
      B.SetAllowAllUp(Row.Group == GroupAllUp);
      M.SetPressed(true);
      Reach(B, T, W, P);
      B.SetEnabled(On);
      std::vector<std::string> Fired;
      B.OnClick = [&](TObject*) { Fired.push_back("Click"); };
      B.OnDblClick = [&](TObject*) { Fired.push_back("DblClick"); };
      for (int X : {9, 29}) Window.Surface().SetPixel(X, 9, Mark);

      const int X = In ? 9 : 0, Y = In ? 9 : 0;
      switch (Row.Event) {
        case Press: B.MouseDown(Which, Double ? TShiftState(ssDouble) : TShiftState(0), X, Y); break;
        case Move: B.MouseMove(0, X, Y); break;
        case Release: B.MouseUp(Which, 0, X, Y); break;
      }

      const auto After = [&](int I, bool Before) {
        const char C = Row.After[I];
        return C == '.' ? Before : C == '!' ? !W : C == '1';
      };
      EXPECT_EQ(B.Pressed(), After(2, P)) << "P";
      std::vector<std::string> Expected;
      if (Row.DblClicksIfDouble && Double) Expected.push_back("DblClick");
      if (Row.Clicks) Expected.push_back("Click");
      EXPECT_EQ(Fired, Expected);
      EXPECT_EQ(M.Pressed(), !Row.ReleasesMembers) << "the other member";
      const auto Shown = [&](TKalotButton& Button, int At) {
        const uint32_t Pixel = Window.Surface().Pixel(At, 9);
        if (Pixel == Mark) return "not repainted";
        const TBitmap& Image = Button.Pressed() ? Button.ImageIn() : Button.ImageOut();
        return Pixel == Image.Surface().Pixel(9, 9) ? "repainted" : "repainted wrongly";
      };
      if (B.Pressed() != P) {
        EXPECT_STREQ(Shown(B, 9), "repainted");
      } else if (!Row.ReleasesMembers) {
        EXPECT_STREQ(Shown(B, 9), "not repainted");
      }
      EXPECT_STREQ(Shown(M, 29), Row.ReleasesMembers ? "repainted" : "not repainted");
      // Last, as it moves and releases the button: what it follows now (W only counts while
      // a press is tracked).
      EXPECT_STREQ(Tracking(B), !After(0, T)   ? "no press"
                                : !After(1, W) ? "a press that began released"
                                               : "a press that began pressed");
    }
}

TEST_F(KalotBtnMouseTest, DoubleClickThroughTheWindowFiresClickDblClickClick) {
  auto& B = Make("B", 20);
  for (TMouseButton Which : {mbLeft, mbRight}) {
    Form.DispatchMouseDown(Which, 0, 29, 9);
    Form.DispatchMouseUp(Which, 0, 29, 9);
    Form.DispatchMouseDown(Which, ssDouble, 29, 9);
    Form.DispatchMouseUp(Which, 0, 29, 9);
    // OnDblClick comes after the pressed image is shown.
    EXPECT_EQ(Take(), (TStrings{"B:Click+", "B:DblClick+", "B:Click+"})) << int(Which);
    EXPECT_FALSE(B.Pressed());
  }
}

TEST_F(KalotBtnMouseTest, ExclusiveGroupWithoutAllUp) {
  TKalotButton* B[4];
  for (int I = 0; I < 4; ++I) {
    B[I] = &Make("B" + std::to_string(I + 1), 20 * I);
    B[I]->SetGroupIndex(1);
  }
  B[0]->SetPressed(true);
  // During OnClick the group is as it was: the first is still pressed.
  B[2]->OnClick = [&](TObject*) { Log.push_back(B[0]->Pressed() ? "first down" : "first up"); };
  Click(*B[2]);
  EXPECT_EQ(Take(), TStrings{"first down"});
  EXPECT_EQ(PressedOf({B[0], B[1], B[2], B[3]}), (std::vector<bool>{false, false, true, false}));

  Click(*B[2]);
  EXPECT_EQ(Take(), TStrings{"first up"});
  EXPECT_EQ(PressedOf({B[0], B[1], B[2], B[3]}), (std::vector<bool>{false, false, true, false}));

  // Several members pressed from code are all released by the next click that reaches them.
  B[1]->SetPressed(true);
  B[3]->SetPressed(true);
  Click(*B[0]);
  EXPECT_EQ(PressedOf({B[0], B[1], B[2], B[3]}), (std::vector<bool>{true, false, false, false}));
}

TEST_F(KalotBtnMouseTest, ExclusiveGroupWithAllUpReleasesThePressedMember) {
  TKalotButton* B[4];
  for (int I = 0; I < 4; ++I) {
    B[I] = &Make("B" + std::to_string(I + 1), 20 * I);
    B[I]->SetGroupIndex(1);
  }
  B[3]->SetAllowAllUp(true);
  B[0]->SetPressed(true);
  Click(*B[0]);
  EXPECT_EQ(Take(), TStrings{"B1:Click+"});
  EXPECT_EQ(PressedOf({B[0], B[1], B[2], B[3]}), (std::vector<bool>{false, false, false, false}));
  Click(*B[1]);
  EXPECT_EQ(PressedOf({B[0], B[1], B[2], B[3]}), (std::vector<bool>{false, true, false, false}));
}

TEST_F(KalotBtnMouseTest, LoneGroupMemberTogglesOnlyWithAllUp) {
  for (bool AllUp : {true, false}) {
    auto& B = Make("B");
    B.SetGroupIndex(5);
    B.SetAllowAllUp(AllUp);
    std::vector<bool> After;
    for (int I = 0; I < 3; ++I) {
      Click(B);
      After.push_back(B.Pressed());
    }
    EXPECT_EQ(After, (AllUp ? std::vector<bool>{true, false, true} : std::vector<bool>{true, true, true}));
    EXPECT_EQ(Take().size(), 3u);
    delete &B;
  }
}

TEST_F(KalotBtnMouseTest, ButtonWithoutOwnerSetsOnlyItself) {
  auto& Other = Make("Other", 20);
  Other.SetGroupIndex(1);
  Other.SetPressed(true);
  TKalotButton B(nullptr);
  B.SetParent(&Form);
  B.SetBounds(0, 0, 18, 18);
  B.SetGroupIndex(1);
  B.SetAllowAllUp(true);
  EXPECT_TRUE(B.AllowAllUp());
  EXPECT_FALSE(Other.AllowAllUp());
  Click(B);
  EXPECT_TRUE(B.Pressed());
  Click(B);
  EXPECT_FALSE(B.Pressed());
  EXPECT_TRUE(Other.Pressed());
}

TEST_F(KalotBtnMouseTest, AllowAllUpSpreadsToTheGroupOnlyAfterLoading) {
  TComponent Other(nullptr);
  auto& A = Make("A");
  auto& B = Make("B", 20);
  auto& C = Make("C", 40);
  auto& D = Make("D", 60);
  auto& E = Make("E", 80, &Other);
  A.SetGroupIndex(1);
  B.SetGroupIndex(1);
  C.SetGroupIndex(2);
  E.SetGroupIndex(1);
  auto AllUp = [&] {
    return std::vector<bool>{A.AllowAllUp(), B.AllowAllUp(), C.AllowAllUp(), D.AllowAllUp(), E.AllowAllUp()};
  };

  A.SetAllowAllUp(true);
  EXPECT_EQ(AllUp(), (std::vector<bool>{true, true, false, false, false}));

  B.SetLoading(true);
  B.SetAllowAllUp(false);
  B.SetLoading(false);
  EXPECT_EQ(AllUp(), (std::vector<bool>{true, false, false, false, false}));

  D.SetAllowAllUp(true);  // GroupIndex 0: no group
  EXPECT_EQ(AllUp(), (std::vector<bool>{true, false, false, true, false}));
}

TEST_F(KalotBtnMouseTest, GroupsFormAmongTheOwnersComponentsNotTheParents) {
  TComponent Other(nullptr);
  auto& Panel = *new TWinControl(&Form);
  Panel.SetParent(&Form);
  Panel.SetBounds(100, 0, 100, 100);
  auto& A = Make("A");
  auto& OnPanel = Make("OnPanel");
  OnPanel.SetParent(&Panel);
  auto& Stranger = Make("Stranger", 40, &Other);
  for (auto* B : {&A, &OnPanel, &Stranger}) {
    B->SetGroupIndex(1);
    B->SetPressed(B != &A);
  }
  Click(A);
  EXPECT_EQ(PressedOf({&A, &OnPanel, &Stranger}), (std::vector<bool>{true, false, true}));
}

TEST_F(KalotBtnMouseTest, ReleaseRulesReadTheGroupAfterOnClick) {
  auto& A = Make("A");
  auto& B = Make("B", 20);
  auto& C = Make("C", 40);
  for (auto* X : {&A, &B, &C}) X->SetGroupIndex(1);

  // Leaving the group in OnClick makes the rule of a button without a group apply.
  A.SetPressed(true);
  A.OnClick = [&A](TObject*) { A.SetGroupIndex(0); };
  Click(A);
  EXPECT_FALSE(A.Pressed());

  // A handler that frees a member: the walk sees the owner's components as the handler left them.
  C.SetPressed(true);
  B.OnClick = [&C](TObject*) { delete &C; };
  Click(B);
  EXPECT_TRUE(B.Pressed());
}

TEST_F(KalotBtnMouseTest, MouseEventsFireAfterTheButtonsOwnHandling) {
  auto& B = Make("B");
  B.OnMouseDown = [&](TObject* S, TMouseButton, TShiftState, int X, int Y) {
    Log.push_back("Down " + std::to_string(X) + "," + std::to_string(Y) + (B.Pressed() ? "+" : "-"));
    EXPECT_EQ(S, &B);
  };
  B.OnMouseMove = [&](TObject*, TShiftState, int X, int Y) {
    Log.push_back("Move " + std::to_string(X) + "," + std::to_string(Y) + (B.Pressed() ? "+" : "-"));
  };
  B.OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int X, int Y) {
    Log.push_back("Up " + std::to_string(X) + "," + std::to_string(Y) + (B.Pressed() ? "+" : "-"));
  };
  B.MouseDown(mbLeft, 0, 9, 9);
  B.MouseMove(0, 0, 0);
  B.MouseMove(0, 9, 9);
  B.MouseUp(mbLeft, 0, 9, 9);
  // Ignored presses still report.
  B.MouseDown(mbMiddle, 0, 0, 0);
  B.MouseUp(mbMiddle, 0, 0, 0);
  EXPECT_EQ(Take(), (TStrings{"Down 9,9+", "Move 0,0-", "Move 9,9+", "B:Click+", "Up 9,9-", "Down 0,0-", "Up 0,0-"}));
}

// OnClick or OnDblClick may free the button that fires it, or the window that owns it;
// nothing of the freed objects is touched afterwards (AddressSanitizer reports any read).
TEST(KalotBtnMouseFreeTest, AHandlerMayFreeItsButtonOrItsWindow) {
  const struct {
    const char* What;
    bool Double, FreeWindow;
    int GroupIndex;
  } Cases[] = {
      {"OnClick frees the button", false, false, 0},   {"OnClick frees a group member", false, false, 1},
      {"OnDblClick frees the button", true, false, 0}, {"OnClick frees the window", false, true, 1},
      {"OnDblClick frees the window", true, true, 0},
  };
  for (const auto& C : Cases) {
    auto* Window = new TWinControl(nullptr);
    Window->SetBounds(0, 0, 60, 20);
    TKalotButton* Buttons[2];
    for (int I = 0; I < 2; ++I) {
      Buttons[I] = new TKalotButton(Window);
      Buttons[I]->SetParent(Window);
      Buttons[I]->SetBounds(20 * I, 0, 18, 18);
      Buttons[I]->SetGroupIndex(C.GroupIndex);
    }
    TKalotButton* B = Buttons[0];
    bool Fired = false;
    (C.Double ? B->OnDblClick : B->OnClick) = [&](TObject*) {
      Fired = true;
      if (C.FreeWindow) delete Window;
      else delete B;
    };
    // The event of the call whose handler frees the button must not fire.
    const TMouseEvent Unexpected = [&](TObject*, TMouseButton, TShiftState, int, int) {
      ADD_FAILURE() << C.What << ": the freed button went on";
    };
    if (C.Double) {
      Window->DispatchMouseDown(mbLeft, 0, 9, 9);
      Window->DispatchMouseUp(mbLeft, 0, 9, 9);
      B->OnMouseDown = Unexpected;
      Window->DispatchMouseDown(mbLeft, ssDouble, 9, 9);
    } else {
      B->OnMouseUp = Unexpected;
      Window->DispatchMouseDown(mbLeft, 0, 9, 9);
      Window->DispatchMouseUp(mbLeft, 0, 9, 9);
    }
    EXPECT_TRUE(Fired) << C.What;
    if (C.FreeWindow) continue;
    EXPECT_EQ(Window->CaptureControl(), nullptr) << C.What;
    EXPECT_EQ(Window->ControlCount(), 1) << C.What;
    Window->DispatchMouseMove(0, 9, 9);
    Window->DispatchMouseUp(mbLeft, 0, 9, 9);
    delete Window;
  }
}
