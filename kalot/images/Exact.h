#pragma once
// The exact formulas of the pictures, in extended reals: rounding to integers, the light, the
// dome's colours, the rings' normals and greys, and the ellipse walk of the rings. Both image
// builders use these very functions: the reference for every pixel, the fast path wherever
// its double-precision estimate cannot decide one. Every expression keeps the order of
// operations in which the exact pixels come out.
#include <array>
#include <cstdint>

#include <kalot/images/Extended.h>
#include <kalot/vcl/graphics/Graphics.h>

namespace kalot::images {

// The extended real of the formulas, and Ceil, Floor and Round on it (Extended.h).
using TReal = TExtended;

// The light from the upper left, in front of the screen: (-K, -K, +K), K = 0.5773502692 (the
// extended real nearest to it, by its bits).
constexpr TReal K = TReal::FromBits(0x3FFE, 0x93CD3A2C8D00F8DC);
// Halves and quarters of the formulas.
constexpr TReal Half = TReal::FromBits(0x3FFE, uint64_t(1) << 63);
constexpr TReal Quarter = TReal::FromBits(0x3FFD, uint64_t(1) << 63);

struct TNormal {
  TReal X, Y, Z;
};

// Intensity of a normal under the light, clamped to 0..1.
inline TReal Lit(TReal NX, TReal NY, TReal NZ) {
  TReal I = ((-K * NX) + (-K * NY)) + (K * NZ);
  if (I > 1) I = TReal(1);
  else if (I < 0) I = TReal(0);
  return I;
}

// The dome's colour channels: ColorDark's, and ColorBright's minus ColorDark's.
struct TDomeColors {
  int DarkR, DarkG, DarkB;
  int DeltaR, DeltaG, DeltaB;

  // The colour at a clamped intensity.
  vcl::TColor At(TReal I) const {
    const int Blue = DarkB + Round(DeltaB * I);
    const int Green = DarkG + Round(DeltaG * I);
    const int Red = DarkR + Round(DeltaR * I);
    return vcl::TColor(Red) | (vcl::TColor(Green) << 8) | (vcl::TColor(Blue) << 16);
  }
  vcl::TColor Dark() const { return vcl::TColor(DarkR) | (vcl::TColor(DarkG) << 8) | (vcl::TColor(DarkB) << 16); }
};

// The channels of two colours taken by their low three bytes as they stand, system colours
// included.
inline TDomeColors DomeColorsOf(vcl::TColor Dark, vcl::TColor Bright) {
  const int DarkB = int((Dark >> 16) & 0xFF), DarkG = int((Dark >> 8) & 0xFF), DarkR = int(Dark & 0xFF);
  return {DarkR,
          DarkG,
          DarkB,
          int(Bright & 0xFF) - DarkR,
          int((Bright >> 8) & 0xFF) - DarkG,
          int((Bright >> 16) & 0xFF) - DarkB};
}

// The grey of a ring pixel whose normal is N.
inline vcl::TColor BevelGrey(const TNormal& N) {
  const int G = Round(Lit(N.X, N.Y, N.Z) * 128) + 128;
  return (vcl::TColor(G) << 16) | (vcl::TColor(G) << 8) | vcl::TColor(G);
}

// The normals of the four mirrored pixels of the ring offset (DX, DY), in the order in which
// they are written: upper right, lower right, lower left, upper left for positive offsets.
// The centre has no direction and gets the flat normal.
inline std::array<TNormal, 4> BevelNormals(int DX, int DY, bool Raised) {
  if (DX == 0 && DY == 0) {
    const TNormal Flat{TReal(0), TReal(0), TReal(1)};
    return {{Flat, Flat, Flat, Flat}};
  }
  const int64_t Q = int64_t(DX) * DX + int64_t(DY) * DY;
  const TReal S = Sqrt(TReal(Q));
  const TReal Len = Sqrt(S * S + Q);
  const TReal NX0 = -DX / Len, NY0 = DY / Len, NZ0 = S / Len;
  if (Raised) return {{{-NX0, -NY0, NZ0}, {-NX0, NY0, NZ0}, {NX0, NY0, NZ0}, {NX0, -NY0, NZ0}}};
  return {{{NX0, NY0, NZ0}, {NX0, -NY0, NZ0}, {-NX0, -NY0, NZ0}, {-NX0, NY0, NZ0}}};
}

// The midpoint ellipse walk over one quarter with half axes A and B, in reals, from the top
// (0, B) to the right end; calls Visit(X, Y) with every rounded walk point, in order.
template <typename TVisit>
void WalkQuarter(TReal A, TReal B, TVisit&& Visit) {
  TReal PX(0), PY = B;
  const TReal AA = A * A, BB = B * B;
  TReal D1 = (BB - AA * B) + AA * Quarter;
  Visit(Round(PX), Round(PY));
  while (BB * (PX + 1) < AA * (PY - Half)) {
    if (D1 < 0) {
      D1 = (2 * PX + 3) * BB + D1;
      PX = PX + 1;
    } else {
      D1 = ((2 * PX + 3) * BB + D1) + (-2 * PY + 2) * AA;
      PX = PX + 1;
      PY = PY - 1;
    }
    Visit(Round(PX), Round(PY));
  }
  TReal D2 = ((PX + Half) * (PX + Half) * BB + (PY - 1) * (PY - 1) * AA) - AA * BB;
  while (PY > 0) {
    if (D2 < 0) {
      D2 = ((2 * PX + 2) * BB + D2) + (-2 * PY + 3) * AA;
      PX = PX + 1;
      PY = PY - 1;
    } else {
      D2 = (-2 * PY + 3) * AA + D2;
      PY = PY - 1;
    }
    Visit(Round(PX), Round(PY));
  }
}

}  // namespace kalot::images
