/*
 * Main form of the tester. Its class info pairs names with the form's event handlers and control
 * fields. The keypad buttons append characters to Edit1 according to their Tag; two buttons clear
 * the text and delete its last character, and the option buttons change the text colour. Keyboard
 * input presses the matching buttons: KeyDown remembers the key in FKeyDown, KeyPress finds the
 * button whose caption is the typed character and holds it under that key, and KeyUp releases it.
 * FHeld pairs each held key with its button.
 */
#include "Unit1.h"

#include <algorithm>

using namespace vcl;
using namespace kalot;

TForm1* Form1 = nullptr;

// Carriage returns split the message into lines, and two in a row leave a blank line.
const char* const AuthorMessage = "Author:\r\rKalotButton project\rkalotbutton-dev@lists.example.org";

const TClassInfo& TForm1::StaticClassInfo() {
  using namespace vcl::props;
  using F = TForm1;
  // Built once, on the first call, and shared afterwards.
  static const TClassInfo Info{
      "TForm1",
      &TForm::StaticClassInfo(),
      {},
      {Method<F>("OnDigitClick", &F::OnDigitClick), Method<F>("KalotButton7Click", &F::KalotButton7Click),
       Method<F>("KalotButton8Click", &F::KalotButton8Click), Method<F>("OnOptsClick", &F::OnOptsClick),
       Method<F>("KalotButton1Click", &F::KalotButton1Click)},
      {Field<F>("Panel2", &F::Panel2),
       Field<F>("KalotButton10", &F::KalotButton10),
       Field<F>("KalotButton11", &F::KalotButton11),
       Field<F>("KalotButton12", &F::KalotButton12),
       Field<F>("KalotButton13", &F::KalotButton13),
       Field<F>("KalotButton14", &F::KalotButton14),
       Field<F>("KalotButton15", &F::KalotButton15),
       Field<F>("KalotButton16", &F::KalotButton16),
       Field<F>("KalotButton17", &F::KalotButton17),
       Field<F>("KalotButton18", &F::KalotButton18),
       Field<F>("KalotButton19", &F::KalotButton19),
       Field<F>("KalotButton20", &F::KalotButton20),
       Field<F>("KalotButton21", &F::KalotButton21),
       Field<F>("Edit1", &F::Edit1),
       Field<F>("KalotButton3", &F::KalotButton3),
       Field<F>("KalotButton4", &F::KalotButton4),
       Field<F>("KalotButton5", &F::KalotButton5),
       Field<F>("KalotButton6", &F::KalotButton6),
       Field<F>("KalotButton7", &F::KalotButton7),
       Field<F>("KalotButton1", &F::KalotButton1),
       Field<F>("KalotButton8", &F::KalotButton8),
       Field<F>("KalotButton2", &F::KalotButton2)}};
  return Info;
}

void TForm1::OnDigitClick(TObject* Sender) {
  auto* Key = dynamic_cast<TComponent*>(Sender);
  if (!Key) return;
  const int Tag = Key->Tag();
  char C;
  // For example, Tag 7 appends '7', Tag 10 appends '*' and Tag 11 appends '#'. Any other tag
  // appends nothing.
  if (Tag >= 0 && Tag <= 9) C = char('0' + Tag);
  else if (Tag == 10) C = '*';
  else if (Tag == 11) C = '#';
  else return;
  Edit1->SetText(Edit1->Text() + C);
}

void TForm1::KalotButton7Click(TObject*) { Edit1->Clear(); }

void TForm1::KalotButton8Click(TObject*) {
  std::string Text = Edit1->Text();
  // The last character, with all the bytes of its UTF-8 sequence.
  while (!Text.empty() && (static_cast<unsigned char>(Text.back()) & 0xC0) == 0x80) Text.pop_back();
  if (!Text.empty()) Text.pop_back();
  Edit1->SetText(Text);
}

void TForm1::OnOptsClick(TObject* Sender) {
  auto* Option = dynamic_cast<TComponent*>(Sender);
  if (!Option) return;
  // Only tags 1 to 4 change the colour; other tags leave it as it is.
  switch (Option->Tag()) {
    case 1: Edit1->Font().SetColor(clWhite); break;
    case 2: Edit1->Font().SetColor(clYellow); break;
    case 3: Edit1->Font().SetColor(clSilver); break;
    case 4: Edit1->Font().SetColor(clLime); break;
    default: break;
  }
}

void TForm1::KalotButton1Click(TObject*) { ShowMessage(AuthorMessage); }

// ---- Keyboard ------------------------------------------------------------------------------

TKalotButton* TForm1::KeypadButton(char32_t Character) const {
  for (TKalotButton* B : {KalotButton10, KalotButton11, KalotButton12, KalotButton13, KalotButton14, KalotButton15,
                          KalotButton16, KalotButton17, KalotButton18, KalotButton19, KalotButton20, KalotButton21})
    if (B && B->Caption().size() == 1 && char32_t(B->Caption()[0]) == Character) return B;
  return nullptr;
}

void TForm1::Hold(TKalotButton* Button, TKey Key) {
  const bool Held =
      std::any_of(FHeld.begin(), FHeld.end(), [&](const auto& H) { return H.first == Key || H.second == Button; });
  // It is also ignored when the button is already held under another key, so a second key cannot
  // press the button again.
  if (Held) return;  // the key repeats
  FHeld.emplace_back(Key, Button);
  // The button is pressed at its centre, as a left mouse button.
  Button->MouseDown(mbLeft, ssLeft, Button->Width() / 2, Button->Height() / 2);
}

void TForm1::Release(TKey Key) {
  const auto It = std::find_if(FHeld.begin(), FHeld.end(), [Key](const auto& H) { return H.first == Key; });
  // A key that holds nothing, such as one already released, is ignored.
  if (It == FHeld.end()) return;
  TKalotButton* Button = It->second;
  FHeld.erase(It);
  // The release at the centre completes the click that Hold began.
  Button->MouseUp(mbLeft, 0, Button->Width() / 2, Button->Height() / 2);
}

void TForm1::KeyDown(TKey& Key, TShiftState Shift) {
  TForm::KeyDown(Key, Shift);
  FKeyDown = 0;
  // Ctrl and Alt combinations press nothing.
  if (Shift & (ssCtrl | ssAlt)) return;
  if (Key == VK_BACK || Key == VK_ESCAPE) {
    // Backspace and Escape are held on their buttons at once, because they produce no character
    // for KeyPress to match.
    Hold(Key == VK_BACK ? KalotButton8 : KalotButton7, Key);
    Key = 0;
    return;
  }
  // Any other key waits here until KeyPress learns which character it produced.
  FKeyDown = Key;
}

void TForm1::KeyPress(char32_t& Key) {
  TForm::KeyPress(Key);
  TKalotButton* Button = KeypadButton(Key);
  if (!Button) return;
  Key = 0;
  // The button is held under the key from KeyDown until KeyUp releases it. Clearing FKeyDown stops
  // a second character from the same key from holding another button.
  if (FKeyDown) {
    Hold(Button, FKeyDown);
    FKeyDown = 0;
    return;
  }
  // Text without a key: pressed and released at once.
  Button->MouseDown(mbLeft, ssLeft, Button->Width() / 2, Button->Height() / 2);
  Button->MouseUp(mbLeft, 0, Button->Width() / 2, Button->Height() / 2);
}

void TForm1::KeyUp(TKey& Key, TShiftState Shift) {
  TForm::KeyUp(Key, Shift);
  // Any button held under this key is also released.
  if (Key == FKeyDown) FKeyDown = 0;
  Release(Key);
}
