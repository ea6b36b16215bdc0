// What the controls tell assistive technology: the descriptions every control shares, and the
// way their changes reach the application's bridge.
#include <kalot/vcl/controls/Accessibility.h>

#include <kalot/vcl/controls/Forms.h>

namespace vcl {

bool AccessibilityActive() { return Application && Application->AccessibilityBridge(); }

void NotifyAccessibility(TControl& Control, const TAccessibleChange& Change) {
  if (TAccessibilityBridge* Bridge = Application ? Application->AccessibilityBridge() : nullptr)
    Bridge->Changed(Control, Change);
}

std::string AccessibleText(std::string_view Text) {
  const std::vector<std::string> Lines = TextLines(Text);
  // Relies on TextLines yielding at least one line; front() on an empty result would be undefined.
  std::string Joined = Lines.front();
  // Each later line is appended after an LF, so "a\rb" becomes "a\nb".
  for (size_t I = 1; I < Lines.size(); ++I) (Joined += '\n') += Lines[I];
  return Joined;
}

void DescribeUnnamedDisabledAsDecoration(TAccessibleInfo& Info) {
  // Leaves the info alone when the control is enabled or has any name or description.
  if ((Info.States & AccessibleState(asEnabled)) || !Info.Name.empty() || !Info.Description.empty()) return;
  Info.Role = arDecoration;
  // Keeps only the visible and showing bits, dropping states such as focusable or default.
  Info.States &= AccessibleState(asVisible) | AccessibleState(asShowing);
  Info.Actions.clear();
}

void TApplication::SetAccessibilityBridge(std::unique_ptr<TAccessibilityBridge> Bridge) {
  FAccessibility = std::move(Bridge);
}

// ---- Descriptions --------------------------------------------------------------------------

void TControl::SetAccessibleName(const std::string& Value) {
  // An unchanged name sends no change to the bridge.
  if (Value == FAccessibleName) return;
  FAccessibleName = Value;
  NotifyAccessibility(*this, acName);
}

void TControl::DescribeCaption(TAccessibleInfo& Info, const std::string& Caption) const {
  // An accessible name set on the control takes precedence over the caption.
  if (FAccessibleName.empty() && !Caption.empty()) Info.Name = AccessibleText(Caption);
}

void TControl::Describe(TAccessibleInfo& Info) const {
  // The hint serves as the name when no accessible name is set.
  Info.Name = FAccessibleName.empty() ? FHint : FAccessibleName;
  Info.Description = FAccessibleDescription;
  if (FEnabled) Info.States |= AccessibleState(asEnabled);
  if (FVisible) Info.States |= AccessibleState(asVisible);
  // Showing: visible with every parent, on a form whose window is open.
  bool Showing = true;
  const TControl* C = this;
  // The loop stops at the topmost control without testing its visibility, so that is checked
  // separately below, together with whether it is a showing form.
  for (; C->Parent(); C = C->Parent())
    if (!C->Visible()) Showing = false;
  const auto* Form = dynamic_cast<const TForm*>(C);
  if (Showing && C->Visible() && Form && Form->Showing()) Info.States |= AccessibleState(asShowing);
  // Requiring a parent keeps top-level forms from being reported as focusable.
  if (Parent() && AcceptsFocus() && FTabStop) Info.States |= AccessibleState(asFocusable);
  if (Focused()) Info.States |= AccessibleState(asFocused);
}

void TForm::Describe(TAccessibleInfo& Info) const {
  // The base description is filled in first; the role and caption then override it.
  TWinControl::Describe(Info);
  Info.Role = FModal ? arDialog : arFrame;
  DescribeCaption(Info, FCaption);
  if (FModal) Info.States |= AccessibleState(asModal);
  // Only the form FocusedForm reports, and only while showing, is marked active.
  if (FShowing && Application && Application->FocusedForm() == this) Info.States |= AccessibleState(asActive);
}

}  // namespace vcl
