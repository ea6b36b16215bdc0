// Keyboard handling of the dome button: Space and Return press and release it as a mouse
// button does, the arrow keys move within its exclusive group, and the focus cue.
//
//   event                         | effect
//   ------------------------------+-----------------------------------------------------------
//   Space/Return down, enabled,   | pressed (as a mouse press inside), held by that key
//     not held by a key or mouse  |
//   the holding key up            | OnClick, then the group's rules (as a release inside)
//   the focus leaves while held   | back to the state before the press, no OnClick
//   Left/Up, Right/Down, in group | the previous / next member that can take the focus (in
//                                 | the owner's order, wrapping) takes it and is clicked
#include <kalot/KalotBtn.h>
#include <kalot/images/Layout.h>

#include <algorithm>

namespace kalot {

using namespace vcl;

namespace {

bool IsPressKey(TKey Key, TShiftState Shift) {
  return (Key == VK_SPACE || Key == VK_RETURN) && !(Shift & (ssCtrl | ssAlt));
}

bool IsArrowKey(TKey Key) { return Key == VK_LEFT || Key == VK_UP || Key == VK_RIGHT || Key == VK_DOWN; }

}  // namespace

bool TKalotButton::WantsKey(TKey Key, TShiftState Shift) const {
  return IsPressKey(Key, Shift) || (FGroupIndex != 0 && IsArrowKey(Key));
}

void TKalotButton::KeyDown(TKey& Key, TShiftState Shift) {
  const TLivenessGuard Guard(*this);
  TGraphicControl::KeyDown(Key, Shift);
  if (!Guard.Alive() || !Enabled()) return;
  if (IsPressKey(Key, Shift)) {
    if (!FKeyHeld && !FTracking) {  // a held key repeats
      FKeyHeld = Key;
      BeginPress();
    }
    return;
  }
  if (FGroupIndex == 0 || !IsArrowKey(Key) || FKeyHeld || FTracking) return;
  TKalotButton* Next = GroupNeighbour(Key == VK_RIGHT || Key == VK_DOWN);
  if (!Next) return;
  Next->SetFocus();
  Next->BeginPress();
  Next->ReleaseInside();
}

void TKalotButton::KeyUp(TKey& Key, TShiftState Shift) {
  const TLivenessGuard Guard(*this);
  TGraphicControl::KeyUp(Key, Shift);
  if (!Guard.Alive() || !FKeyHeld || Key != FKeyHeld) return;
  FKeyHeld = 0;
  ReleaseInside();
}

void TKalotButton::DoExit() {
  if (FKeyHeld) {
    FKeyHeld = 0;
    SetPressed(FWasPressed);
  }
  TGraphicControl::DoExit();
}

TKalotButton* TKalotButton::GroupNeighbour(bool GoForward) const {
  const TComponent* AOwner = Owner();
  if (!AOwner) return nullptr;
  std::vector<TKalotButton*> Members;
  for (int I = 0; I < AOwner->ComponentCount(); ++I)
    if (TComponent* C = AOwner->Components(I); IsGroupMember(C)) Members.push_back(static_cast<TKalotButton*>(C));
  const auto Here = std::find(Members.begin(), Members.end(), this);
  if (Here == Members.end()) return nullptr;
  const size_t Count = Members.size();
  size_t Index = size_t(Here - Members.begin());
  for (size_t Step = 1; Step < Count; ++Step) {
    Index = GoForward ? (Index + 1) % Count : (Index + Count - 1) % Count;
    if (Members[Index]->CanFocus()) return Members[Index];
  }
  return nullptr;
}

// Dots along the rectangle that fits inside the dome's ellipse, in the caption's colour (which
// stands out from the dome), only while focused in a window where the keyboard was used.
void TKalotButton::PaintFocusCue(TCanvas& C) const {
  if (!Focused() || !FocusCuesShown()) return;
  const TRect Dome = images::LayoutOf(Look()).Dome;
  // The corners of a rectangle inscribed in an ellipse lie at 1/sqrt(2) of its half-axes:
  // about 15% of each side in from the dome's bounds, a little more here to stay clear of it.
  const int InsetX = (Dome.Right - Dome.Left) * 3 / 16, InsetY = (Dome.Bottom - Dome.Top) * 3 / 16;
  C.DrawFocusDots({Dome.Left + InsetX, Dome.Top + InsetY, Dome.Right - InsetX, Dome.Bottom - InsetY}, FFocusLineWidth,
                  FFont->Color());
}

}  // namespace kalot
