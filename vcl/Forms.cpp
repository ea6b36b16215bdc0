/*
 * Implements forms and the application object. The application owns its forms, reads each one from
 * a resource named by its class, and runs a loop that waits on the window system, dispatches each
 * event to the form whose native window it names, runs the hint timers, and then presents forms
 * that have something new. Hints are a small state machine shared by HintMouseMove, RunTimers and
 * CancelHint: a move onto a new hint control schedules FHintShowAt, RunTimers shows the popup and
 * schedules FHintHideAt, and a press, a leave or a dropped window cancels it.
 */
#include "Forms.h"

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "ExtCtrls.h"
#include "Filer.h"
#include "Resources.h"
#include "StdCtrls.h"

namespace {

// The instance that Application points to; ~TApplication clears that pointer, which is why TForm
// checks it before calling back.
TApplication TheApplication(nullptr);

// The topmost visible control under a client point of Parent, disabled ones included.
TControl* ControlUnder(TWinControl& Parent, int X, int Y) {
  const auto& Controls = Parent.Controls();
  // Children are walked from last to first, so the last one in the list wins where controls
  // overlap. A windowed child is searched recursively in its own client coordinates; for example,
  // the point (50,40) over a panel at (10,10) becomes (40,30) inside it. Parent itself is the
  // result when no child is hit.
  for (auto It = Controls.rbegin(); It != Controls.rend(); ++It) {
    TControl* C = *It;
    if (!C->Visible() || !C->BoundsRect().Contains(X, Y)) continue;
    if (auto* W = dynamic_cast<TWinControl*>(C)) return ControlUnder(*W, X - C->Left(), Y - C->Top());
    return C;
  }
  return &Parent;
}

// Returns null when neither C nor any of its parents has ShowHint set, or when C is null.
TControl* GetHintControl(TControl* C) {
  while (C && !C->ShowHint()) C = C->Parent();
  return C;
}

// A child without text of its own shows its nearest parent's; the result is empty when none has a
// hint.
std::string GetHint(const TControl* C) {
  for (; C; C = C->Parent())
    if (!C->Hint().empty()) return C->Hint();
  return {};
}

// The part of a hint before '|'; the rest is for a status line.
std::string GetShortHint(const std::string& Hint) { return Hint.substr(0, Hint.find('|')); }

// Depth-first search of Parent's whole control tree, used to check that a remembered hint control
// is still attached.
bool IsInside(const TWinControl& Parent, const TControl* C) {
  for (TControl* Child : Parent.Controls()) {
    if (Child == C) return true;
    if (auto* W = dynamic_cast<TWinControl*>(Child); W && IsInside(*W, C)) return true;
  }
  return false;
}

}  // namespace

TApplication* Application = &TheApplication;

void ShowMessage(const std::string& Text) { Application->ShowMessage(Text); }

void RegisterControlClasses() {
  RegisterClass<TForm>();
  RegisterClass<TPanel>();
  RegisterClass<TEdit>();
}

// Errors thrown while reading pass to the caller unchanged.
void ReadComponentRes(const std::string& ResName, TComponent& Instance) {
  TResourceStream Stream(ResName);
  TReader Reader(Stream);
  Reader.ReadRootComponent(&Instance);
}

// ---- TForm ---------------------------------------------------------------------------------

const TEnumInfo& FormBorderStyleInfo() {
  // ValueOf returns a name's position, so this order fixes the stored value of each name.
  static const TEnumInfo Info{{"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin"}};
  return Info;
}

const TClassInfo& TForm::StaticClassInfo() {
  using namespace vcl::props;
  using F = TForm;
  // The parent link to TWinControl lets FindProp and AllProps reach inherited properties.
  // ClientWidth and ClientHeight read and write Width and Height.
  static const TClassInfo Info{
      "TForm",
      &TWinControl::StaticClassInfo(),
      {Enumeration<F>("BorderStyle", FormBorderStyleInfo(), &F::BorderStyle, &F::SetBorderStyle, bsSizeable),
       String<F>("Caption", &F::Caption, &F::SetCaption),
       Integer<F>("ClientHeight", &F::ClientHeight, &F::SetClientHeight),
       Integer<F>("ClientWidth", &F::ClientWidth, &F::SetClientWidth),
       Integer<F>("Color", &F::Color, &F::SetColor, int32_t(clBtnFace), &ColorIdentMap()),
       Object<F>("Font", static_cast<TFont& (F::*)()>(&F::Font)),
       Boolean<F>("ShowHint", &F::ShowHint, &F::SetShowHint, false),
       Integer<F>("PixelsPerInch", &F::PixelsPerInch, &F::SetPixelsPerInch),
       Integer<F>("TextHeight", &F::TextHeight, &F::SetTextHeight)}};
  return Info;
}

TForm::TForm(TComponent* AOwner) : TWinControl(AOwner) {
  // A form keeps its own font. It is 320 by 240 until its stored bounds are read.
  SetParentFont(false);
  SetBounds(0, 0, 320, 240);
}

TForm::~TForm() {
  // Drops hint state pointing at this form and clears the main form if it is this one.
  if (Application) Application->FormDestroying(this);
}

void TForm::SetCaption(const std::string& Value) {
  FCaption = Value;
  // Without a native window the caption is only stored; Show passes it to CreateWindow.
  if (FWindow) FWindow->SetCaption(Value);
}

void TForm::Loaded() {
  TWinControl::Loaded();
  AlignControls();
}

void TForm::Show() {
  // The window is created on the first Show, or on the first Show after DestroyHandle, from the
  // current caption, bounds and border style.
  if (!FWindow)
    FWindow = Application->WindowSystem().CreateWindow({FCaption, Left(), Top(), Width(), Height(), FBorderStyle});
  FWindow->Show();
  FShowing = true;
  // Invalidates everything so the whole client area is painted before it is presented.
  Invalidate();
  Present();
}

void TForm::Hide() {
  FShowing = false;
  DestroyHandle();
}

void TForm::Close() {
  // For the main form only Terminated is set; the loop in Run stops after the current message.
  if (Application->MainForm() == this) Application->Terminate();
  else Hide();
}

void TForm::Present() {
  // Invalid regions are painted even when the form is not showing; only a showing form with a
  // window reaches the screen.
  Update();
  if (FWindow && FShowing) FWindow->Present(Surface());
}

void TForm::DestroyHandle() {
  // A hint popup owned by this form is hidden before its window goes.
  if (Application) Application->ForgetHint(this);
  FWindow.reset();
}

// ---- Hint box ------------------------------------------------------------------------------

TSurface PaintHintBox(const std::string& Text) {
  TBitmap Box;
  TCanvas& C = Box.Canvas();
  C.Font.SetColor(clInfoText);
  // The box is 4 pixels wider than the text on each side and 2 pixels taller above and below; text
  // of 40x13 gives 48x17. A 1-pixel black frame surrounds a clInfoBk fill, and a clear brush keeps
  // the text from painting a background.
  const int W = C.TextWidth(Text) + 8, H = C.TextHeight(Text) + 4;
  Box.SetSize(W, H);
  C.Brush.Style = bsSolid;
  C.Brush.Color = clBlack;
  C.FillRect({0, 0, W, H});
  C.Brush.Color = clInfoBk;
  C.FillRect({1, 1, W - 1, H - 1});
  C.Brush.Style = bsClear;
  C.TextOut(4, 2, Text);
  return Box.Surface();
}

// ---- TApplication --------------------------------------------------------------------------

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner) {}

TApplication::~TApplication() {
  // Forms go before the window system that their windows belong to.
  while (ComponentCount() > 0) delete Components(ComponentCount() - 1);
  FWindowSystem.reset();
  // The global is cleared only when it points here.
  if (Application == this) Application = nullptr;
}

void TApplication::Initialize() {
  RegisterControlClasses();
  // Installs the in-memory system unless SetWindowSystem already set one.
  WindowSystem();
}

std::string TApplication::Title() const {
  if (!FTitle.empty()) return FTitle;
  return program_invocation_short_name;
}

TWindowSystem& TApplication::WindowSystem() {
  if (!FWindowSystem) FWindowSystem = std::make_unique<TMemoryWindowSystem>();
  return *FWindowSystem;
}

void TApplication::SetWindowSystem(std::unique_ptr<TWindowSystem> System) {
  // The hint and every form's window belong to the old system, so they are released before it is
  // replaced.
  CancelHint();
  for (int I = 0; I < ComponentCount(); ++I)
    if (auto* Form = dynamic_cast<TForm*>(Components(I))) Form->DestroyHandle();
  FWindowSystem = std::move(System);
}

void TApplication::InitForm(TForm& Form) {
  std::string ResName = Form.ClassName();
  // TForm1 becomes TFORM1.
  for (char& C : ResName) C = char(std::toupper(static_cast<unsigned char>(C)));
  ReadComponentRes(ResName, Form);
  // This runs only after a successful read, so a form that fails to load never becomes the main
  // form.
  if (!FMainForm) FMainForm = &Form;
}

void TApplication::FormDestroying(TForm* Form) {
  ForgetHint(Form);
  if (FMainForm == Form) FMainForm = nullptr;
}

void TApplication::ForgetHint(TForm* Form) {
  if (FHintForm != Form) return;
  CancelHint();
  FHintForm = nullptr;
  FHintControl = nullptr;
}

void TApplication::Run() {
  if (!FMainForm) return;
  FMainForm->Show();
  while (!FTerminated) HandleMessage();
}

void TApplication::HandleMessage() {
  // Waits only until the next hint deadline, or without limit when there is none, then drains
  // everything pending.
  if (std::optional<TWindowEvent> Event = WindowSystem().WaitEvent(MillisecondsToNextTimer())) Dispatch(*Event);
  ProcessMessages();
}

void TApplication::ProcessMessages() {
  while (std::optional<TWindowEvent> Event = WindowSystem().WaitEvent(0)) Dispatch(*Event);
  RunTimers();
  PresentForms();
}

TForm* TApplication::FormOf(const TNativeWindow* Window) const {
  // Returns null when Window is null or when no owned form has it.
  for (int I = 0; I < ComponentCount(); ++I)
    if (auto* Form = dynamic_cast<TForm*>(Components(I)); Form && Window && Form->NativeWindow() == Window)
      return Form;
  return nullptr;
}

void TApplication::Dispatch(const TWindowEvent& Event) {
  // Quit names no form, so it is handled before the lookup.
  if (Event.Kind == weQuit) {
    Terminate();
    return;
  }
  TForm* Form = FormOf(Event.Window);
  if (!Form) return;
  // Any event for a form makes PresentForms present every showing form.
  FNeedsPresent = true;
  // An error in a handler is shown, and the loop goes on.
  try {
    switch (Event.Kind) {
      case weMouseDown:
        CancelHint();
        Form->DispatchMouseDown(Event.Button, Event.Shift, Event.X, Event.Y);
        break;
      case weMouseMove:
        HintMouseMove(*Form, Event.X, Event.Y);
        Form->DispatchMouseMove(Event.Shift, Event.X, Event.Y);
        break;
      case weMouseUp: Form->DispatchMouseUp(Event.Button, Event.Shift, Event.X, Event.Y); break;
      case weMouseLeave: ForgetHint(Form); break;
      case weExpose: break;
      case weClose: Form->Close(); break;
      case weQuit: break;
    }
  } catch (const std::exception& E) {
    ShowMessage(E.what());
  }
}

void TApplication::PresentForms() {
  // The flag is cleared once, after all forms have been checked.
  for (int I = 0; I < ComponentCount(); ++I)
    if (auto* Form = dynamic_cast<TForm*>(Components(I)); Form && Form->Showing())
      if (FNeedsPresent || !Form->UpdateRect().IsEmpty()) Form->Present();
  FNeedsPresent = false;
}

// ---- Hints ---------------------------------------------------------------------------------

void TApplication::SetShowHint(bool Value) {
  FShowHint = Value;
  if (!Value) CancelHint();
}

bool TApplication::HintControlValid() const {
  // The control may have been removed since the pointer moved over it, so it must still be the
  // form itself or lie within its tree.
  return FHintForm && FHintControl && (FHintControl == FHintForm || IsInside(*FHintForm, FHintControl));
}

void TApplication::HintMouseMove(TForm& Form, int X, int Y) {
  FHintPos = {X, Y};
  TControl* Control = FShowHint ? GetHintControl(ControlUnder(Form, X, Y)) : nullptr;
  // Moving within the same hint control only updates the position and keeps the pending deadline.
  if (&Form == FHintForm && Control == FHintControl) return;
  const bool WasShowing = FHintShowing;
  CancelHint();
  FHintForm = &Form;
  FHintControl = Control;
  FHintDone = false;
  // When a box was showing, the next one waits HintShortPause (50 ms by default) instead of
  // HintPause (500 ms); at tick 1000 this gives 1050.
  if (Control) FHintShowAt = WindowSystem().TickCount() + uint64_t(WasShowing ? FHintShortPause : FHintPause);
}

void TApplication::CancelHint() {
  if (FHintShowing) WindowSystem().HidePopup();
  FHintShowing = false;
  FHintShowAt.reset();
  FHintHideAt.reset();
  FHintDone = true;  // until the pointer reaches another control
}

int TApplication::MillisecondsToNextTimer() {
  // Picks the earlier of the two deadlines. With none it returns -1, which means waiting without
  // limit. A show deadline of 1500 at tick 1200 gives 300; a deadline already past gives 0; the
  // result is capped at 60000.
  std::optional<uint64_t> Next = FHintShowAt;
  if (FHintHideAt && (!Next || *FHintHideAt < *Next)) Next = FHintHideAt;
  if (!Next) return -1;
  const uint64_t Now = WindowSystem().TickCount();
  return *Next <= Now ? 0 : int(std::min<uint64_t>(*Next - Now, 60000));
}

void TApplication::RunTimers() {
  const uint64_t Now = WindowSystem().TickCount();
  // A due hide is checked first. CancelHint also sets FHintDone, which blocks the box from showing
  // again until the pointer reaches another control.
  if (FHintHideAt && Now >= *FHintHideAt) CancelHint();
  if (!FHintShowAt || Now < *FHintShowAt) return;
  // The show deadline is consumed whether or not a box appears.
  FHintShowAt.reset();
  if (FHintDone || !HintControlValid() || !FHintForm->NativeWindow()) return;
  const std::string Text = GetShortHint(GetHint(FHintControl));
  if (Text.empty()) return;
  // The box goes HintCursorHeight pixels below the last pointer position.
  WindowSystem().ShowPopup(*FHintForm->NativeWindow(), PaintHintBox(Text), Text, FHintPos.X,
                           FHintPos.Y + HintCursorHeight);
  FHintShowing = true;
  FHintHideAt = Now + uint64_t(FHintHidePause);
}

void TApplication::ShowMessage(const std::string& Text) {
  CancelHint();
  WindowSystem().ShowMessage(Title(), Text);
}
