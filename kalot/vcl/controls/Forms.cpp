// Forms: the top-level windows, the registration of the library's control classes and the
// reading of a form from its resource.
#include <kalot/vcl/controls/Forms.h>

#include <kalot/vcl/controls/ExtCtrls.h>
#include <kalot/vcl/controls/StdCtrls.h>
#include <kalot/vcl/core/Resources.h>
#include <kalot/vcl/streaming/Filer.h>

namespace vcl {

void RegisterControlClasses() {
  RegisterClass<TForm>();
  RegisterClass<TPanel>();
  RegisterClass<TEdit>();
  RegisterClass<TLabel>();
  RegisterClass<TButton>();
}

TForm* GetParentForm(const TControl* Control) { return Control ? dynamic_cast<TForm*>(Control->TopWindow()) : nullptr; }

void ReadComponentRes(const std::string& ResName, TComponent& Instance) {
  TResourceStream Stream(ResName);
  TReader Reader(Stream);
  Reader.ReadRootComponent(&Instance);
}

// ---- TForm ---------------------------------------------------------------------------------

const TEnumInfo& FormBorderStyleInfo() {
  static const TEnumInfo Info{{"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin"}};
  return Info;
}

const TClassInfo& TForm::StaticClassInfo() {
  using namespace vcl::props;
  using F = TForm;
  static const TClassInfo Info{
      "TForm",
      &TWinControl::StaticClassInfo(),
      {Enumeration<F>("BorderStyle", FormBorderStyleInfo(), &F::BorderStyle, &F::SetBorderStyle, bsSizeable),
       String<F>("Caption", &F::Caption, &F::SetCaption),
       Integer<F>("ClientHeight", &F::ClientHeight, &F::SetClientHeight),
       Integer<F>("ClientWidth", &F::ClientWidth, &F::SetClientWidth),
       Integer<F>("Color", &F::Color, &F::SetColor, int32_t(clBtnFace), &ColorIdentMap()),
       Object<F>("Font", static_cast<TFont& (F::*)()>(&F::Font)),
       Boolean<F>("KeyPreview", &F::KeyPreview, &F::SetKeyPreview, false),
       Enumeration<F>("Position", PositionInfo(), &F::Position, &F::SetPosition, poDesigned),
       Boolean<F>("ShowHint", &F::ShowHint, &F::SetShowHint, false),
       Integer<F>("PixelsPerInch", &F::PixelsPerInch, &F::SetPixelsPerInch),
       Integer<F>("TextHeight", &F::TextHeight, &F::SetTextHeight)}};
  return Info;
}

TForm::TForm(TComponent* AOwner) : TWinControl(AOwner) {
  SetParentFont(false);
  SetBounds(0, 0, 320, 240);
}

TForm::~TForm() {
  if (Application) Application->FormDestroying(this);
}

void TForm::SetCaption(const std::string& Value) {
  FCaption = Value;
  if (FWindow) FWindow->SetCaption(Value);
}

void TForm::Loaded() {
  TWinControl::Loaded();
  AlignControls();
}

const TEnumInfo& PositionInfo() {
  static const TEnumInfo Info{{"poDesigned", "poDefault", "poDefaultPosOnly", "poDefaultSizeOnly", "poScreenCenter",
                               "poDesktopCenter", "poMainFormCenter", "poOwnerFormCenter"}};
  return Info;
}

void TForm::Show() {
  if (!FWindow) {
    TWindowParams Params{FCaption, Left(), Top(), Width(), Height(), FBorderStyle};
    // A modal form belongs to the form that was active; a centred one is centred on its form.
    TForm* CentreOn = nullptr;
    if (FPosition == poMainFormCenter) CentreOn = Application->MainForm();
    if (FPosition == poOwnerFormCenter) {
      CentreOn = dynamic_cast<TForm*>(Owner());
      if (!CentreOn) CentreOn = Application->ActiveForm();
    }
    TForm* OwnerForm = CentreOn ? CentreOn : FModal ? Application->ActiveForm() : nullptr;
    if (OwnerForm == this) OwnerForm = nullptr;
    if (OwnerForm && OwnerForm->FWindow) {
      Params.Owner = OwnerForm->FWindow.get();
      Params.CentreOnOwner = CentreOn == OwnerForm;
      Params.Modal = FModal;
    }
    FWindow = Application->WindowSystem().CreateWindow(Params);
  }
  FWindow->Show();
  FShowing = true;
  if (!ActiveControl()) SelectNext(nullptr, true, true);
  Invalidate();
  Present();
}

void TForm::BringToFront() {
  if (FWindow) FWindow->BringToFront();
}

void TForm::Hide() {
  FShowing = false;
  DestroyHandle();
}

void TForm::Close() {
  if (FModal) SetModalResult(mrCancel);
  else if (Application->MainForm() == this) Application->Terminate();
  else Hide();
}

void TForm::Present() {
  Update();
  if (!FWindow || !FShowing) return;
  FWindow->Present(Surface());
  ClearChangedRect();
}

void TForm::PresentChanges() {
  Update();
  PresentChangedRect();
}

void TForm::PresentChangedRect() {
  if (!FWindow || !FShowing || ChangedRect().IsEmpty()) return;
  FWindow->PresentRect(Surface(), ChangedRect());
  ClearChangedRect();
}

void TForm::DestroyHandle() {
  if (Application) Application->ForgetHint(this);
  FWindow.reset();
}

}  // namespace vcl
