#pragma once
// Forms and reading them from resources. The application (Application.h) comes with them.

#include <kalot/vcl/core/Cpp20.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <kalot/vcl/controls/Application.h>
#include <kalot/vcl/controls/Controls.h>
#include <kalot/vcl/platform/WindowSystem.h>

namespace vcl {

const TEnumInfo& FormBorderStyleInfo();

// The buttons of a window's title bar, as a form stores them (the window system decides).
enum TBorderIcon : uint8_t { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = uint8_t;  // bit (1 << TBorderIcon)
constexpr TBorderIcons DefaultBorderIcons = (1u << biSystemMenu) | (1u << biMinimize) | (1u << biMaximize);
const TEnumInfo& BorderIconsInfo();

// What kind of window a form is, as a form stores it; every form here is an ordinary window.
enum TFormStyle : uint8_t { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
const TEnumInfo& FormStyleInfo();

// Where a form opens. Honoured: poDesigned (at Left and Top), poScreenCenter and
// poDesktopCenter (centred on the screen), poMainFormCenter (centred on the main form, or on
// the screen for the main form itself) and poOwnerFormCenter (centred on the owner when that
// is a form, else on the active form); the others open as designed.
enum TPosition : uint8_t {
  poDesigned,
  poDefault,
  poDefaultPosOnly,
  poDefaultSizeOnly,
  poScreenCenter,
  poDesktopCenter,
  poMainFormCenter,
  poOwnerFormCenter
};
const TEnumInfo& PositionInfo();

// The result of a modal form: set by a button's ModalResult, or by the code of the form, it
// ends ShowModal.
using TModalResult = int;
constexpr TModalResult mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7;

// A top-level window. Its client area is its surface, painted whether or not a native window
// shows it; Show opens the native window through the application's window system.
class TForm : public TWinControl {
  KALOT_DECLARE_CLASS_INFO(TForm)
public:
  explicit TForm(TComponent* AOwner);
  ~TForm() override;

  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value) { FBorderStyle = Value; }
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& Value);
  // The surface has the size of the client area; the window system adds any frame.
  int ClientWidth() const { return Width(); }
  void SetClientWidth(int Value) { SetWidth(Value); }
  int ClientHeight() const { return Height(); }
  void SetClientHeight(int Value) { SetHeight(Value); }
  // The density the form's measures are in: the design's (96 for a form built in code or
  // read from a file that stores none, else the one stored or set), until the form is scaled
  // to the screen's. Setting it declares the design's density. TextHeight is the design's
  // line height and scales with it.
  // It goes from 24 (scale 0.25) to 768 (scale 8); other values raise EInvalidOperation, so
  // that no form file can ask for an absurd enlargement.
  int PixelsPerInch() const { return FPixelsPerInch; }
  void SetPixelsPerInch(int Value);
  int TextHeight() const { return FTextHeight; }
  void SetTextHeight(int Value) { FTextHeight = Value; }
  // Whether the form follows the screen's density. A Scaled form scales itself and every
  // control by the ratio of the screen's PixelsPerInch to its own (ChangeScale) once read,
  // when first shown (a form built in code), and whenever its window reaches a screen of
  // another density. A control put on it in code after that is in the design's units too,
  // and takes the form's scale before the form next paints. Without Scaled, the form and
  // its controls are in the screen's pixels.
  bool Scaled() const { return FScaled; }
  void SetScaled(bool Value) { FScaled = Value; }
  // Scales a Scaled form to another density (nothing for the one it has) and repaints.
  void ScaleForPPI(int NewPPI);
  // The client size and font, the children and TextHeight; the form stays where it is.
  void ChangeScale(int M, int D) override;
  // A frame, or a dialog while modal, named by its caption; active when it is the
  // application's active form.
  void Describe(TAccessibleInfo& Info) const override;
  // Resizes the native window with the form.
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  // The user gave the window a new client size: a sizeable form (bsSizeable, bsSizeToolWin)
  // takes it and realigns its children; any other puts the window back to its own size.
  // Either way the window shows the whole form again.
  void WindowResized(int AWidth, int AHeight);
  bool Sizeable() const { return FBorderStyle == bsSizeable || FBorderStyle == bsSizeToolWin; }

  TPosition Position() const { return FPosition; }
  void SetPosition(TPosition Value) { FPosition = Value; }
  // Stored as the designer left them, without effect here.
  TBorderIcons BorderIcons() const { return FBorderIcons; }
  void SetBorderIcons(TBorderIcons Value) { FBorderIcons = Value; }
  TFormStyle FormStyle() const { return FFormStyle; }
  void SetFormStyle(TFormStyle Value) { FFormStyle = Value; }
  bool OldCreateOrder() const { return FOldCreateOrder; }
  void SetOldCreateOrder(bool Value) { FOldCreateOrder = Value; }
  // Whether the designer left the form visible (the stored Visible): kept for the form
  // streaming; a program shows a form with Show.
  bool DesignVisible() const { return FDesignVisible; }
  void SetDesignVisible(bool Value) { FDesignVisible = Value; }
  // The control that takes the focus when the form is shown (the stored ActiveControl); set
  // on a showing form it takes the focus at once. A component that is not a windowed control
  // raises EInvalidOperation.
  TWinControl* StartControl() const { return FStartGuard.Alive() ? FStartControl : nullptr; }
  void SetStartControl(TComponent* Value);
  // Fired by a left press and release on the form itself.
  TNotifyEvent OnClick;
  // With KeyPreview the form's own key events come first, before the focused control's.
  bool KeyPreview() const { return FKeyPreview; }
  void SetKeyPreview(bool Value) { FKeyPreview = Value; }

  // The control that has the focus on this form, or null (the form itself then gets the keys).
  TControl* ActiveControl() const { return FocusedControl(); }
  // Gives the focus to a control of the form; null takes it from every control.
  void SetActiveControl(TControl* Control);
  // Gives the focus to the next (GoForward) or previous control in tab order after Current
  // (or from the start when Current is null) that can take it, with TabStop if CheckTabStop.
  // Wraps round; does nothing when no other control qualifies.
  void SelectNext(TControl* Current, bool GoForward, bool CheckTabStop);
  // The controls of the form that can take the focus, in tab order: each by TabOrder (then
  // windowed controls before graphic ones, each in creation order), a windowed one followed by
  // its own children.
  std::vector<TControl*> TabOrderList() const;

  // Keyboard input for the form: Tab and Shift+Tab move the focus; Return and Escape go to
  // the default and cancel buttons unless the focused control wants them; everything else
  // goes to the form (with KeyPreview) and then to the focused control, or to the form when
  // no control has the focus. Text is delivered character by character through KeyPress.
  void DispatchKeyDown(TKey Key, TShiftState Shift);
  void DispatchKeyUp(TKey Key, TShiftState Shift);
  void DispatchText(const std::string& Text);

  // Shows the form and runs the application's loop until ModalResult is set, the form is
  // closed (mrCancel) or the application terminates (mrCancel); the form is then hidden.
  // Meanwhile no other form gets mouse or keys. Raises EInvalidOperation when the form is
  // showing already.
  TModalResult ShowModal();
  TModalResult ModalResult() const { return FModalResult; }
  void SetModalResult(TModalResult Value) { FModalResult = Value; }
  bool Modal() const { return FModal; }

  // Opens the native window (once), paints the whole client area and presents it.
  void Show();
  void Hide();
  // Closing the main form ends the application, closing a modal form ends its ShowModal with
  // mrCancel; any other form is hidden.
  void Close();
  bool Showing() const { return FShowing; }
  TNativeWindow* NativeWindow() const { return FWindow.get(); }
  // Runs the paint cycle for what is invalid and puts the whole surface on the screen.
  void Present();
  // Runs the paint cycle for what is invalid and puts what changed on the screen.
  void PresentChanges();
  // Whether PresentChanges has anything to show.
  bool HasChanges() const;
  // Lets go of the native window; the next Show opens a new one.
  void DestroyHandle();
  // Raises the window above the others.
  void BringToFront();

protected:
  // Scales a Scaled form read at another density than the screen's, then aligns the children
  // (all still loading, so no button builds its images twice).
  void Loaded() override;
  bool IsSizeStored() const override { return false; }
  void Clicked() override;
  bool DesignScale(int& M, int& D) const override;
  // Keeps a control put on the form in design units after the form was scaled, to scale it
  // before the form next paints.
  void ControlInserted(TControl& Control) override;
  // The window shows the pointer's shape.
  void PointerShape(TCursor Cursor) override;
  void PresentChangedRect() override;

private:
  // Scales a Scaled form to the screen's density (nothing when it has it).
  void ScaleToScreen();
  // Brings the controls put on the form in code since it was scaled to the form's scale.
  void ScaleNewControls();
  bool HasNewControls() const;
  // Whether C is a control put on this form since it was scaled that still awaits its scale,
  // and not inside another that does (which scales it with itself).
  bool AwaitsScale(const TControl& C) const;
  // The control that gets the keys: the focused one if it can still take them, else the form.
  TControl* FocusTarget();
  // A modal form that this form opened has closed: this one is active again.
  void FocusReturned();
  TBorderStyle FBorderStyle = bsSizeable;
  std::string FCaption;
  int FPixelsPerInch = DefaultPixelsPerInch;
  int FDesignPixelsPerInch = DefaultPixelsPerInch;
  int FTextHeight = 13;
  bool FScaled = true;
  TPosition FPosition = poDesigned;
  TBorderIcons FBorderIcons = DefaultBorderIcons;
  TFormStyle FFormStyle = fsNormal;
  bool FOldCreateOrder = false;
  bool FDesignVisible = false;
  TWinControl* FStartControl = nullptr;
  TLivenessGuard FStartGuard;
  // The controls ControlInserted keeps; any of them may have been freed or moved since.
  std::vector<std::pair<TControl*, TLivenessGuard>> FNewControls;
  TCursor FPointerShape = crDefault;
  bool FKeyPreview = false;
  bool FModal = false;
  TModalResult FModalResult = mrNone;
  bool FShowing = false;
  bool FFollowingWindow = false;  // taking the size the user gave the window
  std::unique_ptr<TNativeWindow> FWindow;
};

// The form that a control lies on, or null.
TForm* GetParentForm(const TControl* Control);

inline const TClassRegistration<TForm> FormClassRegistration;

// Reads a component's stored data (binary form format) from the resource of that name into
// Instance; see TReader::ReadRootComponent for what a failure leaves.
void ReadComponentRes(const std::string& ResName, TComponent& Instance);

}  // namespace vcl
