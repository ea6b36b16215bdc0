// TEdit: its properties, its look and its text; the editing is in Edit.cpp.
#include <kalot/vcl/controls/StdCtrls.h>

#include <algorithm>

#include <kalot/vcl/controls/ExtCtrls.h>

namespace vcl {

namespace {

// The classic palette's 3-D dark shadow and light, which the field's inner frame uses.
constexpr TColor DarkShadow = clBlack;
constexpr TColor Light = clSilver;
// Width in pixels of the caret bar that Paint draws.
constexpr int CaretWidth = 1;

}  // namespace

const TClassInfo& TEdit::StaticClassInfo() {
  using namespace vcl::props;
  using E = TEdit;
  static const TClassInfo Info{
      "TEdit",
      &TWinControl::StaticClassInfo(),
      {Integer<E>("Color", &E::Color, &E::SetColor, int32_t(clWindow), &ColorIdentMap()),
       Boolean<E>("Enabled", &E::Enabled, &E::SetEnabled, true),
       Object<E>("Font", static_cast<TFont& (E::*)()>(&E::Font)).StoredWhen(&TWinControl::IsFontStored),
       Boolean<E>("ParentFont", &E::ParentFont, &E::SetParentFont, true),
       Boolean<E>("ParentShowHint", &E::ParentShowHint, &E::SetParentShowHint, true),
       Boolean<E>("ReadOnly", &E::ReadOnly, &E::SetReadOnly, false),
       Boolean<E>("ShowHint", &E::ShowHint, &E::SetShowHint).StoredWhen(&TControl::IsShowHintStored),
       Integer<E>("MaxLength", &E::MaxLength, &E::SetMaxLength, 0),
       Integer<E>("TabOrder", &E::TabOrder, &E::SetTabOrder), Boolean<E>("TabStop", &E::TabStop, &E::SetTabStop, true),
       String<E>("Text", &E::Text, &E::SetText), Boolean<E>("Visible", &E::Visible, &E::SetVisible, true),
       Event<E>("OnChange", &E::OnChange)}};
  return Info;
}

TEdit::TEdit(TComponent* AOwner) : TWinControl(AOwner) {
  // Starts with the defaults the property list declares: the clWindow colour, TabStop on and a 121
  // × 21 box.
  SetColor(clWindow);
  SetTabStop(true);
  SetBounds(0, 0, 121, 21);
}

TEdit::~TEdit() = default;

void TEdit::SetText(const std::string& Value) {
  if (Value == FText) return;
  FText = Value;
  // Both ends move to the byte offset past the text, which collapses any selection.
  FCaret = FAnchor = FText.size();
  Changed();
}

void TEdit::Changed() {
  Invalidate();
  ShowCaretNow();
  // OnChange fires last, after the repaint and the caret, so the handler sees the new state.
  if (OnChange) OnChange(this);
}

TRect TEdit::TextRect() const {
  const int Border = 2 * FFrameWidth;
  const int Inset = Border + FTextMargin;
  // The frames take 2 × FFrameWidth on every side and the margin only on the left and right; max
  // keeps the rectangle from inverting. At scale 1, a 121 × 21 field gives {3, 2, 118, 19}.
  return {Inset, Border, std::max(Inset, Width() - Inset), std::max(Border, Height() - Border)};
}

void TEdit::ChangeScale(int M, int D) {
  if (M == D) return;
  // At least one pixel each, so scaling down never removes the frames or the margin.
  FFrameWidth = std::max(1, MulDiv(FFrameWidth, M, D));
  FTextMargin = std::max(1, MulDiv(FTextMargin, M, D));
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
  // Nothing more is drawn for an empty unfocused field, which has no caret to show, or when the
  // text rectangle has no area.
  if ((FText.empty() && !Focus) || T.IsEmpty()) return;
  // The text goes through a bitmap of the text rectangle, which clips it there.
  TBitmap Field;
  Field.SetSize(T.Width(), T.Height());
  TCanvas& F = Field.Canvas();
  F.Brush.Style = bsSolid;
  F.Brush.Color = Color();
  F.FillRect({0, 0, T.Width(), T.Height()});
  F.Font.Assign(Font());
  F.Brush.Style = bsClear;
  const int TextWidth = F.TextWidth(FText);
  const int TextTop = (T.Height() - F.TextHeight(FText)) / 2;
  // Scrolled no further than needed to show the end of the text (and the caret after it
  // while focused), and so that the caret is in view.
  const int CaretX = F.TextWidth(std::string_view(FText).substr(0, FCaret));
  // The first clamp limits scrolling to what the text end needs (plus the caret while focused);
  // the second keeps the caret between the edges; the last removes a negative scroll. E.g. width
  // 100, text 250 wide, focused caret at the end: 151.
  FScroll = std::clamp(FScroll, 0, std::max(0, TextWidth + (Focus ? CaretWidth : 0) - T.Width()));
  FScroll = std::clamp(FScroll, CaretX + (Focus ? CaretWidth : 0) - T.Width(), CaretX);
  FScroll = std::max(FScroll, 0);
  F.TextOut(-FScroll, TextTop, FText);
  // The selection is refilled in the highlight colour and its text is redrawn over it.
  if (Focus && FCaret != FAnchor) {
    const std::string_view Text(FText);
    const int X1 = F.TextWidth(Text.substr(0, Low())) - FScroll;
    const std::string_view Selected = Text.substr(Low(), High() - Low());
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
    // The caret spans the text height at the caret's x, less the scroll.
    F.FillRect({CaretX - FScroll, TextTop, CaretX - FScroll + CaretWidth, TextTop + F.TextHeight(FText)});
  }
  C.CopyRect(T, F, {0, 0, T.Width(), T.Height()});
}

}  // namespace vcl
