// The keyboard: which control of a form has the focus, the tab order that Tab walks, and the
// way a key travels from the window system to a control.
//
// A key down, for the form's focused control C (the form itself when no control has the focus):
//   1. Tab, Return and Escape are the form's unless C wants them (WantsKey): Tab and Shift+Tab
//      move the focus along the tab order; Return and Escape are offered to every control of
//      the form (DialogKey: the default and cancel buttons) and stop there when one takes it.
//   2. With KeyPreview the form's KeyDown comes first; a Key set to 0 stops the key there.
//   3. C's KeyDown.
//   4. The control character that the key types, if any, as KeyPress (again through the form
//      first with KeyPreview); as on the class library's platform this follows even when a
//      KeyDown handler set Key to 0.
// Key up: steps 2 and 3 with KeyUp. Text: each character through steps 2 and 3 with KeyPress.
#include <kalot/vcl/controls/Forms.h>

#include <algorithm>
#include <climits>

#include <kalot/vcl/core/Unicode.h>

namespace vcl {

namespace {

// The character that a key types without a text event: Backspace, Return, Escape and Ctrl
// with a letter; 0 for the rest.
char32_t ControlCharacter(TKey Key, TShiftState Shift) {
  switch (Key) {
    case VK_BACK: return 8;
    case VK_RETURN: return 13;
    case VK_ESCAPE: return 27;
    default: break;
  }
  if ((Shift & ssCtrl) && !(Shift & ssAlt) && Key >= 'A' && Key <= 'Z') return char32_t(Key - 'A' + 1);
  return 0;
}

// Every child of Parent that can take the focus, by TabOrder (then the windowed ones before
// the graphic ones, each in the order of Controls), each windowed one followed by its own.
// Whether a key shows where the focus is from now on: the keys that move it (Tab, the arrows,
// Alt, which reaches the menus) and those that work a focused control (Space, Return). Typing
// (the keypad of a form that reads the keys itself) shows nothing, nor does a modifier alone.
bool ShowsFocus(TKey Key, bool ControlFocused) {
  switch (Key) {
    case VK_TAB:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_MENU: return true;
    case VK_SPACE:
    case VK_RETURN: return ControlFocused;
    default: return false;
  }
}

void AddInTabOrder(const TWinControl& Parent, std::vector<TControl*>& List) {
  std::vector<TControl*> Children;
  for (const bool Windowed : {true, false})
    for (TControl* C : Parent.Controls())
      if (C->AcceptsFocus() && (dynamic_cast<const TWinControl*>(C) != nullptr) == Windowed) Children.push_back(C);
  // A control without a TabOrder (-1) comes after those with one.
  std::stable_sort(Children.begin(), Children.end(), [](const TControl* A, const TControl* B) {
    return unsigned(A->TabOrder()) < unsigned(B->TabOrder());
  });
  for (TControl* C : Children) {
    List.push_back(C);
    if (const auto* W = dynamic_cast<const TWinControl*>(C)) AddInTabOrder(*W, List);
  }
}

}  // namespace

// ---- TControl ------------------------------------------------------------------------------

void TControl::KeyDown(TKey& Key, TShiftState Shift) {
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
}

void TControl::KeyPress(char32_t& Key) {
  if (OnKeyPress) OnKeyPress(this, Key);
}

void TControl::KeyUp(TKey& Key, TShiftState Shift) {
  if (OnKeyUp) OnKeyUp(this, Key, Shift);
}

bool TControl::Focused() const {
  const TWinControl* W = TopWindow();
  return W && W != this && W->FFocused == this;
}

bool TControl::CanFocus() const {
  if (!Parent() || !AcceptsFocus()) return false;
  for (const TControl* C = this; C; C = C->Parent())
    if (!C->Visible() || !C->Enabled()) return false;
  return true;
}

void TControl::SetFocus() {
  if (!CanFocus())
    throw EInvalidOperation("Cannot focus " + (Name().empty() ? "a " + ClassName() : "'" + Name() + "'") +
                            ": it is hidden, disabled or on no form");
  TWinControl* W = TopWindow();
  TControl* Previous = W->FFocused;
  if (Previous == this) return;
  W->FFocused = this;
  if (Previous) Previous->DoExit();
  DoEnter();
  if (AccessibilityActive()) {
    if (Previous) NotifyAccessibility(*Previous, StateChange(asFocused, false));
    NotifyAccessibility(*this, acFocus);
  }
}

bool TControl::FocusCuesShown() const {
  const TWinControl* W = TopWindow();
  return W && W->FFocusCuesShown;
}

void TWinControl::ShowFocusCues() {
  if (FFocusCuesShown) return;
  FFocusCuesShown = true;
  if (FFocused) FFocused->Invalidate();
}

// ---- TForm ---------------------------------------------------------------------------------

void TForm::SetActiveControl(TControl* Control) {
  if (Control) {
    if (GetParentForm(Control) != this) throw EInvalidOperation("The active control of a form must lie on that form");
    Control->SetFocus();
    return;
  }
  // Taking the focus from every control: the form keeps it itself.
  if (TControl* Previous = FFocused) {
    FFocused = nullptr;
    Previous->DoExit();
    if (AccessibilityActive()) NotifyAccessibility(*Previous, StateChange(asFocused, false));
  }
}

std::vector<TControl*> TForm::TabOrderList() const {
  std::vector<TControl*> List;
  AddInTabOrder(*this, List);
  return List;
}

void TForm::SelectNext(TControl* Current, bool GoForward, bool CheckTabStop) {
  const std::vector<TControl*> List = TabOrderList();
  if (List.empty()) return;
  const int Count = int(List.size());
  const auto Found = std::find(List.begin(), List.end(), Current);
  // From the start (or the end, going back) when the current control is not in the list.
  int Index = Found == List.end() ? (GoForward ? -1 : Count) : int(Found - List.begin());
  for (int Step = 0; Step < Count; ++Step) {
    Index = GoForward ? (Index + 1) % Count : (Index - 1 + Count) % Count;
    TControl* C = List[size_t(Index)];
    if (C == Current) return;
    if (C->CanFocus() && (!CheckTabStop || C->TabStop())) {
      C->SetFocus();
      return;
    }
  }
}

namespace {

// Offers a dialog key to the controls inside Parent, depth first, until one takes it.
bool OfferDialogKey(TWinControl& Parent, TKey Key, TShiftState Shift) {
  for (TControl* C : Parent.Controls()) {
    auto* W = dynamic_cast<TWinControl*>(C);
    if (!W || !W->Visible() || !W->Enabled()) continue;
    if (W->DialogKey(Key, Shift) || OfferDialogKey(*W, Key, Shift)) return true;
  }
  return false;
}

}  // namespace

TControl* TForm::FocusTarget() {
  TControl* Focus = ActiveControl();
  return Focus && Focus->CanFocus() ? Focus : this;
}

void TForm::DispatchKeyDown(TKey Key, TShiftState Shift) {
  TControl* Target = FocusTarget();
  if (ShowsFocus(Key, Target != this)) ShowFocusCues();
  if (!Target->WantsKey(Key, Shift)) {
    if (Key == VK_TAB && !(Shift & (ssCtrl | ssAlt))) {
      SelectNext(ActiveControl(), !(Shift & ssShift), true);
      return;
    }
    if ((Key == VK_RETURN || Key == VK_ESCAPE) && OfferDialogKey(*this, Key, Shift)) return;
  }
  const char32_t Typed = ControlCharacter(Key, Shift);
  const TLivenessGuard Guard(*this);
  const TLivenessGuard TargetGuard(*Target);
  if (FKeyPreview && Target != this) KeyDown(Key, Shift);
  if (Key != 0 && Guard.Alive() && TargetGuard.Alive()) Target->KeyDown(Key, Shift);
  if (Typed && Guard.Alive()) DispatchText(std::string(1, char(Typed)));
}

void TForm::DispatchKeyUp(TKey Key, TShiftState Shift) {
  TControl* Target = FocusTarget();
  const TLivenessGuard Guard(*this);
  const TLivenessGuard TargetGuard(*Target);
  if (FKeyPreview && Target != this) KeyUp(Key, Shift);
  if (Key != 0 && Guard.Alive() && TargetGuard.Alive()) Target->KeyUp(Key, Shift);
}

void TForm::DispatchText(const std::string& Text) {
  const TLivenessGuard Guard(*this);
  for (size_t Pos = 0; Pos < Text.size() && Guard.Alive();) {
    char32_t Char = NextCodePoint(Text, Pos, buReplace);
    // The focus may move between characters: each goes to the control that has it then.
    TControl* Target = FocusTarget();
    const TLivenessGuard TargetGuard(*Target);
    if (FKeyPreview && Target != this) KeyPress(Char);
    if (Char != 0 && Guard.Alive() && TargetGuard.Alive()) Target->KeyPress(Char);
  }
}

}  // namespace vcl
