// TEdit: its properties, its look and its text, and the editing: the caret and the selection,
// typing, the editing keys, the mouse and the clipboard. The caret and the other end of the
// selection (the anchor) are byte offsets into the UTF-8 text, always on character boundaries;
// the public positions count characters.
//
//   key                      | moves the caret to           | Shift        | read-only
//   -------------------------+------------------------------+--------------+--------------
//   Left, Right              | the next caret place on the  | extends      | same
//                            |   screen to the left / right |              |
//                            |   (without Shift a selection |              |
//                            |   collapses to that side)    |              |
//   Home, End                | the start / end of the text  | extends      | same
//   Backspace                | deletes the selection, else  | -            | nothing
//                            |   the last character before  |              |
//                            |   (a whole emoji sequence)   |              |
//   Delete                   | deletes the selection, else  | -            | nothing
//                            |   the cluster after          |              |
//   Ctrl+A                   | selects all                  | -            | same
//   Ctrl+C, Ctrl+X, Ctrl+V   | copy, cut, paste             | -            | copy only
//   a character (KeyPress)   | replaces the selection       | -            | nothing
//
// The caret stops between grapheme clusters (a letter with its marks, an emoji sequence), and
// its place, the selection and the hit tests come from the line's positioned glyphs, so that
// they follow the text's bidirectional order: the arrows move on the screen, and a selection
// of logical text may show in pieces.
//
// The mouse: a left press puts the caret at the nearest cluster boundary (Shift extends the
// selection), moving with the button held extends it, a double click selects the word.
#include <kalot/vcl/controls/StdCtrls.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include <kalot/vcl/controls/Clipbrd.h>
#include <kalot/vcl/controls/ExtCtrls.h>
#include <kalot/vcl/controls/Forms.h>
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

// Where the caret may stand: the starts of grapheme clusters, and the end.
std::vector<size_t> CaretStops(const std::string& Text) {
  const text::TCharacters Decoded = text::DecodeUtf8(Text);
  const std::vector<bool> Starts = text::ClusterStarts(Decoded.Chars);
  std::vector<size_t> Stops;
  for (size_t I = 0; I < Starts.size(); ++I)
    if (Starts[I]) Stops.push_back(Decoded.Offsets[I]);
  Stops.push_back(Text.size());
  return Stops;
}

size_t NextCluster(const std::string& Text, size_t Pos) {
  for (size_t Stop : CaretStops(Text))
    if (Stop > Pos) return Stop;
  return Text.size();
}

size_t PreviousCluster(const std::string& Text, size_t Pos) {
  size_t Best = 0;
  for (size_t Stop : CaretStops(Text))
    if (Stop < Pos) Best = Stop;
  return Best;
}

// The nearest caret stop at or before Pos.
size_t ClusterStart(const std::string& Text, size_t Pos) {
  size_t Best = 0;
  for (size_t Stop : CaretStops(Text))
    if (Stop <= Pos) Best = Stop;
  return Best;
}

// Backspace takes back the last character typed (a mark, a vowel sign), except in emoji
// sequences, which go whole.
size_t BackspaceStart(const std::string& Text, size_t Pos) {
  const size_t Cluster = PreviousCluster(Text, Pos);
  for (size_t I = Cluster; I < Pos;) {
    const char32_t C = NextCodePoint(Text, I, buReplace);
    if (C == 0x200D || (C >= 0xFE00 && C <= 0xFE0F) || (C >= 0x1F3FB && C <= 0x1F3FF)) return Cluster;
  }
  return PreviousBoundary(Text, Pos);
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
       Enumeration<E>("BiDiMode", BiDiModeInfo(), &E::BiDiMode, &E::SetBiDiMode).StoredWhen(&E::IsBiDiModeStored),
       Integer<E>("Color", &E::Color, &E::SetColor, int32_t(clWindow), &ColorIdentMap()),
       Object<E>("Constraints", static_cast<TSizeConstraints& (E::*)()>(&E::Constraints)),
       Boolean<E>("Enabled", &E::Enabled, &E::SetEnabled, true),
       Object<E>("Font", static_cast<TFont& (E::*)()>(&E::Font)).StoredWhen(&TWinControl::IsFontStored),
       Boolean<E>("ParentBiDiMode", &E::ParentBiDiMode, &E::SetParentBiDiMode, true),
       Boolean<E>("ParentFont", &E::ParentFont, &E::SetParentFont, true),
       Boolean<E>("ParentShowHint", &E::ParentShowHint, &E::SetParentShowHint, true),
       Boolean<E>("ReadOnly", &E::ReadOnly, &E::SetReadOnly, false),
       Boolean<E>("ShowHint", &E::ShowHint, &E::SetShowHint).StoredWhen(&TControl::IsShowHintStored),
       Integer<E>("MaxLength", &E::MaxLength, &E::SetMaxLength, 0),
       String<E>("PasswordChar", &E::PasswordChar, &E::SetPasswordChar),
       Integer<E>("TabOrder", &E::TabOrder, &E::SetTabOrder),
       Boolean<E>("TabStop", &E::TabStop, &E::SetTabStop, true),
       String<E>("Text", &E::Text, &E::SetText),
       Boolean<E>("Visible", &E::Visible, &E::SetVisible, true),
       Event<E>("OnChange", &E::OnChange),
       DesignSizeProperty()}};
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
  // The text goes through a bitmap of the text rectangle, which clips it there.
  TBitmap Field;
  Field.SetSize(T.Width(), T.Height());
  TCanvas& F = Field.Canvas();
  F.Brush.Style = bsSolid;
  F.Brush.Color = Color();
  F.FillRect({0, 0, T.Width(), T.Height()});
  F.Font.Assign(Font());
  F.TextDirection = TextDirection();
  F.Brush.Style = bsClear;
  // An input method's composition shows at the caret, underlined, with its own cursor.
  // A password field shows its marks and no composition.
  const bool Composing = Focus && !FComposition.empty() && FPasswordChar.empty();
  const std::string Shown = Composing ? FText.substr(0, FCaret) + FComposition + FText.substr(FCaret) : ShownText();
  const size_t Caret = Composing ? FCaret + size_t(FCompositionCursor) : ShownOffset(FCaret);
  const size_t SelLow = ShownOffset(Low()), SelHigh = ShownOffset(High());
  const text::TLineLayout Layout = F.TextLayout(Shown);
  const int TextWidth = Layout.Width;
  const int TextHeight = F.TextHeight(Shown);
  const int TextTop = (T.Height() - TextHeight) / 2;
  const int CaretWidth = Focus ? FCaretWidth : 0;
  const int CaretX = text::CaretX(Layout, Shown, Caret);
  if (AlignsRight(Layout.RightToLeft) && TextWidth + CaretWidth <= T.Width()) {
    // Right-to-left text that fits starts at the right, where it is read from.
    FTextX = T.Width() - CaretWidth - TextWidth;
  } else {
    // Scrolled no further than needed to show the end of the text (and the caret after it
    // while focused), and so that the caret is in view.
    int Scroll = -FTextX;
    Scroll = std::clamp(Scroll, 0, std::max(0, TextWidth + CaretWidth - T.Width()));
    Scroll = std::clamp(Scroll, CaretX + CaretWidth - T.Width(), CaretX);
    FTextX = -std::max(Scroll, 0);
  }
  F.TextOut(FTextX, TextTop, Shown);
  const std::vector<text::TClusterBox> Boxes = text::Clusters(Layout, Shown.size());
  if (Focus && FCaret != FAnchor && !Composing) {
    // The selected clusters, wherever the bidirectional order puts them, from the same line
    // drawn in the highlight colours.
    TBitmap Selected;
    Selected.SetSize(T.Width(), T.Height());
    TCanvas& S = Selected.Canvas();
    S.Brush.Style = bsSolid;
    S.Brush.Color = clHighlight;
    S.FillRect({0, 0, T.Width(), T.Height()});
    S.Font.Assign(Font());
    S.Font.SetColor(clHighlightText);
    S.TextDirection = F.TextDirection;
    S.Brush.Style = bsClear;
    S.TextOut(FTextX, TextTop, Shown);
    for (const text::TClusterBox& Box : Boxes) {
      if (Box.End <= SelLow || Box.Begin >= SelHigh) continue;
      const TRect Piece{FTextX + Box.Left, 0, FTextX + Box.Right, T.Height()};
      F.CopyRect(Piece, S, Piece);
    }
  }
  F.Brush.Style = bsSolid;
  F.Brush.Color = Font().Color();
  if (Composing)
    for (const text::TClusterBox& Box : Boxes)
      if (Box.Begin >= FCaret && Box.Begin < FCaret + FComposition.size())
        F.FillRect({FTextX + Box.Left, TextTop + TextHeight - FCaretWidth, FTextX + Box.Right, TextTop + TextHeight});
  const TRect CaretRect{FTextX + CaretX, TextTop, FTextX + CaretX + FCaretWidth, TextTop + TextHeight};
  if (Focus && FCaretShown) F.FillRect(CaretRect);
  if (Focus) PlaceCandidateWindow(CaretRect.Offset(T.Left, T.Top));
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
    case VK_LEFT: MoveCaret(FCaret != FAnchor && !Extend ? Low() : VisualNeighbour(-1), Extend); break;
    case VK_RIGHT: MoveCaret(FCaret != FAnchor && !Extend ? High() : VisualNeighbour(+1), Extend); break;
    case VK_HOME: MoveCaret(0, Extend); break;
    case VK_END: MoveCaret(FText.size(), Extend); break;
    case VK_BACK:
    case VK_DELETE:
      if (FReadOnly) break;
      if (FCaret == FAnchor) {
        if (Key == VK_BACK) FAnchor = BackspaceStart(FText, FCaret);
        else FAnchor = NextCluster(FText, FCaret);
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
  // Committed text replaces the composition it came from.
  FComposition.clear();
  // Control characters are the keys' business (KeyDown); 127 is Delete.
  if (FReadOnly || Key < 32 || Key == 127) return;
  if (FMaxLength > 0 && CharacterCount(FText, FText.size()) - SelLength() >= FMaxLength) return;
  std::string Utf8;
  AppendUtf8(Utf8, Key >= 0xD800 && (Key <= 0xDFFF || Key > 0x10FFFF) ? char32_t(0xFFFD) : Key);
  ReplaceSelection(Utf8);
}

// ---- Mouse ---------------------------------------------------------------------------------

text::TLineLayout TEdit::Layout() const {
  TBitmap Measure;
  TCanvas& C = Measure.Canvas();
  C.Font.Assign(Font());
  C.TextDirection = TextDirection();
  return C.TextLayout(FText);
}

namespace {

// The caret stop of a line nearest to Target: within a cluster, the nearer of its ends.
size_t NearestStop(const text::TLineLayout& Line, const std::string& Text, int Target) {
  const size_t Offset = text::OffsetAtX(Line, Text, Target);
  const size_t Start = ClusterStart(Text, Offset);
  if (Start == Offset) return Offset;
  const size_t End = NextCluster(Text, Start);
  return std::abs(text::CaretX(Line, Text, Start) - Target) <= std::abs(text::CaretX(Line, Text, End) - Target) ? Start
                                                                                                                : End;
}

}  // namespace

size_t TEdit::PositionAt(int X) const {
  const int Target = X - TextRect().Left - FTextX;
  if (FPasswordChar.empty()) return NearestStop(Layout(), FText, Target);
  // Each character shows as one mark, so the mark's index is the character's.
  const std::string Shown = ShownText();
  TBitmap Measure;
  Measure.Canvas().Font.Assign(Font());
  Measure.Canvas().TextDirection = TextDirection();
  const size_t Mark = NearestStop(Measure.Canvas().TextLayout(Shown), Shown, Target) / FPasswordChar.size();
  const size_t Offset = OffsetOfCharacter(FText, int(Mark));
  return Offset >= FText.size() ? FText.size() : ClusterStart(FText, Offset);
}

size_t TEdit::VisualNeighbour(int Direction) const {
  // The caret stop nearest on the screen in that direction; where two stops share a place
  // (the ends of adjacent runs), the one logically nearer.
  const text::TLineLayout Line = Layout();
  const int Here = text::CaretX(Line, FText, FCaret);
  size_t Best = FCaret;
  int BestX = 0;
  for (size_t Stop : CaretStops(FText)) {
    const int X = text::CaretX(Line, FText, Stop);
    if ((X - Here) * Direction <= 0) continue;
    const bool Nearer = Best == FCaret || (X - BestX) * Direction < 0 ||
                        (X == BestX && std::abs(long(Stop) - long(FCaret)) < std::abs(long(Best) - long(FCaret)));
    if (Nearer) Best = Stop, BestX = X;
  }
  return Best;  // at the line's visual end the caret stays
}

TRect TEdit::CharacterExtents(int Index) const {
  const size_t Offset = OffsetOfCharacter(FText, Index);
  if (Index < 0 || Offset >= FText.size()) return {};
  const auto [Left, Right] = text::CharacterSpan(Layout(), FText, Offset);
  const TRect T = TextRect();
  TBitmap Measure;
  Measure.Canvas().Font.Assign(Font());
  const int Height = Measure.Canvas().TextHeight(FText);
  const int Top = T.Top + (T.Height() - Height) / 2;
  return {T.Left + FTextX + Left, Top, T.Left + FTextX + Right, Top + Height};
}

int TEdit::OffsetAtPoint(int X, int Y) const {
  const TRect T = TextRect();
  if (X < T.Left || X >= T.Right || Y < 0 || Y >= Height()) return -1;
  const std::optional<size_t> Offset = text::CharacterAtX(Layout(), FText, X - T.Left - FTextX);
  return Offset ? CharacterCount(FText, *Offset) : -1;
}

std::pair<int, int> TEdit::TextSelection() const {
  const int Start = SelStart();
  return {Start, Start + SelLength()};
}

bool TEdit::SelectText(int Start, int End) {
  SetSelStart(std::min(Start, End));
  SetSelLength(std::abs(End - Start));
  return true;
}

bool TEdit::DoTextCommand(TTextCommand Command) {
  switch (Command) {
    case tcCopy: CopyToClipboard(); return true;
    case tcCut:
    case tcPaste:
      if (FReadOnly) return false;
      Command == tcCut ? CutToClipboard() : PasteFromClipboard();
      return true;
  }
  return false;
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

// ---- Input methods -------------------------------------------------------------------------

void TEdit::ImeComposition(const std::string& Text, int Cursor) {
  if (FReadOnly && !Text.empty()) return;
  FComposition = Text.substr(0, Text.find_first_of("\r\n"));
  FCompositionCursor = std::clamp(Cursor, 0, int(FComposition.size()));
  ShowCaretNow();
  Invalidate();
}

void TEdit::PlaceCandidateWindow(const TRect& Caret) const {
  const TForm* Form = GetParentForm(this);
  if (!Form || !Form->NativeWindow()) return;
  const TPoint Origin = SurfaceOrigin();
  Form->NativeWindow()->SetTextInputActive(!FReadOnly);
  Form->NativeWindow()->SetTextInputRect(Caret.Offset(Origin.X, Origin.Y));
}

void TEdit::ImeDeleteSurrounding(int Before, int After) {
  if (FReadOnly || (Before <= 0 && After <= 0)) return;
  const auto Continuation = [this](size_t Pos) {
    return Pos < FText.size() && (static_cast<unsigned char>(FText[Pos]) & 0xC0) == 0x80;
  };
  const size_t Low0 = Low(), High0 = High();
  size_t Start = Low0 - std::min(size_t(std::max(Before, 0)), Low0);
  size_t End = High0 + std::min(size_t(std::max(After, 0)), FText.size() - High0);
  while (Start > 0 && Continuation(Start)) --Start;
  while (Continuation(End)) ++End;
  const std::string Kept = SelText();
  FAnchor = Start;
  FCaret = End;
  ReplaceSelection(Kept);
  FAnchor = Start;
  MoveCaret(Start + Kept.size(), !Kept.empty());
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
  if (const TForm* Form = GetParentForm(this); Form && Form->NativeWindow())
    Form->NativeWindow()->SetTextInputActive(false);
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
