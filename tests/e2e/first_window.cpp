// The README's window built in code, as a first program writes it, with one addition: a click
// on the dome adds a second dome beside it, placed in the same 96-dpi units.
#include <kalot/KalotBtn.h>
#include <kalot/vcl/controls/Forms.h>
#include <kalot/vcl/controls/StdCtrls.h>
#include <kalot/vcl/platform/SdlWindow.h>

int main() {
  using vcl::Application;
  Application->SetWindowSystem(vcl::CreateSdlWindowSystem());
  Application->Initialize();
  auto* Form = new vcl::TForm(Application);
  Form->SetCaption("Hello, dome");
  auto* Edit = new vcl::TEdit(Form);
  Edit->SetParent(Form);
  Edit->SetBounds(12, 72, 156, 21);
  Edit->SetReadOnly(true);
  auto* Dome = new kalot::TKalotButton(Form);
  Dome->SetColorDark(vcl::clTeal);
  Dome->Font().SetColor(vcl::clWhite);
  Dome->SetCaption("One");
  Dome->SetParent(Form);
  Dome->SetBounds(12, 12, 48, 48);
  Dome->OnClick = [Edit, Form](vcl::TObject*) {
    Edit->SetText("One was clicked");
    auto* Added = new kalot::TKalotButton(Form);
    Added->SetColorDark(vcl::clTeal);
    Added->Font().SetColor(vcl::clWhite);
    Added->SetCaption("Two");
    Added->SetParent(Form);
    Added->SetBounds(72, 12, 48, 48);
  };
  Application->SetMainForm(Form);
  Application->Run();
}
