#pragma once
// The double-precision estimates of the fast path and the test that tells when one decides a
// pixel. (The error budget is set out below, at the constants it justifies.)
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#include <kalot/images/Exact.h>

namespace kalot::images::fast {

// How the fast kernels shade: by the estimate wherever it decides a pixel and by the exact
// formula elsewhere, or by the exact formula everywhere (which must give the same pixels).
enum class TShading : uint8_t { Estimated, Exact };

// Error bound of the double-precision estimates. Both the estimate and the extended-real
// formula approximate the same real intensity: the estimate follows the formula (for a ring
// pixel, the equal K / sqrt(2) * (1 + T / S), since Len = S * sqrt(2) exactly) from the same
// integer inputs. Every quantity involved (normal components, their squares and sums, square
// roots, the quotient T / S, the light's K) lies below 4 in magnitude, the ring's whole
// numbers Q and T aside, which doubles hold exactly; each takes at most a dozen roundings of
// at most 2^-53 relative; the formula's own roundings are 2^-11 times smaller.
// Square roots, quotients and sums of squares keep relative errors, the products by K and the
// final sums absolute ones, so the estimate lies within 2^-46 of the formula's intensity. The
// fast path allows 2^-40 (IntensityError): where a product with a channel's difference (or
// with 128) lies closer than that, scaled, to a half, Round could go either way, and the exact
// formula decides the pixel; so it does near the clamp at 1. The clamp at 0 needs no care:
// near 0 no product comes near a half.

// K rounded to a double.
constexpr double KD = 0x1.279a74591a01fp-1;
constexpr double IntensityError = 0x1p-40;
// Room for the rounding of a product with a channel difference (at most 255) or with 128.
constexpr double ProductError = 0x1p-30;
// Above this an intensity may be clamped at 1 by the exact formula.
constexpr double NearOne = 1 - 2 * IntensityError;

// Nearest integer, halves to the even neighbour, for |X| < 2^51: adding and removing 1.5 * 2^52
// leaves no bits below the units in the default rounding mode. Doubles must be evaluated as
// doubles for that; elsewhere the library's nearbyint does the same, more slowly.
inline double RoundHalfEven(double X) {
#if FLT_EVAL_METHOD == 0
  constexpr double Shift = 0x1.8p52;
  return (X + Shift) - Shift;
#else
  return std::nearbyint(X);
#endif
}

inline double Max(double A, double B) { return A > B ? A : B; }

// The colour a whole number below 2^24 in a double stands for: the low bits of X + 2^52.
inline uint32_t ColorBits(double X) {
  const double Shifted = X + 0x1p52;
  uint64_t Bits;
  std::memcpy(&Bits, &Shifted, sizeof Bits);
  return uint32_t(Bits);
}

// The estimate of a released dome pixel's intensity (before the clamp) from -K * NX, -K * NY,
// V * V and U * U; a hollow pixel's is its negation.
inline double DomeIntensity(double XTerm, double YTerm, double VV, double UU) {
  return (XTerm + YTerm) + KD * (1 - std::sqrt(VV + UU));
}

// The estimate of a ring pixel's intensity, clamped at 0 only, from Q = DX^2 + DY^2 and
// T = SX * DX - SY * DY of its offset and slot: K / sqrt(2) * (1 + T / S) with S = sqrt(Q).
inline double BandIntensity(double T, double Q) {
  constexpr double KOverRoot2 = KD * 0.70710678118654752;
  return Max(KOverRoot2 * (1 + T / std::sqrt(Q)), 0.0);
}

}  // namespace kalot::images::fast
