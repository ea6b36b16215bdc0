// ShowMessage: a message form built in code and shown modally.
#include <kalot/vcl/controls/Dialogs.h>

#include <algorithm>

#include <kalot/vcl/controls/StdCtrls.h>

namespace vcl {

namespace {

// The message form tells assistive technology that it is an alert, described by its text.
class TMessageForm : public TForm {
public:
  TMessageForm(TComponent* AOwner, const std::string& Text) : TForm(AOwner), FText(Text) {}
  void Describe(TAccessibleInfo& Info) const override {
    TForm::Describe(Info);
    Info.Role = arAlert;
    Info.Description = AccessibleText(FText);
  }

private:
  std::string FText;
};

}  // namespace

std::unique_ptr<TForm> CreateMessageForm(const std::string& Title, const std::string& Text) {
  // Laid out in the measures of the standard density, then scaled to the screen's.
  auto Form = std::make_unique<TMessageForm>(Application, Text);
  Form->SetBorderStyle(bsDialog);
  Form->SetCaption(Title);
  Form->SetPosition(poOwnerFormCenter);

  auto* Message = new TLabel(Form.get());
  Message->SetParent(Form.get());
  Message->SetWordWrap(true);
  Message->SetBounds(MessageMargin, MessageMargin, MessageTextWidth, 0);
  Message->SetCaption(Text);
  // As narrow as its longest line.
  TBitmap Measure;
  Measure.Canvas().Font.Assign(Form->Font());
  int TextWidth = 0;
  for (const std::string& Line : Message->Lines()) TextWidth = std::max(TextWidth, Measure.Canvas().TextWidth(Line));
  Message->SetWidth(TextWidth);

  const int ClientWidth = std::max(TextWidth, MessageButtonWidth) + 2 * MessageMargin;
  auto* Ok = new TButton(Form.get());
  Ok->SetParent(Form.get());
  Ok->SetCaption("OK");
  Ok->SetModalResult(mrOk);
  Ok->SetDefault(true);
  Ok->SetCancel(true);
  Ok->SetBounds((ClientWidth - MessageButtonWidth) / 2, Message->Top() + Message->Height() + MessageSpacing,
                MessageButtonWidth, MessageButtonHeight);
  Form->SetClientWidth(ClientWidth);
  Form->SetClientHeight(Ok->Top() + Ok->Height() + MessageMargin);
  Form->ScaleForPPI(Application->WindowSystem().PixelsPerInch());
  return Form;
}

void TApplication::ShowMessage(const std::string& Text) { CreateMessageForm(Title(), Text)->ShowModal(); }

void ShowMessage(const std::string& Text) { Application->ShowMessage(Text); }

}  // namespace vcl
