#pragma once
// The main form of KalotTester: a keypad of dome buttons that writes into a display field,
// "Del" and "Clear" to edit it, "?" for the author's message, and four colour buttons, an
// exclusive set lying on a tray, that choose the colour of the display's text.
#include "ExtCtrls.h"
#include "Forms.h"
#include "KalotBtn.h"
#include "StdCtrls.h"

class TForm1 : public TForm {
  DECLARE_CLASS_INFO(TForm1)
public:
  explicit TForm1(TComponent* AOwner) : TForm(AOwner) {}

  // Published fields: the form reader points each at the component of its name.
  TPanel* Panel2 = nullptr;
  TKalotButton* KalotButton10 = nullptr;
  TKalotButton* KalotButton11 = nullptr;
  TKalotButton* KalotButton12 = nullptr;
  TKalotButton* KalotButton13 = nullptr;
  TKalotButton* KalotButton14 = nullptr;
  TKalotButton* KalotButton15 = nullptr;
  TKalotButton* KalotButton16 = nullptr;
  TKalotButton* KalotButton17 = nullptr;
  TKalotButton* KalotButton18 = nullptr;
  TKalotButton* KalotButton19 = nullptr;
  TKalotButton* KalotButton20 = nullptr;
  TKalotButton* KalotButton21 = nullptr;
  TEdit* Edit1 = nullptr;
  TKalotButton* KalotButton3 = nullptr;
  TKalotButton* KalotButton4 = nullptr;
  TKalotButton* KalotButton5 = nullptr;
  TKalotButton* KalotButton6 = nullptr;
  TKalotButton* KalotButton7 = nullptr;
  TKalotButton* KalotButton1 = nullptr;
  TKalotButton* KalotButton8 = nullptr;
  TKalotButton* KalotButton2 = nullptr;

  // Published methods: the handlers that the form data names.
  // The keypad: appends the key's character, by its Tag (0 to 9, 10 "*", 11 "#").
  void OnDigitClick(TObject* Sender);
  // "Clear": empties the display.
  void KalotButton7Click(TObject* Sender);
  // "Del": removes the display's last character.
  void KalotButton8Click(TObject* Sender);
  // The colour buttons: the display's text colour, by Tag (1 to 4).
  void OnOptsClick(TObject* Sender);
  // "?": the author's message.
  void KalotButton1Click(TObject* Sender);
};

extern TForm1* Form1;

// The text of the author's message.
extern const char* const AuthorMessage;
