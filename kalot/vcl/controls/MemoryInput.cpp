// Clicks through the in-memory window system.
#include <kalot/vcl/controls/MemoryInput.h>

#include <kalot/vcl/controls/Forms.h>

namespace vcl {

namespace {

struct TTarget {
  // Null when the control's top window is not a TForm.
  TNativeWindow* Window = nullptr;
  TPoint At;  // client coordinates of the window
};

TTarget CentreOf(const TControl& Control) {
  const auto* Form = dynamic_cast<const TForm*>(Control.TopWindow());
  const TPoint P = Control.SurfaceOrigin();
  // The centre relative to the control's surface origin; e.g. a 75 × 25 control at origin (10, 20)
  // gives (47, 32).
  return {Form ? Form->NativeWindow() : nullptr, {P.X + Control.Width() / 2, P.Y + Control.Height() / 2}};
}

}  // namespace

void PostPress(TMemoryWindowSystem& System, const TControl& Control) {
  const TTarget T = CentreOf(Control);
  // The move comes first so that the pointer is over the control when the button goes down.
  System.PostEvent(weMouseMove, T.At.X, T.At.Y, mbLeft, T.Window);
  System.PostEvent(weMouseDown, T.At.X, T.At.Y, mbLeft, T.Window);
}

void PostClick(TMemoryWindowSystem& System, const TControl& Control) {
  PostPress(System, Control);
  const TTarget T = CentreOf(Control);
  System.PostEvent(weMouseUp, T.At.X, T.At.Y, mbLeft, T.Window);
}

}  // namespace vcl
