#pragma once
// Controls: placement on a parent, the canvas of a control, the paint cycle and mouse routing.
#include <kalot/vcl/core/Cpp20.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <kalot/vcl/core/Classes.h>
#include <kalot/vcl/controls/Accessibility.h>
#include <kalot/vcl/core/UITypes.h>
#include <kalot/vcl/graphics/Graphics.h>

namespace vcl {

class TWinControl;

enum TAlign : uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient };

// The edges of its parent a control keeps its distance to when the parent is resized: with
// both akLeft and akRight it stretches, with neither it keeps its place relative to the centre.
enum TAnchorKind : uint8_t { akLeft, akTop, akRight, akBottom };
using TAnchors = uint8_t;  // bit (1 << TAnchorKind)
constexpr TAnchors AnchorSet(TAnchorKind Kind) { return TAnchors(1u << Kind); }
constexpr TAnchors DefaultAnchors = AnchorSet(akLeft) | AnchorSet(akTop);

using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
// Handled starts false; a handler that sets it keeps the turn from the control's parents.
using TMouseWheelEvent =
    std::function<void(TObject* Sender, TShiftState Shift, int WheelDelta, TPoint MousePos, bool& Handled)>;
// Key events: setting Key to 0 keeps the key (or character) from whoever would get it next.
using TKeyEvent = std::function<void(TObject* Sender, TKey& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char32_t& Key)>;

// Which way a control's text reads and the side it lines up at, as the classic values mean it:
// bdLeftToRight reads left to right; bdRightToLeft reads right to left and mirrors the
// alignment (left justified lines up at the right); bdRightToLeftNoAlign and
// bdRightToLeftReadingOnly read right to left and keep it. A control that was given none
// takes each paragraph's direction from its first strong character and mirrors the alignment
// of a right-to-left one.
enum TBiDiMode : uint8_t { bdLeftToRight, bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly };
const TEnumInfo& BiDiModeInfo();

const TEnumInfo& AlignInfo();
const TEnumInfo& AnchorsInfo();
const TIdentMap& CursorIdentMap();

// The positions and sizes a control accepts; others raise EInvalidOperation naming the control.
// Within them no sum of a position and a size overflows, and a control is never larger than a
// bitmap can be (its images and its window's surface are bitmaps of its size).
constexpr int MaxControlPosition = 1 << 24;  // Left and Top within +- this
constexpr int MaxControlSize = MaxBitmapDimension;  // Width and Height from 0 to this
// A window's surface (the client area of a form) is at most this wide and high.
constexpr int MaxWindowSize = 8192;

class TControl;
class TControlCanvas;

// Calls an event handler through a copy of it, so that the handler may free the object that
// holds the event (a control freed in its own OnClick) without destroying the running handler.
template <class TEvent, class... TArgs>
void FireEvent(const TEvent& Event, TArgs&&... Args) {
  if (!Event) return;
  const TEvent Handler = Event;
  Handler(std::forward<TArgs>(Args)...);
}

// The smallest and largest size a control may take; 0 for no limit.
class TSizeConstraints : public TPersistent {
  KALOT_DECLARE_CLASS_INFO(TSizeConstraints)
public:
  int MinWidth() const { return FMinWidth; }
  void SetMinWidth(int Value) { SetLimit(FMinWidth, Value); }
  int MinHeight() const { return FMinHeight; }
  void SetMinHeight(int Value) { SetLimit(FMinHeight, Value); }
  int MaxWidth() const { return FMaxWidth; }
  void SetMaxWidth(int Value) { SetLimit(FMaxWidth, Value); }
  int MaxHeight() const { return FMaxHeight; }
  void SetMaxHeight(int Value) { SetLimit(FMaxHeight, Value); }
  void Assign(const TPersistent& Source) override;
  // Width and Height brought within the limits.
  int ConstrainWidth(int Width) const { return Constrain(Width, FMinWidth, FMaxWidth); }
  int ConstrainHeight(int Height) const { return Constrain(Height, FMinHeight, FMaxHeight); }
  // The limits scaled by M / D, as the control's size is.
  void Scale(int M, int D);
  // Called after a change of a limit, so that the control takes it.
  TNotifyEvent OnChange;

private:
  static int Constrain(int Size, int Min, int Max);
  void SetLimit(int& Field, int Value);
  int FMinWidth = 0, FMinHeight = 0, FMaxWidth = 0, FMaxHeight = 0;
};

// Tells whether a control still exists after code that may have freed it has run, such as an
// event handler: a handler may free the control that called it, or the form that owns it.
// A guard made without a control is never alive.
class TLivenessGuard {
public:
  TLivenessGuard() = default;
  explicit TLivenessGuard(const TControl& Control);
  bool Alive() const { return !FToken.expired(); }

private:
  std::weak_ptr<const void> FToken;
};

class TControl : public TComponent {
  KALOT_DECLARE_CLASS_INFO(TControl)
public:
  explicit TControl(TComponent* AOwner);
  ~TControl() override;

  TWinControl* Parent() const { return FParent; }
  virtual void SetParent(TWinControl* Value);
  TComponent* GetParentComponent() const override;
  // A parent that is not a windowed control is ignored.
  void SetParentComponent(TComponent* Value) override;

  int Left() const { return FLeft; }
  int Top() const { return FTop; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  void SetLeft(int Value) { SetBounds(Value, FTop, FWidth, FHeight); }
  void SetTop(int Value) { SetBounds(FLeft, Value, FWidth, FHeight); }
  void SetWidth(int Value) { SetBounds(FLeft, FTop, Value, FHeight); }
  void SetHeight(int Value) { SetBounds(FLeft, FTop, FWidth, Value); }
  // Moves and resizes the control and invalidates the areas concerned.
  virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
  TRect BoundsRect() const { return Bounds(FLeft, FTop, FWidth, FHeight); }
  TRect ClientRect() const { return {0, 0, FWidth, FHeight}; }
  // Scales the control by M / D for a screen of another density (MulDiv, halves away from
  // zero): its position and size here; its font and its own measures in the controls that
  // have them, and the children of a windowed control. Forms call it on every control.
  virtual void ChangeScale(int M, int D);
  // Whether the control's measures are still those the program gave it, in the design's
  // units: true until it is first scaled (ChangeScale), when its form is or after.
  bool InDesignUnits() const { return FInDesignUnits; }
  // Moves and resizes the control by measures in the design's units (96 dpi): scaled to its
  // form's density when the form has been scaled, as they are otherwise. For code that places
  // a control after its form is shown.
  void SetDesignBounds(int ALeft, int ATop, int AWidth, int AHeight);

  bool Enabled() const { return FEnabled; }
  virtual void SetEnabled(bool Value);
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  TAlign Align() const { return FAlign; }
  void SetAlign(TAlign Value);
  // The edges of the parent the control follows when the parent is resized (not while the form
  // scales or loads).
  TAnchors Anchors() const { return FAnchors; }
  void SetAnchors(TAnchors Value) { FAnchors = Value; }
  // Limits of the control's size, applied by SetBounds.
  TSizeConstraints& Constraints() { return *FConstraints; }
  const TSizeConstraints& Constraints() const { return *FConstraints; }
  // The direction of the control's text (see TBiDiMode): the control's own mode once set;
  // until then, with ParentBiDiMode, the mode its parent follows; with neither, bdLeftToRight
  // with no mode in force, the direction of the text itself. BiDiModeSet says whether the
  // control has a mode of its own.
  TBiDiMode BiDiMode() const;
  void SetBiDiMode(TBiDiMode Value);
  bool BiDiModeSet() const { return FBiDiModeSet; }
  // Stored rule of BiDiMode: only a mode that was set is stored.
  static bool IsBiDiModeStored(const TPersistent& Control);
  // Whether a control without a mode of its own follows its parent's (true by default, stored
  // only when false). A control with its own mode keeps it either way.
  bool ParentBiDiMode() const { return FParentBiDiMode; }
  void SetParentBiDiMode(bool Value);
  // The direction the control's lines are laid out in.
  text::TTextDirection TextDirection() const;
  // Whether text whose paragraph reads right to left (or not) lines up at the right where it
  // is left justified.
  bool AlignsRight(bool RightToLeftText) const;
  // The pointer's shape over the control; crDefault shows the parent's.
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor Value) { FCursor = Value; }
  const std::string& Hint() const { return FHint; }
  void SetHint(const std::string& Value) { FHint = Value; }
  // With ParentShowHint the parent's ShowHint, else the control's own.
  bool ShowHint() const;
  void SetShowHint(bool Value);
  bool ParentShowHint() const { return FParentShowHint; }
  void SetParentShowHint(bool Value);
  // Stored rule of ShowHint: a control that follows its parent stores nothing of it; one that
  // does not stores its value even when False (ShowHint has no default), since reading
  // ParentShowHint = False starts from the parent's value.
  static bool IsShowHintStored(const TPersistent& Control);
  // The context menu; kept for the form streaming (this library shows no menus).
  TComponent* PopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(TComponent* Value) { FPopupMenu = Value; }

  // Marks the control's area for the next paint cycle of its window.
  void Invalidate();
  // The canvas that draws on the parent's surface within the control's rectangle; raises
  // EInvalidOperation when the control has no parent window.
  TCanvas& Canvas() { return *FCanvas; }
  // The control's top-left corner on the surface of its window (kept within +-2^30, so that
  // adding a control's size to it never overflows however deep the nesting).
  TPoint SurfaceOrigin() const;
  // Puts what was painted directly on the window's surface on the screen now; called before
  // anything that may block, such as an event handler.
  void ShowPainted();

  // Keyboard input, delivered by the form (Forms.h) to its focused control; the base fires the
  // matching event. KeyPress gets each typed character, and the control characters of
  // Backspace (8), Return (13), Escape (27) and Ctrl with a letter (1 to 26).
  virtual void KeyDown(TKey& Key, TShiftState Shift);
  virtual void KeyPress(char32_t& Key);
  virtual void KeyUp(TKey& Key, TShiftState Shift);
  // An input method's composition while the focus is here (Text empty when it ends), with its
  // cursor at byte Cursor of Text; what it commits comes as typed text. Ignored by default.
  virtual void ImeComposition(const std::string& /*Text*/, int /*Cursor*/) {}
  // An input method deletes Before bytes of text before the caret and After bytes after it
  // (around the selection, which stays). Ignored by default.
  virtual void ImeDeleteSurrounding(int /*Before*/, int /*After*/) {}
  TKeyEvent OnKeyDown;
  TKeyPressEvent OnKeyPress;
  TKeyEvent OnKeyUp;
  // Focus: one control of a window has it and gets the keys. A control takes it only when it
  // says so (AcceptsFocus): every windowed control does, a graphic control that handles keys
  // itself may.
  int TabOrder() const { return FTabOrder; }
  void SetTabOrder(int Value) { FTabOrder = Value; }
  bool TabStop() const { return FTabStop; }
  void SetTabStop(bool Value) { FTabStop = Value; }
  bool Focused() const;
  // Whether the control can take the focus at all; the base: only a windowed control.
  virtual bool AcceptsFocus() const { return IsWindowed(); }
  // Accepts the focus, visible and enabled, with every parent, inside a window.
  virtual bool CanFocus() const;
  // Raises EInvalidOperation naming the control when it cannot take the focus.
  void SetFocus();
  // Whether the control takes this key itself rather than leaving it to the form, which
  // moves the focus on Tab and gives Return and Escape to the default and cancel buttons.
  virtual bool WantsKey(TKey /*Key*/, TShiftState /*Shift*/) const { return false; }
  // Return or Escape that the focused control left to its form, offered to every control of
  // the form until one takes it.
  virtual bool DialogKey(TKey /*Key*/, TShiftState /*Shift*/) { return false; }
  // Whether the focus cue is to be drawn on the focused control of this control's window: only
  // once a key that moves the focus or works a focused control was used in that window (Tab,
  // an arrow, Alt, Space or Return), so that mouse users and typists see no cue.
  bool FocusCuesShown() const;

  // Mouse input, X and Y relative to the control; the base fires the matching event, and a
  // left press and release inside the control make a click (Clicked).
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void MouseMove(TShiftState Shift, int X, int Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;
  // The mouse wheel turned over the control: WheelDelta is 120 a notch, positive away from the
  // user; MousePos is the pointer's place relative to the control. The base fires OnMouseWheel
  // and says whether it was handled; if not, the control's parent has it next.
  virtual bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos);
  TMouseWheelEvent OnMouseWheel;

  // The window whose surface this control draws on (the outermost parent), or nullptr.
  TWinControl* TopWindow() const;

  // What the control tells assistive technology (Accessibility.h). The base gives the name
  // (AccessibleName, else the Hint), the description and the states of visibility and input;
  // each control adds its role, caption, states, actions and text.
  virtual void Describe(TAccessibleInfo& Info) const;
  // Whether a point (client coordinates) lies on what the control shows: its rectangle, unless
  // the control has a shape of its own.
  virtual bool ContainsPoint(int X, int Y) const { return ClientRect().Contains(X, Y); }
  // Runs action Index of those Describe lists, as the user would; false when there is none.
  virtual bool DoAccessibleAction(int /*Index*/) { return false; }
  // Where the text Describe gives is drawn, for controls that know it from their layout: the
  // box of character Index (client coordinates; empty where it is not known), and the index of
  // the character at a client point (-1 where there is none).
  virtual TRect CharacterExtents(int /*Index*/) const { return {}; }
  virtual int OffsetAtPoint(int /*X*/, int /*Y*/) const { return -1; }
  // Text that assistive technology may edit (an edit's): whether the control has it, its
  // selection (characters Start to End, the caret at End), and the changes, made as the user
  // would make them (false where the control refuses one: no such text, or read-only).
  virtual bool HasEditableText() const { return false; }
  virtual std::pair<int, int> TextSelection() const { return {0, 0}; }
  virtual bool SelectText(int /*Start*/, int /*End*/) { return false; }
  virtual bool ReplaceText(int /*Start*/, int /*End*/, const std::string& /*Text*/) { return false; }
  virtual bool DoTextCommand(TTextCommand /*Command*/) { return false; }
  // A name and a description for assistive technology, where the caption and the hint do not
  // say what the control is (a button showing a picture, say). Empty by default.
  const std::string& AccessibleName() const { return FAccessibleName; }
  void SetAccessibleName(const std::string& Value);
  const std::string& AccessibleDescription() const { return FAccessibleDescription; }
  void SetAccessibleDescription(const std::string& Value) { FAccessibleDescription = Value; }

protected:
  friend class TWinControl;
  friend class TForm;
  // Draws the control; called by the paint cycle.
  virtual void Paint() {}
  virtual bool IsWindowed() const { return false; }
  // Whether a form stores Width and Height (a window stores its client size instead).
  virtual bool IsSizeStored() const { return true; }
  // Lets the parent realign its aligned children, when this control is one of them.
  void RealignInParent();
  // The setter of a property that shows: nothing when Field holds Value already, else Field
  // takes it and the control is invalidated.
  template <class T>
  void SetAndInvalidate(T& Field, const T& Value) {
    if (Value == Field) return;
    Field = Value;
    Invalidate();
  }
  // For Describe: the name is Caption unless AccessibleName is set.
  void DescribeCaption(TAccessibleInfo& Info, const std::string& Caption) const;
  // A left press and release inside the control; the controls with an OnClick fire it.
  virtual void Clicked() {}
  // The font the control draws with when it is its own (not its parent's), which scales with
  // the control; null for a control without one.
  virtual TFont* OwnFont() { return nullptr; }
  // Scales OwnFont's height by M / D.
  void ScaleFont(int M, int D);
  // The parent's font changed; a control that draws with it takes the change.
  virtual void ParentFontChanged() {}
  // The direction of the control's text changed; the base repaints the control.
  virtual void BiDiModeChanged() { Invalidate(); }
  // The focus arrived, or went to another control; the base repaints the control.
  virtual void DoEnter() { Invalidate(); }
  virtual void DoExit() { Invalidate(); }

private:
  friend class TLivenessGuard;

  // The mode in force here: the control's own, else through ParentBiDiMode the nearest
  // parent's; none when there is neither.
  std::optional<TBiDiMode> ModeInForce() const;
  // When the mode in force is no longer Before: BiDiModeChanged here and in every child that
  // follows this control's mode, down the tree.
  void BiDiModeMoved(std::optional<TBiDiMode> Before);

  TWinControl* FParent = nullptr;
  int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  bool FEnabled = true, FVisible = true, FShowHint = false, FParentShowHint = true;
  bool FInDesignUnits = true;
  bool FClickPending = false;  // a left press on the control awaits its release
  TAlign FAlign = alNone;
  TAnchors FAnchors = DefaultAnchors;
  TBiDiMode FBiDiMode = bdLeftToRight;
  bool FBiDiModeSet = false;
  bool FParentBiDiMode = true;
  std::unique_ptr<TSizeConstraints> FConstraints;
  TCursor FCursor = crDefault;
  std::string FHint;
  std::string FAccessibleName, FAccessibleDescription;
  TComponent* FPopupMenu = nullptr;
  int FTabOrder = -1;
  bool FTabStop = false;
  std::unique_ptr<TCanvas> FCanvas;
  std::shared_ptr<const int> FLivenessToken = std::make_shared<const int>(0);
};

// A control without a window of its own that paints on its parent.
class TGraphicControl : public TControl {
  KALOT_DECLARE_CLASS_INFO(TGraphicControl)
public:
  explicit TGraphicControl(TComponent* AOwner);
};

// A control that holds other controls. One without a parent is a window: it owns the pixel
// surface of its client area, keeps the area that needs repainting and routes mouse input.
class TWinControl : public TControl {
  KALOT_DECLARE_CLASS_INFO(TWinControl)
public:
  explicit TWinControl(TComponent* AOwner);
  ~TWinControl() override;

  // Children in z-order, the lowest first: graphic controls, then windowed ones.
  const std::vector<TControl*>& Controls() const { return FControls; }
  int ControlCount() const { return int(FControls.size()); }

  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  void SetParent(TWinControl* Value) override;
  // The children first, then the font (unless it is the parent's), then the bounds.
  void ChangeScale(int M, int D) override;

  // The font of the control's text. A change repaints the control and clears ParentFont;
  // with ParentFont the control follows its parent's font.
  TFont& Font() { return *FFont; }
  const TFont& Font() const { return *FFont; }
  void SetFont(const TFont& Value) { FFont->Assign(Value); }
  bool ParentFont() const { return FParentFont; }
  // Stored rule of Font: a control that takes its parent's font stores nothing of it.
  static bool IsFontStored(const TPersistent& Control);
  void SetParentFont(bool Value);
  // The client size the designer laid the children out in, as the designer stored it (a
  // list of integers, width and height): kept for the form streaming, without effect here.
  // Windowed classes publish it last of their properties, where designers store it.
  const std::vector<int>& DesignSize() const { return FDesignSize; }
  void SetDesignSize(const std::vector<int>& Value) { FDesignSize = Value; }
  static TPropInfo DesignSizeProperty();

  // The window's surface (only for a control without a parent), of the control's size. It is
  // sized when first used after a change of size, so that the sizes a form passes through while
  // it loads and scales cost nothing.
  TSurface& Surface();
  // The area of the surface drawn on since the window last put it on the screen.
  TRect ChangedRect() const { return FChangedRect; }
  // Adds a rectangle (surface coordinates) to the area of the next paint cycle.
  void InvalidateRect(const TRect& R);
  TRect UpdateRect() const { return FUpdateRect; }
  // Runs the paint cycle for the invalidated area now, if there is one.
  void Update();
  // Invalidates the whole window and paints it.
  void Repaint();

  // The control of this window that has the focus (only for a control without a parent).
  TControl* FocusedControl() const { return FFocused; }

  // Mouse input for a window, in client coordinates: finds the target control, keeps the
  // capture of a left press and delivers the event relative to the target.
  void DispatchMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  void DispatchMouseMove(TShiftState Shift, int X, int Y);
  void DispatchMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
  // The wheel goes to the control the pointer is over (or the capture control), then to its
  // parents in turn until one handles it.
  void DispatchMouseWheel(TShiftState Shift, int WheelDelta, int X, int Y);
  TControl* CaptureControl() const { return FCapture; }
  // The topmost visible control under a client point, or this control. A disabled control
  // lets the point fall to its parent unless AllowDisabled.
  TControl* ControlAtPos(int X, int Y, bool AllowDisabled = false);

  // Clip of the running paint cycle in surface coordinates (the whole surface otherwise).
  TRect PaintClip() const;

protected:
  friend class TControl;
  friend class TControlCanvas;
  friend class TForm;
  bool IsWindowed() const override { return true; }
  // Paints the face; the base fills the client area with Color.
  void Paint() override;
  // Paints this control's face and its children that meet the window's paint clip.
  void PaintControls();
  void InsertControl(TControl* Control);
  void RemoveControl(TControl* Control);
  // ChangeScale on every child; meanwhile the children keep their anchors' distances.
  void ScaleControls(int M, int D);
  TFont* OwnFont() override { return FParentFont ? nullptr : FFont.get(); }
  virtual void AlignControls();
  // The children anchored to the right or bottom edge, or to neither edge of a direction, follow
  // a change of this control's size from OldWidth by OldHeight.
  void AnchorControls(int OldWidth, int OldHeight);
  // The pointer moved over a control whose shape is Cursor (the window's: the top window is
  // told); the base does nothing.
  virtual void PointerShape(TCursor /*Cursor*/) {}
  // Marks the control as scaling while it lives: its size changes then without moving
  // anchored children, which scale themselves.
  class TScaling {
  public:
    explicit TScaling(TWinControl& Control) : FControl(Control), FWas(Control.FScaling) { Control.FScaling = true; }
    ~TScaling() { FControl.FScaling = FWas; }
    TScaling(const TScaling&) = delete;
    TScaling& operator=(const TScaling&) = delete;

  private:
    TWinControl& FControl;
    bool FWas;
  };
  // The ratio of this window's density to its design's, when it has been scaled to another;
  // false otherwise (the base: never).
  virtual bool DesignScale(int& /*M*/, int& /*D*/) const { return false; }
  // A control was put on this window or on a control inside it (only the top window is
  // told); the base does nothing.
  virtual void ControlInserted(TControl& /*Control*/) {}
  // Puts the changed area of the surface on the screen as it is; a window that shows it
  // clears ChangedRect.
  virtual void PresentChangedRect() {}
  void ClearChangedRect() { FChangedRect = {}; }
  // The keyboard was used in this window: focus cues are drawn from now on.
  void ShowFocusCues();

private:
  void FontChanged();
  void TakeParentFont();

  std::vector<TControl*> FControls;
  TColor FColor = clBtnFace;
  std::unique_ptr<TFont> FFont;
  bool FParentFont = true;
  std::vector<int> FDesignSize;
  bool FTakingParentFont = false;
  bool FScaling = false;
  // The surface's area: the control's size, whether or not the surface has been sized to it.
  TRect SurfaceRect() const;
  TSurface FSurface;
  TRect FUpdateRect;
  TRect FPaintClip;
  bool FPainting = false;
  TRect FChangedRect;
  TControl* FCapture = nullptr;
  TControl* FFocused = nullptr;
  bool FFocusCuesShown = false;
};

inline const TClassRegistration<TWinControl> WinControlClassRegistration;

}  // namespace vcl
