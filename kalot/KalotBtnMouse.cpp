// Mouse handling of the dome button and its exclusive groups.
//
// Any of the three mouse buttons presses the dome alike. A press inside the ellipse is
// tracked until its release; a release inside fires OnClick and then applies the release
// rules of the button's group. Groups are worked out anew at each use from the components of
// the owner that share the button's non-zero GroupIndex.
#include <kalot/KalotBtn.h>

namespace kalot {

using namespace vcl;

// The ellipse of the dome, inside the bevel rings. A point on the ellipse counts as inside.
bool TKalotButton::InEllipse(int X, int Y) const {
  const long double W2 = static_cast<long double>(Width()) / 2.0L;
  const long double H2 = static_cast<long double>(Height()) / 2.0L;
  long double R = 0.0L;
  if (FBevelOuter != kbNone) R += static_cast<long double>(FBevelWidth);
  if (FBevelInner != kbNone) R += static_cast<long double>(FBevelWidth);
  const long double A = W2 - R;
  const long double B = H2 - R;
  // A flat ellipse holds no point; checked here so that no division by zero takes place.
  if (A == 0.0L || B == 0.0L) return false;
  const long double DX = (static_cast<long double>(X) - W2) / A;
  const long double DY = (static_cast<long double>(Y) - H2) / B;
  const long double Q = DX * DX + DY * DY;
  return Q <= 1.0L;
}

bool TKalotButton::IsGroupMember(const TComponent* Component) const {
  if (FGroupIndex == 0) return false;
  const auto* Button = dynamic_cast<const TKalotButton*>(Component);
  return Button && Button->FGroupIndex == FGroupIndex;
}

// After loading, a new value is given to every member of the group so that they stay alike;
// while loading each button takes the value stored for it alone.
void TKalotButton::SetAllowAllUp(bool Value) {
  if (Value == FAllowAllUp) return;
  TComponent* AOwner = Owner();
  if (IsLoading() || FGroupIndex == 0 || !AOwner) {
    FAllowAllUp = Value;
    return;
  }
  for (int I = 0; I < AOwner->ComponentCount(); ++I) {
    TComponent* C = AOwner->Components(I);
    if (IsGroupMember(C)) static_cast<TKalotButton*>(C)->FAllowAllUp = Value;
  }
}

// The published OnMouseDown, OnMouseMove and OnMouseUp fire at the end of every call that
// reaches the button, also for a press that the button ignores, as they do on any control.

void TKalotButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Enabled() && InEllipse(X, Y)) {
    FTracking = true;
    FWasPressed = FPressed;
    SetPressed(true);
    if ((Shift & ssDouble) && OnDblClick) OnDblClick(this);
  }
  TGraphicControl::MouseDown(Button, Shift, X, Y);
}

void TKalotButton::MouseMove(TShiftState Shift, int X, int Y) {
  // A press that began on a pressed button does not follow the pointer.
  if (FTracking && !FWasPressed) SetPressed(InEllipse(X, Y));
  TGraphicControl::MouseMove(Shift, X, Y);
}

void TKalotButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // A tracked press released inside the ellipse. GroupIndex, AllowAllUp and the owner's
  // components are read after OnClick, so that its handler may change the outcome.
  auto ReleaseInside = [this] {
    if (OnClick) OnClick(this);
    if (FGroupIndex == 0) {
      SetPressed(false);
      return;
    }
    if (!FAllowAllUp && FWasPressed) return;  // the pressed member stays pressed
    if (TComponent* AOwner = Owner()) {
      // Releases this button too; the count is re-read at each step.
      for (int I = 0; I < AOwner->ComponentCount(); ++I) {
        TComponent* C = AOwner->Components(I);
        if (IsGroupMember(C)) static_cast<TKalotButton*>(C)->SetPressed(false);
      }
    }
    SetPressed(!FWasPressed);
  };

  if (FTracking) {
    FTracking = false;
    if (InEllipse(X, Y)) ReleaseInside();
  }
  TGraphicControl::MouseUp(Button, Shift, X, Y);
}

}  // namespace kalot
