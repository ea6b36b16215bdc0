// TButton, the grey push button.
#include <kalot/vcl/controls/StdCtrls.h>

#include <algorithm>

#include <kalot/vcl/controls/ExtCtrls.h>
#include <kalot/vcl/controls/Forms.h>

namespace vcl {

namespace {

// The outer dark bevel edge, the ring around an active button and the focus dots all use this
// colour.
constexpr TColor DarkShadow = clBlack;

}  // namespace

// Built once, on first call, as a function-local static; TWinControl's class info is the base this
// table extends.
const TClassInfo& TButton::StaticClassInfo() {
  using namespace vcl::props;
  using B = TButton;
  static const TClassInfo Info{
      "TButton",
      &TWinControl::StaticClassInfo(),
      {Enumeration<B>("Align", AlignInfo(), &B::Align, &B::SetAlign, alNone),
       Ordinal<B>("Anchors", tkSet, &B::Anchors, &B::SetAnchors, DefaultAnchors, &AnchorsInfo()),
       Enumeration<B>("BiDiMode", BiDiModeInfo(), &B::BiDiMode, &B::SetBiDiMode).StoredWhen(&B::IsBiDiModeStored),
       Boolean<B>("Cancel", &B::Cancel, &B::SetCancel, false), String<B>("Caption", &B::Caption, &B::SetCaption),
       Object<B>("Constraints", static_cast<TSizeConstraints& (B::*)()>(&B::Constraints)),
       Boolean<B>("Default", &B::Default, &B::SetDefault, false),
       Boolean<B>("Enabled", &B::Enabled, &B::SetEnabled, true),
       Object<B>("Font", static_cast<TFont& (B::*)()>(&B::Font)).StoredWhen(&TWinControl::IsFontStored),
       Integer<B>("ModalResult", &B::ModalResult, &B::SetModalResult, 0),
       Boolean<B>("ParentBiDiMode", &B::ParentBiDiMode, &B::SetParentBiDiMode, true),
       Boolean<B>("ParentFont", &B::ParentFont, &B::SetParentFont, true),
       Integer<B>("TabOrder", &B::TabOrder, &B::SetTabOrder), Boolean<B>("TabStop", &B::TabStop, &B::SetTabStop, true),
       Boolean<B>("Visible", &B::Visible, &B::SetVisible, true), Event<B>("OnClick", &B::OnClick),
       DesignSizeProperty()}};
  return Info;
}

// A new button is a tab stop, 75 by 25 at the origin, and its size passes through its constraints
// like any other SetBounds call.
TButton::TButton(TComponent* AOwner) : TWinControl(AOwner) {
  SetTabStop(true);
  SetBounds(0, 0, 75, 25);
}

// The early return keeps an unchanged caption from sending an accessibility name notice.
void TButton::SetCaption(const std::string& Value) {
  if (Value == FCaption) return;
  SetAndInvalidate(FCaption, Value);
  NotifyAccessibility(*this, acName);
}

void TButton::SetDefault(bool Value) { SetAndInvalidate(FDefault, Value); }

// Paint reads FDown to sink the frame and shift the text; the pressed-state notice is sent only
// while accessibility is active.
void TButton::SetDown(bool Value) {
  if (Value == FDown) return;
  SetAndInvalidate(FDown, Value);
  if (AccessibilityActive()) NotifyAccessibility(*this, StateChange(asPressed, Value));
}

void TButton::Describe(TAccessibleInfo& Info) const {
  TWinControl::Describe(Info);
  Info.Role = arPushButton;
  DescribeCaption(Info, FCaption);
  if (FDown) Info.States |= AccessibleState(asPressed);
  if (FDefault) Info.States |= AccessibleState(asDefault);
  // Action index 0 is the only one, and DoAccessibleAction maps it to Click.
  Info.Actions = {ClickAction()};
  DescribeUnnamedDisabledAsDecoration(Info);
}

bool TButton::DoAccessibleAction(int Index) {
  if (Index != 0 || !Enabled()) return false;
  Click();
  return true;
}

// Focus makes a button active; otherwise only a Default button is, and only while the form's
// active control is not a button, so with a default OK and a focused Cancel, Enter goes to Cancel.
// With no parent form, a Default button is always active.
bool TButton::IsActive() const {
  if (Focused()) return true;
  const TForm* Form = GetParentForm(this);
  return FDefault && !(Form && dynamic_cast<const TButton*>(Form->ActiveControl()));
}

// The modal result reaches the form before OnClick runs; ShowPainted first presents pending
// drawing such as the pressed look.
void TButton::Click() {
  if (FModalResult != 0)
    if (TForm* Form = GetParentForm(this)) Form->SetModalResult(FModalResult);
  if (OnClick) {
    ShowPainted();
    FireEvent(OnClick, this);
  }
}

// The whole top window repaints because a Default button's dark ring depends, through IsActive, on
// which control has focus.
void TButton::DoEnter() {
  if (TWinControl* W = TopWindow()) W->Invalidate();
}

void TButton::DoExit() {
  if (TWinControl* W = TopWindow()) W->Invalidate();
}

// ---- Mouse and keys ------------------------------------------------------------------------

void TButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // A left press focuses the button and starts tracking; the base call then marks a click pending
  // and fires OnMouseDown.
  if (Button == mbLeft) {
    if (CanFocus()) SetFocus();
    FTracking = true;
    SetDown(true);
  }
  TWinControl::MouseDown(Button, Shift, X, Y);
}

void TButton::MouseMove(TShiftState Shift, int X, int Y) {
  // While tracking, the button looks pressed only while the pointer is over it.
  if (FTracking) SetDown(ClientRect().Contains(X, Y));
  TWinControl::MouseMove(Shift, X, Y);
}

// The button stays down if Space is still held and clicks only on a release inside it; the guard
// keeps the base call off a button that the handler freed.
void TButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == mbLeft && FTracking) {
    FTracking = false;
    SetDown(FSpaceDown);
    if (ClientRect().Contains(X, Y)) {
      const TLivenessGuard Guard(*this);
      Click();
      if (!Guard.Alive()) return;
    }
  }
  TWinControl::MouseUp(Button, Shift, X, Y);
}

void TButton::KeyDown(TKey& Key, TShiftState Shift) {
  TWinControl::KeyDown(Key, Shift);
  // FSpaceDown makes repeated Space key-downs press only once.
  if (Key == VK_SPACE && !FSpaceDown) {
    FSpaceDown = true;
    SetDown(true);
  }
}

void TButton::KeyUp(TKey& Key, TShiftState Shift) {
  TWinControl::KeyUp(Key, Shift);
  if (Key == VK_SPACE && FSpaceDown) {
    FSpaceDown = false;
    // The button stays down if a mouse press is still being tracked, and Space clicks wherever the
    // pointer is.
    SetDown(FTracking);
    Click();
  }
}

bool TButton::DialogKey(TKey Key, TShiftState) {
  if ((Key == VK_RETURN && IsActive()) || (Key == VK_ESCAPE && FCancel)) {
    Click();
    return true;
  }
  return false;
}

// ---- Painting ------------------------------------------------------------------------------

void TButton::Paint() {
  TCanvas& C = Canvas();
  TRect R = ClientRect();
  // R is handed to each Frame3D call and then filled, so the fill covers what R holds after the
  // rings.
  if (IsActive()) Frame3D(C, R, DarkShadow, DarkShadow, FLineWidth);
  if (FDown) {
    Frame3D(C, R, clBtnShadow, clBtnShadow, FLineWidth);
  } else {
    Frame3D(C, R, clBtnHighlight, DarkShadow, FLineWidth);
    Frame3D(C, R, clBtnFace, clBtnShadow, FLineWidth);
  }
  C.Brush.Style = bsSolid;
  C.Brush.Color = clBtnFace;
  C.FillRect(R);

  C.Font.Assign(Font());
  C.TextDirection = TextDirection();
  C.Brush.Style = bsClear;
  // Each line centred, the lines centred as a block.
  const int Shift = FDown ? FLineWidth : 0;
  const std::vector<std::string> Lines = TextLines(FCaption);
  const int LineHeight = C.TextHeight(FCaption);
  int Y = (Height() - LineHeight * int(Lines.size())) / 2 + Shift;
  const TColor Color = C.Font.Color();
  for (const std::string& Line : Lines) {
    const int X = (Width() - C.TextWidth(Line)) / 2 + Shift;
    if (Enabled()) {
      C.TextOut(X, Y, Line);
    } else {
      // Engraved: a light copy below and to the right of a shadowed one.
      C.Font.SetColor(clBtnHighlight);
      C.TextOut(X + FLineWidth, Y + FLineWidth, Line);
      C.Font.SetColor(clBtnShadow);
      C.TextOut(X, Y, Line);
      // Restoring the colour keeps the next line's engraving and later text from inheriting the
      // shadow colour.
      C.Font.SetColor(Color);
    }
    Y += LineHeight;
  }
  if (Focused() && FocusCuesShown())
    C.DrawFocusDots({FFocusInset, FFocusInset, Width() - FFocusInset, Height() - FFocusInset}, FLineWidth, DarkShadow);
}

void TButton::ChangeScale(int M, int D) {
  if (M == D) return;
  // Both sizes stay at least 1, so shrinking never makes the frame or the focus dots vanish.
  FLineWidth = std::max(1, MulDiv(FLineWidth, M, D));
  FFocusInset = std::max(1, MulDiv(FFocusInset, M, D));
  TWinControl::ChangeScale(M, D);
}

}  // namespace vcl
