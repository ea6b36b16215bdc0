#pragma once
// The application: its forms, the message loop with its modal loops, timers, hints and
// message boxes.

#include <kalot/vcl/core/Cpp20.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <kalot/vcl/controls/Controls.h>
#include <kalot/vcl/platform/WindowSystem.h>

namespace vcl {

class TForm;

// The states of the hint timer; Hints.cpp has the table of its steps.
enum THintState : uint8_t {
  hsIdle,  // no timer: no control under the pointer shows hints, or its hint had nothing to show
  hsWaiting,  // the box shows when the pause is over
  hsShowing,  // the box is up until its time is over
  hsDone  // nothing more until the pointer reaches another control that shows hints
};

class TApplication : public TComponent {
public:
  explicit TApplication(TComponent* AOwner);
  ~TApplication() override;

  // Installs the in-memory window system when none was set. (The library's classes register
  // themselves: forms that name them read without further calls.)
  void Initialize();
  // Creates a form owned by the application and reads it from the resource named by its
  // class name in capitals (TForm1 from "TFORM1"). The first form created is the main form.
  // When reading fails the form is freed, Reference is null and the error passes on.
  template <class T>
  void CreateForm(T*& Reference) {
    T* Form = new T(this);
    Reference = Form;
    try {
      InitForm(*Form);
    } catch (...) {
      Reference = nullptr;
      delete Form;
      throw;
    }
  }
  // Makes a form the main form: one the program built in code or read from a form file
  // itself (CreateForm makes the first form it creates the main form). Run shows the main
  // form, and closing it ends the application.
  void SetMainForm(TForm* Form) { FMainForm = Form; }
  // Shows the main form and handles messages until the application terminates. Raises
  // EInvalidOperation, saying what to call, when there is no main form.
  void Run();
  // Ends the message loop and every modal loop.
  void Terminate() { FTerminated = true; }
  bool Terminated() const { return FTerminated; }
  // Lets the loops run again after Terminate (for a program, or a test, that starts anew).
  void ClearTerminated() { FTerminated = false; }
  // Waits for the next event or timer, then handles everything that is pending.
  void HandleMessage();
  // Handles what is pending and the timers that are due, without waiting. Each event's
  // painting is on the screen before the next event is handled.
  void ProcessMessages();

  TForm* MainForm() const { return FMainForm; }
  // The form that takes the keyboard: the innermost modal form while one runs, else the form
  // that last had mouse or key input, else the main form.
  TForm* ActiveForm() const;
  // The form whose window has the keyboard as the desktop sees it: the active form while the
  // program has the keyboard (or the window system never said), null while another program's
  // window has it. Assistive technology hears this one as the active window.
  TForm* FocusedForm() const;
  // Makes a showing form the one that last had input, as when a modal form it opened closes.
  void FormActivated(TForm* Form) { FLastActive = Form; }
  // The innermost form running ShowModal, or null. Other forms get no input meanwhile.
  TForm* ModalForm() const { return FModalForms.empty() ? nullptr : FModalForms.back(); }
  // The program's name unless set.
  std::string Title() const;
  void SetTitle(const std::string& Value) { FTitle = Value; }

  TWindowSystem& WindowSystem();
  // Replaces the window system; every form lets go of its native window first.
  void SetWindowSystem(std::unique_ptr<TWindowSystem> System);

  // Hints: after HintPause milliseconds over a control the hint box of the nearest control
  // (itself or a parent) with ShowHint appears below the pointer, showing that control's Hint
  // or its nearest parent's; it goes after HintHidePause, on a press or when the pointer
  // leaves, and comes back only over another control.
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool Value);
  int HintPause() const { return FHintPause; }
  void SetHintPause(int Value) { FHintPause = Value; }
  int HintShortPause() const { return FHintShortPause; }
  void SetHintShortPause(int Value) { FHintShortPause = Value; }
  int HintHidePause() const { return FHintHidePause; }
  void SetHintHidePause(int Value) { FHintHidePause = Value; }
  void CancelHint();
  // The control whose hint the timer is for (null when there is none, or it is gone).
  TControl* HintControl() const { return FHintControlAlive.Alive() ? FHintControl : nullptr; }
  THintState HintState() const { return FHintState; }

  // The bridge to an accessibility bus (Accessibility.h), or null. The application owns it,
  // hands it every change of a control and serves it in its loops (ProcessMessages).
  TAccessibilityBridge* AccessibilityBridge() const { return FAccessibility.get(); }
  void SetAccessibilityBridge(std::unique_ptr<TAccessibilityBridge> Bridge);

  // A modal message form titled with Title, with the text (carriage returns break lines) and
  // an OK button, centred on the active form (Dialogs.h).
  void ShowMessage(const std::string& Text);

  // For TForm: a form that goes, and one whose window goes; a form entering and leaving its
  // modal loop.
  void FormDestroying(TForm* Form);
  void ForgetHint(TForm* Form);
  void BeginModal(TForm* Form);
  void EndModal(TForm* Form);

private:
  void InitForm(TForm& Form);
  void Dispatch(const TWindowEvent& Event);
  void Deliver(const TWindowEvent& Event);
  // The window system says Form's window got (or lost) the keyboard.
  void Activated(TForm& Form, bool Active);
  // Hands the held keys, oldest first, to their forms as the bridge's verdicts come in.
  void ReleaseKeys();
  // Whether an event for this form goes through while a modal form runs.
  bool AcceptsInput(const TForm* Form) const;
  // The time the loop may wait: until the next hint or timer is due (-1: no limit).
  int MillisecondsToWait();
  void HintMouseMove(TForm& Form, int X, int Y);
  void RunTimers();
  int MillisecondsToNextTimer();
  // Presents every showing form that has something new to show.
  void PresentForms();
  TForm* FormOf(const TNativeWindow* Window) const;
  void ShowHintBox(uint64_t Now);

  std::unique_ptr<TWindowSystem> FWindowSystem;
  TForm* FMainForm = nullptr;
  std::string FTitle;
  bool FTerminated = false;
  std::vector<TForm*> FModalForms;
  TForm* FLastActive = nullptr;

  bool FShowHint = true;
  int FHintPause = 500, FHintShortPause = 50, FHintHidePause = 2500;
  THintState FHintState = hsIdle;
  uint64_t FHintDue = 0;  // when a Waiting or Showing state ends
  TForm* FHintForm = nullptr;  // cleared when the form or its window goes
  TControl* FHintControl = nullptr;
  TLivenessGuard FHintControlAlive;
  TPoint FHintPos;
  std::unique_ptr<TAccessibilityBridge> FAccessibility;
  // Key and text events waiting for the bridge's verdict on the first of them, in order.
  struct THeldKey {
    uint64_t Serial;
    TWindowEvent Event;
  };
  std::deque<THeldKey> FHeldKeys;
  uint64_t FNextKeySerial = 1;
  bool FLastKeyConsumed = false;  // the text a consumed key typed goes with it
  // What the window system said of the keyboard: whether it said anything yet, whether one
  // of our windows has it, and which form's window took it last.
  bool FKeyboardKnown = false, FKeyboardHere = false;
  TForm* FKeyboardForm = nullptr;
};

extern TApplication* Application;

// Application->ShowMessage.
void ShowMessage(const std::string& Text);

// Where a hint box goes below the pointer: the height of the pointer's image at scale 1.
constexpr int HintCursorHeight = 20;
// The hint box for a text: a thin border around the text on clInfoBk in clInfoText, drawn for
// a form of that density (the border, margins and font scale with it).
TSurface PaintHintBox(const std::string& Text, int PixelsPerInch = DefaultPixelsPerInch);

}  // namespace vcl
