#pragma once
// The narrow seam through which the tests reach the button's protected images and Paint:
// pointers to members taken through a derived class, so the button needs no friend.
#include <kalot/KalotBtn.h>

namespace kalot {

using namespace vcl;

class TKalotButtonTestAccess {
public:
  explicit TKalotButtonTestAccess(TKalotButton& Button) : B(Button) {}

  void CreateImages() { B.RebuildImages(); }
  void Paint() { (B.*&TPeek::Paint)(); }
  TBitmap& ImageOut() { return *(B.*&TPeek::FImageOut); }
  TBitmap& ImageIn() { return *(B.*&TPeek::FImageIn); }

private:
  struct TPeek : TKalotButton {
    using TKalotButton::FImageIn;
    using TKalotButton::FImageOut;
    using TKalotButton::Paint;
  };
  TKalotButton& B;
};

// A point far outside any button.
constexpr int Far = -1000000;

// Whether a press at X, Y lands on the dome (within the rings): pressed there, a released,
// enabled button shows itself pressed. The press is then released far outside, which ends
// it without a click; the button is left released.
inline bool PressLands(TKalotButton& B, int X, int Y) {
  B.SetPressed(false);
  B.MouseDown(mbLeft, 0, X, Y);
  const bool Pressed = B.Pressed();
  B.MouseUp(mbLeft, 0, Far, Far);
  B.SetPressed(false);
  return Pressed;
}

}  // namespace kalot
