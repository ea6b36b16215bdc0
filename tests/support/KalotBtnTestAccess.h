#pragma once
// The narrow seam through which the tests reach the button's protected state and methods:
// pointers to members taken through a derived class, so the button needs no friend.
#include <kalot/KalotBtn.h>

namespace kalot {

using namespace vcl;

class TKalotButtonTestAccess {
public:
  explicit TKalotButtonTestAccess(TKalotButton& Button) : B(Button) {}

  void CreateImages() { B.BuildImages(); }
  void Paint() { (B.*&TPeek::Paint)(); }
  bool InEllipse(int X, int Y) const { return (B.*&TPeek::InEllipse)(X, Y); }

  int LastWidth() const { return B.*&TPeek::FLastWidth; }
  int LastHeight() const { return B.*&TPeek::FLastHeight; }
  bool Tracking() const { return B.*&TPeek::FTracking; }
  bool WasPressed() const { return B.*&TPeek::FWasPressed; }
  TBitmap& ImageOut() { return *(B.*&TPeek::FImageOut); }
  TBitmap& ImageIn() { return *(B.*&TPeek::FImageIn); }

private:
  struct TPeek : TKalotButton {
    using TKalotButton::FImageIn;
    using TKalotButton::FImageOut;
    using TKalotButton::FLastHeight;
    using TKalotButton::FLastWidth;
    using TKalotButton::FTracking;
    using TKalotButton::FWasPressed;
    using TKalotButton::InEllipse;
    using TKalotButton::Paint;
  };
  TKalotButton& B;
};

}  // namespace kalot
