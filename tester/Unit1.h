#pragma once
// The main form of KalotTester: a keypad of dome buttons that writes into a display field,
// "Del" and "Clear" to edit it, "?" for the author's message, and four colour buttons, an
// exclusive set lying on a tray, that choose the colour of the display's text.
//
// The keyboard works the keypad too: the form sees every key first (KeyPreview). A digit, "*"
// or "#" holds its key's dome pressed while the key is down and clicks it when the key goes
// up, exactly as a mouse press and release at its centre do; Backspace does the same with
// "Del" and Escape with "Clear". Text that comes without a key (from an input method) clicks
// at once.
#include <kalot/vcl/controls/ExtCtrls.h>
#include <kalot/vcl/controls/Forms.h>
#include <kalot/KalotBtn.h>
#include <kalot/vcl/controls/StdCtrls.h>

#include <utility>
#include <vector>

class TForm1 : public vcl::TForm {
  KALOT_DECLARE_CLASS_INFO(TForm1)
public:
  explicit TForm1(vcl::TComponent* AOwner) : vcl::TForm(AOwner) { SetKeyPreview(true); }

  // Published fields: the form reader points each at the component of its name.
  vcl::TPanel* Panel2 = nullptr;
  kalot::TKalotButton* KalotButton10 = nullptr;
  kalot::TKalotButton* KalotButton11 = nullptr;
  kalot::TKalotButton* KalotButton12 = nullptr;
  kalot::TKalotButton* KalotButton13 = nullptr;
  kalot::TKalotButton* KalotButton14 = nullptr;
  kalot::TKalotButton* KalotButton15 = nullptr;
  kalot::TKalotButton* KalotButton16 = nullptr;
  kalot::TKalotButton* KalotButton17 = nullptr;
  kalot::TKalotButton* KalotButton18 = nullptr;
  kalot::TKalotButton* KalotButton19 = nullptr;
  kalot::TKalotButton* KalotButton20 = nullptr;
  kalot::TKalotButton* KalotButton21 = nullptr;
  vcl::TEdit* Edit1 = nullptr;
  kalot::TKalotButton* KalotButton3 = nullptr;
  kalot::TKalotButton* KalotButton4 = nullptr;
  kalot::TKalotButton* KalotButton5 = nullptr;
  kalot::TKalotButton* KalotButton6 = nullptr;
  kalot::TKalotButton* KalotButton7 = nullptr;
  kalot::TKalotButton* KalotButton1 = nullptr;
  kalot::TKalotButton* KalotButton8 = nullptr;
  kalot::TKalotButton* KalotButton2 = nullptr;

  // Published methods: the handlers that the form data names.
  // The keypad: appends the key's character, by its Tag (0 to 9, 10 "*", 11 "#").
  void OnDigitClick(vcl::TObject* Sender);
  // "Clear": empties the display.
  void KalotButton7Click(vcl::TObject* Sender);
  // "Del": removes the display's last character.
  void KalotButton8Click(vcl::TObject* Sender);
  // The colour buttons: the display's text colour, by Tag (1 to 4).
  void OnOptsClick(vcl::TObject* Sender);
  // "?": the author's message.
  void KalotButton1Click(vcl::TObject* Sender);

  void KeyDown(vcl::TKey& Key, vcl::TShiftState Shift) override;
  void KeyPress(char32_t& Key) override;
  void KeyUp(vcl::TKey& Key, vcl::TShiftState Shift) override;

private:
  // The keypad button that a character names, or null.
  kalot::TKalotButton* KeypadButton(char32_t Character) const;
  // A press at the centre of the button, which a later Release of the same key ends.
  void Hold(kalot::TKalotButton* Button, vcl::TKey Key);
  void Release(vcl::TKey Key);

  std::vector<std::pair<vcl::TKey, kalot::TKalotButton*>> FHeld;
  vcl::TKey FKeyDown = 0;  // the key whose character is yet to come
};

extern TForm1* Form1;

// The text of the author's message.
extern const char* const AuthorMessage;
