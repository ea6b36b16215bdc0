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
}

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

void TForm::Show() {
  if (!FWindow)
    FWindow = Application->WindowSystem().CreateWindow({FCaption, Left(), Top(), Width(), Height(), FBorderStyle});
  FWindow->Show();
  FShowing = true;
  Invalidate();
  Present();
}

void TForm::Hide() {
  FShowing = false;
  DestroyHandle();
}

void TForm::Close() {
  if (Application->MainForm() == this) Application->Terminate();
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
