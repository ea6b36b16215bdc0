// Opens a form in a real window through the SDL window system, shows it, and closes it:
//   kalot_open_form            on the video driver SDL_VIDEODRIVER names (or the default one);
//                              prints "opened and closed a form" and ends with status 0, or
//                              prints why it cannot and ends with status 1
//   kalot_open_form --drivers  the video drivers the SDL library offers, one a line
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include <kalot/KalotBtn.h>
#include <kalot/vcl/controls/Forms.h>
#include <kalot/vcl/controls/StdCtrls.h>
#include <kalot/vcl/platform/SdlWindow.h>

using vcl::Application;

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--drivers") == 0) {
    for (const std::string& Driver : vcl::SdlVideoDrivers()) std::printf("%s\n", Driver.c_str());
    return 0;
  }
  try {
    Application->SetWindowSystem(vcl::CreateSdlWindowSystem());
    Application->Initialize();
    auto* Form = new vcl::TForm(Application);
    Form->SetCaption("kalot_open_form");
    Form->SetClientWidth(120);
    Form->SetClientHeight(80);
    auto* Dome = new kalot::TKalotButton(Form);
    Dome->SetParent(Form);
    Dome->SetBounds(10, 10, 40, 40);
    Dome->SetCaption("1");
    auto* Edit = new vcl::TEdit(Form);
    Edit->SetParent(Form);
    Edit->SetBounds(60, 10, 50, 21);
    Form->Show();
    Application->ProcessMessages();
    Form->Close();
    Application->ProcessMessages();
    delete Form;
    std::printf("opened and closed a form\n");
    return 0;
  } catch (const std::exception& E) {
    std::fprintf(stderr, "kalot_open_form: %s\n", E.what());
    return 1;
  }
}
