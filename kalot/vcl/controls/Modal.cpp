// Modal forms: ShowModal runs the application's loop again, nested inside the caller, until
// the form has a modal result. The application keeps the forms that run such a loop, the
// innermost last, and lets input reach only that one (Application.cpp).
//
// The nested loop ends when
//   - ModalResult becomes other than mrNone (a button's ModalResult, code, Close: mrCancel);
//   - the application terminates (the session ends, SIGTERM): ShowModal returns mrCancel and
//     the caller's loop ends in turn;
//   - the form is freed by a handler: ShowModal returns mrCancel without touching it.
//
// When it ends, the form that was active before gets the keyboard back, and its focused
// control is announced as focused again to assistive technology.
#include <kalot/vcl/controls/Forms.h>

#include <algorithm>

namespace vcl {

void TApplication::BeginModal(TForm* Form) {
  CancelHint();
  FModalForms.push_back(Form);
}

void TApplication::EndModal(TForm* Form) { std::erase(FModalForms, Form); }

void TForm::FocusReturned() {
  if (!FShowing) return;
  Application->FormActivated(this);
  if (AccessibilityActive()) NotifyAccessibility(*FocusTarget(), acFocus);
}

TModalResult TForm::ShowModal() {
  if (FShowing || FModal)
    throw EInvalidOperation("Cannot make a visible window modal" + (Name().empty() ? "" : ": '" + Name() + "'"));
  const TLivenessGuard Guard(*this);
  TForm* Before = Application->ActiveForm();
  const TLivenessGuard BeforeGuard = Before && Before != this ? TLivenessGuard(*Before) : TLivenessGuard();
  FModalResult = mrNone;
  FModal = true;
  const auto Leave = [this, Before, &BeforeGuard] {
    Application->EndModal(this);
    FModal = false;
    Hide();
    if (BeforeGuard.Alive()) Before->FocusReturned();
  };
  try {
    Show();  // placed by the form that was active until now
    Application->BeginModal(this);
    BringToFront();
    while (Guard.Alive() && FModalResult == mrNone && !Application->Terminated()) Application->HandleMessage();
  } catch (...) {
    if (Guard.Alive()) Leave();
    throw;
  }
  if (!Guard.Alive()) return mrCancel;
  Leave();
  if (FModalResult == mrNone) FModalResult = mrCancel;
  return FModalResult;
}

}  // namespace vcl
