/*
 * Keeps the control tree: each TControl has a TWinControl parent, and the parentless root is the
 * top window that owns the drawing surface, the update rect and the mouse capture and focus.
 * Bounds changes pass through size constraints, then through anchoring and alignment in the
 * parent, and invalidate the control's old and new areas in top-window coordinates. Update paints
 * the pending rect by walking the tree, and TControlCanvas binds each control's drawing to the top
 * window's surface, clipped by its ancestors. The right-to-left mode and the font can follow the
 * parent, and mouse events go to the capture control or to the topmost control under the pointer.
 */
#include <kalot/vcl/controls/Controls.h>

#include <algorithm>

namespace vcl {

const TEnumInfo& AlignInfo() {
  static const TEnumInfo Info{{"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient"}};
  return Info;
}

const TEnumInfo& AnchorsInfo() {
  static const TEnumInfo Info{{"akLeft", "akTop", "akRight", "akBottom"}};
  return Info;
}

namespace {

struct TCursorName {
  TCursor Value;
  const char* Name;
};

// Scanned linearly in both directions by CursorIdentMap; an entry must be added here for a cursor
// to stream by name.
constexpr TCursorName CursorNames[] = {
    {crDefault, "crDefault"},     {crNone, "crNone"},           {crArrow, "crArrow"},
    {crCross, "crCross"},         {crIBeam, "crIBeam"},         {crSizeNESW, "crSizeNESW"},
    {crSizeNS, "crSizeNS"},       {crSizeNWSE, "crSizeNWSE"},   {crSizeWE, "crSizeWE"},
    {crUpArrow, "crUpArrow"},     {crHourGlass, "crHourGlass"}, {crDrag, "crDrag"},
    {crNoDrop, "crNoDrop"},       {crHSplit, "crHSplit"},       {crVSplit, "crVSplit"},
    {crMultiDrag, "crMultiDrag"}, {crSQLWait, "crSQLWait"},     {crNo, "crNo"},
    {crAppStart, "crAppStart"},   {crHelp, "crHelp"},           {crHandPoint, "crHandPoint"},
    {crSizeAll, "crSizeAll"},
};

}  // namespace

// Maps a cursor value to its name and a name to its value, the name matched through SameText; an
// unknown value or name gives nullopt.
const TIdentMap& CursorIdentMap() {
  static const TIdentMap Map{[](int64_t V) -> std::optional<std::string> {
                               for (const TCursorName& C : CursorNames)
                                 if (C.Value == V) return std::string(C.Name);
                               return std::nullopt;
                             },
                             [](std::string_view N) -> std::optional<int64_t> {
                               for (const TCursorName& C : CursorNames)
                                 if (SameText(C.Name, N)) return C.Value;
                               return std::nullopt;
                             }};
  return Map;
}

// ---- The canvas of a control ---------------------------------------------------------------

class TControlCanvas : public TCanvas {
public:
  explicit TControlCanvas(TControl& Control) : FControl(Control) {}

protected:
  // Throws when the control has no top window. The clip starts as the control's bounds in surface
  // coordinates and is cut by each ancestor's bounds and by the paint clip; e.g. a 50 by 20
  // control at (10,10) in a 40 by 40 parent at the origin clips to (10,10)-(40,30). The clip joins
  // FChangedRect so that ShowPainted later presents it.
  TBinding Bind() override {
    TWinControl* Window = FControl.TopWindow();
    if (!Window) throw EInvalidOperation("Control '" + FControl.Name() + "' has no parent window");
    const TPoint Origin = FControl.SurfaceOrigin();
    TRect Clip = Bounds(Origin.X, Origin.Y, FControl.Width(), FControl.Height());
    // Each parent cuts the control at the parent's client area.
    for (TControl* C = FControl.Parent(); C; C = C->Parent()) {
      const TPoint P = C->SurfaceOrigin();
      Clip = Clip.Intersect(Bounds(P.X, P.Y, C->Width(), C->Height()));
    }
    Clip = Clip.Intersect(Window->PaintClip());
    Window->FChangedRect = Window->FChangedRect.Union(Clip);
    return {&Window->Surface(), Origin, Clip};
  }

private:
  TControl& FControl;
};

namespace {

// Whether C is Container or lies inside it.
bool IsWithin(const TControl* C, const TControl* Container) {
  for (; C; C = C->Parent())
    if (C == Container) return true;
  return false;
}

// Names the control in exception messages, falling back to its class name when it has none.
std::string ControlTitle(const TControl& C) {
  return C.Name().empty() ? "A " + C.ClassName() : "Control '" + C.Name() + "'";
}

}  // namespace

// Takes the control's liveness token so that callers can ask Alive() after running a handler that
// may have freed the control.
TLivenessGuard::TLivenessGuard(const TControl& Control) : FToken(Control.FLivenessToken) {}

// ---- TSizeConstraints ----------------------------------------------------------------------

const TClassInfo& TSizeConstraints::StaticClassInfo() {
  using namespace vcl::props;
  using C = TSizeConstraints;
  static const TClassInfo Info{"TSizeConstraints",
                               &TPersistent::StaticClassInfo(),
                               {Integer<C>("MaxHeight", &C::MaxHeight, &C::SetMaxHeight, 0),
                                Integer<C>("MaxWidth", &C::MaxWidth, &C::SetMaxWidth, 0),
                                Integer<C>("MinHeight", &C::MinHeight, &C::SetMinHeight, 0),
                                Integer<C>("MinWidth", &C::MinWidth, &C::SetMinWidth, 0)}};
  return Info;
}

// Copies the four limits as they stand, without SetLimit's clamping, and fires OnChange once; any
// other source goes to the base Assign.
void TSizeConstraints::Assign(const TPersistent& Source) {
  const auto* S = dynamic_cast<const TSizeConstraints*>(&Source);
  if (!S) return TPersistent::Assign(Source);
  FMinWidth = S->FMinWidth;
  FMinHeight = S->FMinHeight;
  FMaxWidth = S->FMaxWidth;
  FMaxHeight = S->FMaxHeight;
  FireEvent(OnChange, this);
}

// A limit of 0 means none. Max is applied before Min, so Min wins when they conflict: Size 300,
// Min 200, Max 100 gives 100, then 200.
int TSizeConstraints::Constrain(int Size, int Min, int Max) {
  if (Max > 0 && Size > Max) Size = Max;
  if (Min > 0 && Size < Min) Size = Min;
  return Size;
}

// OnChange fires only on a real change, and the owning control answers it by reapplying its
// bounds.
void TSizeConstraints::SetLimit(int& Field, int Value) {
  Value = std::clamp(Value, 0, MaxControlSize);
  if (Value == Field) return;
  Field = Value;
  FireEvent(OnChange, this);
}

// Fires no OnChange, because TControl::ChangeScale calls SetBounds itself right after.
void TSizeConstraints::Scale(int M, int D) {
  for (int* Limit : {&FMinWidth, &FMinHeight, &FMaxWidth, &FMaxHeight})
    *Limit = std::clamp(MulDiv(*Limit, M, D), 0, MaxControlSize);
}

// ---- TControl ------------------------------------------------------------------------------

const TClassInfo& TControl::StaticClassInfo() {
  using namespace vcl::props;
  const auto SizeStored = [](const TPersistent& O) { return static_cast<const TControl&>(O).IsSizeStored(); };
  static const TClassInfo Info{
      "TControl",
      &TComponent::StaticClassInfo(),
      {Integer<TControl>("Left", &TControl::Left, &TControl::SetLeft),
       Integer<TControl>("Top", &TControl::Top, &TControl::SetTop),
       Integer<TControl>("Width", &TControl::Width, &TControl::SetWidth).StoredWhen(SizeStored),
       Integer<TControl>("Height", &TControl::Height, &TControl::SetHeight).StoredWhen(SizeStored),
       Integer<TControl>("Cursor", &TControl::Cursor, &TControl::SetCursor, crDefault, &CursorIdentMap()),
       String<TControl>("Hint", &TControl::Hint, &TControl::SetHint),
       String<TControl>("AccessibleName", &TControl::AccessibleName, &TControl::SetAccessibleName),
       String<TControl>("AccessibleDescription", &TControl::AccessibleDescription,
                        &TControl::SetAccessibleDescription)}};
  return Info;
}

// Any constraint change reapplies the current bounds at once, so the control obeys the new limits.
TControl::TControl(TComponent* AOwner)
    : TComponent(AOwner),
      FConstraints(std::make_unique<TSizeConstraints>()),
      FCanvas(std::make_unique<TControlCanvas>(*this)) {
  FConstraints->OnChange = [this](TObject*) { SetBounds(FLeft, FTop, FWidth, FHeight); };
}

TControl::~TControl() {
  // Invalidate needs the parent chain to find the top window, so it runs before the control leaves
  // its parent.
  if (FParent) {
    Invalidate();  // what lay beneath shows again in the next paint cycle
    FParent->RemoveControl(this);
  }
  NotifyAccessibility(*this, acDestroying);
}

// Refuses to make a cycle. The old area is invalidated while still attached, and the new one after
// insertion and realignment; a null Value just detaches.
void TControl::SetParent(TWinControl* Value) {
  if (Value == FParent) return;
  if (IsWithin(Value, this))
    throw EInvalidOperation(ControlTitle(*this) + " cannot be placed inside itself or inside a control it holds");
  // Taken before the parent changes, so BiDiModeMoved can tell whether the move changed the mode
  // in force.
  const std::optional<TBiDiMode> Before = ModeInForce();
  if (FParent) {
    Invalidate();
    FParent->RemoveControl(this);
  }
  FParent = Value;
  if (FParent) {
    FParent->InsertControl(this);
    RealignInParent();
    Invalidate();
  }
  // A control that follows its parent's mode reads as its new parent does.
  BiDiModeMoved(Before);
}

TComponent* TControl::GetParentComponent() const { return FParent; }

void TControl::SetParentComponent(TComponent* Value) {
  // A non-windowed component cannot be a parent and is ignored.
  if (auto* Window = dynamic_cast<TWinControl*>(Value)) SetParent(Window);
}

// Constraints apply before the comparison, so a request that they reduce to the current bounds
// does nothing. A position or size out of range throws before any state changes; otherwise both
// the old and the new area are invalidated.
void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  AWidth = FConstraints->ConstrainWidth(AWidth);
  AHeight = FConstraints->ConstrainHeight(AHeight);
  if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
  const auto Outside = [](int V, int Low, int High) { return V < Low || V > High; };
  if (Outside(ALeft, -MaxControlPosition, MaxControlPosition) || Outside(ATop, -MaxControlPosition, MaxControlPosition))
    throw EInvalidOperation(ControlTitle(*this) + " cannot be placed at " + std::to_string(ALeft) + ", " +
                            std::to_string(ATop) + ": positions go from -" + std::to_string(MaxControlPosition) +
                            " to " + std::to_string(MaxControlPosition));
  if (Outside(AWidth, 0, MaxControlSize) || Outside(AHeight, 0, MaxControlSize))
    throw EInvalidOperation(ControlTitle(*this) + " cannot be " + std::to_string(AWidth) + " by " +
                            std::to_string(AHeight) + " pixels: sizes go from 0 to " + std::to_string(MaxControlSize));
  Invalidate();
  FLeft = ALeft;
  FTop = ATop;
  FWidth = AWidth;
  FHeight = AHeight;
  Invalidate();
}

void TControl::ChangeScale(int M, int D) {
  // Cleared even when M equals D, so the control counts as scaled from now on.
  FInDesignUnits = false;
  if (M == D) return;
  // The limits are scaled first so that SetBounds constrains against the new ones; e.g. M=3, D=2
  // turns Left 10 into 15.
  FConstraints->Scale(M, D);
  SetBounds(MulDiv(FLeft, M, D), MulDiv(FTop, M, D), MulDiv(FWidth, M, D), MulDiv(FHeight, M, D));
  ScaleFont(M, D);
}

void TControl::ScaleFont(int M, int D) {
  // A control whose OwnFont gives null keeps its text size.
  if (TFont* Font = OwnFont()) Font->SetHeight(MulDiv(Font->Height(), M, D));
}

// Design values are scaled by the top window's design scale unless the control is already in
// design units, has no top window, or DesignScale declines; e.g. a scale of 2/1 turns 10,10,75,25
// into 20,20,150,50.
void TControl::SetDesignBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  int M = 1, D = 1;
  const TWinControl* Window = TopWindow();
  if (!InDesignUnits() && Window && Window->DesignScale(M, D))
    SetBounds(MulDiv(ALeft, M, D), MulDiv(ATop, M, D), MulDiv(AWidth, M, D), MulDiv(AHeight, M, D));
  else SetBounds(ALeft, ATop, AWidth, AHeight);
}

const TEnumInfo& BiDiModeInfo() {
  static const TEnumInfo Info{{"bdLeftToRight", "bdRightToLeft", "bdRightToLeftNoAlign", "bdRightToLeftReadingOnly"}};
  return Info;
}

// Walks up only while each control follows its parent; the first with an explicit mode decides,
// and nullopt means nobody in the chain set one.
std::optional<TBiDiMode> TControl::ModeInForce() const {
  for (const TControl* C = this; C; C = C->FParentBiDiMode ? C->FParent : nullptr)
    if (C->FBiDiModeSet) return C->FBiDiMode;
  return std::nullopt;
}

// Stops where the mode in force is unchanged. Children that follow this control and have no mode
// of their own had the same mode in force before, so they are checked against the same Before.
void TControl::BiDiModeMoved(std::optional<TBiDiMode> Before) {
  if (ModeInForce() == Before) return;
  BiDiModeChanged();
  if (!IsWindowed()) return;
  for (TControl* C : static_cast<const TWinControl*>(this)->Controls())
    if (!C->FBiDiModeSet && C->FParentBiDiMode) C->BiDiModeMoved(Before);
}

TBiDiMode TControl::BiDiMode() const { return ModeInForce().value_or(bdLeftToRight); }

void TControl::SetBiDiMode(TBiDiMode Value) {
  // The first explicit set goes through even when the value matches, so that the mode becomes set
  // and is stored.
  if (FBiDiModeSet && Value == FBiDiMode) return;
  const std::optional<TBiDiMode> Before = ModeInForce();
  FBiDiModeSet = true;
  FBiDiMode = Value;
  BiDiModeMoved(Before);
}

bool TControl::IsBiDiModeStored(const TPersistent& Control) {
  return static_cast<const TControl&>(Control).FBiDiModeSet;
}

void TControl::SetParentBiDiMode(bool Value) {
  if (Value == FParentBiDiMode) return;
  const std::optional<TBiDiMode> Before = ModeInForce();
  FParentBiDiMode = Value;
  BiDiModeMoved(Before);
}

// With no mode set anywhere the text decides its own direction; every mode other than
// bdLeftToRight reads right to left.
text::TTextDirection TControl::TextDirection() const {
  const std::optional<TBiDiMode> Mode = ModeInForce();
  if (!Mode) return text::TTextDirection::Auto;
  return *Mode == bdLeftToRight ? text::TTextDirection::LeftToRight : text::TTextDirection::RightToLeft;
}

// Only bdRightToLeft aligns right; the NoAlign and ReadingOnly modes do not. With no mode set, the
// text's own direction decides.
bool TControl::AlignsRight(bool RightToLeftText) const {
  const std::optional<TBiDiMode> Mode = ModeInForce();
  return Mode ? *Mode == bdRightToLeft : RightToLeftText;
}

void TControl::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  SetAndInvalidate(FEnabled, Value);
  if (AccessibilityActive()) NotifyAccessibility(*this, StateChange(asEnabled, Value));
}

void TControl::SetVisible(bool Value) {
  // Invalidate does nothing while hidden, so the old area is marked before FVisible changes and
  // the new one after.
  if (Value == FVisible) return;
  if (FVisible) Invalidate();  // the area the control leaves
  FVisible = Value;
  Invalidate();  // the area it takes; nothing once hidden
  if (AccessibilityActive()) NotifyAccessibility(*this, StateChange(asVisible, Value));
}

void TControl::SetAlign(TAlign Value) {
  if (Value == FAlign) return;
  FAlign = Value;
  // The siblings take back the space a control leaves when it stops being aligned.
  if (FParent && !IsLoading()) FParent->AlignControls();
}

void TControl::RealignInParent() {
  if (FParent && FAlign != alNone && !IsLoading()) FParent->AlignControls();
}

// Follows the parent only while ParentShowHint is set and a parent exists.
bool TControl::ShowHint() const { return FParentShowHint && FParent ? FParent->ShowHint() : FShowHint; }

bool TControl::IsShowHintStored(const TPersistent& Control) {
  return !static_cast<const TControl&>(Control).ParentShowHint();
}

void TControl::SetShowHint(bool Value) {
  // Setting the value that is already in effect keeps the link to the parent.
  if (Value == ShowHint()) return;
  FShowHint = Value;
  FParentShowHint = false;
}

// Leaving ParentShowHint keeps the value the control showed until then.
void TControl::SetParentShowHint(bool Value) {
  if (Value == FParentShowHint) return;
  // Keeps the value the control showed until now.
  if (!Value) FShowHint = ShowHint();
  FParentShowHint = Value;
}

// Does nothing without a top window or while hidden; the top window marks its client area, and any
// other control marks its bounds at its surface origin.
void TControl::Invalidate() {
  TWinControl* W = TopWindow();
  if (!W || !FVisible) return;
  if (W == this) {
    W->InvalidateRect(ClientRect());
    return;
  }
  const TPoint P = SurfaceOrigin();
  W->InvalidateRect(Bounds(P.X, P.Y, FWidth, FHeight));
}

TPoint TControl::SurfaceOrigin() const {
  // Summed wide and held far enough inside int that a size or a pointer position added to it
  // cannot overflow; a control that far out is off every surface anyway.
  constexpr int64_t Limit = int64_t(1) << 30;
  int64_t X = 0, Y = 0;
  // The top window's own position is never added, so the result is relative to its surface; e.g. a
  // button at (5,5) in a panel at (10,20) on a form gives (15,25).
  for (const TControl* C = this; C->FParent; C = C->FParent) {
    X = std::clamp(X + C->FLeft, -Limit, Limit);
    Y = std::clamp(Y + C->FTop, -Limit, Limit);
  }
  return {int(X), int(Y)};
}

// Presents whatever drawing has piled up in the top window's changed rect.
void TControl::ShowPainted() {
  if (TWinControl* W = TopWindow(); W && !W->FChangedRect.IsEmpty()) W->PresentChangedRect();
}

// The root of the tree is the top window; a parentless control that is not windowed has none. A
// root reached through parents is always a TWinControl, since only those can be parents.
TWinControl* TControl::TopWindow() const {
  const TControl* C = this;
  while (C->FParent) C = C->FParent;
  if (C == this && !IsWindowed()) return nullptr;
  return static_cast<TWinControl*>(const_cast<TControl*>(C));
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // Consumed by MouseUp, which counts a click only when the press also started here.
  if (Button == mbLeft) FClickPending = true;
  if (!OnMouseDown) return;
  ShowPainted();
  FireEvent(OnMouseDown, this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int X, int Y) {
  if (!OnMouseMove) return;
  ShowPainted();
  FireEvent(OnMouseMove, this, Shift, X, Y);
}

// Returns false with no handler or when the handler leaves Handled unset, so that
// DispatchMouseWheel moves on to the parent.
bool TControl::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
  bool Handled = false;
  if (!OnMouseWheel) return Handled;
  ShowPainted();
  FireEvent(OnMouseWheel, this, Shift, WheelDelta, MousePos, Handled);
  return Handled;
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == mbLeft) {
    // A click needs both a left press on this control and a left release inside it; the guard
    // stops the code from touching a control that Clicked freed.
    const bool Click = FClickPending && ContainsPoint(X, Y);
    FClickPending = false;
    if (Click) {
      const TLivenessGuard Guard(*this);
      Clicked();
      if (!Guard.Alive()) return;
    }
  }
  if (!OnMouseUp) return;
  ShowPainted();
  FireEvent(OnMouseUp, this, Button, Shift, X, Y);
}

// ---- TGraphicControl -----------------------------------------------------------------------

const TClassInfo& TGraphicControl::StaticClassInfo() {
  static const TClassInfo Info{"TGraphicControl", &TControl::StaticClassInfo()};
  return Info;
}

TGraphicControl::TGraphicControl(TComponent* AOwner) : TControl(AOwner) {}

// ---- TWinControl ---------------------------------------------------------------------------

const TClassInfo& TWinControl::StaticClassInfo() {
  static const TClassInfo Info{"TWinControl", &TControl::StaticClassInfo()};
  return Info;
}

TPropInfo TWinControl::DesignSizeProperty() {
  return props::IntegerList<TWinControl>("DesignSize", &TWinControl::DesignSize, &TWinControl::SetDesignSize);
}

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner), FFont(std::make_unique<TFont>()) {
  // Every font change, whether made directly or taken from the parent, goes through FontChanged.
  FFont->OnChange = [this](TObject*) { FontChanged(); };
}

TWinControl::~TWinControl() {
  // A capture or focus held inside this control ends with it, before the children lose their
  // parent.
  if (TWinControl* W = TopWindow(); W && IsWithin(W->FCapture, this)) W->FCapture = nullptr;
  if (TWinControl* W = TopWindow(); W && IsWithin(W->FFocused, this)) W->FFocused = nullptr;
  // Children outlive the parent link only as orphans; their owner frees them.
  for (TControl* C : FControls) C->FParent = nullptr;
}

void TWinControl::SetColor(TColor Value) { SetAndInvalidate(FColor, Value); }

void TWinControl::SetParent(TWinControl* Value) {
  TControl::SetParent(Value);
  // A control that follows its parent's font takes the new parent's font after the move.
  if (FParentFont) TakeParentFont();
}

bool TWinControl::IsFontStored(const TPersistent& Control) {
  return !static_cast<const TWinControl&>(Control).ParentFont();
}

void TWinControl::SetParentFont(bool Value) {
  if (Value == FParentFont) return;
  FParentFont = Value;
  if (Value) TakeParentFont();
}

// If Assign fires OnChange, FTakingParentFont keeps FontChanged from cutting the link to the
// parent font.
void TWinControl::TakeParentFont() {
  if (!Parent()) return;
  FTakingParentFont = true;
  FFont->Assign(Parent()->Font());
  FTakingParentFont = false;
}

void TWinControl::FontChanged() {
  // A direct change ends the link to the parent font; then windowed children that follow it take
  // the new font, and graphic children are told.
  if (!FTakingParentFont) FParentFont = false;
  Invalidate();
  for (TControl* C : FControls)
    if (C->IsWindowed()) {
      auto* W = static_cast<TWinControl*>(C);
      if (W->FParentFont) W->TakeParentFont();
    } else {
      C->ParentFontChanged();
    }
}

// The old size is read before the base call. A parentless window over MaxWindowSize throws, and
// after a resize it marks its whole client area for repaint, anchors its children (except while
// scaling or loading) and realigns them.
void TWinControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  AWidth = Constraints().ConstrainWidth(AWidth);
  AHeight = Constraints().ConstrainHeight(AHeight);
  const int OldWidth = Width(), OldHeight = Height();
  const bool Resized = AWidth != Width() || AHeight != Height();
  if (!Parent() && Resized && (AWidth > MaxWindowSize || AHeight > MaxWindowSize))
    throw EInvalidOperation(ControlTitle(*this) + " cannot be a window of " + std::to_string(AWidth) + " by " +
                            std::to_string(AHeight) + " pixels: a window is at most " + std::to_string(MaxWindowSize) +
                            " by " + std::to_string(MaxWindowSize));
  TControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  if (!Parent() && Resized) FUpdateRect = ClientRect();
  if (Resized && !FScaling && !IsLoading()) AnchorControls(OldWidth, OldHeight);
  if (Resized) AlignControls();
}

// Example with DX=40: a child anchored left and right grows from 100 to 140 wide; one anchored
// right only moves 40; one anchored on neither side moves 20; one anchored left only stays put. A
// size never drops below 0.
void TWinControl::AnchorControls(int OldWidth, int OldHeight) {
  // Along one direction: the new position and size of a control from its anchors there.
  const auto Follow = [](TAnchors A, TAnchorKind Near, TAnchorKind Far, int Delta, int& Pos, int& Size) {
    const bool N = A & AnchorSet(Near), F = A & AnchorSet(Far);
    if (N && F) Size = std::max(Size + Delta, 0);
    else if (F) Pos += Delta;
    else if (!N) Pos += Delta / 2;
  };
  const int DX = Width() - OldWidth, DY = Height() - OldHeight;
  // The loop runs over a copy of the list, and aligned children and children with the default
  // anchors are left alone.
  for (TControl* C : std::vector<TControl*>(FControls)) {
    if (C->Align() != alNone || C->Anchors() == DefaultAnchors) continue;
    int L = C->Left(), T = C->Top(), W = C->Width(), H = C->Height();
    Follow(C->Anchors(), akLeft, akRight, DX, L, W);
    Follow(C->Anchors(), akTop, akBottom, DY, T, H);
    C->SetBounds(L, T, W, H);
  }
}

void TWinControl::ChangeScale(int M, int D) {
  if (M == D) return;
  // TScaling marks this control as scaling, which keeps SetBounds from anchoring children that
  // have already scaled themselves.
  const TScaling Scaling(*this);
  // The children go first: once this control has its new size, those that it aligns are
  // placed by that size and must not be scaled again.
  ScaleControls(M, D);
  TControl::ChangeScale(M, D);
}

void TWinControl::ScaleControls(int M, int D) {
  for (TControl* C : FControls) C->ChangeScale(M, D);
}

// As the class library aligns: the top edge first, then the bottom, left and right ones, each
// in z-order and taking its share of what is left (keeping its own height or width), and last
// the client-aligned controls fill the rest.
void TWinControl::AlignControls() {
  TRect R = ClientRect();
  for (TAlign Kind : {alTop, alBottom, alLeft, alRight, alClient})
    for (TControl* C : FControls) {
      if (C->Align() != Kind || !C->Visible()) continue;
      // A share never exceeds what is left and is never negative. Example: a client area of 200 by
      // 100 with a top control 30 high, a bottom one 20 high and a client one gives (0,0,200,30),
      // (0,80,200,20) and (0,30,200,50).
      const int W = std::min(C->Width(), std::max(R.Width(), 0)), H = std::min(C->Height(), std::max(R.Height(), 0));
      switch (Kind) {
        case alTop:
          C->SetBounds(R.Left, R.Top, std::max(R.Width(), 0), H);
          R.Top += H;
          break;
        case alBottom:
          C->SetBounds(R.Left, R.Bottom - H, std::max(R.Width(), 0), H);
          R.Bottom -= H;
          break;
        case alLeft:
          C->SetBounds(R.Left, R.Top, W, std::max(R.Height(), 0));
          R.Left += W;
          break;
        case alRight:
          C->SetBounds(R.Right - W, R.Top, W, std::max(R.Height(), 0));
          R.Right -= W;
          break;
        default: C->SetBounds(R.Left, R.Top, std::max(R.Width(), 0), std::max(R.Height(), 0)); break;
      }
    }
}

void TWinControl::InsertControl(TControl* Control) {
  // Graphic controls lie below windowed ones; within each kind the last added is topmost.
  if (Control->IsWindowed()) {
    FControls.push_back(Control);
  } else {
    // A graphic control goes just before the first windowed one, which keeps all graphic controls
    // below.
    auto FirstWindowed = std::find_if(FControls.begin(), FControls.end(), [](TControl* C) { return C->IsWindowed(); });
    FControls.insert(FirstWindowed, Control);
  }
  // The top window is told of every insertion, whatever depth it happens at.
  if (TWinControl* W = TopWindow()) W->ControlInserted(*Control);
  if (AccessibilityActive()) NotifyAccessibility(*this, ChildChange(acChildAdded, Control));
}

void TWinControl::RemoveControl(TControl* Control) {
  // Both the top window's and this control's capture and focus are checked while the top window is
  // still reachable.
  std::erase(FControls, Control);
  // The capture and the focus end with the control that holds them and with any container of
  // that control.
  if (TWinControl* W = TopWindow(); W && IsWithin(W->FCapture, Control)) W->FCapture = nullptr;
  if (IsWithin(FCapture, Control)) FCapture = nullptr;
  if (TWinControl* W = TopWindow(); W && IsWithin(W->FFocused, Control)) W->FFocused = nullptr;
  if (IsWithin(FFocused, Control)) FFocused = nullptr;
  if (AccessibilityActive()) NotifyAccessibility(*this, ChildChange(acChildRemoved, Control));
}

// R is in top-window surface coordinates; children forward it to the top window, which clips it to
// its surface and adds it to the pending rect.
void TWinControl::InvalidateRect(const TRect& R) {
  if (Parent()) {
    if (TWinControl* W = TopWindow()) W->InvalidateRect(R);
    return;
  }
  FUpdateRect = FUpdateRect.Union(R.Intersect(SurfaceRect()));
}

// During Update this is the rect being painted; otherwise it is the whole surface.
TRect TWinControl::PaintClip() const {
  if (FPainting) return FPaintClip;
  return SurfaceRect();
}

TRect TWinControl::SurfaceRect() const { return {0, 0, std::max(Width(), 0), std::max(Height(), 0)}; }

TSurface& TWinControl::Surface() {
  const TRect R = SurfaceRect();
  // Only the top window resizes its surface to match its own size.
  if (!Parent() && (FSurface.Width() != R.Right || FSurface.Height() != R.Bottom)) FSurface.SetSize(R.Right, R.Bottom);
  return FSurface;
}

void TWinControl::Update() {
  if (Parent()) {
    if (TWinControl* W = TopWindow()) W->Update();
    return;
  }
  if (FUpdateRect.IsEmpty()) return;
  // The pending rect is cleared before painting, so invalidations made during paint wait for the
  // next Update; the painted area joins FChangedRect for presenting. FPainting is reset even when
  // painting throws.
  FPaintClip = FUpdateRect;
  FUpdateRect = {};
  FPainting = true;
  FChangedRect = FChangedRect.Union(FPaintClip);
  try {
    PaintControls();
  } catch (...) {
    FPainting = false;
    throw;
  }
  FPainting = false;
}

void TWinControl::Repaint() {
  Invalidate();
  Update();
}

void TWinControl::Paint() {
  Canvas().Brush.Color = FColor;
  Canvas().Brush.Style = bsSolid;
  Canvas().FillRect(ClientRect());
}

// Paints this control, then its children in list order, bottom to top, skipping any child that is
// hidden or lies outside the paint clip; windowed children recurse.
void TWinControl::PaintControls() {
  const TRect Clip = TopWindow()->PaintClip();
  auto Meets = [&Clip](TControl* C) {
    const TPoint P = C->SurfaceOrigin();
    return C->Visible() && !Bounds(P.X, P.Y, C->Width(), C->Height()).Intersect(Clip).IsEmpty();
  };
  Paint();
  for (TControl* C : FControls) {
    if (!Meets(C)) continue;
    if (C->IsWindowed()) static_cast<TWinControl*>(C)->PaintControls();
    else C->Paint();
  }
}

// ---- Mouse routing -------------------------------------------------------------------------
//
// The target of an event is the capture control C if there is one, else the topmost visible
// control under the pointer (ControlAtPos); the target gets the event relative to itself.
//
//   event                                 | capture before | target        | capture after
//   --------------------------------------+----------------+---------------+--------------
//   left press                            | none           | under pointer | the target
//   right or middle press, move, release  | none           | under pointer | none
//   left release                          | C              | C             | none
//   any other press, move or release      | C              | C             | C
//   C, or a control holding it, leaves    | C              | -             | none
//     the window or is freed              |                |               |

TControl* TWinControl::ControlAtPos(int X, int Y, bool AllowDisabled) {
  // Windowed children lie above graphic ones and the last in the list is topmost.
  for (auto It = FControls.rbegin(); It != FControls.rend(); ++It) {
    TControl* C = *It;
    if (!C->Visible() || !C->BoundsRect().Contains(X, Y)) continue;
    // A disabled child blocks the hit, and this container takes the event instead.
    if (!C->Enabled() && !AllowDisabled) return this;
    // The child's bounds are in this control's coordinates, so the point is moved into the child's
    // before the search recurses.
    if (C->IsWindowed()) return static_cast<TWinControl*>(C)->ControlAtPos(X - C->Left(), Y - C->Top(), AllowDisabled);
    return C;
  }
  return this;
}

namespace {

// Turns a top-window point into the target's own coordinates.
TPoint RelativeTo(TControl* Target, int X, int Y) {
  const TPoint P = Target->SurfaceOrigin();
  return {X - P.X, Y - P.Y};
}

}  // namespace

void TWinControl::DispatchMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TControl* Target = FCapture ? FCapture : ControlAtPos(X, Y);
  // A left press always captures its target, even when a capture is already held.
  if (Button == mbLeft) FCapture = Target;
  const TPoint P = RelativeTo(Target, X, Y);
  Target->MouseDown(Button, Shift, P.X, P.Y);
}

void TWinControl::DispatchMouseMove(TShiftState Shift, int X, int Y) {
  TControl* Target = FCapture ? FCapture : ControlAtPos(X, Y);
  TCursor Shape = crDefault;
  // The pointer takes the first cursor other than crDefault found from the target upward.
  for (const TControl* C = Target; C && Shape == crDefault; C = C->Parent()) Shape = C->Cursor();
  PointerShape(Shape);
  const TPoint P = RelativeTo(Target, X, Y);
  Target->MouseMove(Shift, P.X, P.Y);
}

void TWinControl::DispatchMouseWheel(TShiftState Shift, int WheelDelta, int X, int Y) {
  // The wheel bubbles from the target up its parents until one handles it or a handler frees the
  // control it ran on.
  for (TControl* C = FCapture ? FCapture : ControlAtPos(X, Y); C; C = C->Parent()) {
    const TLivenessGuard Guard(*C);
    if (C->DoMouseWheel(Shift, WheelDelta, RelativeTo(C, X, Y)) || !Guard.Alive()) return;
  }
}

void TWinControl::DispatchMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TControl* Target = FCapture ? FCapture : ControlAtPos(X, Y);
  // A left release ends the capture, but the released control still gets the event.
  if (Button == mbLeft) FCapture = nullptr;
  const TPoint P = RelativeTo(Target, X, Y);
  Target->MouseUp(Button, Shift, P.X, P.Y);
}

}  // namespace vcl
