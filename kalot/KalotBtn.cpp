/*
 * Implements the dome button: the property table that streams it, setters that keep its two cached
 * bitmaps (ImageOut and ImageIn) in step with its look, and streaming of those bitmaps. A change
 * of look goes through LookChanged, which rebuilds both images and paints at once if there is a
 * top window. A change of size rebuilds without painting. While loading, the rebuild waits for
 * Loaded, which keeps stored images when they already fit the final size. SetLook sets every field
 * quietly and leaves the single rebuild to the font assignment at its end.
 */
#include <kalot/KalotBtn.h>

#include <algorithm>
#include <cmath>

#include <kalot/vcl/streaming/Filer.h>

namespace kalot {

using namespace vcl;

// The names match the bevel values by position; the function-local static is built on the first
// call and then shared.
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
  // The handler types of the events that are streamed but not bound, for messages.
  constexpr const char* DragDropEvent = "TDragDropEvent = void(TObject* Sender, TObject* Source, int X, int Y)";
  constexpr const char* DragOverEvent =
      "TDragOverEvent = void(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept)";
  constexpr const char* EndDragEvent = "TEndDragEvent = void(TObject* Sender, TObject* Target, int X, int Y)";
  constexpr const char* StartDragEvent = "TStartDragEvent = void(TObject* Sender, TDragObject*& DragObject)";
  constexpr const char* MouseEvent =
      "TMouseEvent = void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)";
  constexpr const char* MouseMoveEvent = "TMouseMoveEvent = void(TObject* Sender, TShiftState Shift, int X, int Y)";
  using namespace vcl::props;
  using B = TKalotButton;
  // Built once on the first call; the parent entry chains in TGraphicControl's table, and the
  // unbound events let their names in a form file be recognised without a handler.
  static const TClassInfo Info{
      "TKalotButton",
      &TGraphicControl::StaticClassInfo(),
      {Enumeration<B>("Align", AlignInfo(), &B::Align, &B::SetAlign, alNone),
       Boolean<B>("AllowAllUp", &B::AllowAllUp, &B::SetAllowAllUp),
       Enumeration<B>("BevelInner", KalotBevelInfo(), &B::BevelInner, &B::SetBevelInner),
       Enumeration<B>("BevelOuter", KalotBevelInfo(), &B::BevelOuter, &B::SetBevelOuter),
       Integer<B>("BevelWidth", &B::BevelWidth, &B::SetBevelWidth),
       Enumeration<B>("BiDiMode", BiDiModeInfo(), &B::BiDiMode, &B::SetBiDiMode).StoredWhen(&B::IsBiDiModeStored),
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
       UnboundEvent("OnDragDrop", DragDropEvent),
       UnboundEvent("OnDragOver", DragOverEvent),
       UnboundEvent("OnEndDrag", EndDragEvent),
       UnboundEvent("OnStartDrag", StartDragEvent),
       UnboundEvent("OnMouseDown", MouseEvent),
       UnboundEvent("OnMouseMove", MouseMoveEvent),
       UnboundEvent("OnMouseUp", MouseEvent),
       Boolean<B>("ParentBiDiMode", &B::ParentBiDiMode, &B::SetParentBiDiMode, true),
       Component<B>("PopupMenu", &B::PopupMenu, &B::SetPopupMenu),
       Boolean<B>("Pressed", &B::Pressed, &B::SetPressed),
       Boolean<B>("ShowDisabled", &B::ShowDisabled, &B::SetShowDisabled, false),
       Integer<B>("TabOrder", &B::TabOrder, &B::SetTabOrder, -1),
       Boolean<B>("TabStop", &B::TabStop, &B::SetTabStop, true)}};
  return Info;
}

// ---- Life cycle ----------------------------------------------------------------------------

TKalotButton::TKalotButton(TComponent* AOwner)
    : TGraphicControl(AOwner),
      FImageOut(std::make_unique<TBitmap>()),
      FImageIn(std::make_unique<TBitmap>()),
      FFont(std::make_unique<TFont>()) {
  FColorDark = clGray;
  FColorBright = clWhite;
  // -1 never equals a real size, so the first SetBounds always counts as a change of size and
  // builds the images.
  FLastWidth = -1;
  FLastHeight = -1;
  FBevelWidth = 1;
  FBevelInner = kbNone;
  FBevelOuter = kbLowered;
  FBorderStyle = bsNone;
  FBorderColor = clGray;
  SetTabStop(true);
  // A setting changed on the font object itself acts like an assignment to Font.
  FFont->OnChange = [this](TObject*) { LookChanged(); };
}

// The unique_ptr members free the bitmaps and the font.
TKalotButton::~TKalotButton() = default;

// ---- Setters: each change of look rebuilds both images and shows the result at once --------

void TKalotButton::LookChanged() {
  // Rebuilding comes first so that the paint shows the new look.
  CreateImages();
  PaintIfShown();
}

// A button with no window to draw on keeps its images and is painted once it is shown.
void TKalotButton::PaintIfShown() {
  if (TopWindow()) Paint();
}

template <class T>
void TKalotButton::SetLookValue(T& Field, const T& Value) {
  // Assigning the current value neither rebuilds nor repaints.
  if (Value == Field) return;
  Field = Value;
  LookChanged();
}

void TKalotButton::SetCaption(const std::string& Value) {
  // This return keeps accessibility from being told of an unchanged caption; SetLookValue's own
  // check only skips the rebuild.
  if (Value == FCaption) return;
  SetLookValue(FCaption, Value);
  NotifyAccessibility(*this, acName);
}

void TKalotButton::BiDiModeChanged() {
  // SetLook raises FSettingLook around its SetBiDiMode call, so the rebuild waits for the font
  // assignment that ends SetLook.
  if (!FSettingLook) LookChanged();
}

void TKalotButton::SetShowDisabled(bool Value) {
  if (Value == FShowDisabled) return;
  FShowDisabled = Value;
  // Invalidate leaves the repaint to the paint cycle, and only a disabled button needs one; the
  // images are not rebuilt.
  if (!Enabled()) Invalidate();
}

// The font's change notification rebuilds and repaints, once for the whole assignment.
void TKalotButton::SetFont(const TFont& Value) { FFont->Assign(Value); }

void TKalotButton::SetBevelWidth(int Value) {
  // Out-of-range values are ignored and the old width stays: with the default of 1, passing 0
  // leaves it at 1.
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
  // Both images already exist, so pressing needs only a repaint, not a rebuild.
  FPressed = Value;
  PaintIfShown();
  // A grouped button reports a checked state and an ungrouped one a pressed state; the
  // notification is built only when accessibility is active.
  if (AccessibilityActive()) NotifyAccessibility(*this, StateChange(FGroupIndex ? asChecked : asPressed, Value));
}

// A change of size rebuilds; the repaint is left to the paint cycle.
void TKalotButton::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  // The base class applies the bounds first, so Width() and Height() already hold the new size
  // when the images are rebuilt.
  TGraphicControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  // A move that keeps the size keeps the images: a 64x64 button moved from (0,0) to (10,10)
  // returns here.
  if (AWidth == FLastWidth && AHeight == FLastHeight) return;
  // While loading, Loaded does the rebuild, but the size is still recorded so that a later equal
  // SetBounds returns early.
  if (!IsLoading()) CreateImages();
  FLastWidth = AWidth;
  FLastHeight = AHeight;
}

void TKalotButton::ChangeScale(int M, int D) {
  if (M == D) return;
  // The clamp keeps the bevel within 1..MaxBevelWidth, so a strong scale-down never reaches 0; a
  // bevel of 2 at M=3, D=2 becomes 3.
  FBevelWidth = std::clamp(MulDiv(FBevelWidth, M, D), 1, MaxBevelWidth);
  FFocusLineWidth = std::max(1, MulDiv(FFocusLineWidth, M, D));
  // The font's height changes quietly, so that the images are built once, for the new size.
  TNotifyEvent FontChange = std::move(FFont->OnChange);
  FFont->OnChange = nullptr;
  FFont->SetHeight(MulDiv(FFont->Height(), M, D));
  // The handler is restored so that later font changes rebuild again.
  FFont->OnChange = std::move(FontChange);
  const int OldWidth = Width(), OldHeight = Height();
  TGraphicControl::ChangeScale(M, D);  // a new size rebuilds the images
  // If rounding leaves the size as it was, SetBounds returned before rebuilding, so the new bevel,
  // focus line and font height are applied here.
  if (Width() == OldWidth && Height() == OldHeight && !IsLoading()) {
    CreateImages();
    Invalidate();
  }
}

void TKalotButton::Loaded() {
  TGraphicControl::Loaded();
  // Images read from the form file that already match the final size are kept, and no rebuild
  // happens.
  const auto Fits = [this](const TBitmap& Image) { return Image.Width() == Width() && Image.Height() == Height(); };
  if (Fits(*FImageOut) && Fits(*FImageIn)) return;
  SetLoading(false);  // loading ends here, as it does for every component once it is loaded
  // Rebuilds when the file carried no images or carried them at another size.
  CreateImages();
  Invalidate();
}

// ---- The look as one value ----------------------------------------------------------------

TKalotLook TKalotButton::Look() const {
  // Holds every setting that shapes the images, for building them without a button; the font is
  // copied with Assign.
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
  L.CaptionDirection = TextDirection();
  return L;
}

void TKalotButton::SetLook(const TKalotLook& Value) {
  FColorDark = Value.ColorDark;
  FColorBright = Value.ColorBright;
  FBevelOuter = Value.BevelOuter;
  FBevelInner = Value.BevelInner;
  // An out-of-range width keeps the current one, as SetBevelWidth does.
  if (Value.BevelWidth >= 1 && Value.BevelWidth <= MaxBevelWidth) FBevelWidth = Value.BevelWidth;
  FBorderStyle = Value.BorderStyle;
  FBorderColor = Value.BorderColor;
  FCaption = Value.Caption;
  // The base SetBounds is called directly and the last size is recorded, so this class's SetBounds
  // does not rebuild here.
  TGraphicControl::SetBounds(Left(), Top(), Value.Width, Value.Height);
  FLastWidth = Value.Width;
  FLastHeight = Value.Height;
  // Auto leaves the mode alone; RightToLeft on a left-to-right button switches it to
  // bdRightToLeft.
  if (Value.CaptionDirection != text::TTextDirection::Auto && Value.CaptionDirection != TextDirection()) {
    FSettingLook = true;
    SetBiDiMode(Value.CaptionDirection == text::TTextDirection::LeftToRight ? bdLeftToRight : bdRightToLeft);
    FSettingLook = false;
  }
  // Last: assigning the font always reports a change, which rebuilds once with everything set.
  FFont->Assign(Value.Font);
}

// ---- Stored images -------------------------------------------------------------------------

void TKalotButton::DefineProperties(TFiler& Filer) {
  TGraphicControl::DefineProperties(Filer);
  // The bitmaps are loaded straight from the stream, which is what lets Loaded keep them when
  // their size fits.
  Filer.DefineBinaryProperty(
      "ImageOut", [this](TStream& S) { ReadImageOut(S); }, [this](TStream& S) { WriteImageOut(S); }, true);
  Filer.DefineBinaryProperty(
      "ImageIn", [this](TStream& S) { ReadImageIn(S); }, [this](TStream& S) { WriteImageIn(S); }, true);
}

// Loading replaces whatever the bitmap held before.
void TKalotButton::ReadImageOut(TStream& Stream) { FImageOut->LoadFromStream(Stream); }
void TKalotButton::ReadImageIn(TStream& Stream) { FImageIn->LoadFromStream(Stream); }
void TKalotButton::WriteImageOut(TStream& Stream) { FImageOut->SaveToStream(Stream); }
void TKalotButton::WriteImageIn(TStream& Stream) { FImageIn->SaveToStream(Stream); }

}  // namespace kalot
