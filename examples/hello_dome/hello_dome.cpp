// A window built in code: two dome buttons in an exclusive group and a read-only edit field
// that shows which of them is down.
//   hello_dome              opens the window
//   hello_dome --headless   draws it in memory, clicks the second dome, closes the window and
//                           prints the field's text
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include <kalot/KalotBtn.h>
#include <kalot/vcl/controls/Forms.h>
#include <kalot/vcl/controls/MemoryInput.h>
#include <kalot/vcl/controls/StdCtrls.h>
#include <kalot/vcl/platform/MemoryWindow.h>
#include <kalot/vcl/platform/SdlWindow.h>

using kalot::TKalotButton;
using vcl::Application;

namespace {

// A dome in group 1: pressing one lets the other up.
TKalotButton* AddDome(vcl::TForm* Form, int Left, const std::string& Caption, vcl::TEdit* Shows) {
  auto* Dome = new TKalotButton(Form);
  Dome->SetParent(Form);
  Dome->SetBounds(Left, 12, 48, 48);
  Dome->SetCaption(Caption);
  Dome->SetGroupIndex(1);
  Dome->OnClick = [Dome, Shows](vcl::TObject*) { Shows->SetText(Dome->Caption() + " is down"); };
  return Dome;
}

// What a person would do, as events for the in-memory window system.
void ClickThenClose(vcl::TMemoryWindowSystem& System, const vcl::TControl& Control) {
  vcl::PostClick(System, Control);
  System.PostEvent(vcl::weClose);
}

}  // namespace

int main(int argc, char** argv) {
  const bool Headless = argc > 1 && std::strcmp(argv[1], "--headless") == 0;
  try {
    if (!Headless) Application->SetWindowSystem(vcl::CreateSdlWindowSystem(1));
    Application->Initialize();

    auto* Form = new vcl::TForm(Application);
    Form->SetCaption("Hello, dome");
    Form->SetClientWidth(180);
    Form->SetClientHeight(104);
    auto* Edit = new vcl::TEdit(Form);
    Edit->SetParent(Form);
    Edit->SetBounds(12, 72, 156, 21);
    Edit->SetReadOnly(true);
    AddDome(Form, 12, "One", Edit)->SetPressed(true);
    TKalotButton* Two = AddDome(Form, 72, "Two", Edit);
    Edit->SetText("One is down");
    Application->SetMainForm(Form);

    if (Headless) {
      Form->Show();
      ClickThenClose(static_cast<vcl::TMemoryWindowSystem&>(Application->WindowSystem()), *Two);
    }
    Application->Run();
    if (Headless) std::printf("%s\n", Edit->Text().c_str());
  } catch (const std::exception& E) {
    std::fprintf(stderr, "hello_dome: %s\n", E.what());
    return 1;
  }
  return 0;
}
