#pragma once
// Where the parts of a picture lie: the ellipses that bound the rings and the dome, and the
// rings with their insets. Both image builders place the parts by it.
#include <optional>

#include <kalot/images/Exact.h>
#include <kalot/images/Look.h>

namespace kalot::images {

// A ring drawn as DrawBevelRing(Inset, Inset, W - Inset, H - Inset) with the bevel width.
struct TRingPlace {
  int Inset;
  bool Raised;
};

struct TLayout {
  bool AnyBevel, BothBevels;
  // Ellipse(BW, BW, W - BW, H - BW), when there is a ring: outside it lies the first ring.
  vcl::TRect OuterEllipse;
  // Ellipse(2 BW, 2 BW, W - 2 BW, H - 2 BW) with two rings, else the outer ellipse: inside it
  // lies the dome, between the two the second ring.
  vcl::TRect InnerEllipse;
  // The bounds of the dome's ellipse: the inner ellipse with a ring, the whole picture without.
  vcl::TRect Dome;
  std::optional<TRingPlace> First, Second;

  int RingCount() const { return int(First.has_value()) + int(Second.has_value()); }
};

inline TLayout LayoutOf(const TKalotLook& Look) {
  const int W = Look.Width, H = Look.Height, BW = Look.BevelWidth;
  TLayout L{};
  L.AnyBevel = Look.BevelOuter != kbNone || Look.BevelInner != kbNone;
  L.BothBevels = Look.BevelOuter != kbNone && Look.BevelInner != kbNone;
  L.OuterEllipse = {BW, BW, W - BW, H - BW};
  L.InnerEllipse = L.BothBevels ? vcl::TRect{2 * BW, 2 * BW, W - 2 * BW, H - 2 * BW} : L.OuterEllipse;
  L.Dome = L.AnyBevel ? L.InnerEllipse : vcl::TRect{0, 0, W, H};
  if (Look.BevelOuter == kbNone && Look.BevelInner != kbNone) {
    L.First = TRingPlace{Ceil(BW * Half), Look.BevelInner == kbRaised};
  } else if (Look.BevelOuter != kbNone) {
    L.First = TRingPlace{Floor(BW * Half), Look.BevelOuter == kbRaised};
    if (Look.BevelInner != kbNone) L.Second = TRingPlace{Ceil(BW + BW * Half), Look.BevelInner == kbRaised};
  }
  return L;
}

}  // namespace kalot::images
