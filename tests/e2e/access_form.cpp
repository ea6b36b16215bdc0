// A small form built in code for the accessibility test: two edits (the second takes at most
// five characters), a button and a label that the button fills, in a real window.
#include <kalot/vcl/access/AtSpi.h>
#include <kalot/vcl/controls/Forms.h>
#include <kalot/vcl/controls/StdCtrls.h>
#include <kalot/vcl/platform/SdlWindow.h>

using namespace vcl;

int main() {
  Application->SetWindowSystem(CreateSdlWindowSystem());
  Application->Initialize();
  EnableAccessibility();
  auto* Form = new TForm(Application);
  Form->SetName("AccessForm");
  Form->SetCaption("Access form");
  Form->SetBorderStyle(bsDialog);
  Form->SetClientWidth(220);
  Form->SetClientHeight(120);
  auto* First = new TEdit(Form);
  First->SetName("First");
  First->SetParent(Form);
  First->SetHint("First name");
  First->SetBounds(8, 8, 200, 21);
  auto* Second = new TEdit(Form);
  Second->SetName("Second");
  Second->SetParent(Form);
  Second->SetAccessibleName("Code");
  Second->SetAccessibleDescription("At most five characters");
  Second->SetMaxLength(5);
  Second->SetBounds(8, 36, 200, 21);
  auto* Send = new TButton(Form);
  Send->SetName("Send");
  Send->SetParent(Form);
  Send->SetCaption("Send");
  Send->SetBounds(8, 64, 75, 25);
  auto* Result = new TLabel(Form);
  Result->SetName("Result");
  Result->SetParent(Form);
  Result->SetBounds(8, 96, 200, 16);
  Send->OnClick = [=](TObject*) { Result->SetCaption(First->Text() + " " + Second->Text()); };
  Application->SetMainForm(Form);
  Application->Run();
}
