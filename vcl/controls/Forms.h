#pragma once
// Forms, the application object with its message loop and hints, and ShowMessage.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <kalot/vcl/controls/Controls.h>
#include <kalot/vcl/platform/WindowSystem.h>

namespace vcl {

const TEnumInfo& FormBorderStyleInfo();

// A top-level window. Its client area is its surface, painted whether or not a native window
// shows it; Show opens the native window through the application's window system.
class TForm : public TWinControl {
  KALOT_DECLARE_CLASS_INFO(TForm)
public:
  explicit TForm(TComponent* AOwner);
  ~TForm() override;

  TFormBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TFormBorderStyle Value) { FBorderStyle = Value; }
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& Value);
  // The surface has the size of the client area; the window system adds any frame.
  int ClientWidth() const { return Width(); }
  void SetClientWidth(int Value) { SetWidth(Value); }
  int ClientHeight() const { return Height(); }
  void SetClientHeight(int Value) { SetHeight(Value); }
  // Design metrics, kept as read: the form is never scaled.
  int PixelsPerInch() const { return FPixelsPerInch; }
  void SetPixelsPerInch(int Value) { FPixelsPerInch = Value; }
  int TextHeight() const { return FTextHeight; }
  void SetTextHeight(int Value) { FTextHeight = Value; }

  // Opens the native window (once), paints the whole client area and presents it.
  void Show();
  void Hide();
  // Closing the main form ends the application; any other form is hidden.
  void Close();
  bool Showing() const { return FShowing; }
  TNativeWindow* NativeWindow() const { return FWindow.get(); }
  // Runs the paint cycle for what is invalid and puts the whole surface on the screen.
  void Present();
  // Runs the paint cycle for what is invalid and puts what changed on the screen.
  void PresentChanges();
  // Whether PresentChanges has anything to show.
  bool HasChanges() const { return !ChangedRect().IsEmpty() || !UpdateRect().IsEmpty(); }
  // Lets go of the native window; the next Show opens a new one.
  void DestroyHandle();

protected:
  // Aligns the children once their bounds have been read.
  void Loaded() override;
  bool IsSizeStored() const override { return false; }
  void PresentChangedRect() override;

private:
  TFormBorderStyle FBorderStyle = bsSizeable;
  std::string FCaption;
  int FPixelsPerInch = 96;
  int FTextHeight = 13;
  bool FShowing = false;
  std::unique_ptr<TNativeWindow> FWindow;
};

class TApplication : public TComponent {
public:
  explicit TApplication(TComponent* AOwner);
  ~TApplication() override;

  // Registers the library's control classes for the form reader; installs the in-memory
  // window system when none was set.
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
  // Shows the main form and handles messages until the application terminates.
  void Run();
  void Terminate() { FTerminated = true; }
  bool Terminated() const { return FTerminated; }
  // Waits for the next event or timer, then handles everything that is pending.
  void HandleMessage();
  // Handles what is pending and the timers that are due, without waiting. Each event's
  // painting is on the screen before the next event is handled.
  void ProcessMessages();

  TForm* MainForm() const { return FMainForm; }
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
  TControl* HintControl() const { return FHintControl; }

  // A modal box with the text (carriage returns break lines), titled with Title.
  void ShowMessage(const std::string& Text);

  // For TForm: a form that goes, and one whose window goes.
  void FormDestroying(TForm* Form);
  void ForgetHint(TForm* Form);

private:
  void InitForm(TForm& Form);
  void Dispatch(const TWindowEvent& Event);
  void HintMouseMove(TForm& Form, int X, int Y);
  void RunTimers();
  int MillisecondsToNextTimer();
  // Presents every showing form that has something new to show.
  void PresentForms();
  TForm* FormOf(const TNativeWindow* Window) const;
  bool HintControlValid() const;

  std::unique_ptr<TWindowSystem> FWindowSystem;
  TForm* FMainForm = nullptr;
  std::string FTitle;
  bool FTerminated = false;

  bool FShowHint = true;
  int FHintPause = 500, FHintShortPause = 50, FHintHidePause = 2500;
  TForm* FHintForm = nullptr;
  TControl* FHintControl = nullptr;
  TPoint FHintPos;
  bool FHintShowing = false, FHintDone = false;
  std::optional<uint64_t> FHintShowAt, FHintHideAt;
};

extern TApplication* Application;

// Application->ShowMessage.
void ShowMessage(const std::string& Text);

// Registers TForm, TPanel and TEdit with the class registry (again is harmless).
void RegisterControlClasses();

// Reads a component's stored data (binary form format) from the resource of that name into
// Instance; see TReader::ReadRootComponent for what a failure leaves.
void ReadComponentRes(const std::string& ResName, TComponent& Instance);

// Where a hint box goes below the pointer: the height of the pointer's image.
constexpr int HintCursorHeight = 20;
// The hint box for a text: a thin border around the text on clInfoBk in clInfoText.
TSurface PaintHintBox(const std::string& Text);

}  // namespace vcl
