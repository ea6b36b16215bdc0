// Editing in TEdit: the caret and the selection, typing, the editing keys, the mouse and the
// clipboard. The caret and the other end of the selection (the anchor) are byte offsets into
// the UTF-8 text, always on character boundaries; the public positions count characters.
//
//   key                      | moves the caret to           | Shift        | read-only
//   -------------------------+------------------------------+--------------+--------------
//   Left, Right              | the character before / after | extends      | same
//                            |   (without Shift a selection |              |
//                            |   collapses to that side)    |              |
//   Home, End                | the start / end of the text  | extends      | same
//   Backspace, Delete        | deletes the selection, else  | -            | nothing
//                            |   the character before/after |              |
//   Ctrl+A                   | selects all                  | -            | same
//   Ctrl+C, Ctrl+X, Ctrl+V   | copy, cut, paste             | -            | copy only
//   a character (KeyPress)   | replaces the selection       | -            | nothing
//
// The mouse: a left press puts the caret at the nearest character boundary (Shift extends the
// selection), moving with the button held extends it, a double click selects the word.
#include <kalot/vcl/controls/StdCtrls.h>

#include <cstdlib>

#include <kalot/vcl/controls/Clipbrd.h>
#include <kalot/vcl/controls/ExtCtrls.h>
#include <kalot/vcl/core/Unicode.h>

namespace vcl {

namespace {

bool IsContinuation(char C) { return (static_cast<unsigned char>(C) & 0xC0) == 0x80; }

size_t NextBoundary(const std::string& Text, size_t Pos) {
  if (Pos >= Text.size()) return Text.size();
  ++Pos;
  while (Pos < Text.size() && IsContinuation(Text[Pos])) ++Pos;
  return Pos;
}

size_t PreviousBoundary(const std::string& Text, size_t Pos) {
  if (Pos == 0) return 0;
  --Pos;
  while (Pos > 0 && IsContinuation(Text[Pos])) --Pos;
  return Pos;
}

// Characters in Text[0, Pos).
int CharacterCount(const std::string& Text, size_t Pos) {
  int N = 0;
  for (size_t I = 0; I < Pos && I < Text.size(); ++I) N += !IsContinuation(Text[I]);
  return N;
}

// The byte offset after Count characters (the end when there are fewer).
size_t OffsetOfCharacter(const std::string& Text, int Count) {
  size_t Pos = 0;
  for (int I = 0; I < Count && Pos < Text.size(); ++I) Pos = NextBoundary(Text, Pos);
  return Pos;
}

// Word characters: letters, digits, the underscore, and everything beyond ASCII.
bool IsWordByte(char C) {
  const auto U = static_cast<unsigned char>(C);
  return U >= 0x80 || U == '_' || (U >= '0' && U <= '9') || (U >= 'A' && U <= 'Z') || (U >= 'a' && U <= 'z');
}

// The first Count characters of Text.
std::string FirstCharacters(const std::string& Text, int Count) {
  return Text.substr(0, OffsetOfCharacter(Text, Count));
}

}  // namespace

// ---- Selection -----------------------------------------------------------------------------

int TEdit::SelStart() const { return CharacterCount(FText, Low()); }

void TEdit::SetSelStart(int Value) { MoveCaret(OffsetOfCharacter(FText, std::max(Value, 0)), false); }

int TEdit::SelLength() const { return CharacterCount(FText, High()) - CharacterCount(FText, Low()); }

void TEdit::SetSelLength(int Value) {
  const size_t Start = Low();
  FAnchor = Start;
  FCaret = Start + OffsetOfCharacter(FText.substr(Start), std::max(Value, 0));
  Invalidate();
}

std::string TEdit::SelText() const { return FText.substr(Low(), High() - Low()); }

void TEdit::SetSelText(const std::string& Value) { ReplaceSelection(Value); }

void TEdit::SelectAll() {
  FAnchor = 0;
  FCaret = FText.size();
  Invalidate();
}

void TEdit::MoveCaret(size_t Pos, bool Extend) {
  FCaret = std::min(Pos, FText.size());
  if (!Extend) FAnchor = FCaret;
  ShowCaretNow();
  Invalidate();
}

void TEdit::ReplaceSelection(const std::string& Value) {
  const size_t Start = Low();
  FText.replace(Start, High() - Start, Value);
  FCaret = FAnchor = Start + Value.size();
  Changed();
}

// ---- Clipboard -----------------------------------------------------------------------------

void TEdit::CopyToClipboard() {
  if (FCaret != FAnchor) Clipboard().SetAsText(SelText());
}

void TEdit::CutToClipboard() {
  if (FReadOnly || FCaret == FAnchor) return;
  CopyToClipboard();
  ReplaceSelection("");
}

void TEdit::PasteFromClipboard() {
  if (FReadOnly) return;
  std::string Text = Clipboard().AsText();
  // One line: the text up to its first line break.
  Text = Text.substr(0, Text.find_first_of("\r\n"));
  if (FMaxLength > 0) {
    const int Room = FMaxLength - (CharacterCount(FText, FText.size()) - SelLength());
    Text = FirstCharacters(Text, std::max(Room, 0));
  }
  if (!Text.empty() || FCaret != FAnchor) ReplaceSelection(Text);
}

// ---- Keyboard ------------------------------------------------------------------------------

bool TEdit::WantsKey(TKey Key, TShiftState) const { return Key == VK_LEFT || Key == VK_RIGHT; }

void TEdit::KeyDown(TKey& Key, TShiftState Shift) {
  TWinControl::KeyDown(Key, Shift);
  const bool Extend = Shift & ssShift;
  const bool Ctrl = (Shift & ssCtrl) && !(Shift & ssAlt);
  switch (Key) {
    case VK_LEFT: MoveCaret(FCaret != FAnchor && !Extend ? Low() : PreviousBoundary(FText, FCaret), Extend); break;
    case VK_RIGHT: MoveCaret(FCaret != FAnchor && !Extend ? High() : NextBoundary(FText, FCaret), Extend); break;
    case VK_HOME: MoveCaret(0, Extend); break;
    case VK_END: MoveCaret(FText.size(), Extend); break;
    case VK_BACK:
    case VK_DELETE:
      if (FReadOnly) break;
      if (FCaret == FAnchor) {
        if (Key == VK_BACK) FAnchor = PreviousBoundary(FText, FCaret);
        else FAnchor = NextBoundary(FText, FCaret);
      }
      if (FCaret != FAnchor) ReplaceSelection("");
      break;
    case 'A':
      if (Ctrl) SelectAll();
      break;
    case 'C':
      if (Ctrl) CopyToClipboard();
      break;
    case 'X':
      if (Ctrl) CutToClipboard();
      break;
    case 'V':
      if (Ctrl) PasteFromClipboard();
      break;
    default: break;
  }
}

void TEdit::KeyPress(char32_t& Key) {
  TWinControl::KeyPress(Key);
  // Control characters are the keys' business (KeyDown); 127 is Delete.
  if (FReadOnly || Key < 32 || Key == 127) return;
  if (FMaxLength > 0 && CharacterCount(FText, FText.size()) - SelLength() >= FMaxLength) return;
  std::string Utf8;
  AppendUtf8(Utf8, Key >= 0xD800 && (Key <= 0xDFFF || Key > 0x10FFFF) ? char32_t(0xFFFD) : Key);
  ReplaceSelection(Utf8);
}

// ---- Mouse ---------------------------------------------------------------------------------

size_t TEdit::PositionAt(int X) {
  TBitmap Measure;
  TCanvas& C = Measure.Canvas();
  C.Font.Assign(Font());
  const int Target = X - TextRect().Left + FScroll;
  size_t Best = 0;
  int BestDistance = std::abs(Target);
  for (size_t Pos = NextBoundary(FText, 0); Pos <= FText.size();) {
    const int Distance = std::abs(C.TextWidth(std::string_view(FText).substr(0, Pos)) - Target);
    if (Distance < BestDistance) {
      Best = Pos;
      BestDistance = Distance;
    }
    if (Pos == FText.size()) break;
    Pos = NextBoundary(FText, Pos);
  }
  return Best;
}

void TEdit::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == mbLeft) {
    if (CanFocus()) SetFocus();
    const size_t Pos = PositionAt(X);
    if (Shift & ssDouble) {
      // The word under the pointer (or the run of other characters there).
      const bool Word = Pos < FText.size() ? IsWordByte(FText[Pos]) : Pos > 0 && IsWordByte(FText[Pos - 1]);
      size_t Start = Pos, End = Pos;
      while (Start > 0 && IsWordByte(FText[Start - 1]) == Word && FText[Start - 1] != ' ') --Start;
      while (End < FText.size() && IsWordByte(FText[End]) == Word && FText[End] != ' ') ++End;
      FAnchor = Start;
      MoveCaret(End, true);
    } else {
      MoveCaret(Pos, Shift & ssShift);
    }
  }
  TWinControl::MouseDown(Button, Shift, X, Y);
}

void TEdit::MouseMove(TShiftState Shift, int X, int Y) {
  if ((Shift & ssLeft) && Focused()) MoveCaret(PositionAt(X), true);
  TWinControl::MouseMove(Shift, X, Y);
}

// ---- Caret ---------------------------------------------------------------------------------

void TEdit::DoEnter() {
  if (!FCaretTimer) {
    FCaretTimer = std::make_unique<TTimer>(nullptr);
    FCaretTimer->SetInterval(CaretBlinkTime);
    FCaretTimer->OnTimer = [this](TObject*) {
      FCaretShown = !FCaretShown;
      Invalidate();
    };
  }
  ShowCaretNow();
  TWinControl::DoEnter();
}

void TEdit::DoExit() {
  FCaretShown = false;
  if (FCaretTimer) FCaretTimer->SetEnabled(false);
  TWinControl::DoExit();
}

// The caret shows at once after each move or edit, and blinks from there.
void TEdit::ShowCaretNow() {
  if (!Focused() || !FCaretTimer) return;
  FCaretShown = true;
  FCaretTimer->SetEnabled(true);
  Invalidate();
}

}  // namespace vcl
