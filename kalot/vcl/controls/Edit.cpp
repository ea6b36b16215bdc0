// TEdit: its properties, its look and its text, and the editing: the caret and the selection,
// typing, the editing keys, the mouse and the clipboard. The caret and the other end of the
// selection (the anchor) are byte offsets into the UTF-8 text, always on character boundaries;
// the public positions count characters.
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

#include <algorithm>
#include <cstdlib>
#include <utility>

#include <kalot/vcl/controls/Clipbrd.h>
#include <kalot/vcl/controls/ExtCtrls.h>
#include <kalot/vcl/core/Unicode.h>

namespace vcl {

namespace {

// The classic palette's 3-D dark shadow and light, which the field's inner frame uses.
constexpr TColor DarkShadow = clBlack;
constexpr TColor Light = clSilver;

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

const TClassInfo& TEdit::StaticClassInfo() {
  using namespace vcl::props;
  using E = TEdit;
  static const TClassInfo Info{
      "TEdit",
      &TWinControl::StaticClassInfo(),
      {Enumeration<E>("Align", AlignInfo(), &E::Align, &E::SetAlign, alNone),
       Ordinal<E>("Anchors", tkSet, &E::Anchors, &E::SetAnchors, DefaultAnchors, &AnchorsInfo()),
       Integer<E>("Color", &E::Color, &E::SetColor, int32_t(clWindow), &ColorIdentMap()),
       Object<E>("Constraints", static_cast<TSizeConstraints& (E::*)()>(&E::Constraints)),
       Boolean<E>("Enabled", &E::Enabled, &E::SetEnabled, true),
       Object<E>("Font", static_cast<TFont& (E::*)()>(&E::Font)).StoredWhen(&TWinControl::IsFontStored),
       Boolean<E>("ParentFont", &E::ParentFont, &E::SetParentFont, true),
       Boolean<E>("ParentShowHint", &E::ParentShowHint, &E::SetParentShowHint, true),
       Boolean<E>("ReadOnly", &E::ReadOnly, &E::SetReadOnly, false),
       Boolean<E>("ShowHint", &E::ShowHint, &E::SetShowHint).StoredWhen(&TControl::IsShowHintStored),
       Integer<E>("MaxLength", &E::MaxLength, &E::SetMaxLength, 0),
       String<E>("PasswordChar", &E::PasswordChar, &E::SetPasswordChar),
       Integer<E>("TabOrder", &E::TabOrder, &E::SetTabOrder), Boolean<E>("TabStop", &E::TabStop, &E::SetTabStop, true),
       String<E>("Text", &E::Text, &E::SetText), Boolean<E>("Visible", &E::Visible, &E::SetVisible, true),
       Event<E>("OnChange", &E::OnChange)}};
  return Info;
}

TEdit::TEdit(TComponent* AOwner) : TWinControl(AOwner) {
  SetColor(clWindow);
  SetTabStop(true);
  SetBounds(0, 0, 121, 21);
}

TEdit::~TEdit() = default;

void TEdit::SetText(const std::string& Value) {
  if (Value == FText) return;
  const std::string Old = std::exchange(FText, Value);
  FCaret = FAnchor = FText.size();
  TextReplaced(0, Old, FText);
  Changed();
}

void TEdit::TextReplaced(size_t Start, const std::string& Removed, const std::string& Inserted) {
  if (!AccessibilityActive()) return;
  const int Position = CharacterCount(FText, Start);
  if (!Removed.empty())
    NotifyAccessibility(*this, TextChange(acTextDeleted, Position, CharacterCount(Removed, Removed.size()), Removed));
  if (!Inserted.empty())
    NotifyAccessibility(*this,
                        TextChange(acTextInserted, Position, CharacterCount(Inserted, Inserted.size()), Inserted));
  CaretMoved();
}

void TEdit::CaretMoved() {
  if (AccessibilityActive()) NotifyAccessibility(*this, TextChange(acCaret, CharacterCount(FText, FCaret), 0));
}

void TEdit::Describe(TAccessibleInfo& Info) const {
  TWinControl::Describe(Info);
  Info.Role = arText;
  Info.States |= AccessibleState(FReadOnly ? asReadOnly : asEditable) | AccessibleState(asSingleLine);
  Info.HasText = true;
  Info.Text = ShownText();
  Info.Caret = CharacterCount(FText, FCaret);
}

void TEdit::SetPasswordChar(const std::string& Value) {
  const std::string First = FirstCharacters(Value, 1);
  if (First == FPasswordChar) return;
  FPasswordChar = First;
  Invalidate();
}

std::string TEdit::ShownText() const {
  if (FPasswordChar.empty()) return FText;
  std::string Shown;
  for (int I = CharacterCount(FText, FText.size()); I > 0; --I) Shown += FPasswordChar;
  return Shown;
}

size_t TEdit::ShownOffset(size_t Pos) const {
  return FPasswordChar.empty() ? Pos : size_t(CharacterCount(FText, Pos)) * FPasswordChar.size();
}

bool TEdit::EditText(int Start, int End, std::string Value) {
  if (FReadOnly) return false;
  const int Count = CharacterCount(FText, FText.size());
  Start = std::clamp(Start, 0, Count);
  End = std::clamp(End, Start, Count);
  // One line: the text up to its first line break.
  Value = Value.substr(0, Value.find_first_of("\r\n"));
  if (FMaxLength > 0) Value = FirstCharacters(Value, std::max(FMaxLength - (Count - (End - Start)), 0));
  if (Value.empty() && Start == End) return false;
  FAnchor = OffsetOfCharacter(FText, Start);
  FCaret = OffsetOfCharacter(FText, End);
  ReplaceSelection(Value);
  return true;
}

void TEdit::Changed() {
  Invalidate();
  ShowCaretNow();
  FireEvent(OnChange, this);
}

TRect TEdit::TextRect() const {
  const int Border = 2 * FFrameWidth;
  const int Inset = Border + FTextMargin;
  return {Inset, Border, std::max(Inset, Width() - Inset), std::max(Border, Height() - Border)};
}

void TEdit::ChangeScale(int M, int D) {
  if (M == D) return;
  FFrameWidth = std::max(1, MulDiv(FFrameWidth, M, D));
  FTextMargin = std::max(1, MulDiv(FTextMargin, M, D));
  FCaretWidth = std::max(1, MulDiv(FCaretWidth, M, D));
  TWinControl::ChangeScale(M, D);
}

void TEdit::Paint() {
  TCanvas& C = Canvas();
  TRect R = ClientRect();
  Frame3D(C, R, clBtnShadow, clBtnHighlight, FFrameWidth);
  Frame3D(C, R, DarkShadow, Light, FFrameWidth);
  C.Brush.Style = bsSolid;
  C.Brush.Color = Color();
  C.FillRect(R);

  const TRect T = TextRect();
  const bool Focus = Focused();
  if ((FText.empty() && !Focus) || T.IsEmpty()) return;
  const std::string Shown = ShownText();
  const size_t Caret = ShownOffset(FCaret), SelLow = ShownOffset(Low()), SelHigh = ShownOffset(High());
  // The text goes through a bitmap of the text rectangle, which clips it there.
  TBitmap Field;
  Field.SetSize(T.Width(), T.Height());
  TCanvas& F = Field.Canvas();
  F.Brush.Style = bsSolid;
  F.Brush.Color = Color();
  F.FillRect({0, 0, T.Width(), T.Height()});
  F.Font.Assign(Font());
  F.Brush.Style = bsClear;
  const int TextWidth = F.TextWidth(Shown);
  const int TextTop = (T.Height() - F.TextHeight(Shown)) / 2;
  // Scrolled no further than needed to show the end of the text (and the caret after it
  // while focused), and so that the caret is in view.
  const int CaretX = F.TextWidth(std::string_view(Shown).substr(0, Caret));
  FScroll = std::clamp(FScroll, 0, std::max(0, TextWidth + (Focus ? FCaretWidth : 0) - T.Width()));
  FScroll = std::clamp(FScroll, CaretX + (Focus ? FCaretWidth : 0) - T.Width(), CaretX);
  FScroll = std::max(FScroll, 0);
  F.TextOut(-FScroll, TextTop, Shown);
  if (Focus && FCaret != FAnchor) {
    const std::string_view Text(Shown);
    const int X1 = F.TextWidth(Text.substr(0, SelLow)) - FScroll;
    const std::string_view Selected = Text.substr(SelLow, SelHigh - SelLow);
    F.Brush.Style = bsSolid;
    F.Brush.Color = clHighlight;
    F.FillRect({X1, 0, X1 + F.TextWidth(Selected), T.Height()});
    F.Font.SetColor(clHighlightText);
    F.Brush.Style = bsClear;
    F.TextOut(X1, TextTop, Selected);
  }
  if (Focus && FCaretShown) {
    F.Brush.Style = bsSolid;
    F.Brush.Color = Font().Color();
    F.FillRect({CaretX - FScroll, TextTop, CaretX - FScroll + FCaretWidth, TextTop + F.TextHeight(Shown)});
  }
  C.CopyRect(T, F, {0, 0, T.Width(), T.Height()});
}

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
  CaretMoved();
}

void TEdit::ReplaceSelection(const std::string& Value) {
  const size_t Start = Low();
  const std::string Removed = FText.substr(Start, High() - Start);
  FText.replace(Start, High() - Start, Value);
  FCaret = FAnchor = Start + Value.size();
  TextReplaced(Start, Removed, Value);
  Changed();
}

// ---- Clipboard -----------------------------------------------------------------------------

void TEdit::CopyToClipboard() {
  if (FCaret != FAnchor && FPasswordChar.empty()) Clipboard().SetAsText(SelText());
}

void TEdit::CutToClipboard() {
  if (FReadOnly || FCaret == FAnchor || !FPasswordChar.empty()) return;
  CopyToClipboard();
  ReplaceSelection("");
}

void TEdit::PasteFromClipboard() {
  if (FReadOnly) return;
  EditText(SelStart(), SelStart() + SelLength(), Clipboard().AsText());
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
  const std::string Shown = ShownText();
  for (size_t Pos = NextBoundary(FText, 0); Pos <= FText.size();) {
    const int Distance = std::abs(C.TextWidth(std::string_view(Shown).substr(0, ShownOffset(Pos))) - Target);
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
