// The hit test of a button: whether a point lies on the dome's ellipse, inside the bevel
// rings, computed in the extended reals of the pictures.
#include <kalot/KalotBtn.h>
#include <kalot/images/Exact.h>

namespace kalot {

// A point on the ellipse counts as inside.
bool TKalotButton::InEllipse(int X, int Y) const {
  using images::TReal;
  const TReal W2 = TReal(Width()) / 2;
  const TReal H2 = TReal(Height()) / 2;
  TReal R(0);
  if (FBevelOuter != kbNone) R += TReal(FBevelWidth);
  if (FBevelInner != kbNone) R += TReal(FBevelWidth);
  const TReal A = W2 - R;
  const TReal B = H2 - R;
  // A flat ellipse holds no point; checked here so that no division by zero takes place.
  if (A == 0 || B == 0) return false;
  const TReal DX = (TReal(X) - W2) / A;
  const TReal DY = (TReal(Y) - H2) / B;
  const TReal Q = DX * DX + DY * DY;
  return Q <= 1;
}

}  // namespace kalot
