#pragma once
// TKalotButton: a push button drawn as a shaded dome lit from the upper left, framed by up to
// two bevel rings and a border, with a centred caption. Both images (released and pressed)
// are built once per change of look or size, kept, stored with the form, and painted through
// an elliptical mask so that the corners show what lies beneath.
#include <cfloat>
#include <string>

#include <kalot/vcl/core/Classes.h>
#include <kalot/vcl/controls/Controls.h>
#include <kalot/vcl/graphics/Graphics.h>

namespace kalot {

static_assert(LDBL_MANT_DIG == 64, "the shading needs extended reals with a 64-bit significand");

enum TKalotBevel : uint8_t { kbNone = 0, kbLowered = 1, kbRaised = 2 };

// Wider rings than any bitmap can hold are refused like widths below 1.
constexpr int MaxBevelWidth = vcl::MaxBitmapDimension;

const vcl::TEnumInfo& KalotBevelInfo();
const vcl::TEnumInfo& BorderStyleInfo();

// Which implementation builds the images: the fast path (the default) or the plain reference
// that follows the maths step by step. Both give the same pixels; the reference serves to
// check the fast path. The environment variable KALOT_REFERENCE=1 selects the reference at
// start-up.
enum class TImagePath : uint8_t { Fast, Reference };
TImagePath ImagePath();
void SetImagePath(TImagePath Path);

namespace shade {
struct TDomeColors;
}

// The smallest integer not below X, and the largest not above it.
int Ceil(long double X);
int Floor(long double X);
// Nearest integer, halves to the even neighbour.
int Round(long double X);

class TKalotButton : public vcl::TGraphicControl {
  KALOT_DECLARE_CLASS_INFO(TKalotButton)
public:
  explicit TKalotButton(vcl::TComponent* AOwner);
  ~TKalotButton() override;

  // Every setter of a property that changes the look rebuilds both images and repaints at
  // once; while the owning form loads it only stores the value, and a button without a window
  // to draw on (no parent yet) is painted when it is shown. An equal value does nothing,
  // except for ColorDark, ColorBright and Font, which always rebuild.

  bool AllowAllUp() const { return FAllowAllUp; }
  // In a group (GroupIndex not 0): whether the pressed member can be released by clicking it
  // again; the value spreads to every member of the group. No rebuild, no repaint.
  void SetAllowAllUp(bool Value);
  TKalotBevel BevelInner() const { return FBevelInner; }
  // The inner ring, drawn inside the outer one; kbNone draws none.
  void SetBevelInner(TKalotBevel Value);
  TKalotBevel BevelOuter() const { return FBevelOuter; }
  // The outer ring at the edge of the ellipse; kbNone draws none.
  void SetBevelOuter(TKalotBevel Value);
  int BevelWidth() const { return FBevelWidth; }
  // The width of each ring in pixels, 1 to MaxBevelWidth; other values are ignored and the
  // old width stays.
  void SetBevelWidth(int Value);
  vcl::TColor BorderColor() const { return FBorderColor; }
  // The colour of the border ellipse (drawn only with BorderStyle bsSingle).
  void SetBorderColor(vcl::TColor Value);
  vcl::TBorderStyle BorderStyle() const { return FBorderStyle; }
  // bsSingle draws a one-pixel border ellipse inside the rings; bsNone draws none.
  void SetBorderStyle(vcl::TBorderStyle Value);
  const std::string& Caption() const { return FCaption; }
  // The centred caption (UTF-8); compared exactly, so a change of letter case rebuilds.
  void SetCaption(const std::string& Value);
  vcl::TColor ColorBright() const { return FColorBright; }
  // The colour of the brightest point of the dome, taken by its low three bytes as they stand
  // (a system colour is not looked up); every assignment rebuilds.
  void SetColorBright(vcl::TColor Value);
  vcl::TColor ColorDark() const { return FColorDark; }
  // The colour of the unlit parts of the dome, taken like ColorBright; every assignment
  // rebuilds.
  void SetColorDark(vcl::TColor Value);
  // The caption's font. A setting changed on it (Font().SetColor(clRed)) acts like SetFont.
  vcl::TFont& Font() { return *FFont; }
  const vcl::TFont& Font() const { return *FFont; }
  // Copies the font's settings into the button's own font; every assignment rebuilds.
  void SetFont(const vcl::TFont& Value);
  int GroupIndex() const { return FGroupIndex; }
  // Not 0: the button is one of an exclusive set among the components of the same owner with
  // this index. Stored only: no member is pressed or released and AllowAllUp is not taken
  // over.
  void SetGroupIndex(int Value) { FGroupIndex = Value; }
  bool Pressed() const { return FPressed; }
  // Shows the pressed (hollow) or released image at once; builds nothing and touches no
  // other member of the group.
  void SetPressed(bool Value);

  vcl::TNotifyEvent OnClick;
  vcl::TNotifyEvent OnDblClick;

  // The two images as built or as read from a form.
  const vcl::TBitmap& ImageOut() const { return *FImageOut; }
  const vcl::TBitmap& ImageIn() const { return *FImageIn; }

  // For form designers and tools: builds both images from the current properties, as a
  // change of look does (nothing while loading or below 2 by 2 pixels).
  void BuildImages() { CreateImages(); }

  // A change of width or height rebuilds both images (a button below 2 by 2 pixels has
  // none); a move builds nothing. The repaint is left to the paint cycle. Sizes outside 0 to
  // vcl::MaxControlSize are refused with EInvalidOperation.
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  // Scales BevelWidth (at least 1) and the font's height with the bounds: at scale s the button
  // is the one of round(W s) by round(H s) pixels with those values, and builds its images for
  // them (at once, or when its form has been read).
  void ChangeScale(int M, int D) override;
  // Once its form is read: images that do not fit the button (none were stored, the stored
  // ones have another size, or the form was scaled while it was read) are built; fitting
  // stored images are kept as read.
  void Loaded() override;
  void DefineProperties(vcl::TFiler& Filer) override;

  void MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) override;
  void MouseMove(vcl::TShiftState Shift, int X, int Y) override;
  void MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) override;

protected:
  void Paint() override;

private:
  friend class TKalotButtonTestAccess;

  void UpdateColors();
  // Rebuilds both images and paints at once, after a change of look.
  void LookChanged();
  // Paints at once when the button has a window to draw on; otherwise the paint cycle paints
  // it once it is shown.
  void PaintIfShown();
  // Stores a changed look value and calls LookChanged; an equal value does nothing.
  template <class T>
  void SetLookValue(T& Field, const T& Value);
  void CreateImages();
  void CreateImagesReference();
  // Builds both images like CreateImagesReference; false (and nothing changed) for the rare
  // shapes it leaves to the reference.
  bool CreateImagesFast();
  shade::TDomeColors DomeColors() const;
  // The caption centred in the button's font over both domes; the border over both images.
  void DrawCaption(vcl::TCanvas& Released, vcl::TCanvas& Pressed);
  void DrawBorders(int RingCount);
  void DrawDome(vcl::TCanvas& Canvas, bool Hollow);
  void DrawDomeReference(vcl::TCanvas& Canvas, bool Hollow);
  void DrawDomeFast(vcl::TCanvas& Canvas, bool Hollow);
  void DrawBevelRing(vcl::TCanvas& Canvas, int X1, int Y1, int X2, int Y2, int RingWidth, bool Raised);
  void DrawBevelRingFast(vcl::TCanvas& Canvas, int X1, int Y1, int X2, int Y2, int RingWidth, bool Raised);
  // What a ring drawing did, for tests: the walk points stamped and every pixel write.
  struct TBevelTrace {
    std::vector<vcl::TPoint> WalkPoints;
    std::vector<std::pair<vcl::TPoint, vcl::TColor>> Writes;
  };
  void DrawBevelRing(vcl::TCanvas& Canvas, int X1, int Y1, int X2, int Y2, int RingWidth, bool Raised,
                     TBevelTrace* Trace);
  bool InEllipse(int X, int Y) const;
  // OnClick and the release rules of a tracked press released inside the ellipse; false when
  // OnClick freed the button.
  bool ReleaseInside();
  bool IsGroupMember(const vcl::TComponent* Component) const;

  void ReadImageOut(vcl::TStream& Stream);
  void ReadImageIn(vcl::TStream& Stream);
  void WriteImageOut(vcl::TStream& Stream);
  void WriteImageIn(vcl::TStream& Stream);

  std::unique_ptr<vcl::TFont> FFont;
  std::unique_ptr<vcl::TBitmap> FImageOut;
  std::unique_ptr<vcl::TBitmap> FImageIn;
  int FDarkR = 0, FDarkG = 0, FDarkB = 0;
  int FDeltaB = 0, FDeltaG = 0, FDeltaR = 0;
  vcl::TColor FColorDark = 0;
  vcl::TColor FColorBright = 0;
  bool FTracking = false;
  bool FWasPressed = false;
  bool FPressed = false;
  int FLastWidth = 0;
  int FLastHeight = 0;
  std::string FCaption;
  int FBevelWidth = 0;
  TKalotBevel FBevelOuter = kbNone;
  TKalotBevel FBevelInner = kbNone;
  bool FAllowAllUp = false;
  int FGroupIndex = 0;
  vcl::TBorderStyle FBorderStyle = vcl::bsNone;
  vcl::TColor FBorderColor = 0;
};

}  // namespace kalot
