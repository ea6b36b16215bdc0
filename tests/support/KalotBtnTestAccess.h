#pragma once
// The narrow seam through which the tests reach the button's private state and methods.
#include <kalot/KalotBtn.h>

namespace kalot {

using namespace vcl;

class TKalotButtonTestAccess {
public:
  explicit TKalotButtonTestAccess(TKalotButton& Button) : B(Button) {}

  void UpdateColors() { B.UpdateColors(); }
  void CreateImages() { B.CreateImages(); }
  void Paint() { B.Paint(); }
  void DrawDome(TCanvas& Canvas, bool Hollow) { B.DrawDome(Canvas, Hollow); }
  void DrawBevelRing(TCanvas& Canvas, int X1, int Y1, int X2, int Y2, int RingWidth, bool Raised) {
    B.DrawBevelRing(Canvas, X1, Y1, X2, Y2, RingWidth, Raised);
  }
  using TBevelTrace = TKalotButton::TBevelTrace;
  TBevelTrace TraceBevelRing(TCanvas& Canvas, int X1, int Y1, int X2, int Y2, int RingWidth, bool Raised) {
    TBevelTrace Trace;
    B.DrawBevelRing(Canvas, X1, Y1, X2, Y2, RingWidth, Raised, &Trace);
    return Trace;
  }
  bool InEllipse(int X, int Y) const { return B.InEllipse(X, Y); }

  int DarkR() const { return B.FDarkR; }
  int DarkG() const { return B.FDarkG; }
  int DarkB() const { return B.FDarkB; }
  int DeltaR() const { return B.FDeltaR; }
  int DeltaG() const { return B.FDeltaG; }
  int DeltaB() const { return B.FDeltaB; }
  int LastWidth() const { return B.FLastWidth; }
  int LastHeight() const { return B.FLastHeight; }
  bool Tracking() const { return B.FTracking; }
  bool WasPressed() const { return B.FWasPressed; }
  void SetTracking(bool Value) { B.FTracking = Value; }
  void SetWasPressed(bool Value) { B.FWasPressed = Value; }
  TBitmap& ImageOut() { return *B.FImageOut; }
  TBitmap& ImageIn() { return *B.FImageIn; }

private:
  TKalotButton& B;
};

}  // namespace kalot
