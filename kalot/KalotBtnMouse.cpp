// Mouse handling of the dome button and its exclusive groups.
//
// Any of the three mouse buttons presses the dome alike. A press inside the ellipse is
// tracked until its release; a release inside fires OnClick and then applies the release
// rules of the button's group. Groups are worked out anew at each use from the components of
// the owner that share the button's non-zero GroupIndex.
//
// State before: T = FTracking, W = FWasPressed, P = FPressed ("." any). A press or release
// "inside" is inside the ellipse; a disabled button ignores presses, not moves or releases.
//
//   event                   | before T W P | after  T W P | fires
//   ------------------------+--------------+--------------+---------------------------------
//   press outside           | . . .        | unchanged    | -
//   press, disabled         | . . .        | unchanged    | -
//   press, a key holds it   | . . .        | unchanged    | -
//   press inside            | . . 0        | 1 0 1        | repaint; OnDblClick if double
//   press inside            | . . 1        | 1 1 1        | OnDblClick if double
//   move inside             | 1 0 0        | 1 0 1        | repaint
//   move outside            | 1 0 1        | 1 0 0        | repaint
//   move, any               | 0 . . / 1 1 .| unchanged    | -
//   release, not tracking   | 0 . .        | unchanged    | -
//   release outside         | 1 . P        | 0 . P        | -
//   release inside, no group| 1 . .        | 0 . 0        | OnClick; repaint
//   release inside, group,  | 1 1 1        | 0 1 1        | OnClick
//     not AllowAllUp        |              |              |
//   release inside, group   | 1 W .        | 0 W !W       | OnClick; every other member
//     (other cases)         |              |              |   released (repaints), then this
//                           |              |              |   button set to !W (AllowAllUp
//                           |              |              |   and W: all up)
//
// GroupIndex, AllowAllUp and the group are read after OnClick, which may change them. A
// handler may also free the button (or its form): nothing of the button is touched after a
// handler that did. What the button painted is on the screen before each handler runs.
#include <kalot/KalotBtn.h>
#include <kalot/images/Exact.h>
#include <kalot/images/Layout.h>

namespace kalot {

using namespace vcl;

// The hit test: whether a point lies on the dome's ellipse, inside the bevel rings, computed
// in the extended reals of the pictures. A point on the ellipse counts as inside.
bool TKalotButton::InEllipse(int X, int Y) const {
  using images::TReal;
  const TRect Dome = images::LayoutOf(Look()).Dome;
  const TReal CX = TReal(Dome.Left + Dome.Right) / 2;
  const TReal CY = TReal(Dome.Top + Dome.Bottom) / 2;
  const TReal A = TReal(Dome.Right - Dome.Left) / 2;
  const TReal B = TReal(Dome.Bottom - Dome.Top) / 2;
  // A flat ellipse holds no point; checked here so that no division by zero takes place.
  if (A == 0 || B == 0) return false;
  const TReal DX = (TReal(X) - CX) / A;
  const TReal DY = (TReal(Y) - CY) / B;
  const TReal Q = DX * DX + DY * DY;
  return Q <= 1;
}

void TKalotButton::Describe(TAccessibleInfo& Info) const {
  TGraphicControl::Describe(Info);
  Info.Role = FGroupIndex ? arToggleButton : arPushButton;
  DescribeCaption(Info, FCaption);
  if (FGroupIndex) {
    Info.States |= AccessibleState(asCheckable);
    if (FPressed) Info.States |= AccessibleState(asChecked);
  } else if (FPressed) {
    Info.States |= AccessibleState(asPressed);
  }
  Info.Actions = {ClickAction()};
  DescribeUnnamedDisabledAsDecoration(Info);
}

bool TKalotButton::DoAccessibleAction(int Index) {
  if (Index != 0 || !Enabled()) return false;
  const TLivenessGuard Guard(*this);
  const int X = Width() / 2, Y = Height() / 2;
  MouseDown(mbLeft, 0, X, Y);
  if (Guard.Alive()) MouseUp(mbLeft, 0, X, Y);
  return true;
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
  const TLivenessGuard Guard(*this);
  if (Enabled() && !FKeyHeld && InEllipse(X, Y)) {
    FTracking = true;
    BeginPress();
    if ((Shift & ssDouble) && OnDblClick) {
      ShowPainted();
      FireEvent(OnDblClick, this);
      if (!Guard.Alive()) return;
    }
  }
  TGraphicControl::MouseDown(Button, Shift, X, Y);
}

void TKalotButton::MouseMove(TShiftState Shift, int X, int Y) {
  // A press that began on a pressed button does not follow the pointer.
  if (FTracking && !FWasPressed) SetPressed(InEllipse(X, Y));
  TGraphicControl::MouseMove(Shift, X, Y);
}

void TKalotButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (FTracking) {
    FTracking = false;
    if (InEllipse(X, Y) && !ReleaseInside()) return;
  }
  TGraphicControl::MouseUp(Button, Shift, X, Y);
}

void TKalotButton::BeginPress() {
  FWasPressed = FPressed;
  SetPressed(true);
}

bool TKalotButton::ReleaseInside() {
  if (OnClick) {
    const TLivenessGuard Guard(*this);
    ShowPainted();
    FireEvent(OnClick, this);
    if (!Guard.Alive()) return false;
  }
  if (FGroupIndex == 0) {
    SetPressed(false);
    return true;
  }
  if (!FAllowAllUp && FWasPressed) return true;  // the pressed member stays pressed
  if (TComponent* AOwner = Owner()) {
    // The others are released; this button goes straight to its new state, so that each
    // member changes at most once. The count is re-read at each step.
    for (int I = 0; I < AOwner->ComponentCount(); ++I) {
      TComponent* C = AOwner->Components(I);
      if (C != this && IsGroupMember(C)) static_cast<TKalotButton*>(C)->SetPressed(false);
    }
  }
  SetPressed(!FWasPressed);
  return true;
}

}  // namespace kalot
