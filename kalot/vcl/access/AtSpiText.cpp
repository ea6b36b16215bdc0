// The interfaces Text (labels, edits, the message) and EditableText (edits) on the bus.
#include <kalot/vcl/access/AtSpiInterfaces.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <kalot/vcl/core/Unicode.h>

namespace vcl::atspi {

namespace {

// Offsets across the Text interface count code points, not bytes: "héllo" is 6 bytes but 5
// characters. NextCodePoint moves Pos past each sequence it reads.
std::u32string Characters(const std::string& Text) {
  std::u32string Out;
  for (size_t Pos = 0; Pos < Text.size();) Out += NextCodePoint(Text, Pos, buReplace);
  return Out;
}

// Encodes characters Start to End - 1 back to UTF-8. Start is clamped to 0 and End to the length,
// and Start at or past End gives an empty string.
std::string Utf8(const std::u32string& Text, int Start, int End) {
  std::string Out;
  for (int I = std::max(Start, 0); I < End && I < int(Text.size()); ++I) AppendUtf8(Out, Text[size_t(I)]);
  return Out;
}

// The piece of text around Offset: a character (Unit 0), a word (1), or else the line (the
// controls show one line, or a label's one paragraph).
std::pair<int, int> Piece(const std::u32string& Text, int Offset, uint32_t Unit) {
  // Offset may equal Count, the end of the text. A negative offset, or one past the end, gives the
  // empty piece {0,0}.
  const int Count = int(Text.size());
  if (Offset < 0 || Offset > Count) return {0, 0};
  // At the end of the text the character piece is empty, {Count,Count}.
  if (Unit == 0) return {Offset, std::min(Offset + 1, Count)};
  if (Unit == 1) {
    // Only U+0020 separates words; tabs and other spaces count as part of a word.
    const auto Space = [&](int I) { return Text[size_t(I)] == U' '; };
    int Start = Offset, End = Offset;
    while (Start > 0 && !Space(Start - 1)) --Start;
    while (End < Count && !Space(End)) ++End;
    while (End < Count && Space(End)) ++End;  // a word with the spaces after it
    // Example "ab cd": offset 1 or 2 gives {0,3}, "ab ", and offset 4 gives {3,5}, "cd".
    return {Start, End};
  }
  // Any other unit gives the whole text.
  return {0, Count};
}

// ---- Text ----------------------------------------------------------------------------------

std::u32string TextOf(const TNode& Node) { return Characters(InfoOf(Node).Text); }

// The count is in code points.
int32_t CharacterCount(const TNode& Node) { return int32_t(TextOf(Node).size()); }
// The caret comes from the control's description and is not measured here.
int32_t CaretOffset(const TNode& Node) { return int32_t(InfoOf(Node).Caret); }

std::string GetText(const TNode& Node, int32_t Start, int32_t End) {
  const std::u32string Text = TextOf(Node);
  // A negative End means up to the end of the text.
  return Utf8(Text, Start, End < 0 ? int32_t(Text.size()) : End);
}

// Every change a client asks for runs from the loop, after the bus call is answered (a change
// handler may open a form, and its loop serves the bus); the answer says whether it will run.
bool PostChange(TControl& C, bool Runs, std::function<void(TControl&)> Change) {
  // The change is handed to Post only when Runs is true; otherwise it is dropped and the answer is
  // false.
  if (Runs) Bridge().Post(C, std::move(Change));
  return Runs;
}

bool SetCaretOffset(const TNode& Node, int32_t Offset) {
  TControl& C = *Node.Control;
  // The caret is set as an empty selection at Offset, and only controls with editable text accept
  // it.
  return PostChange(C, C.HasEditableText(), [Offset](TControl& T) { T.SelectText(Offset, Offset); });
}

// A piece of the text with its start and end.
using TTextPiece = TReplies<std::string, int32_t, int32_t>;

// The reply carries the text of P together with its bounds in characters.
TTextPiece PieceReply(const std::u32string& Text, std::pair<int, int> P) {
  return {Utf8(Text, P.first, P.second), P.first, P.second};
}

// Text at, before or after an offset, by boundary (char, word start or end, and lines).
TTextPiece TextAround(const TNode& Node, int32_t Offset, uint32_t Boundary, int Direction) {
  const std::u32string Text = TextOf(Node);
  // Boundary 0 is a character, and 1 and 2 (word start and word end) both map to the word piece.
  // Anything from 3 up maps to the whole line.
  const uint32_t Unit = Boundary == 0 ? 0 : Boundary <= 2 ? 1 : 2;
  std::pair<int, int> P = Piece(Text, Offset, Unit);
  // "Before" is the piece holding the character just before the current piece's start. At the
  // start of the text it is empty, {0,0}.
  if (Direction < 0) P = P.first > 0 ? Piece(Text, P.first - 1, Unit) : std::pair<int, int>{0, 0};
  // "After" is the piece starting at the current end. For "ab cd" at offset 4 by word, the piece
  // is {3,5}, before is {0,3}, and after is empty because 5 is the end.
  if (Direction > 0) P = P.second < int(Text.size()) ? Piece(Text, P.second, Unit) : std::pair<int, int>{0, 0};
  return PieceReply(Text, P);
}

TTextPiece GetTextAtOffset(const TNode& Node, int32_t Offset, uint32_t Boundary) {
  return TextAround(Node, Offset, Boundary, 0);
}
TTextPiece GetTextBeforeOffset(const TNode& Node, int32_t Offset, uint32_t Boundary) {
  return TextAround(Node, Offset, Boundary, -1);
}
TTextPiece GetTextAfterOffset(const TNode& Node, int32_t Offset, uint32_t Boundary) {
  return TextAround(Node, Offset, Boundary, 1);
}

TTextPiece GetStringAtOffset(const TNode& Node, int32_t Offset, uint32_t Granularity) {
  const std::u32string Text = TextOf(Node);
  // Granularity maps straight to units: 0 is a character, 1 a word, 2 and above the line. Unlike
  // TextAround, a value of 2 here means the line.
  return PieceReply(Text, Piece(Text, Offset, std::min<uint32_t>(Granularity, 2)));
}

int32_t GetCharacterAtOffset(const TNode& Node, int32_t Offset) {
  const std::u32string Text = TextOf(Node);
  // Offsets outside the text, the end offset included, answer 0.
  return Offset >= 0 && Offset < int(Text.size()) ? int32_t(Text[size_t(Offset)]) : 0;
}

// No attribute has a value at any offset.
std::string GetAttributeValue(const TNode&, int32_t /*Offset*/, std::string /*Name*/) { return ""; }

using TAttributes = std::vector<std::pair<std::string, std::string>>;

// The text has one run of attributes: none of its own.
TReplies<TAttributes, int32_t, int32_t> GetAttributes(const TNode& Node, int32_t /*Offset*/) {
  // One run with no attributes covers characters 0 to CharacterCount, whatever the offset.
  return {TAttributes{}, 0, CharacterCount(Node)};
}
TReplies<TAttributes, int32_t, int32_t> GetAttributeRun(const TNode& Node, int32_t Offset, bool /*WithDefaults*/) {
  return GetAttributes(Node, Offset);
}
TAttributes GetDefaultAttributes(const TNode&) { return {}; }

// The box of characters Start to End - 1 in the coordinates asked for: from the control's
// layout where it knows it, else the control's own box.
TReplies<int32_t, int32_t, int32_t, int32_t> RangeExtents(const TNode& Node, int32_t Start, int32_t End,
                                                          uint32_t Coords) {
  // Text is served only for controls, since FindObject<ifText> refuses the root.
  const TControl& C = *Node.Control;
  const TRect Control = Extents(C, Coords);
  TRect Box;
  // End is not clamped to the text length. Characters whose box CharacterExtents gives as empty
  // are skipped.
  for (int I = std::max(Start, 0); I < End; ++I) {
    const TRect One = C.CharacterExtents(I);
    if (One.IsEmpty()) continue;
    Box = Box.IsEmpty() ? One
                        : TRect{std::min(Box.Left, One.Left), std::min(Box.Top, One.Top),
                                std::max(Box.Right, One.Right), std::max(Box.Bottom, One.Bottom)};
  }
  // Character boxes are relative to the control and are shifted by its top-left; if none was
  // found, the control's own box is used. Boxes (2,3)-(8,15) and (8,3)-(14,15) in a control at
  // (10,20) give left 12, top 23, 12 by 12.
  const TRect E = Box.IsEmpty() ? Control : Box.Offset(Control.Left, Control.Top);
  return {E.Left, E.Top, E.Width(), E.Height()};
}

TReplies<int32_t, int32_t, int32_t, int32_t> GetCharacterExtents(const TNode& Node, int32_t Offset, uint32_t Coords) {
  return RangeExtents(Node, Offset, Offset + 1, Coords);
}

int32_t GetOffsetAtPoint(const TNode& Node, int32_t X, int32_t Y, uint32_t Coords) {
  const TControl& C = *Node.Control;
  const TRect E = Extents(C, Coords);
  // Moves the point into the control's client area as Contains does, and the control then resolves
  // the offset.
  return C.OffsetAtPoint(X - E.Left, Y - E.Top);
}

int32_t GetNSelections(const TNode& Node) {
  const auto [Start, End] = Node.Control->TextSelection();
  // The bool converts to 1 for a non-empty selection and to 0 otherwise.
  return End > Start;
}

// Index is ignored, since there is at most one selection.
TReplies<int32_t, int32_t> GetSelection(const TNode& Node, int32_t /*Index*/) {
  const auto [Start, End] = Node.Control->TextSelection();
  return {Start, End};
}

// One selection at most: adding or setting one selects that range.
bool SetSelection(const TNode& Node, int32_t Index, int32_t Start, int32_t End) {
  TControl& C = *Node.Control;
  // Only index 0 exists; Start and End are passed on as given.
  return PostChange(C, C.HasEditableText() && Index == 0, [Start, End](TControl& T) { T.SelectText(Start, End); });
}
bool AddSelection(const TNode& Node, int32_t Start, int32_t End) { return SetSelection(Node, 0, Start, End); }

bool RemoveSelection(const TNode& Node, int32_t Index) {
  TControl& C = *Node.Control;
  // Removing collapses the selection to its start, which leaves the caret there. It answers false
  // when nothing is selected.
  const int Start = C.TextSelection().first;
  return PostChange(C, C.HasEditableText() && Index == 0 && C.TextSelection().second > Start,
                    [Start](TControl& T) { T.SelectText(Start, Start); });
}

}  // namespace

// GetRangeExtents is served by RangeExtents, and GetDefaultAttributeSet by GetDefaultAttributes.
const sd_bus_vtable TextTable[] = {SD_BUS_VTABLE_START(0),
                                   KALOT_BUS_PROPERTY("CharacterCount", CharacterCount),
                                   KALOT_BUS_PROPERTY("CaretOffset", CaretOffset),
                                   KALOT_BUS_METHOD("GetStringAtOffset", GetStringAtOffset),
                                   KALOT_BUS_METHOD("GetText", GetText),
                                   KALOT_BUS_METHOD("SetCaretOffset", SetCaretOffset),
                                   KALOT_BUS_METHOD("GetTextBeforeOffset", GetTextBeforeOffset),
                                   KALOT_BUS_METHOD("GetTextAtOffset", GetTextAtOffset),
                                   KALOT_BUS_METHOD("GetTextAfterOffset", GetTextAfterOffset),
                                   KALOT_BUS_METHOD("GetCharacterAtOffset", GetCharacterAtOffset),
                                   KALOT_BUS_METHOD("GetAttributeValue", GetAttributeValue),
                                   KALOT_BUS_METHOD("GetAttributes", GetAttributes),
                                   KALOT_BUS_METHOD("GetDefaultAttributes", GetDefaultAttributes),
                                   KALOT_BUS_METHOD("GetCharacterExtents", GetCharacterExtents),
                                   KALOT_BUS_METHOD("GetOffsetAtPoint", GetOffsetAtPoint),
                                   KALOT_BUS_METHOD("GetNSelections", GetNSelections),
                                   KALOT_BUS_METHOD("GetSelection", GetSelection),
                                   KALOT_BUS_METHOD("AddSelection", AddSelection),
                                   KALOT_BUS_METHOD("RemoveSelection", RemoveSelection),
                                   KALOT_BUS_METHOD("SetSelection", SetSelection),
                                   KALOT_BUS_METHOD("GetRangeExtents", RangeExtents),
                                   KALOT_BUS_METHOD("GetAttributeRun", GetAttributeRun),
                                   KALOT_BUS_METHOD("GetDefaultAttributeSet", GetDefaultAttributes),
                                   SD_BUS_VTABLE_END};

namespace {

// ---- EditableText --------------------------------------------------------------------------

// The answer says whether the text takes edits at all (not read-only, enabled).
bool PostEdit(const TNode& Node, std::function<void(TControl&)> Edit) {
  TControl& C = *Node.Control;
  // asEditable is read from the description at call time, while the edit itself runs later from
  // the loop.
  const bool Editable = C.HasEditableText() && C.Enabled() && (InfoOf(Node).States & AccessibleState(asEditable));
  return PostChange(C, Editable, std::move(Edit));
}

bool SetTextContents(const TNode& Node, std::string Text) {
  // The range 0 to INT32_MAX covers the whole text, whatever its length, so every character is
  // replaced.
  return PostEdit(Node, [Value = std::move(Text)](TControl& C) { C.ReplaceText(0, INT32_MAX, Value); });
}

bool InsertText(const TNode& Node, int32_t Position, std::string Text, int32_t Length) {
  // Length counts characters. A negative Length, or one not less than the count, keeps the whole
  // text: "héllo" with Length 2 inserts "hé".
  std::u32string Characters32 = Characters(Text);
  if (Length >= 0 && Length < int(Characters32.size())) Characters32.resize(size_t(Length));
  // Re-encoding after the cut makes it fall between characters, never inside a UTF-8 sequence.
  const std::string Value = Utf8(Characters32, 0, int(Characters32.size()));
  return PostEdit(Node, [Position, Value](TControl& C) { C.ReplaceText(Position, Position, Value); });
}

bool DeleteText(const TNode& Node, int32_t Start, int32_t End) {
  // An empty replacement deletes characters Start to End.
  return PostEdit(Node, [Start, End](TControl& C) { C.ReplaceText(Start, End, ""); });
}

// Selects Start to End, then runs Command on the selection.
void SelectAndRun(TControl& C, int Start, int End, TTextCommand Command) {
  // Selects first, so the command acts on exactly that range.
  C.SelectText(Start, End);
  C.DoTextCommand(Command);
}

bool CutText(const TNode& Node, int32_t Start, int32_t End) {
  return PostEdit(Node, [Start, End](TControl& C) { SelectAndRun(C, Start, End, tcCut); });
}

bool PasteText(const TNode& Node, int32_t Position) {
  // An empty selection at Position makes the paste insert there.
  return PostEdit(Node, [Position](TControl& C) { SelectAndRun(C, Position, Position, tcPaste); });
}

TReplies<> CopyText(const TNode& Node, int32_t Start, int32_t End) {
  // Copying leaves the text unchanged and is posted without PostEdit's checks; the reply carries
  // no values.
  Bridge().Post(*Node.Control, [Start, End](TControl& C) { SelectAndRun(C, Start, End, tcCopy); });
  return {};
}

}  // namespace

// EditableText members; each one posts its edit through PostEdit, except CopyText.
const sd_bus_vtable EditableTextTable[] = {SD_BUS_VTABLE_START(0),
                                           KALOT_BUS_METHOD("SetTextContents", SetTextContents),
                                           KALOT_BUS_METHOD("InsertText", InsertText),
                                           KALOT_BUS_METHOD("CopyText", CopyText),
                                           KALOT_BUS_METHOD("CutText", CutText),
                                           KALOT_BUS_METHOD("DeleteText", DeleteText),
                                           KALOT_BUS_METHOD("PasteText", PasteText),
                                           SD_BUS_VTABLE_END};

}  // namespace vcl::atspi
