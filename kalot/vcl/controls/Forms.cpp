// Forms: the top-level windows and the reading of a form from its resource. Including the
// headers of the library's controls here registers them all wherever forms are linked.
#include <kalot/vcl/controls/Forms.h>

#include <algorithm>
#include <utility>

#include <kalot/vcl/controls/ExtCtrls.h>
#include <kalot/vcl/controls/StdCtrls.h>
#include <kalot/vcl/core/Resources.h>
#include <kalot/vcl/streaming/Filer.h>

namespace vcl {

// Yields null for a null control, and also when the topmost window above the control is not a
// TForm.
TForm* GetParentForm(const TControl* Control) { return Control ? dynamic_cast<TForm*>(Control->TopWindow()) : nullptr; }

void ReadComponentRes(const std::string& ResName, TComponent& Instance) {
  // The stream and reader live only for this call: the stored data goes straight into Instance as
  // the root component, and both are released whether reading ends normally or throws.
  TResourceStream Stream(ResName);
  TReader Reader(Stream);
  Reader.ReadRootComponent(&Instance);
}

// ---- TForm ---------------------------------------------------------------------------------

const TEnumInfo& FormBorderStyleInfo() {
  // The names are listed in the order of the border style enumerators, so each name sits at the
  // index of its value; the static is built once on first use.
  static const TEnumInfo Info{{"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin"}};
  return Info;
}

const TEnumInfo& BorderIconsInfo() {
  static const TEnumInfo Info{{"biSystemMenu", "biMinimize", "biMaximize", "biHelp"}};
  return Info;
}

const TEnumInfo& FormStyleInfo() {
  static const TEnumInfo Info{{"fsNormal", "fsMDIChild", "fsMDIForm", "fsStayOnTop"}};
  return Info;
}

const TClassInfo& TForm::StaticClassInfo() {
  using namespace vcl::props;
  using F = TForm;
  // ActiveControl is stored through StartControl, not the focus, and Visible through
  // DesignVisible, so reading a form neither moves the focus nor shows it.
  static const TClassInfo Info{
      "TForm",
      &TWinControl::StaticClassInfo(),
      {Component<F>("ActiveControl", &F::StartControl, &F::SetStartControl),
       Enumeration<F>("BiDiMode", BiDiModeInfo(), &F::BiDiMode, &F::SetBiDiMode).StoredWhen(&F::IsBiDiModeStored),
       Ordinal<F>("BorderIcons", tkSet, &F::BorderIcons, &F::SetBorderIcons, DefaultBorderIcons, &BorderIconsInfo()),
       Enumeration<F>("BorderStyle", FormBorderStyleInfo(), &F::BorderStyle, &F::SetBorderStyle, bsSizeable),
       String<F>("Caption", &F::Caption, &F::SetCaption),
       Integer<F>("ClientHeight", &F::ClientHeight, &F::SetClientHeight),
       Integer<F>("ClientWidth", &F::ClientWidth, &F::SetClientWidth),
       Integer<F>("Color", &F::Color, &F::SetColor, int32_t(clBtnFace), &ColorIdentMap()),
       Object<F>("Constraints", static_cast<TSizeConstraints& (F::*)()>(&F::Constraints)),
       Boolean<F>("Enabled", &F::Enabled, &F::SetEnabled, true),
       Object<F>("Font", static_cast<TFont& (F::*)()>(&F::Font)),
       Enumeration<F>("FormStyle", FormStyleInfo(), &F::FormStyle, &F::SetFormStyle, fsNormal),
       Boolean<F>("KeyPreview", &F::KeyPreview, &F::SetKeyPreview, false),
       Boolean<F>("OldCreateOrder", &F::OldCreateOrder, &F::SetOldCreateOrder, false),
       Enumeration<F>("Position", PositionInfo(), &F::Position, &F::SetPosition, poDesigned),
       Boolean<F>("ShowHint", &F::ShowHint, &F::SetShowHint, false),
       Boolean<F>("Scaled", &F::Scaled, &F::SetScaled, true),
       Boolean<F>("Visible", &F::DesignVisible, &F::SetDesignVisible, false),
       Event<F>("OnClick", &F::OnClick),
       DesignSizeProperty(),
       Integer<F>("PixelsPerInch", &F::PixelsPerInch, &F::SetPixelsPerInch),
       Integer<F>("TextHeight", &F::TextHeight, &F::SetTextHeight)}};
  return Info;
}

TForm::TForm(TComponent* AOwner) : TWinControl(AOwner) {
  // A form keeps a font of its own rather than taking one from a parent, and starts at 320 by 240
  // until a resource or code sets its bounds.
  SetParentFont(false);
  SetBounds(0, 0, 320, 240);
}

TForm::~TForm() {
  // Application is checked first because a form may be destroyed when there is no application
  // object.
  if (Application) Application->FormDestroying(this);
}

void TForm::SetCaption(const std::string& Value) {
  // An unchanged caption returns here, so neither the native window nor accessibility hears of it.
  if (Value == FCaption) return;
  FCaption = Value;
  if (FWindow) FWindow->SetCaption(Value);
  NotifyAccessibility(*this, acName);
}

void TForm::SetStartControl(TComponent* Value) {
  auto* Control = dynamic_cast<TWinControl*>(Value);
  if (Value && !Control)
    throw EInvalidOperation("The active control of a form must be a windowed control, not a " + Value->ClassName());
  FStartControl = Control;
  // The guard lets StartControl read null once the control is freed, so a dangling pointer is
  // never focused.
  FStartGuard = Control ? TLivenessGuard(*Control) : TLivenessGuard();
  // While the form is loading or not showing, the control is only recorded; Show gives it the
  // focus later if it can take it.
  if (Control && FShowing && !IsLoading()) SetActiveControl(Control);
}

void TForm::Clicked() {
  if (!OnClick) return;
  ShowPainted();
  FireEvent(OnClick, this);
}

bool TForm::DesignScale(int& M, int& D) const {
  // Example: a form designed at 96 and now at 144 gives M = 144, D = 96; equal densities return
  // false, so ControlInserted keeps nothing.
  if (FPixelsPerInch == FDesignPixelsPerInch) return false;
  M = FPixelsPerInch;
  D = FDesignPixelsPerInch;
  return true;
}

void TForm::PointerShape(TCursor Cursor) {
  if (Cursor == FPointerShape) return;
  FPointerShape = Cursor;
  if (FWindow) FWindow->SetCursor(Cursor);
}

void TForm::Loaded() {
  TWinControl::Loaded();
  ScaleToScreen();
  AlignControls();
}

void TForm::ScaleToScreen() {
  // Without an application the form's own density is used, so the test below fails and nothing is
  // scaled. Example: a form at 96 on a 144 screen calls ChangeScale(144, 96), and 320 wide becomes
  // 480.
  const int ScreenPPI = Application ? Application->WindowSystem().PixelsPerInch() : FPixelsPerInch;
  if (FScaled && ScreenPPI != FPixelsPerInch) {
    ChangeScale(ScreenPPI, FPixelsPerInch);
    // Only FPixelsPerInch moves; FDesignPixelsPerInch stays at the design's value, which lets Show
    // skip rescaling and lets DesignScale report the ratio.
    FPixelsPerInch = ScreenPPI;
  }
}

void TForm::ControlInserted(TControl& Control) {
  int M, D;
  // A control is queued only when the form has already left its design density; before that, the
  // form's own scaling covers it.
  if (FScaled && Control.InDesignUnits() && DesignScale(M, D)) FNewControls.emplace_back(&Control, Control);
}

bool TForm::AwaitsScale(const TControl& C) const {
  if (!C.InDesignUnits() || GetParentForm(&C) != this) return false;
  // An ancestor still in design units will scale this control along with itself, so scaling it
  // here as well would apply the ratio twice.
  for (const TControl* P = C.Parent(); P && P != this; P = P->Parent())
    if (P->InDesignUnits()) return false;
  return true;
}

bool TForm::HasNewControls() const {
  if (!FScaled || FPixelsPerInch == FDesignPixelsPerInch || IsLoading()) return false;
  return std::any_of(FNewControls.begin(), FNewControls.end(),
                     [this](const auto& New) { return New.second.Alive() && AwaitsScale(*New.first); });
}

void TForm::ScaleNewControls() {
  if (!FScaled || FPixelsPerInch == FDesignPixelsPerInch || IsLoading()) return;
  // Taken first: scaling a control may move others (alignment), or put new ones on the form.
  const std::vector<std::pair<TControl*, TLivenessGuard>> New = std::exchange(FNewControls, {});
  for (const auto& [C, Guard] : New)
    if (Guard.Alive() && AwaitsScale(*C)) C->ChangeScale(FPixelsPerInch, FDesignPixelsPerInch);
}

bool TForm::HasChanges() const { return !ChangedRect().IsEmpty() || !UpdateRect().IsEmpty() || HasNewControls(); }

void TForm::SetPixelsPerInch(int Value) {
  constexpr int Least = DefaultPixelsPerInch / 4;
  if (Value < Least || Value > MaxPixelsPerInch)
    throw EInvalidOperation("PixelsPerInch " + std::to_string(Value) + " is not a density from " +
                            std::to_string(Least) + " to " + std::to_string(MaxPixelsPerInch));
  // Setting both densities declares the design's density, so the form counts as unscaled until
  // ScaleToScreen or ScaleForPPI moves FPixelsPerInch.
  FPixelsPerInch = FDesignPixelsPerInch = Value;
}

void TForm::ChangeScale(int M, int D) {
  if (M == D) return;
  const TScaling Scaling(*this);
  Constraints().Scale(M, D);
  ScaleControls(M, D);
  ScaleFont(M, D);
  FTextHeight = MulDiv(FTextHeight, M, D);
  // Only the size is scaled; Left and Top are kept.
  SetBounds(Left(), Top(), MulDiv(Width(), M, D), MulDiv(Height(), M, D));
}

void TForm::ScaleForPPI(int NewPPI) {
  // Densities outside the range SetPixelsPerInch accepts are ignored here rather than raising.
  if (!FScaled || NewPPI < DefaultPixelsPerInch / 4 || NewPPI > MaxPixelsPerInch || NewPPI == FPixelsPerInch) return;
  ChangeScale(NewPPI, FPixelsPerInch);
  FPixelsPerInch = NewPPI;
  Repaint();
}

void TForm::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  // This is computed before the base SetBounds changes Width and Height, which the comparison
  // needs.
  const bool Resized = AWidth != Width() || AHeight != Height();
  TWinControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  // While FFollowingWindow is set, the window already has this size, so it is not pushed back to
  // it.
  if (Resized && FWindow && !FFollowingWindow) FWindow->SetClientSize(Width(), Height());
}

void TForm::WindowResized(int AWidth, int AHeight) {
  if (Sizeable() && AWidth > 0 && AHeight > 0) {
    FFollowingWindow = true;
    try {
      SetBounds(Left(), Top(), std::min(AWidth, MaxWindowSize), std::min(AHeight, MaxWindowSize));
    } catch (...) {
      FFollowingWindow = false;
      throw;
    }
    FFollowingWindow = false;
  }
  // The form may not have taken the window's size (not sizeable, clamped to MaxWindowSize, or
  // limited by its constraints); the window is then set back to the form's size.
  if (FWindow && (AWidth != Width() || AHeight != Height())) FWindow->SetClientSize(Width(), Height());
  Invalidate();
  Present();
}

const TEnumInfo& PositionInfo() {
  static const TEnumInfo Info{{"poDesigned", "poDefault", "poDefaultPosOnly", "poDefaultSizeOnly", "poScreenCenter",
                               "poDesktopCenter", "poMainFormCenter", "poOwnerFormCenter"}};
  return Info;
}

void TForm::Show() {
  // A form still at its design's density (built in code) takes the screen's; one scaled
  // already keeps the density it has, which may be another screen's.
  if (FPixelsPerInch == FDesignPixelsPerInch) ScaleToScreen();
  if (!FWindow) {
    TWindowParams Params{FCaption, Left(), Top(), Width(), Height(), FBorderStyle};
    // A modal form belongs to the form that was active; a centred one is centred on its form.
    TForm* CentreOn = nullptr;
    if (FPosition == poMainFormCenter) CentreOn = Application->MainForm();
    Params.CentreOnScreen = FPosition == poScreenCenter || FPosition == poDesktopCenter ||
                            (FPosition == poMainFormCenter && (!CentreOn || CentreOn == this));
    if (FPosition == poOwnerFormCenter) {
      CentreOn = dynamic_cast<TForm*>(Owner());
      if (!CentreOn) CentreOn = Application->ActiveForm();
    }
    // A modal form that is not centred on another is owned by the active form; a non-modal one has
    // no owner unless it is centred.
    TForm* OwnerForm = CentreOn ? CentreOn : FModal ? Application->ActiveForm() : nullptr;
    if (OwnerForm == this) OwnerForm = nullptr;
    // An owner without a native window is ignored, so the window opens unowned and not modal.
    if (OwnerForm && OwnerForm->FWindow) {
      Params.Owner = OwnerForm->FWindow.get();
      Params.CentreOnOwner = CentreOn == OwnerForm;
      Params.Modal = FModal;
    }
    FWindow = Application->WindowSystem().CreateWindow(Params);
    if (FPointerShape != crDefault) FWindow->SetCursor(FPointerShape);
  }
  FWindow->Show();
  const bool WasShowing = FShowing;
  FShowing = true;
  if (!WasShowing) NotifyAccessibility(*this, acShown);
  // The focus is only set when no control has it; the start control must still lie on this form
  // and be able to take the focus, otherwise the first tab stop gets it.
  if (!ActiveControl()) {
    TWinControl* Start = StartControl();
    if (Start && GetParentForm(Start) == this && Start->CanFocus()) SetActiveControl(Start);
    else SelectNext(nullptr, true, true);
  }
  Invalidate();
  Present();
}

void TForm::BringToFront() {
  if (FWindow) FWindow->BringToFront();
}

void TForm::Hide() {
  const bool WasShowing = FShowing;
  FShowing = false;
  // The native window is released, so the next Show opens a new one; accessibility hears only of a
  // real change from showing to hidden.
  DestroyHandle();
  if (WasShowing) NotifyAccessibility(*this, acHidden);
}

void TForm::Close() {
  if (FModal) SetModalResult(mrCancel);
  else if (Application->MainForm() == this) Application->Terminate();
  else Hide();
}

void TForm::Present() {
  // New controls are scaled before Update, so they are painted at the form's scale.
  ScaleNewControls();
  Update();
  // The surface is painted even while the form is hidden; only putting it on the screen is
  // skipped.
  if (!FWindow || !FShowing) return;
  FWindow->Present(Surface());
  ClearChangedRect();
}

void TForm::PresentChanges() {
  ScaleNewControls();
  Update();
  PresentChangedRect();
}

void TForm::PresentChangedRect() {
  if (!FWindow || !FShowing || ChangedRect().IsEmpty()) return;
  FWindow->PresentRect(Surface(), ChangedRect());
  ClearChangedRect();
}

void TForm::DestroyHandle() {
  // A hint that refers to this form is cancelled and forgotten before its window goes.
  if (Application) Application->ForgetHint(this);
  FWindow.reset();
}

}  // namespace vcl
