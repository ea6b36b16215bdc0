#pragma once
// What the controls tell assistive technology (screen readers, test robots). Each control
// describes itself (TControl::Describe) and reports its changes to the application's bridge,
// when a program installed one (TApplication::SetAccessibilityBridge); the bridge serves the
// descriptions to the system's accessibility bus. Without a bridge a change costs one test.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <kalot/vcl/core/UITypes.h>

namespace vcl {

class TControl;

enum TAccessibleRole : uint8_t {
  arUnknown,
  arPushButton,
  arToggleButton,
  arLabel,
  arText,
  arPanel,
  arFrame,
  arDialog,
  arAlert,
  arDecoration  // shown, but nothing to read or operate: screen readers pass over it
};

// The states a control can be in, as bits of TAccessibleStates.
enum TAccessibleState : uint8_t {
  asEnabled,  // takes input (the bus knows it as enabled and sensitive)
  asVisible,
  asShowing,  // visible with every parent, on a form that is showing
  asFocusable,
  asFocused,
  asPressed,  // held down
  asCheckable,
  asChecked,
  asDefault,  // the default button of its form
  asModal,
  asActive,  // the active form
  asEditable,
  asReadOnly,
  asSingleLine,
  asStateCount
};
using TAccessibleStates = uint32_t;
constexpr TAccessibleStates AccessibleState(TAccessibleState S) { return TAccessibleStates(1) << S; }

// An action a control offers: its name, what it does in a few words, and the key that does
// the same from the keyboard (empty when none).
struct TAccessibleAction {
  std::string Name, Description, KeyBinding;
  bool operator==(const TAccessibleAction&) const = default;
};

// A button's one action: pressed as by the mouse, or by Space while it has the focus.
inline TAccessibleAction ClickAction() { return {"click", "Presses the button", "space"}; }

// What a control with editable text does to its selection with the clipboard.
enum TTextCommand : uint8_t { tcCopy, tcCut, tcPaste };

struct TAccessibleInfo {
  TAccessibleRole Role = arUnknown;
  std::string Name;
  std::string Description;
  TAccessibleStates States = 0;
  // The actions DoAccessibleAction runs, by index ("click").
  std::vector<TAccessibleAction> Actions;
  // A control that shows text: the text, and the caret's position in characters.
  bool HasText = false;
  std::string Text;
  int Caret = 0;
};

enum TAccessibleChangeKind : uint8_t {
  acFocus,  // the control took the focus
  acName,  // its name changed
  acState,  // State changed to Value
  acChildAdded,  // Child was added to the control
  acChildRemoved,
  acTextInserted,  // Length characters of Text inserted at Position
  acTextDeleted,  // Length characters of Text deleted at Position
  acCaret,  // the caret moved to Position
  acShown,  // a form's window opened
  acHidden,  // a form's window closed
  acActivated,  // a form became the active one
  acDeactivated,
  acDestroying  // the control is going: the bridge forgets it
};

struct TAccessibleChange {
  TAccessibleChangeKind Kind = acName;
  TAccessibleState State = asEnabled;
  bool Value = false;
  TControl* Child = nullptr;
  int Position = 0, Length = 0;
  std::string Text;
};

// A key going down or up, as assistive technology hears it before the focused control does.
struct TAccessibleKey {
  bool Pressed = true;
  TKey Key = 0;
  TShiftState Shift = 0;
  uint64_t Time = 0;  // milliseconds, the window system's clock
};

// What becomes of a key offered to assistive technology.
enum TKeyVerdict : uint8_t {
  kvDeliver,  // the control gets it
  kvConsume,  // a screen reader took it: the control never sees it
  kvWait  // not known yet: the key (and every input after it) waits
};

// The bridge to an accessibility bus, installed in the application.
class TAccessibilityBridge {
public:
  virtual ~TAccessibilityBridge() = default;
  // A control changed. Called on the application's thread, from anywhere in the controls'
  // code: the bridge only records or sends, and never calls back into the control's handlers.
  virtual void Changed(TControl& Control, const TAccessibleChange& Change) = 0;
  // Handles what arrived from the bus, and runs the actions it asked for; called by the
  // application's loop, never waits.
  virtual void Serve() = 0;
  // The application installed another window system: Waker (empty when it has none) is what
  // wakes the application's loop from another thread from now on.
  virtual void WindowSystemChanged(std::function<void()> /*Waker*/) {}
  // Offers a key before the focused control gets it. The application asks again about the
  // same key (Serial) after each Serve while the answer is kvWait, and at the latest after
  // MillisecondsToKeyVerdict; a bridge never answers kvWait for long.
  virtual TKeyVerdict OfferKey(uint64_t /*Serial*/, const TAccessibleKey& /*Key*/, uint64_t /*Now*/) {
    return kvDeliver;
  }
  // How long (ms) until a key waiting for its verdict is decided anyway; -1 when none waits.
  virtual int MillisecondsToKeyVerdict(uint64_t /*Now*/) const { return -1; }
};

// Text as assistive technology reads it: its lines (broken by CR, LF or CR LF, as they are
// drawn) joined by LF.
std::string AccessibleText(std::string_view Text);

// A button that takes no input and says nothing (disabled, without a caption, hint or
// accessible name or description) is decoration: it loses the role, the states and the
// actions that invite the user to operate it, so that it is not announced as a greyed button.
void DescribeUnnamedDisabledAsDecoration(TAccessibleInfo& Info);

// Tells the application's bridge, if there is one, of a change of Control.
void NotifyAccessibility(TControl& Control, const TAccessibleChange& Change);
// Whether a bridge is installed (to skip building a change nobody receives).
bool AccessibilityActive();
inline void NotifyAccessibility(TControl& Control, TAccessibleChangeKind Kind) {
  if (!AccessibilityActive()) return;
  TAccessibleChange Change;
  Change.Kind = Kind;
  NotifyAccessibility(Control, Change);
}
// The changes that carry more than their kind.
inline TAccessibleChange StateChange(TAccessibleState State, bool Value) {
  TAccessibleChange Change;
  Change.Kind = acState;
  Change.State = State;
  Change.Value = Value;
  return Change;
}
inline TAccessibleChange ChildChange(TAccessibleChangeKind Kind, TControl* Child) {
  TAccessibleChange Change;
  Change.Kind = Kind;
  Change.Child = Child;
  return Change;
}
inline TAccessibleChange TextChange(TAccessibleChangeKind Kind, int Position, int Length, std::string Text = "") {
  TAccessibleChange Change;
  Change.Kind = Kind;
  Change.Position = Position;
  Change.Length = Length;
  Change.Text = std::move(Text);
  return Change;
}

}  // namespace vcl
