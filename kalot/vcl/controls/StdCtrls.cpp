#include <kalot/vcl/controls/StdCtrls.h>

#include <algorithm>

#include <kalot/vcl/controls/ExtCtrls.h>

namespace vcl {

namespace {

// The classic palette's 3-D dark shadow and light, which the field's inner frame uses.
constexpr TColor DarkShadow = clBlack;
constexpr TColor Light = clSilver;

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
       Integer<E>("TabOrder", &E::TabOrder, &E::SetTabOrder), Boolean<E>("TabStop", &E::TabStop, &E::SetTabStop, true),
       String<E>("Text", &E::Text, &E::SetText), Boolean<E>("Visible", &E::Visible, &E::SetVisible, true)}};
  return Info;
}

TEdit::TEdit(TComponent* AOwner) : TWinControl(AOwner) {
  SetColor(clWindow);
  SetTabStop(true);
  SetBounds(0, 0, 121, 21);
}

void TEdit::SetText(const std::string& Value) { SetAndInvalidate(FText, Value); }

TRect TEdit::TextRect() const {
  const int Border = 2 * FFrameWidth;
  const int Inset = Border + FTextMargin;
  return {Inset, Border, std::max(Inset, Width() - Inset), std::max(Border, Height() - Border)};
}

void TEdit::ChangeScale(int M, int D) {
  if (M == D) return;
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
  if (FText.empty() || T.IsEmpty()) return;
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
  const int X = TextWidth > T.Width() ? T.Width() - TextWidth : 0;
  F.TextOut(X, (T.Height() - F.TextHeight(FText)) / 2, FText);
  C.CopyRect(T, F, {0, 0, T.Width(), T.Height()});
}

}  // namespace vcl
