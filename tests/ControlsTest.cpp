// Controls: parents, bounds and the properties taken from the parent.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

#include <kalot/vcl/controls/ExtCtrls.h>
#include <kalot/vcl/controls/Forms.h>

using namespace vcl;

namespace {

TEST(ControlsTest, ParentShowHintFollowsTheParent) {
  TForm Form(nullptr);
  auto* Panel = new TPanel(&Form);
  Panel->SetParent(&Form);
  auto* Control = new TGraphicControl(&Form);
  Control->SetParent(Panel);
  // The steps run in order and each builds on the state left by the one before it. Giving a
  // control its own value clears its ParentShowHint, and following again copies the parent's
  // current value. Clearing ParentShowHint keeps the value the control already had, so "form off"
  // changes the panel but not the control.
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
  // The panel follows the form again at this point, so this holds only while the parentless form
  // does not report ParentShowHint.
  EXPECT_FALSE(Panel->ParentShowHint() && Form.ParentShowHint());
}

TEST(ControlsTest, AControlNeverBecomesItsOwnAncestor) {
  TWinControl Window(nullptr);
  Window.SetBounds(0, 0, 100, 100);
  auto* P1 = new TPanel(&Window);
  P1->SetName("P1");
  P1->SetParent(&Window);
  auto* P2 = new TPanel(&Window);
  P2->SetParent(P1);
  auto* P3 = new TPanel(&Window);
  P3->SetParent(P2);
  // Each attempt to place P1 in itself or in one of its descendants must throw an
  // EInvalidOperation that names P1. It must also leave P1 in Window, with Window still holding
  // one child.
  for (TWinControl* Inside :
       {static_cast<TWinControl*>(P1), static_cast<TWinControl*>(P2), static_cast<TWinControl*>(P3)}) {
    try {
      P1->SetParent(Inside);
      ADD_FAILURE() << "P1 was placed inside itself";
    } catch (const EInvalidOperation& E) {
      EXPECT_NE(std::string(E.what()).find("'P1'"), std::string::npos) << E.what();
    }
    EXPECT_EQ(P1->Parent(), &Window);
    EXPECT_EQ(Window.ControlCount(), 1);
  }
  // P3 moves out of P2 straight into Window, two levels up, so P2 is left empty.
  P3->SetParent(&Window);  // a control may leave its container for an outer one
  EXPECT_EQ(Window.ControlCount(), 2);
  EXPECT_EQ(P2->ControlCount(), 0);
}

TEST(ControlsTest, BoundsOutsideTheRangeAreRefusedAndChangeNothing) {
  // The first case sits exactly on every limit and is accepted. Each later case goes one past a
  // single limit, or reaches the int extremes, and is refused.
  constexpr int P = MaxControlPosition, S = MaxControlSize;
  const struct {
    int Left, Top, Width, Height;
    bool Accepted;
  } Cases[] = {
      {-P, P, S, 0, true},         {P + 1, 0, 10, 10, false}, {0, -P - 1, 10, 10, false},
      {0, 0, S + 1, 10, false},    {0, 0, 10, -1, false},     {INT_MAX, INT_MAX, INT_MAX, INT_MAX, false},
      {INT_MIN, 0, 10, 10, false},
  };
  for (const auto& C : Cases) {
    // A fresh window per case keeps a bound that is wrongly accepted from changing the next case.
    TWinControl Window(nullptr);
    Window.SetBounds(0, 0, 100, 100);
    auto* Control = new TGraphicControl(&Window);
    Control->SetName("Probe");
    Control->SetParent(&Window);
    Control->SetBounds(1, 2, 3, 4);
    const std::string Case = std::to_string(C.Left) + "," + std::to_string(C.Top) + " " + std::to_string(C.Width) +
                             "x" + std::to_string(C.Height);
    try {
      Control->SetBounds(C.Left, C.Top, C.Width, C.Height);
      EXPECT_TRUE(C.Accepted) << Case;
    } catch (const EInvalidOperation& E) {
      EXPECT_FALSE(C.Accepted) << Case;
      EXPECT_NE(std::string(E.what()).find("'Probe'"), std::string::npos) << E.what();
      // A refused call leaves the bounds set before it, 1,2,3,4.
      EXPECT_EQ(Control->BoundsRect(), Bounds(1, 2, 3, 4)) << Case;
    }
  }
}

// The farthest positions, nested deeper than a form can be, still add up to origins that
// painting, invalidation and mouse routing can use without overflow (UndefinedBehavior-
// Sanitizer checks every sum).
TEST(ControlsTest, DeepNestingAtTheFarthestPositionsStaysDefined) {
  TWinControl Window(nullptr);
  Window.SetBounds(0, 0, 40, 40);
  TWinControl* Parent = &Window;
  // Each of the 300 panels lies MaxControlPosition to the right of and above its parent. The
  // leaf's origin therefore grows in X and falls in Y with depth, far beyond what a single control
  // may hold.
  for (int I = 0; I < 300; ++I) {
    auto* Panel = new TPanel(&Window);
    Panel->SetParent(Parent);
    Panel->SetBounds(MaxControlPosition, -MaxControlPosition, MaxControlSize, MaxControlSize);
    Parent = Panel;
  }
  auto* Leaf = new TGraphicControl(&Window);
  Leaf->SetParent(Parent);
  Leaf->SetBounds(MaxControlPosition, MaxControlPosition, MaxControlSize, MaxControlSize);
  const TPoint Origin = Leaf->SurfaceOrigin();
  // The leaf ends up right of and above the window, so none of it can show.
  EXPECT_GT(Origin.X, Window.Width());
  EXPECT_LT(Origin.Y, 0);
  Window.Repaint();
  Leaf->Canvas().Brush.Color = clRed;
  Leaf->Canvas().FillRect(Leaf->ClientRect());
  // Every panel lies outside the window, so the point hits the window itself.
  EXPECT_EQ(Window.ControlAtPos(10, 10), &Window);
  Window.DispatchMouseDown(mbLeft, 0, 10, 10);
  Window.DispatchMouseUp(mbLeft, 0, 10, 10);
  // Painting on the leaf's canvas must leave every pixel of the window's surface at the face
  // colour.
  for (uint32_t Pixel : Window.Surface().Pixels()) ASSERT_EQ(Pixel, ColorToRGB(clBtnFace));
}

}  // namespace
