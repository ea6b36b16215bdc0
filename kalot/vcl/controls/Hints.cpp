// Hints: the timer that shows the hint box of the control under the pointer after a pause
// and hides it again, and the painting of the box.
//
// The hint control is the control under the pointer or its nearest parent with ShowHint (none
// when the application's ShowHint is off). The timer is in one of the states of THintState;
// in Waiting and Showing FHintDue is when the state ends. The hint control is held with a
// liveness guard: a control freed meanwhile is never touched, nor taken for the same control
// as one made later at its address.
//
//   event                                | from           | to      | does
//   -------------------------------------+----------------+---------+------------------------------
//   move, same hint control as before    | any            | same    | -
//   move to another hint control         | Showing        | Waiting | hides the box; shows again
//                                        |                |         |   after HintShortPause
//   move to another hint control         | Idle, Waiting, | Waiting | shows after HintPause
//                                        |   Done         |         |
//   move to where no control shows hints | any            | Idle    | hides the box
//   show time reached                    | Waiting        | Showing | shows the short hint below
//                                        |                |         |   the pointer for HintHidePause
//   show time reached, no hint text or   | Waiting        | Idle    | -
//     the control or window is gone      |                |         |
//   hide time reached                    | Showing        | Done    | hides the box
//   press, message box, ShowHint off     | any            | Done    | hides the box
//   pointer leaves the window, or the    | any            | Done    | hides the box; forgets the
//     window goes                        |                |         |   control (any next is new)
#include <kalot/vcl/controls/Application.h>

#include <kalot/vcl/controls/Forms.h>

#include <algorithm>

namespace vcl {

namespace {

TControl* GetHintControl(TControl* C) {
  while (C && !C->ShowHint()) C = C->Parent();
  return C;
}

std::string GetHint(const TControl* C) {
  for (; C; C = C->Parent())
    if (!C->Hint().empty()) return C->Hint();
  return {};
}

// The part of a hint before '|'; the rest is for a status line.
std::string GetShortHint(const std::string& Hint) { return Hint.substr(0, Hint.find('|')); }

}  // namespace

// ---- Hint box ------------------------------------------------------------------------------

TSurface PaintHintBox(const std::string& Text) {
  TBitmap Box;
  TCanvas& C = Box.Canvas();
  C.Font.SetColor(clInfoText);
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

// ---- Hints ---------------------------------------------------------------------------------

void TApplication::SetShowHint(bool Value) {
  FShowHint = Value;
  if (!Value) CancelHint();
}

void TApplication::HintMouseMove(TForm& Form, int X, int Y) {
  FHintPos = {X, Y};
  TControl* Control = FShowHint ? GetHintControl(Form.ControlAtPos(X, Y, true)) : nullptr;
  if (&Form == FHintForm && Control == FHintControl && (!Control || FHintControlAlive.Alive())) return;
  const bool WasShowing = FHintState == hsShowing;
  CancelHint();
  FHintForm = &Form;
  FHintControl = Control;
  FHintControlAlive = Control ? TLivenessGuard(*Control) : TLivenessGuard();
  if (!Control) {
    FHintState = hsIdle;
    return;
  }
  FHintState = hsWaiting;
  FHintDue = WindowSystem().TickCount() + uint64_t(WasShowing ? FHintShortPause : FHintPause);
}

void TApplication::CancelHint() {
  if (FHintState == hsShowing) WindowSystem().HidePopup();
  FHintState = hsDone;  // until the pointer reaches another control
}

void TApplication::ForgetHint(TForm* Form) {
  if (FHintForm != Form) return;
  CancelHint();
  FHintForm = nullptr;
  FHintControl = nullptr;
  FHintControlAlive = {};
}

int TApplication::MillisecondsToNextTimer() {
  if (FHintState != hsWaiting && FHintState != hsShowing) return -1;
  const uint64_t Now = WindowSystem().TickCount();
  return FHintDue <= Now ? 0 : int(std::min<uint64_t>(FHintDue - Now, 60000));
}

void TApplication::RunTimers() {
  if (FHintState != hsWaiting && FHintState != hsShowing) return;
  const uint64_t Now = WindowSystem().TickCount();
  if (Now < FHintDue) return;
  if (FHintState == hsShowing) CancelHint();
  else ShowHintBox(Now);
}

void TApplication::ShowHintBox(uint64_t Now) {
  FHintState = hsIdle;
  TControl* Control = HintControl();
  // A control taken off the form since counts as gone.
  if (!Control || Control->TopWindow() != FHintForm || !FHintForm->NativeWindow()) return;
  const std::string Text = GetShortHint(GetHint(Control));
  if (Text.empty()) return;
  WindowSystem().ShowPopup(*FHintForm->NativeWindow(), PaintHintBox(Text), Text, FHintPos.X,
                           FHintPos.Y + HintCursorHeight);
  FHintState = hsShowing;
  FHintDue = Now + uint64_t(FHintHidePause);
}

}  // namespace vcl
