// A form with one editable edit that has the focus, in a real window, telling on standard output
// what reaches it, a line each: "composition TEXT" when an input method's composition
// changes, "text TEXT" when the edit's text changes, and "wheel DELTA X Y" when the wheel turns
// over the form (in the form's pixels). "ready" once the form is shown with the edit focused.
#include <cstdio>
#include <string>

#include <kalot/vcl/controls/Forms.h>
#include <kalot/vcl/controls/StdCtrls.h>
#include <kalot/vcl/controls/ExtCtrls.h>
#include <kalot/vcl/platform/SdlWindow.h>

using namespace vcl;

namespace {

void Say(const std::string& Line) {
  std::printf("%s\n", Line.c_str());
  std::fflush(stdout);
}

}  // namespace

int main() {
  Application->SetWindowSystem(CreateSdlWindowSystem());
  Application->Initialize();
  auto* Form = new TForm(Application);
  Form->SetCaption("Input form");
  Form->SetClientWidth(200);
  Form->SetClientHeight(60);
  auto* Edit = new TEdit(Form);
  Edit->SetParent(Form);
  Edit->SetBounds(10, 10, 180, 23);
  Edit->OnChange = [Edit](TObject*) { Say("text " + Edit->Text()); };
  Form->OnMouseWheel = [](TObject*, TShiftState, int Delta, TPoint At, bool& Handled) {
    Say("wheel " + std::to_string(Delta) + " " + std::to_string(At.X) + " " + std::to_string(At.Y));
    Handled = true;
  };
  // The composition has no event of its own: it is looked at as the loop goes round.
  auto* Watch = new TTimer(Form);
  Watch->SetInterval(20);
  std::string Shown = "\x01";  // none yet
  Watch->OnTimer = [Edit, &Shown](TObject*) {
    if (Edit->Composition() == Shown) return;
    if (Shown == "\x01") Say("ready");
    else Say("composition " + Edit->Composition());
    Shown = Edit->Composition();
  };
  Application->SetMainForm(Form);
  Form->Show();
  Edit->SetFocus();
  Application->Run();
}
