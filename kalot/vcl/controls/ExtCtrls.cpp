/*
 * Provides the names of the bevel cuts for the property system, the three-dimensional frame
 * drawer, and TPanel: its published properties, setters that repaint, scaling, click handling,
 * accessibility and painting. Paint calls Frame3D once per bevel, each inside the last, then fills
 * what is left with the face colour and centres the caption there.
 */
#include <kalot/vcl/controls/ExtCtrls.h>

#include <algorithm>

namespace vcl {

const TEnumInfo& BevelCutInfo() {
  // The names follow the order of TBevelCut's values, so a name's index is its enumerator.
  static const TEnumInfo Info{{"bvNone", "bvLowered", "bvRaised"}};
  return Info;
}

void Frame3D(TCanvas& Canvas, TRect& Rect, TColor TopColor, TColor BottomColor, int Width) {
  // Stops early once Rect is empty: a 4×4 rectangle with Width 3 becomes 2×2, then 0×0, so the
  // third frame is skipped.
  for (; Width > 0 && !Rect.IsEmpty(); --Width) {
    const TRect R = Rect;
    Canvas.Brush.Style = bsSolid;
    Canvas.Brush.Color = TopColor;
    // The top edge stops one pixel short of the right and the left edge one short of the bottom,
    // so the right and bottom edges in BottomColor own those two corners.
    Canvas.FillRect({R.Left, R.Top, R.Right - 1, R.Top + 1});
    Canvas.FillRect({R.Left, R.Top, R.Left + 1, R.Bottom - 1});
    Canvas.Brush.Color = BottomColor;
    Canvas.FillRect({R.Right - 1, R.Top, R.Right, R.Bottom});
    Canvas.FillRect({R.Left, R.Bottom - 1, R.Right, R.Bottom});
    // Each frame moves every side in by one, which is how the caller's Rect ends up inside all the
    // frames drawn.
    Rect = {R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1};
  }
}

const TClassInfo& TPanel::StaticClassInfo() {
  using namespace vcl::props;
  using P = TPanel;
  static const TClassInfo Info{
      "TPanel",
      &TWinControl::StaticClassInfo(),
      {Enumeration<P>("Align", AlignInfo(), &P::Align, &P::SetAlign, alNone),
       Ordinal<P>("Anchors", tkSet, &P::Anchors, &P::SetAnchors, DefaultAnchors, &AnchorsInfo()),
       Enumeration<P>("BevelInner", BevelCutInfo(), &P::BevelInner, &P::SetBevelInner, bvNone),
       Enumeration<P>("BevelOuter", BevelCutInfo(), &P::BevelOuter, &P::SetBevelOuter, bvRaised),
       Integer<P>("BevelWidth", &P::BevelWidth, &P::SetBevelWidth, 1),
       Enumeration<P>("BiDiMode", BiDiModeInfo(), &P::BiDiMode, &P::SetBiDiMode).StoredWhen(&P::IsBiDiModeStored),
       String<P>("Caption", &P::Caption, &P::SetCaption),
       Integer<P>("Color", &P::Color, &P::SetColor, int32_t(clBtnFace), &ColorIdentMap()),
       Object<P>("Constraints", static_cast<TSizeConstraints& (P::*)()>(&P::Constraints)),
       Boolean<P>("Enabled", &P::Enabled, &P::SetEnabled, true),
       Object<P>("Font", static_cast<TFont& (P::*)()>(&P::Font)).StoredWhen(&TWinControl::IsFontStored),
       Boolean<P>("ParentBiDiMode", &P::ParentBiDiMode, &P::SetParentBiDiMode, true),
       Boolean<P>("ParentFont", &P::ParentFont, &P::SetParentFont, true),
       Boolean<P>("ParentShowHint", &P::ParentShowHint, &P::SetParentShowHint, true),
       Boolean<P>("ShowHint", &P::ShowHint, &P::SetShowHint).StoredWhen(&TControl::IsShowHintStored),
       Integer<P>("TabOrder", &P::TabOrder, &P::SetTabOrder), Boolean<P>("Visible", &P::Visible, &P::SetVisible, true),
       Event<P>("OnClick", &P::OnClick), DesignSizeProperty()}};
  return Info;
}

TPanel::TPanel(TComponent* AOwner) : TWinControl(AOwner) { SetBounds(0, 0, 185, 41); }

void TPanel::SetBevelInner(TBevelCut Value) { SetAndInvalidate(FBevelInner, Value); }

void TPanel::SetBevelOuter(TBevelCut Value) { SetAndInvalidate(FBevelOuter, Value); }

void TPanel::SetBevelWidth(int Value) {
  // Widths below 1 are ignored, the same floor ChangeScale keeps.
  if (Value >= 1) SetAndInvalidate(FBevelWidth, Value);
}

void TPanel::ChangeScale(int M, int D) {
  if (M == D) return;
  // For example, a width of 2 with M=144 and D=96 becomes 3; the floor of 1 keeps a scale-down
  // from removing the bevel.
  FBevelWidth = std::max(1, MulDiv(FBevelWidth, M, D));
  TWinControl::ChangeScale(M, D);
}

void TPanel::SetCaption(const std::string& Value) {
  // Returning early means accessibility hears of the name only when it really changes.
  if (Value == FCaption) return;
  SetAndInvalidate(FCaption, Value);
  NotifyAccessibility(*this, acName);
}

void TPanel::Clicked() {
  if (!OnClick) return;
  ShowPainted();
  FireEvent(OnClick, this);
}

void TPanel::Describe(TAccessibleInfo& Info) const {
  TWinControl::Describe(Info);
  Info.Role = arPanel;
  DescribeCaption(Info, FCaption);
}

void TPanel::Paint() {
  TCanvas& C = Canvas();
  TRect R = ClientRect();
  // R is captured by reference, so the inner bevel is drawn inside the outer one and R ends as the
  // face.
  const auto Bevel = [&](TBevelCut Cut) {
    if (Cut == bvNone) return;
    const bool Raised = Cut == bvRaised;
    Frame3D(C, R, Raised ? clBtnHighlight : clBtnShadow, Raised ? clBtnShadow : clBtnHighlight, FBevelWidth);
  };
  Bevel(FBevelOuter);
  Bevel(FBevelInner);
  C.Brush.Style = bsSolid;
  C.Brush.Color = Color();
  C.FillRect(R);
  if (FCaption.empty()) return;
  C.Font.Assign(Font());
  C.TextDirection = TextDirection();
  C.Brush.Style = bsClear;
  // With a face 100 pixels wide and a caption 60 wide, X is R.Left + 20.
  const int X = R.Left + (R.Width() - C.TextWidth(FCaption)) / 2;
  const int Y = R.Top + (R.Height() - C.TextHeight(FCaption)) / 2;
  C.TextOut(X, Y, FCaption);
}

}  // namespace vcl
