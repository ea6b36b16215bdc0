#include <kalot/KalotBtn.h>

#include <algorithm>
#include <cmath>

#include <kalot/vcl/streaming/Filer.h>

namespace kalot {

using namespace vcl;

// ---- Unit functions ------------------------------------------------------------------------

int Ceil(long double X) {
  const long double T = std::truncl(X);
  return int(T) + ((X - T) > 0.0L ? 1 : 0);
}

int Floor(long double X) {
  const long double T = std::truncl(X);
  return int(T) - ((X - T) < 0.0L ? 1 : 0);
}

// rintl rounds like nearbyintl in the default mode (halves to even) without saving and
// restoring the floating-point environment on every call.
int Round(long double X) { return int(std::rintl(X)); }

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
  UpdateColors();
  FLastWidth = -1;
  FLastHeight = -1;
  FBevelWidth = 1;
  FBevelInner = kbNone;
  FBevelOuter = kbLowered;
  FBorderStyle = bsNone;
  FBorderColor = clGray;
  // A setting changed on the font object itself acts like an assignment to Font.
  FFont->OnChange = [this](TObject*) { LookChanged(); };
}

TKalotButton::~TKalotButton() = default;

// The colours are taken by their low three bytes as they stand, system colours included.
void TKalotButton::UpdateColors() {
  FDarkB = int((FColorDark >> 16) & 0xFF);
  FDarkG = int((FColorDark >> 8) & 0xFF);
  FDarkR = int(FColorDark & 0xFF);
  FDeltaB = int((FColorBright >> 16) & 0xFF) - FDarkB;
  FDeltaG = int((FColorBright >> 8) & 0xFF) - FDarkG;
  FDeltaR = int(FColorBright & 0xFF) - FDarkR;
}

// ---- Setters: each change of look rebuilds both images and shows the result at once --------

void TKalotButton::LookChanged() {
  CreateImages();
  PaintIfShown();
}

// A button with no window to draw on keeps its images and is painted once it is shown.
void TKalotButton::PaintIfShown() {
  if (TopWindow()) Paint();
}

template <class T>
void TKalotButton::SetLookValue(T& Field, const T& Value) {
  if (Value == Field) return;
  Field = Value;
  LookChanged();
}

void TKalotButton::SetCaption(const std::string& Value) { SetLookValue(FCaption, Value); }

// The font's change notification rebuilds and repaints, once for the whole assignment.
void TKalotButton::SetFont(const TFont& Value) { FFont->Assign(Value); }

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
  UpdateColors();
  LookChanged();
}

void TKalotButton::SetColorBright(TColor Value) {
  FColorBright = Value;
  UpdateColors();
  LookChanged();
}

void TKalotButton::SetPressed(bool Value) {
  if (Value == FPressed) return;
  FPressed = Value;
  PaintIfShown();
}

// A change of size rebuilds; the repaint is left to the paint cycle.
void TKalotButton::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  TGraphicControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  if (AWidth == FLastWidth && AHeight == FLastHeight) return;
  if (!IsLoading()) CreateImages();
  FLastWidth = AWidth;
  FLastHeight = AHeight;
}

void TKalotButton::ChangeScale(int M, int D) {
  if (M == D) return;
  FBevelWidth = std::clamp(MulDiv(FBevelWidth, M, D), 1, MaxBevelWidth);
  // The font's height changes quietly, so that the images are built once, for the new size.
  TNotifyEvent FontChange = std::move(FFont->OnChange);
  FFont->OnChange = nullptr;
  FFont->SetHeight(MulDiv(FFont->Height(), M, D));
  FFont->OnChange = std::move(FontChange);
  const int OldWidth = Width(), OldHeight = Height();
  TGraphicControl::ChangeScale(M, D);  // a new size rebuilds the images
  if (Width() == OldWidth && Height() == OldHeight && !IsLoading()) {
    CreateImages();
    Invalidate();
  }
}

void TKalotButton::Loaded() {
  TGraphicControl::Loaded();
  const auto Fits = [this](const TBitmap& Image) { return Image.Width() == Width() && Image.Height() == Height(); };
  if (Fits(*FImageOut) && Fits(*FImageIn)) return;
  SetLoading(false);  // loading ends here, as it does for every component once it is loaded
  CreateImages();
  Invalidate();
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
