// The application: its forms, the window system and the message loop.
#include <kalot/vcl/controls/Application.h>

#include <kalot/vcl/controls/Forms.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <utility>

#include <kalot/vcl/controls/ExtCtrls.h>
#include <kalot/vcl/platform/MemoryWindow.h>

namespace vcl {

namespace {

TApplication TheApplication(nullptr);

}  // namespace

TApplication* Application = &TheApplication;

// ---- TApplication --------------------------------------------------------------------------

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner) {}

TApplication::~TApplication() {
  // The bridge goes first: forms that go tell it nothing more.
  FAccessibility.reset();
  // Forms go before the window system that their windows belong to.
  while (ComponentCount() > 0) delete Components(ComponentCount() - 1);
  if (Application == this) Application = nullptr;
}

void TApplication::Initialize() { WindowSystem(); }

std::string TApplication::Title() const {
  if (!FTitle.empty()) return FTitle;
  return program_invocation_short_name;
}

TWindowSystem& TApplication::WindowSystem() {
  // Without a window system of the program's choice, windows live in memory: enough for
  // headless programs that post their own events, and a loop that would wait for a person
  // says how to get real windows.
  if (!FWindowSystem)
    FWindowSystem = std::make_unique<TMemoryWindowSystem>(
        "No window system to wait for events on: call Application->SetWindowSystem(vcl::CreateSdlWindowSystem()) "
        "before Application->Run() to show real windows (it is declared in <kalot/vcl/platform/SdlWindow.h> and "
        "needs the SDL window system library: KalotButton::sdl in CMake, kalotbutton-sdl in pkg-config)");
  return *FWindowSystem;
}

void TApplication::SetWindowSystem(std::unique_ptr<TWindowSystem> System) {
  CancelHint();
  for (int I = 0; I < ComponentCount(); ++I)
    if (auto* Form = dynamic_cast<TForm*>(Components(I))) Form->DestroyHandle();
  const std::unique_ptr<TWindowSystem> Old = std::exchange(FWindowSystem, std::move(System));
  // A new window system has not said where the keyboard is.
  FKeyboardKnown = FKeyboardHere = false;
  FKeyboardForm = nullptr;
  // The bridge's thread may be waking the old system's loop: it takes the new waker before the
  // old system goes.
  if (FAccessibility) FAccessibility->WindowSystemChanged(WindowSystem().Waker());
}

void TApplication::InitForm(TForm& Form) {
  std::string ResName = Form.ClassName();
  for (char& C : ResName) C = char(std::toupper(static_cast<unsigned char>(C)));
  ReadComponentRes(ResName, Form);
  if (!FMainForm) FMainForm = &Form;
}

void TApplication::FormDestroying(TForm* Form) {
  ForgetHint(Form);
  if (FMainForm == Form) FMainForm = nullptr;
  if (FLastActive == Form) FLastActive = nullptr;
  if (FKeyboardForm == Form) FKeyboardForm = nullptr;
  std::erase(FModalForms, Form);
}

TForm* TApplication::ActiveForm() const {
  if (TForm* Modal = ModalForm()) return Modal;
  if (FLastActive && FLastActive->Showing()) return FLastActive;
  return FMainForm;
}

TForm* TApplication::FocusedForm() const { return !FKeyboardKnown || FKeyboardHere ? ActiveForm() : nullptr; }

void TApplication::Run() {
  if (!FMainForm)
    throw EInvalidOperation(
        "Application->Run() has no main form to show: create one with Application->CreateForm(Form), or build a "
        "form in code and pass it to Application->SetMainForm(Form) first");
  FMainForm->Show();
  while (!FTerminated) HandleMessage();
}

void TApplication::HandleMessage() {
  PresentForms();  // whatever code painted since the last event is shown before the wait
  if (std::optional<TWindowEvent> Event = WindowSystem().WaitEvent(MillisecondsToWait())) Dispatch(*Event);
  ProcessMessages();
}

void TApplication::ProcessMessages() {
  while (std::optional<TWindowEvent> Event = WindowSystem().WaitEvent(0)) Dispatch(*Event);
  RunTimers();
  RunDueTimers(WindowSystem().TickCount());
  if (FAccessibility) FAccessibility->Serve();
  ReleaseKeys();
  PresentForms();
}

int TApplication::MillisecondsToWait() {
  const int Hint = MillisecondsToNextTimer();
  const int Timer = MillisecondsToNextTimerEvent(WindowSystem().TickCount());
  const int Key = FHeldKeys.empty() || !FAccessibility
                      ? -1
                      : std::max(FAccessibility->MillisecondsToKeyVerdict(WindowSystem().TickCount()), 0);
  int Wait = -1;
  for (const int Due : {Hint, Timer, Key})
    if (Due >= 0) Wait = Wait < 0 ? Due : std::min(Wait, Due);
  return Wait;
}

TForm* TApplication::FormOf(const TNativeWindow* Window) const {
  for (int I = 0; I < ComponentCount(); ++I)
    if (auto* Form = dynamic_cast<TForm*>(Components(I)); Form && Window && Form->NativeWindow() == Window) return Form;
  return nullptr;
}

namespace {

bool IsKeyEvent(const TWindowEvent& Event) {
  return Event.Kind == weKeyDown || Event.Kind == weKeyUp || Event.Kind == weText || Event.Kind == weTextEditing ||
         Event.Kind == weTextDelete;
}

}  // namespace

void TApplication::Dispatch(const TWindowEvent& Event) {
  // With a bridge, keys reach their control only once assistive technology has let them pass.
  if (FAccessibility && IsKeyEvent(Event)) {
    FHeldKeys.push_back({FNextKeySerial++, Event});
    ReleaseKeys();
    return;
  }
  Deliver(Event);
}

void TApplication::ReleaseKeys() {
  while (!FHeldKeys.empty()) {
    const THeldKey& Held = FHeldKeys.front();
    bool Consumed = FLastKeyConsumed;
    if (Held.Event.Kind == weKeyDown || Held.Event.Kind == weKeyUp) {
      TKeyVerdict Verdict = kvDeliver;
      if (FAccessibility) {
        const TAccessibleKey Key{Held.Event.Kind == weKeyDown, Held.Event.Key, Held.Event.Shift,
                                 WindowSystem().TickCount()};
        Verdict = FAccessibility->OfferKey(Held.Serial, Key, Key.Time);
      }
      if (Verdict == kvWait) return;
      Consumed = Verdict == kvConsume;
      FLastKeyConsumed = Held.Event.Kind == weKeyDown && Consumed;
    }
    // Taken off first: delivering may run a modal loop that releases the keys after it.
    const TWindowEvent Event = std::move(FHeldKeys.front().Event);
    FHeldKeys.pop_front();
    if (!Consumed) Deliver(Event);
  }
}

void TApplication::Deliver(const TWindowEvent& Event) {
  if (Event.Kind == weQuit) {
    Terminate();
    return;
  }
  TForm* Form = FormOf(Event.Window);
  // Keys go to the active form, whichever window the system gave them to.
  const bool IsKey = IsKeyEvent(Event);
  if (IsKey && ModalForm()) Form = ModalForm();
  if (!Form) return;
  if (Event.Kind == weActivate || Event.Kind == weDeactivate) {
    Activated(*Form, Event.Kind == weActivate);
    return;
  }
  if (!AcceptsInput(Form) && Event.Kind != weExpose && Event.Kind != weMouseLeave) {
    // A press on a form under a modal one brings the modal form back to the front.
    if (Event.Kind == weMouseDown) ModalForm()->BringToFront();
    return;
  }
  if (Event.Kind == weMouseDown || IsKey) FLastActive = Form;
  // An error in a handler is shown, and the loop goes on.
  try {
    switch (Event.Kind) {
      case weMouseDown:
        CancelHint();
        Form->DispatchMouseDown(Event.Button, Event.Shift, Event.X, Event.Y);
        break;
      case weKeyDown:
        CancelHint();
        Form->DispatchKeyDown(Event.Key, Event.Shift);
        break;
      case weKeyUp: Form->DispatchKeyUp(Event.Key, Event.Shift); break;
      case weText: Form->DispatchText(Event.Text); break;
      case weMouseMove:
        HintMouseMove(*Form, Event.X, Event.Y);
        Form->DispatchMouseMove(Event.Shift, Event.X, Event.Y);
        break;
      case weMouseUp: Form->DispatchMouseUp(Event.Button, Event.Shift, Event.X, Event.Y); break;
      case weMouseWheel:
        CancelHint();
        Form->DispatchMouseWheel(Event.Shift, Event.WheelDelta, Event.X, Event.Y);
        break;
      case weMouseLeave: ForgetHint(Form); break;
      case weExpose: Form->Present(); break;
      case weResize: Form->WindowResized(Event.Width, Event.Height); break;
      case weDensityChanged:
        CancelHint();
        Form->ScaleForPPI(Event.PixelsPerInch);
        Form->Present();
        break;
      case weClose: Form->Close(); break;
      case weQuit:
      case weActivate:
      case weDeactivate: break;
      case weTextEditing:
        if (TControl* Target = Form->ActiveControl()) Target->ImeComposition(Event.Text, Event.TextCursor);
        break;
      case weTextDelete:
        if (TControl* Target = Form->ActiveControl())
          Target->ImeDeleteSurrounding(Event.DeleteBefore, Event.DeleteAfter);
        break;
    }
  } catch (const std::exception& E) {
    ShowMessage(E.what());
  }
  PresentForms();
}

void TApplication::Activated(TForm& Form, bool Active) {
  if (Active) {
    FKeyboardKnown = FKeyboardHere = true;
    FKeyboardForm = &Form;
    if (AcceptsInput(&Form)) FLastActive = &Form;
  } else if (&Form == FKeyboardForm && Form.Showing()) {
    // A window that closes takes nothing with it: the keyboard stays in the program.
    FKeyboardHere = false;
  }
}

void TApplication::PresentForms() {
  for (int I = 0; I < ComponentCount(); ++I)
    if (auto* Form = dynamic_cast<TForm*>(Components(I)); Form && Form->Showing() && Form->HasChanges())
      Form->PresentChanges();
}

bool TApplication::AcceptsInput(const TForm* Form) const { return !ModalForm() || Form == ModalForm(); }

}  // namespace vcl
