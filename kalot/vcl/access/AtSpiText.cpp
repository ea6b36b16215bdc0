// The interfaces Text (labels, edits, the message) and EditableText (edits) on the bus.
#include <kalot/vcl/access/AtSpiInterfaces.h>

#include <algorithm>
#include <cstdlib>

#include <kalot/vcl/core/Unicode.h>

namespace vcl::atspi {

namespace {

std::u32string Characters(const std::string& Text) {
  std::u32string Out;
  for (size_t Pos = 0; Pos < Text.size();) Out += NextCodePoint(Text, Pos, buReplace);
  return Out;
}

std::string Utf8(const std::u32string& Text, int Start, int End) {
  std::string Out;
  for (int I = std::max(Start, 0); I < End && I < int(Text.size()); ++I) AppendUtf8(Out, Text[size_t(I)]);
  return Out;
}

// The piece of text around Offset: a character (Unit 0), a word (1), or else the line (the
// controls show one line, or a label's one paragraph).
std::pair<int, int> Piece(const std::u32string& Text, int Offset, uint32_t Unit) {
  const int Count = int(Text.size());
  if (Offset < 0 || Offset > Count) return {0, 0};
  if (Unit == 0) return {Offset, std::min(Offset + 1, Count)};
  if (Unit == 1) {
    const auto Space = [&](int I) { return Text[size_t(I)] == U' '; };
    int Start = Offset, End = Offset;
    while (Start > 0 && !Space(Start - 1)) --Start;
    while (End < Count && !Space(End)) ++End;
    while (End < Count && Space(End)) ++End;  // a word with the spaces after it
    return {Start, End};
  }
  return {0, Count};
}

// ---- Text ----------------------------------------------------------------------------------

KALOT_GETTER(GetCharacterCount) {
  return sd_bus_message_append(Reply, "i", int32_t(Characters(InfoOf(NodeOf(Found)).Text).size()));
}

KALOT_GETTER(GetCaretOffset) { return sd_bus_message_append(Reply, "i", int32_t(InfoOf(NodeOf(Found)).Caret)); }

KALOT_METHOD(GetText) {
  int32_t Start = 0, End = 0;
  if (int R = sd_bus_message_read(Call, "ii", &Start, &End); R < 0) return R;
  const std::u32string Text = Characters(InfoOf(NodeOf(Found)).Text);
  if (End < 0) End = int32_t(Text.size());
  return sd_bus_reply_method_return(Call, "s", Utf8(Text, Start, End).c_str());
}

// Every change a client asks for runs from the loop, after the bus call is answered (a change
// handler may open a form, and its loop serves the bus); the answer says whether it will run.
int PostChange(sd_bus_message* Call, TControl& C, bool Runs, std::function<void(TControl&)> Change) {
  if (Runs) Bridge().Post(C, std::move(Change));
  return sd_bus_reply_method_return(Call, "b", int(Runs));
}

KALOT_METHOD(SetCaretOffset) {
  int32_t Offset = 0;
  if (int R = sd_bus_message_read(Call, "i", &Offset); R < 0) return R;
  TControl& C = *NodeOf(Found).Control;
  return PostChange(Call, C, C.HasEditableText(), [Offset](TControl& T) { T.SelectText(Offset, Offset); });
}

// Text at, before or after an offset, by boundary (char, word start or end, and lines).
int TextAround(sd_bus_message* Call, void* Found, int Direction) {
  int32_t Offset = 0;
  uint32_t Boundary = 0;
  if (int R = sd_bus_message_read(Call, "iu", &Offset, &Boundary); R < 0) return R;
  const std::u32string Text = Characters(InfoOf(NodeOf(Found)).Text);
  const uint32_t Unit = Boundary == 0 ? 0 : Boundary <= 2 ? 1 : 2;
  std::pair<int, int> P = Piece(Text, Offset, Unit);
  if (Direction < 0) P = P.first > 0 ? Piece(Text, P.first - 1, Unit) : std::pair<int, int>{0, 0};
  if (Direction > 0) P = P.second < int(Text.size()) ? Piece(Text, P.second, Unit) : std::pair<int, int>{0, 0};
  return sd_bus_reply_method_return(Call, "sii", Utf8(Text, P.first, P.second).c_str(), P.first, P.second);
}

KALOT_METHOD(GetTextAtOffset) { return TextAround(Call, Found, 0); }
KALOT_METHOD(GetTextBeforeOffset) { return TextAround(Call, Found, -1); }
KALOT_METHOD(GetTextAfterOffset) { return TextAround(Call, Found, 1); }

KALOT_METHOD(GetStringAtOffset) {
  int32_t Offset = 0;
  uint32_t Granularity = 0;
  if (int R = sd_bus_message_read(Call, "iu", &Offset, &Granularity); R < 0) return R;
  const std::u32string Text = Characters(InfoOf(NodeOf(Found)).Text);
  const std::pair<int, int> P = Piece(Text, Offset, std::min<uint32_t>(Granularity, 2));
  return sd_bus_reply_method_return(Call, "sii", Utf8(Text, P.first, P.second).c_str(), P.first, P.second);
}

KALOT_METHOD(GetCharacterAtOffset) {
  int32_t Offset = 0;
  if (int R = sd_bus_message_read(Call, "i", &Offset); R < 0) return R;
  const std::u32string Text = Characters(InfoOf(NodeOf(Found)).Text);
  const int32_t Character = Offset >= 0 && Offset < int(Text.size()) ? int32_t(Text[size_t(Offset)]) : 0;
  return sd_bus_reply_method_return(Call, "i", Character);
}

KALOT_METHOD(GetAttributeValue) { return sd_bus_reply_method_return(Call, "s", ""); }

// The text has one run of attributes: none of its own.
KALOT_METHOD(GetAttributeRun) {
  const int32_t Count = int32_t(Characters(InfoOf(NodeOf(Found)).Text).size());
  return ReplyWith(Call, [&](sd_bus_message* R) {
    int Result = AppendEmptyDictionary(R);
    return Result < 0 ? Result : sd_bus_message_append(R, "ii", 0, Count);
  });
}

KALOT_METHOD(GetDefaultAttributes) { return ReplyWith(Call, AppendEmptyDictionary); }

// The box of characters Start to End - 1 in the coordinates asked for: from the control's
// layout where it knows it, else the control's own box.
TRect RangeExtents(const TControl& C, int Start, int End, uint32_t Coords) {
  const TRect Control = Extents(C, Coords);
  TRect Box;
  for (int I = std::max(Start, 0); I < End; ++I) {
    const TRect One = C.CharacterExtents(I);
    if (One.IsEmpty()) continue;
    Box = Box.IsEmpty() ? One
                        : TRect{std::min(Box.Left, One.Left), std::min(Box.Top, One.Top),
                                std::max(Box.Right, One.Right), std::max(Box.Bottom, One.Bottom)};
  }
  return Box.IsEmpty() ? Control : Box.Offset(Control.Left, Control.Top);
}

KALOT_METHOD(GetCharacterExtents) {
  int32_t Offset = 0;
  uint32_t Coords = 0;
  if (int R = sd_bus_message_read(Call, "iu", &Offset, &Coords); R < 0) return R;
  const TRect E = RangeExtents(*NodeOf(Found).Control, Offset, Offset + 1, Coords);
  return sd_bus_reply_method_return(Call, "iiii", E.Left, E.Top, E.Width(), E.Height());
}

KALOT_METHOD(GetRangeExtents) {
  int32_t Start = 0, End = 0;
  uint32_t Coords = 0;
  if (int R = sd_bus_message_read(Call, "iiu", &Start, &End, &Coords); R < 0) return R;
  const TRect E = RangeExtents(*NodeOf(Found).Control, Start, End, Coords);
  return sd_bus_reply_method_return(Call, "iiii", E.Left, E.Top, E.Width(), E.Height());
}

KALOT_METHOD(GetOffsetAtPoint) {
  int32_t X = 0, Y = 0;
  uint32_t Coords = 0;
  if (int R = sd_bus_message_read(Call, "iiu", &X, &Y, &Coords); R < 0) return R;
  const TControl& C = *NodeOf(Found).Control;
  const TRect E = Extents(C, Coords);
  return sd_bus_reply_method_return(Call, "i", int32_t(C.OffsetAtPoint(X - E.Left, Y - E.Top)));
}

KALOT_METHOD(GetNSelections) {
  const auto [Start, End] = NodeOf(Found).Control->TextSelection();
  return sd_bus_reply_method_return(Call, "i", int32_t(End > Start));
}

KALOT_METHOD(GetSelection) {
  const auto [Start, End] = NodeOf(Found).Control->TextSelection();
  return sd_bus_reply_method_return(Call, "ii", int32_t(Start), int32_t(End));
}

// One selection at most: adding or setting one selects that range.
int SelectRange(sd_bus_message* Call, void* Found, bool WithIndex) {
  int32_t Index = 0, Start = 0, End = 0;
  const int R = WithIndex ? sd_bus_message_read(Call, "iii", &Index, &Start, &End)
                          : sd_bus_message_read(Call, "ii", &Start, &End);
  if (R < 0) return R;
  TControl& C = *NodeOf(Found).Control;
  return PostChange(Call, C, C.HasEditableText() && Index == 0,
                    [Start, End](TControl& T) { T.SelectText(Start, End); });
}

KALOT_METHOD(AddSelection) { return SelectRange(Call, Found, false); }
KALOT_METHOD(SetSelection) { return SelectRange(Call, Found, true); }

KALOT_METHOD(RemoveSelection) {
  int32_t Index = 0;
  if (int R = sd_bus_message_read(Call, "i", &Index); R < 0) return R;
  TControl& C = *NodeOf(Found).Control;
  const int Start = C.TextSelection().first;
  return PostChange(Call, C, C.HasEditableText() && Index == 0 && C.TextSelection().second > Start,
                    [Start](TControl& T) { T.SelectText(Start, Start); });
}

}  // namespace

const sd_bus_vtable TextTable[] = {SD_BUS_VTABLE_START(0),
                                   SD_BUS_PROPERTY("CharacterCount", "i", GetCharacterCount, 0, 0),
                                   SD_BUS_PROPERTY("CaretOffset", "i", GetCaretOffset, 0, 0),
                                   SD_BUS_METHOD("GetStringAtOffset", "iu", "sii", GetStringAtOffset, 0),
                                   SD_BUS_METHOD("GetText", "ii", "s", GetText, 0),
                                   SD_BUS_METHOD("SetCaretOffset", "i", "b", SetCaretOffset, 0),
                                   SD_BUS_METHOD("GetTextBeforeOffset", "iu", "sii", GetTextBeforeOffset, 0),
                                   SD_BUS_METHOD("GetTextAtOffset", "iu", "sii", GetTextAtOffset, 0),
                                   SD_BUS_METHOD("GetTextAfterOffset", "iu", "sii", GetTextAfterOffset, 0),
                                   SD_BUS_METHOD("GetCharacterAtOffset", "i", "i", GetCharacterAtOffset, 0),
                                   SD_BUS_METHOD("GetAttributeValue", "is", "s", GetAttributeValue, 0),
                                   SD_BUS_METHOD("GetAttributes", "i", "a{ss}ii", GetAttributeRun, 0),
                                   SD_BUS_METHOD("GetDefaultAttributes", "", "a{ss}", GetDefaultAttributes, 0),
                                   SD_BUS_METHOD("GetCharacterExtents", "iu", "iiii", GetCharacterExtents, 0),
                                   SD_BUS_METHOD("GetOffsetAtPoint", "iiu", "i", GetOffsetAtPoint, 0),
                                   SD_BUS_METHOD("GetNSelections", "", "i", GetNSelections, 0),
                                   SD_BUS_METHOD("GetSelection", "i", "ii", GetSelection, 0),
                                   SD_BUS_METHOD("AddSelection", "ii", "b", AddSelection, 0),
                                   SD_BUS_METHOD("RemoveSelection", "i", "b", RemoveSelection, 0),
                                   SD_BUS_METHOD("SetSelection", "iii", "b", SetSelection, 0),
                                   SD_BUS_METHOD("GetRangeExtents", "iiu", "iiii", GetRangeExtents, 0),
                                   SD_BUS_METHOD("GetAttributeRun", "ib", "a{ss}ii", GetAttributeRun, 0),
                                   SD_BUS_METHOD("GetDefaultAttributeSet", "", "a{ss}", GetDefaultAttributes, 0),
                                   SD_BUS_VTABLE_END};

namespace {

// ---- EditableText --------------------------------------------------------------------------

// The answer says whether the text takes edits at all (not read-only, enabled).
int PostEdit(sd_bus_message* Call, void* Found, std::function<void(TControl&)> Edit) {
  TControl& C = *NodeOf(Found).Control;
  const bool Editable = C.HasEditableText() && C.Enabled() && (InfoOf({&C}).States & AccessibleState(asEditable));
  return PostChange(Call, C, Editable, std::move(Edit));
}

KALOT_METHOD(SetTextContents) {
  const char* Text = nullptr;
  if (int R = sd_bus_message_read(Call, "s", &Text); R < 0) return R;
  return PostEdit(Call, Found, [Value = std::string(Text)](TControl& C) { C.ReplaceText(0, INT32_MAX, Value); });
}

KALOT_METHOD(InsertText) {
  int32_t Position = 0, Length = 0;
  const char* Text = nullptr;
  if (int R = sd_bus_message_read(Call, "isi", &Position, &Text, &Length); R < 0) return R;
  std::u32string Characters32 = Characters(Text);
  if (Length >= 0 && Length < int(Characters32.size())) Characters32.resize(size_t(Length));
  const std::string Value = Utf8(Characters32, 0, int(Characters32.size()));
  return PostEdit(Call, Found, [Position, Value](TControl& C) { C.ReplaceText(Position, Position, Value); });
}

KALOT_METHOD(DeleteText) {
  int32_t Start = 0, End = 0;
  if (int R = sd_bus_message_read(Call, "ii", &Start, &End); R < 0) return R;
  return PostEdit(Call, Found, [Start, End](TControl& C) { C.ReplaceText(Start, End, ""); });
}

// Selects Start to End, then runs Command on the selection.
void SelectAndRun(TControl& C, int Start, int End, TTextCommand Command) {
  C.SelectText(Start, End);
  C.DoTextCommand(Command);
}

KALOT_METHOD(CutText) {
  int32_t Start = 0, End = 0;
  if (int R = sd_bus_message_read(Call, "ii", &Start, &End); R < 0) return R;
  return PostEdit(Call, Found, [Start, End](TControl& C) { SelectAndRun(C, Start, End, tcCut); });
}

KALOT_METHOD(PasteText) {
  int32_t Position = 0;
  if (int R = sd_bus_message_read(Call, "i", &Position); R < 0) return R;
  return PostEdit(Call, Found, [Position](TControl& C) { SelectAndRun(C, Position, Position, tcPaste); });
}

KALOT_METHOD(CopyText) {
  int32_t Start = 0, End = 0;
  if (int R = sd_bus_message_read(Call, "ii", &Start, &End); R < 0) return R;
  Bridge().Post(*NodeOf(Found).Control, [Start, End](TControl& C) { SelectAndRun(C, Start, End, tcCopy); });
  return sd_bus_reply_method_return(Call, "");
}

}  // namespace

const sd_bus_vtable EditableTextTable[] = {SD_BUS_VTABLE_START(0),
                                           SD_BUS_METHOD("SetTextContents", "s", "b", SetTextContents, 0),
                                           SD_BUS_METHOD("InsertText", "isi", "b", InsertText, 0),
                                           SD_BUS_METHOD("CopyText", "ii", "", CopyText, 0),
                                           SD_BUS_METHOD("CutText", "ii", "b", CutText, 0),
                                           SD_BUS_METHOD("DeleteText", "ii", "b", DeleteText, 0),
                                           SD_BUS_METHOD("PasteText", "i", "b", PasteText, 0),
                                           SD_BUS_VTABLE_END};

}  // namespace vcl::atspi
