#include <kalot/KalotBtn.h>

#include <kalot/vcl/streaming/Filer.h>

namespace kalot {

using namespace vcl;

const TEnumInfo& KalotBevelInfo() {
  static const TEnumInfo Info{{"kbNone", "kbLowered", "kbRaised"}};
  return Info;
}

const TEnumInfo& BorderStyleInfo() {
  static const TEnumInfo Info{{"bsNone", "bsSingle"}};
  return Info;
}

// ---- Published properties ------------------------------------------------------------------

const TClassInfo& TKalotButton::StaticClassInfo() {
  using namespace vcl::props;
  using B = TKalotButton;
  static const TClassInfo Info{"TKalotButton",
                               &TGraphicControl::StaticClassInfo(),
                               {Enumeration<B>("Align", AlignInfo(), &B::Align, &B::SetAlign, alNone),
                                Boolean<B>("AllowAllUp", &B::AllowAllUp, &B::SetAllowAllUp),
                                Enumeration<B>("BevelInner", KalotBevelInfo(), &B::BevelInner, &B::SetBevelInner),
                                Enumeration<B>("BevelOuter", KalotBevelInfo(), &B::BevelOuter, &B::SetBevelOuter),
                                Integer<B>("BevelWidth", &B::BevelWidth, &B::SetBevelWidth),
                                Integer<B>("BorderColor", &B::BorderColor, &B::SetBorderColor, {}, &ColorIdentMap()),
                                Enumeration<B>("BorderStyle", BorderStyleInfo(), &B::BorderStyle, &B::SetBorderStyle),
                                String<B>("Caption", &B::Caption, &B::SetCaption),
                                Integer<B>("ColorBright", &B::ColorBright, &B::SetColorBright, {}, &ColorIdentMap()),
                                Integer<B>("ColorDark", &B::ColorDark, &B::SetColorDark, {}, &ColorIdentMap()),
                                Boolean<B>("Enabled", &B::Enabled, &B::SetEnabled, true),
                                Object<B>("Font", static_cast<TFont& (B::*)()>(&B::Font)),
                                Integer<B>("GroupIndex", &B::GroupIndex, &B::SetGroupIndex),
                                Event<B>("OnClick", &B::OnClick),
                                Event<B>("OnDblClick", &B::OnDblClick),
                                UnboundEvent("OnDragDrop"),
                                UnboundEvent("OnDragOver"),
                                UnboundEvent("OnEndDrag"),
                                UnboundEvent("OnStartDrag"),
                                UnboundEvent("OnMouseDown"),
                                UnboundEvent("OnMouseMove"),
                                UnboundEvent("OnMouseUp"),
                                Component<B>("PopupMenu", &B::PopupMenu, &B::SetPopupMenu),
                                Boolean<B>("Pressed", &B::Pressed, &B::SetPressed)}};
  return Info;
}

// ---- Life cycle ----------------------------------------------------------------------------

TKalotButton::TKalotButton(TComponent* AOwner)
    : TGraphicControl(AOwner),
      FFont(std::make_unique<TFont>()),
      FImageOut(std::make_unique<TBitmap>()),
      FImageIn(std::make_unique<TBitmap>()) {
  FColorDark = clGray;
  FColorBright = clWhite;
  FLastWidth = -1;
  FLastHeight = -1;
  FBevelWidth = 1;
  FBevelInner = kbNone;
  FBevelOuter = kbLowered;
  FBorderStyle = bsNone;
  FBorderColor = clGray;
}

TKalotButton::~TKalotButton() = default;

// ---- Setters: each change of look rebuilds both images and shows the result at once --------

void TKalotButton::LookChanged() {
  CreateImages();
  Paint();
}

template <class T>
void TKalotButton::SetLookValue(T& Field, const T& Value) {
  if (Value == Field) return;
  Field = Value;
  LookChanged();
}

void TKalotButton::SetCaption(const std::string& Value) { SetLookValue(FCaption, Value); }

void TKalotButton::SetFont(const TFont& Value) {
  FFont->Assign(Value);
  LookChanged();
}

void TKalotButton::SetBevelWidth(int Value) {
  if (Value < 1 || Value > MaxBevelWidth) return;
  SetLookValue(FBevelWidth, Value);
}

void TKalotButton::SetBevelOuter(TKalotBevel Value) { SetLookValue(FBevelOuter, Value); }
void TKalotButton::SetBevelInner(TKalotBevel Value) { SetLookValue(FBevelInner, Value); }
void TKalotButton::SetBorderStyle(TBorderStyle Value) { SetLookValue(FBorderStyle, Value); }
void TKalotButton::SetBorderColor(TColor Value) { SetLookValue(FBorderColor, Value); }

// The colours act also when unchanged.
void TKalotButton::SetColorDark(TColor Value) {
  FColorDark = Value;
  LookChanged();
}

void TKalotButton::SetColorBright(TColor Value) {
  FColorBright = Value;
  LookChanged();
}

void TKalotButton::SetPressed(bool Value) {
  if (Value == FPressed) return;
  FPressed = Value;
  Paint();
}

// A change of size rebuilds; the repaint is left to the paint cycle.
void TKalotButton::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  TGraphicControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  if (AWidth == FLastWidth && AHeight == FLastHeight) return;
  if (!IsLoading()) CreateImages();
  FLastWidth = AWidth;
  FLastHeight = AHeight;
}

// ---- The look as one value ----------------------------------------------------------------

TKalotLook TKalotButton::Look() const {
  TKalotLook L;
  L.Width = Width();
  L.Height = Height();
  L.ColorDark = FColorDark;
  L.ColorBright = FColorBright;
  L.BevelOuter = FBevelOuter;
  L.BevelInner = FBevelInner;
  L.BevelWidth = FBevelWidth;
  L.BorderStyle = FBorderStyle;
  L.BorderColor = FBorderColor;
  L.Caption = FCaption;
  L.Font.Assign(*FFont);
  return L;
}

void TKalotButton::SetLook(const TKalotLook& Value) {
  FColorDark = Value.ColorDark;
  FColorBright = Value.ColorBright;
  FBevelOuter = Value.BevelOuter;
  FBevelInner = Value.BevelInner;
  if (Value.BevelWidth >= 1 && Value.BevelWidth <= MaxBevelWidth) FBevelWidth = Value.BevelWidth;
  FBorderStyle = Value.BorderStyle;
  FBorderColor = Value.BorderColor;
  FCaption = Value.Caption;
  FFont->Assign(Value.Font);
  TGraphicControl::SetBounds(Left(), Top(), Value.Width, Value.Height);
  FLastWidth = Value.Width;
  FLastHeight = Value.Height;
  LookChanged();
}

// ---- Stored images -------------------------------------------------------------------------

void TKalotButton::DefineProperties(TFiler& Filer) {
  TGraphicControl::DefineProperties(Filer);
  Filer.DefineBinaryProperty(
      "ImageOut", [this](TStream& S) { ReadImageOut(S); }, [this](TStream& S) { WriteImageOut(S); }, true);
  Filer.DefineBinaryProperty(
      "ImageIn", [this](TStream& S) { ReadImageIn(S); }, [this](TStream& S) { WriteImageIn(S); }, true);
}

void TKalotButton::ReadImageOut(TStream& Stream) { FImageOut->LoadFromStream(Stream); }
void TKalotButton::ReadImageIn(TStream& Stream) { FImageIn->LoadFromStream(Stream); }
void TKalotButton::WriteImageOut(TStream& Stream) { FImageOut->SaveToStream(Stream); }
void TKalotButton::WriteImageIn(TStream& Stream) { FImageIn->SaveToStream(Stream); }

}  // namespace kalot
