// A form read from a text form file at run time: its components are found by name through the
// form's published fields and its events bound by name to the form's published methods. The
// file stores no images, so the dome buttons build theirs once the form is read.
//   form_file Counter.dfm              opens the window
//   form_file Counter.dfm --headless   clicks "+" twice and "-" once in memory, closes the
//                                      window and prints the counter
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
#include <kalot/vcl/streaming/FormFile.h>

using kalot::TKalotButton;
using vcl::Application;

class TCounterForm : public vcl::TForm {
  KALOT_DECLARE_CLASS_INFO(TCounterForm)
public:
  using vcl::TForm::TForm;

  // Published fields, set by the reader to the components of these names.
  vcl::TEdit* Display = nullptr;
  TKalotButton* Minus = nullptr;
  TKalotButton* Plus = nullptr;

  // Published methods, named by the events in the file.
  void MinusClick(vcl::TObject*) { Add(-1); }
  void PlusClick(vcl::TObject*) { Add(+1); }

private:
  void Add(int Step) { Display->SetText(std::to_string(std::stoi(Display->Text()) + Step)); }
};

const vcl::TClassInfo& TCounterForm::StaticClassInfo() {
  using namespace vcl::props;
  using F = TCounterForm;
  static const vcl::TClassInfo Info{
      "TCounterForm",
      &vcl::TForm::StaticClassInfo(),
      {},
      {Method<F>("MinusClick", &F::MinusClick), Method<F>("PlusClick", &F::PlusClick)},
      {Field<F>("Display", &F::Display), Field<F>("Minus", &F::Minus), Field<F>("Plus", &F::Plus)}};
  return Info;
}

int main(int argc, char** argv) {
  const bool Headless = argc == 3 && std::strcmp(argv[2], "--headless") == 0;
  if (argc != 2 && !Headless) {
    std::fprintf(stderr, "usage: form_file FORM.dfm [--headless]\n");
    return 2;
  }
  try {
    if (!Headless) Application->SetWindowSystem(vcl::CreateSdlWindowSystem());
    Application->Initialize();

    auto* Form = new TCounterForm(Application);
    vcl::ReadFormFile(argv[1], Form);  // a fault names the file, line, column and property
    if (!Form->Display || !Form->Minus || !Form->Plus)
      throw vcl::EReadError(std::string(argv[1]) + ": the form needs Display, Minus and Plus");
    Application->SetMainForm(Form);

    if (Headless) {
      Form->Show();
      auto& System = static_cast<vcl::TMemoryWindowSystem&>(Application->WindowSystem());
      vcl::PostClick(System, *Form->Plus);
      vcl::PostClick(System, *Form->Plus);
      vcl::PostClick(System, *Form->Minus);
      System.PostEvent(vcl::weClose);
    }
    Application->Run();
    if (Headless) std::printf("%s\n", Form->Display->Text().c_str());
  } catch (const std::exception& E) {
    std::fprintf(stderr, "form_file: %s\n", E.what());
    return 1;
  }
  return 0;
}
