#pragma once
// TKalotButton: a push button drawn as a shaded dome lit from the upper left, framed by up to
// two bevel rings and a border, with a centred caption. Both images (released and pressed)
// are built once per change of look or size, kept, stored with the form, and painted through
// an elliptical mask so that the corners show what lies beneath.
#include <memory>
#include <string>

#include <kalot/images/Look.h>
#include <kalot/vcl/core/Classes.h>
#include <kalot/vcl/controls/Controls.h>
#include <kalot/vcl/graphics/Graphics.h>

namespace kalot {

const vcl::TEnumInfo& KalotBevelInfo();
const vcl::TEnumInfo& BorderStyleInfo();

class TKalotButton : public vcl::TGraphicControl {
  KALOT_DECLARE_CLASS_INFO(TKalotButton)
public:
  explicit TKalotButton(vcl::TComponent* AOwner);
  ~TKalotButton() override;

  bool AllowAllUp() const { return FAllowAllUp; }
  void SetAllowAllUp(bool Value);
  TKalotBevel BevelInner() const { return FBevelInner; }
  void SetBevelInner(TKalotBevel Value);
  TKalotBevel BevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(TKalotBevel Value);
  int BevelWidth() const { return FBevelWidth; }
  void SetBevelWidth(int Value);
  vcl::TColor BorderColor() const { return FBorderColor; }
  void SetBorderColor(vcl::TColor Value);
  vcl::TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(vcl::TBorderStyle Value);
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& Value);
  vcl::TColor ColorBright() const { return FColorBright; }
  void SetColorBright(vcl::TColor Value);
  vcl::TColor ColorDark() const { return FColorDark; }
  void SetColorDark(vcl::TColor Value);
  vcl::TFont& Font() { return *FFont; }
  const vcl::TFont& Font() const { return *FFont; }
  void SetFont(const vcl::TFont& Value);
  int GroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(int Value) { FGroupIndex = Value; }
  bool Pressed() const { return FPressed; }
  void SetPressed(bool Value);

  vcl::TNotifyEvent OnClick;
  vcl::TNotifyEvent OnDblClick;

  // The two images as built or as read from a form.
  const vcl::TBitmap& ImageOut() const { return *FImageOut; }
  const vcl::TBitmap& ImageIn() const { return *FImageIn; }

  // The values that make the pictures, and all of them set at once (the size through the
  // bounds, an invalid bevel width ignored as its setter does) with one rebuild.
  TKalotLook Look() const;
  void SetLook(const TKalotLook& Value);

  // For form designers and tools: builds both images from the current properties, as a
  // change of look does (nothing while loading or below 2 by 2 pixels).
  void BuildImages() { CreateImages(); }

  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  void DefineProperties(vcl::TFiler& Filer) override;

  void MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) override;
  void MouseMove(vcl::TShiftState Shift, int X, int Y) override;
  void MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) override;

protected:
  void Paint() override;
  // Whether a point of the control lies on the dome, within the rings.
  bool InEllipse(int X, int Y) const;

  std::unique_ptr<vcl::TFont> FFont;
  std::unique_ptr<vcl::TBitmap> FImageOut;
  std::unique_ptr<vcl::TBitmap> FImageIn;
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

private:
  // Rebuilds both images and paints at once, after a change of look.
  void LookChanged();
  // Stores a changed look value and calls LookChanged; an equal value does nothing.
  template <class T>
  void SetLookValue(T& Field, const T& Value);
  void CreateImages();
  // OnClick and the release rules of a tracked press released inside the ellipse; false when
  // OnClick freed the button.
  bool ReleaseInside();
  bool IsGroupMember(const vcl::TComponent* Component) const;

  void ReadImageOut(vcl::TStream& Stream);
  void ReadImageIn(vcl::TStream& Stream);
  void WriteImageOut(vcl::TStream& Stream);
  void WriteImageIn(vcl::TStream& Stream);
};

}  // namespace kalot
