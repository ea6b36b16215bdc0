#pragma once
// The reference image builder: it follows the maths step by step, on whole-picture work
// bitmaps combined through masks, and uses nothing of the fast path. It defines the pixels
// that the fast path must reproduce.
#include <utility>
#include <vector>

#include <kalot/images/Exact.h>
#include <kalot/images/Look.h>

namespace kalot::images::reference {

// Builds both pictures of a valid look (at least 2 by 2 pixels, a bevel width of 1 or more).
void BuildReference(const TKalotLook& Look, vcl::TBitmap& Released, vcl::TBitmap& Pressed);

// Whether kalot::BuildImages sends every look here, also those the fast path builds, so that
// any program's pictures can be checked against the reference. Until it is set, it is true
// when KALOT_REFERENCE=1 is in the environment at its first use; a test sets it and sets it
// back.
bool ReferenceOnly();
void SetReferenceOnly(bool Value);

// The dome of a W by H picture, released or hollow (pressed), pixel by pixel: for each row
// step from the top and each column step from the middle, the four mirrored pixels.
void DrawDome(vcl::TCanvas& Canvas, int W, int H, const TDomeColors& Colors, bool Hollow);

// What a ring drawing did, for tests: the walk points stamped and every pixel write.
struct TBevelTrace {
  std::vector<vcl::TPoint> WalkPoints;
  std::vector<std::pair<vcl::TPoint, vcl::TColor>> Writes;
};

// A bevel ring of RingWidth along the ellipse in (X1, Y1, X2, Y2): the midpoint ellipse walk
// over one quarter stamping a shaded square of offsets around every walk point, mirrored into
// all four quadrants. Records into Trace when one is given.
void DrawBevelRing(vcl::TCanvas& Canvas, int X1, int Y1, int X2, int Y2, int RingWidth, bool Raised,
                   TBevelTrace* Trace = nullptr);

}  // namespace kalot::images::reference
