// TLabel and the line breaking of text that it shares with the message form.
#include <kalot/vcl/controls/StdCtrls.h>

#include <algorithm>
#include <optional>

#include <kalot/vcl/graphics/TextRuns.h>

namespace vcl {

namespace {

// The longest start of Word (at least one character) that fits in Width.
size_t FittingPrefix(TCanvas& Canvas, const std::string& Word, int Width) {
  // Fit is the byte length of the best prefix so far; the first character is taken even when it
  // alone is wider than Width, so callers always get at least one character.
  size_t Fit = 0;
  for (size_t Pos = 0; Pos < Word.size();) {
    size_t Next = Pos + 1;
    while (Next < Word.size() && (static_cast<unsigned char>(Word[Next]) & 0xC0) == 0x80) ++Next;
    if (Fit > 0 && Canvas.TextWidth(std::string_view(Word).substr(0, Next)) > Width) break;
    Fit = Pos = Next;
  }
  return Fit;
}

// Appends at least one line: words are joined, with the spaces between them, while the whole line
// fits, and a word too wide for any line is split into fitting pieces.
void WrapParagraph(TCanvas& Canvas, const std::string& Paragraph, int Width, std::vector<std::string>& Lines) {
  std::string Line;
  for (size_t I = 0; I < Paragraph.size();) {
    const size_t WordStart = Paragraph.find_first_not_of(' ', I);
    if (WordStart == std::string::npos) break;
    size_t WordEnd = Paragraph.find(' ', WordStart);
    if (WordEnd == std::string::npos) WordEnd = Paragraph.size();
    // Spaces is the run before this word. It is kept only when the word joins the current line, so
    // runs at a line start or at a break are dropped, and the npos exit above drops those at the
    // paragraph's end.
    const std::string Spaces = Paragraph.substr(I, WordStart - I);
    std::string Word = Paragraph.substr(WordStart, WordEnd - WordStart);
    I = WordEnd;
    if (!Line.empty() && Canvas.TextWidth(Line + Spaces + Word) <= Width) {
      Line += Spaces + Word;
      continue;
    }
    if (!Line.empty()) Lines.push_back(std::move(Line));
    while (Canvas.TextWidth(Word) > Width) {
      const size_t Cut = FittingPrefix(Canvas, Word, Width);
      // A cut covering the whole word means a single character wider than Width is left; it is
      // kept as it is, which ends the loop.
      if (Cut >= Word.size()) break;
      Lines.push_back(Word.substr(0, Cut));
      Word.erase(0, Cut);
    }
    Line = std::move(Word);
  }
  // Pushed even when empty, so an empty or all-space paragraph still yields one empty line.
  Lines.push_back(std::move(Line));
}

}  // namespace

std::vector<std::string> WrapText(TCanvas& Canvas, const std::string& Text, int Width, bool WordWrap) {
  if (!WordWrap) return TextLines(Text);
  std::vector<std::string> Lines;
  for (const std::string& Paragraph : TextLines(Text)) WrapParagraph(Canvas, Paragraph, Width, Lines);
  return Lines;
}

const TEnumInfo& AlignmentInfo() {
  static const TEnumInfo Info{{"taLeftJustify", "taRightJustify", "taCenter"}};
  return Info;
}

// ---- TLabel --------------------------------------------------------------------------------

const TClassInfo& TLabel::StaticClassInfo() {
  using namespace vcl::props;
  using L = TLabel;
  // The defaults match the member initialisers (AutoSize true, Color clBtnFace, the Parent flags
  // true); Color and Font are stored only when they are not taken from the parent.
  static const TClassInfo Info{
      "TLabel",
      &TGraphicControl::StaticClassInfo(),
      {Enumeration<L>("Align", AlignInfo(), &L::Align, &L::SetAlign, alNone),
       Enumeration<L>("Alignment", AlignmentInfo(), &L::Alignment, &L::SetAlignment, taLeftJustify),
       Ordinal<L>("Anchors", tkSet, &L::Anchors, &L::SetAnchors, DefaultAnchors, &AnchorsInfo()),
       Boolean<L>("AutoSize", &L::AutoSize, &L::SetAutoSize, true),
       Enumeration<L>("BiDiMode", BiDiModeInfo(), &L::BiDiMode, &L::SetBiDiMode).StoredWhen(&L::IsBiDiModeStored),
       String<L>("Caption", &L::Caption, &L::SetCaption),
       Integer<L>("Color", &L::Color, &L::SetColor, int32_t(clBtnFace), &ColorIdentMap()).StoredWhen(&L::IsColorStored),
       Object<L>("Constraints", static_cast<TSizeConstraints& (L::*)()>(&L::Constraints)),
       Boolean<L>("Enabled", &L::Enabled, &L::SetEnabled, true),
       Object<L>("Font", static_cast<TFont& (L::*)()>(&L::Font)).StoredWhen(&L::IsFontStored),
       Boolean<L>("ParentBiDiMode", &L::ParentBiDiMode, &L::SetParentBiDiMode, true),
       Boolean<L>("ParentColor", &L::ParentColor, &L::SetParentColor, true),
       Boolean<L>("ParentFont", &L::ParentFont, &L::SetParentFont, true),
       Boolean<L>("Transparent", &L::Transparent, &L::SetTransparent, false),
       Boolean<L>("Visible", &L::Visible, &L::SetVisible, true),
       Boolean<L>("WordWrap", &L::WordWrap, &L::SetWordWrap, false)}};
  return Info;
}

TLabel::TLabel(TComponent* AOwner) : TGraphicControl(AOwner), FFont(std::make_unique<TFont>()) {
  // Any change to the label's own font makes the label use it instead of the parent's, then
  // re-fits and repaints.
  FFont->OnChange = [this](TObject*) {
    FParentFont = false;
    AdjustSize();
    Invalidate();
  };
  SetBounds(0, 0, 65, 13);
}

bool TLabel::IsFontStored(const TPersistent& Control) { return !static_cast<const TLabel&>(Control).ParentFont(); }

const TFont& TLabel::DrawingFont() const { return FParentFont && Parent() ? Parent()->Font() : *FFont; }

void TLabel::SetCaption(const std::string& Value) {
  if (Value == FCaption) return;
  FCaption = Value;
  AdjustSize();
  Invalidate();
  NotifyAccessibility(*this, acName);
}

void TLabel::Describe(TAccessibleInfo& Info) const {
  TGraphicControl::Describe(Info);
  Info.Role = arLabel;
  DescribeCaption(Info, FCaption);
  Info.HasText = true;
  Info.Text = AccessibleText(FCaption);
}

void TLabel::SetAlignment(TAlignment Value) { SetAndInvalidate(FAlignment, Value); }

void TLabel::SetWordWrap(bool Value) {
  if (Value == FWordWrap) return;
  FWordWrap = Value;
  AdjustSize();
  Invalidate();
}

void TLabel::SetAutoSize(bool Value) {
  if (Value == FAutoSize) return;
  FAutoSize = Value;
  AdjustSize();
}

TColor TLabel::Color() const { return FParentColor && Parent() ? Parent()->Color() : FColor; }

void TLabel::SetColor(TColor Value) {
  // Cleared before the store so that Color() reports the new value.
  FParentColor = false;
  SetAndInvalidate(FColor, Value);
}

void TLabel::SetParentColor(bool Value) {
  if (Value == FParentColor) return;
  // Read while FParentColor is still true, so Color() returns the parent's colour when there is a
  // parent.
  if (!Value) FColor = Color();  // keeps the colour it showed
  FParentColor = Value;
  Invalidate();
}

bool TLabel::IsColorStored(const TPersistent& Control) { return !static_cast<const TLabel&>(Control).ParentColor(); }

void TLabel::SetTransparent(bool Value) { SetAndInvalidate(FTransparent, Value); }

void TLabel::SetParentFont(bool Value) {
  if (Value == FParentFont) return;
  FParentFont = Value;
  AdjustSize();
  Invalidate();
}

void TLabel::ParentFontChanged() {
  if (!FParentFont) return;
  AdjustSize();
  Invalidate();
}

// The reader calls Loaded while the label still counts as loading, so the size is taken
// here directly.
void TLabel::Loaded() {
  TGraphicControl::Loaded();
  // Calls FitToCaption rather than AdjustSize, which skips the fit while IsLoading holds.
  if (FAutoSize) FitToCaption();
}

std::vector<std::string> TLabel::Lines() {
  TBitmap Measure;
  Measure.Canvas().Font.Assign(DrawingFont());
  return WrapText(Measure.Canvas(), FCaption, Width(), FWordWrap);
}

void TLabel::AdjustSize() {
  if (FAutoSize && !IsLoading()) FitToCaption();
}

void TLabel::FitToCaption() {
  TBitmap Measure;
  TCanvas& C = Measure.Canvas();
  C.Font.Assign(DrawingFont());
  const std::vector<std::string> L = WrapText(C, FCaption, Width(), FWordWrap);
  int W = 0;
  for (const std::string& Line : L) W = std::max(W, C.TextWidth(Line));
  // The height is the line count times the caption's text height; e.g. three wrapped lines of
  // height 13 give 39.
  const int H = int(L.size()) * C.TextHeight(FCaption);
  // A wrapping label keeps its width, since the lines were broken to it; otherwise it takes the
  // widest line's width.
  SetBounds(Left(), Top(), FWordWrap ? Width() : W, H);
}

std::vector<TLabel::TPlacedLine> TLabel::PlacedLines(TCanvas& C, const std::string& Text) const {
  // Left and right justified mean the reading start and end: a caption that starts in a
  // right-to-left script lines up at the right, unless the BiDiMode says otherwise.
  TAlignment Align = FAlignment;
  // Centre never swaps; left and right swap when AlignsRight returns true for its argument, which
  // is whether the text resolves as right-to-left while no BiDiMode is set.
  if (Align != taCenter &&
      AlignsRight(!BiDiModeSet() && text::ResolveBidi(text::DecodeUtf8(Text).Chars, TextDirection()).RightToLeft))
    Align = Align == taLeftJustify ? taRightJustify : taLeftJustify;
  const int LineHeight = C.TextHeight(Text);
  std::vector<TPlacedLine> Placed;
  size_t Pos = 0;
  int Y = 0;
  // Each line is a piece of the text: found in turn, past the spaces and breaks between.
  for (std::string& Line : WrapText(C, Text, Width(), FWordWrap)) {
    // WrapText drops spaces and breaks, so each line's byte offset is found by searching from the
    // end of the previous line; a line that is not found clamps to Text.size(), and an empty line
    // gets the current position.
    const size_t Start = std::min(Text.find(Line, Pos), Text.size());
    Pos = Start + Line.size();
    const int W = C.TextWidth(Line);
    // Right-justified lines end at the right edge; centred ones get half the slack, rounded toward
    // zero, so Width 65 and W 40 give X 12. A line wider than the label gets a negative X.
    const int X = Align == taRightJustify ? Width() - W : Align == taCenter ? (Width() - W) / 2 : 0;
    text::TLineLayout Layout = C.TextLayout(Line);
    Placed.push_back({Start, std::move(Line), X, Y, LineHeight, std::move(Layout)});
    Y += LineHeight;
  }
  return Placed;
}

void TLabel::Paint() {
  TCanvas& C = Canvas();
  if (!FTransparent) {
    C.Brush.Style = bsSolid;
    C.Brush.Color = Color();
    C.FillRect(ClientRect());
  }
  // The font is assigned before PlacedLines so that the lines are measured with the font they are
  // drawn in.
  C.Font.Assign(DrawingFont());
  C.TextDirection = TextDirection();
  C.Brush.Style = bsClear;
  for (const TPlacedLine& Line : PlacedLines(C, FCaption)) C.TextOut(Line.X, Line.Y, Line.Text);
}

std::vector<TLabel::TPlacedLine> TLabel::AccessibleLines() const {
  // Lays out the accessible text on an offscreen canvas with the same font and direction as Paint,
  // so the boxes match the painted lines.
  TBitmap Measure;
  TCanvas& C = Measure.Canvas();
  C.Font.Assign(DrawingFont());
  C.TextDirection = TextDirection();
  return PlacedLines(C, AccessibleText(FCaption));
}

TRect TLabel::CharacterExtents(int Index) const {
  const text::TCharacters Chars = text::DecodeUtf8(AccessibleText(FCaption));
  if (Index < 0 || size_t(Index) >= Chars.Chars.size()) return {};
  const size_t Offset = Chars.Offsets[size_t(Index)];
  for (const TPlacedLine& Line : AccessibleLines()) {
    // A byte that lies in no line, such as a dropped space or line break, matches nothing here and
    // falls through to the empty rectangle.
    if (Offset < Line.Start || Offset >= Line.Start + Line.Text.size()) continue;
    const auto [Left, Right] = text::CharacterSpan(Line.Layout, Line.Text, Offset - Line.Start);
    return {Line.X + Left, Line.Y, Line.X + Right, Line.Y + Line.Height};
  }
  return {};
}

int TLabel::OffsetAtPoint(int X, int Y) const {
  if (!ClientRect().Contains(X, Y)) return -1;
  for (const TPlacedLine& Line : AccessibleLines()) {
    if (Y < Line.Y || Y >= Line.Y + Line.Height) continue;
    const std::optional<size_t> At = text::CharacterAtX(Line.Layout, Line.Text, X - Line.X);
    if (!At) return -1;
    const std::vector<uint32_t> Offsets = text::DecodeUtf8(AccessibleText(FCaption)).Offsets;
    // CharacterAtX gives a byte offset within the line; adding Line.Start and taking the first
    // character offset not below that sum turns it back into a character index.
    return int(std::lower_bound(Offsets.begin(), Offsets.end(), uint32_t(Line.Start + *At)) - Offsets.begin());
  }
  return -1;
}

}  // namespace vcl
