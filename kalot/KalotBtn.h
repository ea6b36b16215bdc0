#pragma once
// TKalotButton: a push button drawn as a shaded dome lit from the upper left, framed by up to
// two bevel rings and a border, with a centred caption. Both images (released and pressed)
// are built once per change of look or size, kept, stored with the form, and painted through
// an elliptical mask so that the corners show what lies beneath.
#include <kalot/vcl/core/Cpp20.h>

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
  // The centred caption (UTF-8); compared exactly, so a change of letter case rebuilds. It
  // reads in the direction BiDiMode gives (TControl), a change of which rebuilds; unset, in
  // that of its first strong character. The mode is stored only when set.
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
  // A disabled button (Enabled false) ignores the mouse but looks like an enabled one, as
  // the keypad's "*" and "#" keys do. With ShowDisabled it shows that it is disabled: every
  // other pixel of the dome is grey (clBtnShadow), like a veil. Off by default, and not stored
  // while off, so that forms and their pictures stay as they were.
  bool ShowDisabled() const { return FShowDisabled; }
  void SetShowDisabled(bool Value);

  vcl::TNotifyEvent OnClick;
  vcl::TNotifyEvent OnDblClick;

  // The two images as built or as read from a form.
  const vcl::TBitmap& ImageOut() const { return *FImageOut; }
  const vcl::TBitmap& ImageIn() const { return *FImageIn; }

  // The values that make the pictures, and all of them set at once (the size through the
  // bounds, an invalid bevel width ignored as its setter does) with one rebuild. The caption's
  // direction is the one BiDiMode gives; a look that names one sets BiDiMode to a mode that
  // reads that way (keeping a right-to-left mode that does), an automatic one leaves it.
  TKalotLook Look() const;
  void SetLook(const TKalotLook& Value);

  // For form designers and tools: builds both images from the current properties, as a
  // change of look does (nothing while loading or below 2 by 2 pixels).
  void RebuildImages() { CreateImages(); }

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

  // The keyboard, for a focused button (it takes the focus by Tab with TabStop, which is on
  // by default): Space or Return held presses it as a held mouse button does, and its
  // release clicks it (OnClick, then the group's rules); the arrow keys move the focus to
  // the previous or next member of its group and click that one, as among radio buttons.
  // The focus is shown by dots inside the dome once the keyboard was used in the window.
  void KeyDown(vcl::TKey& Key, vcl::TShiftState Shift) override;
  void KeyUp(vcl::TKey& Key, vcl::TShiftState Shift) override;
  bool WantsKey(vcl::TKey Key, vcl::TShiftState Shift) const override;
  bool AcceptsFocus() const override { return true; }

  // A push button, or with a GroupIndex a toggle button checked while pressed, named by its
  // caption or else its hint. Its one action is a click at the centre, as with the mouse.
  void Describe(vcl::TAccessibleInfo& Info) const override;
  bool DoAccessibleAction(int Index) override;
  // The dome within the rings (InEllipse).
  bool ContainsPoint(int X, int Y) const override { return InEllipse(X, Y); }

protected:
  void Paint() override;
  // Leaving with a key held gives up the press, as a mouse press released outside does.
  void DoExit() override;
  // The caption reads another way (BiDiMode): both images are rebuilt.
  void BiDiModeChanged() override;

  std::unique_ptr<vcl::TBitmap> FImageOut;
  std::unique_ptr<vcl::TBitmap> FImageIn;

private:
  // Whether a point of the control lies on the dome, within the rings.
  bool InEllipse(int X, int Y) const;
  // Rebuilds both images and paints at once, after a change of look.
  void LookChanged();
  // Paints at once when the button has a window to draw on; otherwise the paint cycle paints
  // it once it is shown.
  void PaintIfShown();
  // Stores a changed look value and calls LookChanged; an equal value does nothing.
  template <class T>
  void SetLookValue(T& Field, const T& Value);
  void CreateImages();
  // OnClick and the release rules of a tracked press released inside the ellipse; false when
  // OnClick freed the button.
  bool ReleaseInside();
  // Starts a press (with the mouse or a key): pressed, remembering the state before.
  void BeginPress();
  // The member of the group before (or after) this one that can take the focus, or null.
  TKalotButton* GroupNeighbour(bool GoForward) const;
  // Draws the focus cue on the composed picture when the button shows one.
  void PaintFocusCue(vcl::TCanvas& C) const;
  bool IsGroupMember(const vcl::TComponent* Component) const;

  void ReadImageOut(vcl::TStream& Stream);
  void ReadImageIn(vcl::TStream& Stream);
  void WriteImageOut(vcl::TStream& Stream);
  void WriteImageIn(vcl::TStream& Stream);

  std::unique_ptr<vcl::TFont> FFont;
  vcl::TColor FColorDark = 0;
  vcl::TColor FColorBright = 0;
  bool FPressed = false;
  std::string FCaption;
  int FBevelWidth = 0;
  TKalotBevel FBevelOuter = kbNone;
  TKalotBevel FBevelInner = kbNone;
  bool FAllowAllUp = false;
  int FGroupIndex = 0;
  vcl::TBorderStyle FBorderStyle = vcl::bsNone;
  vcl::TColor FBorderColor = 0;
  bool FTracking = false;  // a press with the mouse is being followed
  bool FWasPressed = false;  // Pressed when the tracked press began
  vcl::TKey FKeyHeld = 0;  // the key that holds the button pressed, or 0
  int FFocusLineWidth = 1;  // the size of the focus cue's dots, scaled with the button
  int FLastWidth = 0;  // the size the images were last built or loaded at
  int FLastHeight = 0;
  bool FShowDisabled = false;
  bool FSettingLook = false;  // SetLook is at work and rebuilds once at its end
};

inline const vcl::TClassRegistration<TKalotButton> KalotButtonClassRegistration;

}  // namespace kalot
