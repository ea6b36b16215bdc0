// A first program, written from the README and the installed headers only: a dome whose look
// is set before it has a parent, its caption colour changed through Font(), and a form file
// written by hand, without stored images. It shows the form in memory and checks that every
// dome has images of its own size and is on the screen.
//   newcomer Keypad.dfm
#include <cstdio>
#include <exception>
#include <string>

#include <kalot/KalotBtn.h>
#include <kalot/vcl/controls/Forms.h>
#include <kalot/vcl/platform/MemoryWindow.h>
#include <kalot/vcl/streaming/FormFile.h>

namespace {

bool Check(bool Condition, const std::string& What) {
  std::printf("%s: %s\n", Condition ? "ok" : "FAILED", What.c_str());
  return Condition;
}

// Built at its own size, and shown: the centre of the window's surface is the centre of the
// dome's image.
bool DomeShown(vcl::TForm& Form, const kalot::TKalotButton& Dome) {
  const auto& Screen = static_cast<vcl::TMemoryWindow*>(Form.NativeWindow())->Screen();
  const int X = Dome.Width() / 2, Y = Dome.Height() / 2;
  return Dome.ImageOut().Width() == Dome.Width() && Dome.ImageOut().Height() == Dome.Height() &&
         Screen.Pixel(Dome.Left() + X, Dome.Top() + Y) == Dome.ImageOut().Surface().Pixel(X, Y);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: newcomer FORM.dfm\n");
    return 2;
  }
  try {
    vcl::Application->Initialize();
    auto* Form = new vcl::TForm(vcl::Application);
    vcl::ReadFormFile(argv[1], Form);

    auto* Go = new kalot::TKalotButton(Form);
    Go->SetBounds(120, 50, 30, 30);
    Go->SetColorDark(vcl::clTeal);  // no parent yet
    Go->SetCaption("Go");
    Go->Font().SetColor(vcl::clRed);
    Go->SetParent(Form);
    kalot::TKalotButton Black(nullptr);
    Black.SetBounds(0, 0, 30, 30);
    Black.SetColorDark(vcl::clTeal);
    Black.SetCaption("Go");

    vcl::Application->SetMainForm(Form);
    Form->Show();
    bool Ok = Check(Go->ImageOut().Surface().Pixels() != Black.ImageOut().Surface().Pixels(),
                    "the caption's colour changed through Font()");
    for (const char* Name : {"Seven", "Wide"}) {
      auto* Dome = dynamic_cast<kalot::TKalotButton*>(Form->FindComponent(Name));
      Ok = Check(Dome && DomeShown(*Form, *Dome), std::string(Name) + " read from the form, built and shown") && Ok;
    }
    Ok = Check(DomeShown(*Form, *Go), "Go set up before its parent, built and shown") && Ok;
    return Ok ? 0 : 1;
  } catch (const std::exception& E) {
    std::fprintf(stderr, "newcomer: %s\n", E.what());
    return 1;
  }
}
