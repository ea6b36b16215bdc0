// Mouse routing of a window: target, capture and coordinates.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <kalot/vcl/controls/Controls.h>

using namespace vcl;

namespace {

// A parentless window 200 by 100 whose controls log every mouse event they receive as
// "Name:Down(X,Y)", "Name:Move(X,Y)" or "Name:Up(X,Y)".
class ControlsMouseTest : public ::testing::Test {
protected:
  TWinControl Window{nullptr};
  std::vector<std::string> Log;

  void SetUp() override {
    Window.SetName("Window");
    Window.SetBounds(0, 0, 200, 100);
    Listen(Window);
  }

  void Listen(TControl& C) {
    C.OnMouseDown = [this](TObject* S, TMouseButton, TShiftState, int X, int Y) { Add(S, "Down", X, Y); };
    C.OnMouseMove = [this](TObject* S, TShiftState, int X, int Y) { Add(S, "Move", X, Y); };
    C.OnMouseUp = [this](TObject* S, TMouseButton, TShiftState, int X, int Y) { Add(S, "Up", X, Y); };
  }

  template <class TKind>
  TKind& Make(const std::string& Name, TWinControl& Parent, int L, int T, int W, int H) {
    auto* C = new TKind(&Window);
    C->SetName(Name);
    C->SetParent(&Parent);
    C->SetBounds(L, T, W, H);
    Listen(*C);
    return *C;
  }

  void Add(TObject* S, const char* Kind, int X, int Y) {
    Log.push_back(static_cast<TComponent*>(S)->Name() + ":" + Kind + "(" + std::to_string(X) + "," + std::to_string(Y) +
                  ")");
  }

  std::vector<std::string> Take() { return std::exchange(Log, {}); }
};

using TStrings = std::vector<std::string>;

}  // namespace

// The rows of the capture table in Controls.cpp (the last row: CaptureEnds... below). G at
// (10, 10) holds the capture when the row starts with one; every event is at (55, 15), over H.
TEST_F(ControlsMouseTest, EveryRowOfTheCaptureTable) {
  enum TEvent { Down, Move, Up };
  const struct {
    const char* Row;
    bool Captured;
    TEvent Event;
    TMouseButton Button;
    const char* Target;  // as logged
    const char* CaptureAfter;  // name, or nullptr
  } Rows[] = {
      {"left press", false, Down, mbLeft, "H:Down(5,5)", "H"},
      {"right press", false, Down, mbRight, "H:Down(5,5)", nullptr},
      {"middle press", false, Down, mbMiddle, "H:Down(5,5)", nullptr},
      {"move", false, Move, mbLeft, "H:Move(5,5)", nullptr},
      {"left release", false, Up, mbLeft, "H:Up(5,5)", nullptr},
      {"right release", false, Up, mbRight, "H:Up(5,5)", nullptr},
      {"left release", true, Up, mbLeft, "G:Up(45,5)", nullptr},
      {"left press", true, Down, mbLeft, "G:Down(45,5)", "G"},
      {"right press", true, Down, mbRight, "G:Down(45,5)", "G"},
      {"middle press", true, Down, mbMiddle, "G:Down(45,5)", "G"},
      {"move", true, Move, mbLeft, "G:Move(45,5)", "G"},
      {"right release", true, Up, mbRight, "G:Up(45,5)", "G"},
      {"middle release", true, Up, mbMiddle, "G:Up(45,5)", "G"},
  };
  auto& G = Make<TGraphicControl>("G", Window, 10, 10, 20, 20);
  Make<TGraphicControl>("H", Window, 50, 10, 20, 20);
  for (const auto& R : Rows) {
    const std::string Trace = std::string(R.Row) + (R.Captured ? ", captured" : "");
    if (R.Captured) Window.DispatchMouseDown(mbLeft, 0, 15, 15);
    ASSERT_EQ(Window.CaptureControl(), R.Captured ? &G : nullptr) << Trace;
    Take();
    switch (R.Event) {
      case Down: Window.DispatchMouseDown(R.Button, 0, 55, 15); break;
      case Move: Window.DispatchMouseMove(0, 55, 15); break;
      case Up: Window.DispatchMouseUp(R.Button, 0, 55, 15); break;
    }
    EXPECT_EQ(Take(), TStrings{R.Target}) << Trace;
    TControl* Capture = Window.CaptureControl();
    EXPECT_EQ(Capture ? Capture->Name() : "none", R.CaptureAfter ? R.CaptureAfter : "none") << Trace;
    if (Capture) Window.DispatchMouseUp(mbLeft, 0, 0, 0);
  }
}

TEST_F(ControlsMouseTest, TargetIsTheTopmostVisibleEnabledControl) {
  auto& Panel = Make<TWinControl>("Panel", Window, 100, 0, 100, 100);
  // Graphic controls: the last created lies on top. The panel, windowed, lies above them all
  // although it was created first.
  Make<TGraphicControl>("Low", Window, 0, 0, 60, 60);
  auto& High = Make<TGraphicControl>("High", Window, 20, 20, 60, 60);
  Make<TGraphicControl>("UnderPanel", Window, 90, 0, 30, 30);
  auto& Inner = Make<TGraphicControl>("Inner", Panel, 10, 10, 20, 20);
  auto& Hidden = Make<TGraphicControl>("Hidden", Window, 0, 0, 10, 10);
  Hidden.SetVisible(false);

  const struct {
    int X, Y;
    const char* Expected;
  } Cases[] = {
      {5, 5, "Low:Move(5,5)"},  // under the hidden one
      {30, 30, "High:Move(10,10)"},  // overlap: the later one
      {70, 70, "High:Move(50,50)"},   {95, 5, "UnderPanel:Move(5,5)"},
      {105, 5, "Panel:Move(5,5)"},  // the windowed panel covers the graphic control
      {115, 15, "Inner:Move(5,5)"},  // coordinates relative to the target, not its parent
      {150, 90, "Panel:Move(50,90)"}, {90, 90, "Window:Move(90,90)"},
  };
  for (auto& C : Cases) {
    Window.DispatchMouseMove(0, C.X, C.Y);
    EXPECT_EQ(Take(), TStrings{C.Expected}) << C.X << "," << C.Y;
  }

  // A disabled control lets the event fall to its parent, not to a control below it.
  High.SetEnabled(false);
  Inner.SetEnabled(false);
  Window.DispatchMouseMove(0, 30, 30);
  Window.DispatchMouseMove(0, 115, 15);
  Panel.SetEnabled(false);
  Window.DispatchMouseMove(0, 150, 90);
  EXPECT_EQ(Take(), (TStrings{"Window:Move(30,30)", "Panel:Move(15,15)", "Window:Move(150,90)"}));
}

TEST_F(ControlsMouseTest, CaptureEndsWhenTheCapturingControlLeavesTheWindow) {
  // The capture may sit in a container; taking the container away, or freeing it, must end
  // the capture, or later events reach a control that is gone from the window.
  for (bool FreeContainer : {false, true}) {
    auto* Panel = &Make<TWinControl>("Panel", Window, 100, 0, 100, 100);
    auto* Inner = &Make<TGraphicControl>("Inner", *Panel, 10, 10, 20, 20);
    Window.DispatchMouseDown(mbLeft, 0, 115, 15);
    ASSERT_EQ(Window.CaptureControl(), Inner);
    if (FreeContainer) {
      delete Panel;
      EXPECT_EQ(Window.CaptureControl(), nullptr) << "freed";
      delete Inner;
    } else {
      Panel->SetParent(nullptr);
      EXPECT_EQ(Window.CaptureControl(), nullptr) << "detached";
      delete Inner;
      delete Panel;
    }
    Window.DispatchMouseMove(0, 115, 15);
    Window.DispatchMouseUp(mbLeft, 0, 115, 15);
    EXPECT_EQ(Take(), (TStrings{"Inner:Down(5,5)", "Window:Move(115,15)", "Window:Up(115,15)"}));
  }
}

TEST_F(ControlsMouseTest, CaptureEndsWhenTheCapturingControlIsFreed) {
  // A control that frees itself when pressed, as a handler may do.
  struct TSelfFreeing : TGraphicControl {
    using TGraphicControl::TGraphicControl;
    void MouseDown(TMouseButton, TShiftState, int, int) override { delete this; }
  };
  Make<TSelfFreeing>("G", Window, 10, 10, 20, 20);
  Window.DispatchMouseDown(mbLeft, 0, 15, 15);
  EXPECT_EQ(Window.CaptureControl(), nullptr);
  Window.DispatchMouseUp(mbLeft, 0, 15, 15);
  EXPECT_EQ(Take(), TStrings{"Window:Up(15,15)"});
}

// The wheel goes to the control under the pointer, then up its parents until one handles it,
// each with the pointer's place relative to itself; a handler may free its control.
TEST_F(ControlsMouseTest, TheWheelGoesUpFromTheControlUnderThePointerUntilHandled) {
  TWinControl& P = Make<TWinControl>("P", Window, 10, 10, 100, 60);
  TControl& G = Make<TControl>("G", P, 5, 5, 30, 30);
  std::vector<std::string> Handles;
  for (TControl* C : {static_cast<TControl*>(&Window), static_cast<TControl*>(&P), &G})
    C->OnMouseWheel = [&, C](TObject* S, TShiftState, int Delta, TPoint At, bool& Handled) {
      Add(S, ("Wheel" + std::to_string(Delta)).c_str(), At.X, At.Y);
      Handled = std::find(Handles.begin(), Handles.end(), C->Name()) != Handles.end();
    };
  Window.DispatchMouseWheel(0, 120, 20, 20);
  EXPECT_EQ(Take(), (TStrings{"G:Wheel120(5,5)", "P:Wheel120(10,10)", "Window:Wheel120(20,20)"}));
  Handles = {"P"};
  Window.DispatchMouseWheel(0, -240, 20, 20);
  EXPECT_EQ(Take(), (TStrings{"G:Wheel-240(5,5)", "P:Wheel-240(10,10)"}));
  Window.DispatchMouseWheel(0, 120, 80, 50);
  EXPECT_EQ(Take(), (TStrings{"P:Wheel120(70,40)"}));

  G.OnMouseWheel = [&G](TObject*, TShiftState, int, TPoint, bool&) { delete &G; };
  Window.DispatchMouseWheel(0, 120, 20, 20);
  EXPECT_EQ(Take(), TStrings{}) << "nothing goes on from a control its handler freed";
  EXPECT_EQ(P.ControlCount(), 0);
}
