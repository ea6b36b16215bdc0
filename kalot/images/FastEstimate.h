#pragma once
// The double-precision estimates of the fast kernels (FastDome, FastBands), the test that tells
// when an estimate decides a pixel, and the proof that it then gives the exact formula's pixel.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#include <kalot/images/Exact.h>

namespace kalot::images::fast {

// How the fast kernels shade: by the estimate wherever it decides a pixel and by the exact
// formula elsewhere, or by the exact formula everywhere (which must give the same pixels).
enum class TShading : uint8_t { Estimated, Exact };

// ---- Why the estimate decides a pixel exactly ------------------------------------------
//
// Notation: u = 2^-53, the relative error of one rounding to a double (to nearest), and
// v = 2^-64, that of one rounding to an extended real. A pixel's "real intensity" I is the
// value of the formula in exact arithmetic on the inputs both computations start from: the
// integers (sizes, column steps, ring offsets), the row's V of the dome (the extended real
// 1 - Y / RY, which the estimate reads from the same table), and the constant K.
//
// The two facts the bound rests on:
//  (F1) Rounding to nearest is symmetric, fl(-x) = -fl(x). So every step of the hollow dome's
//       formula is the negation of the released one's: its exact intensity is exactly -I of the
//       released pixel, and one estimate serves both domes (one of the two is then dark).
//  (F2) For a ring offset, S = sqrt(Q) is a real with S^2 = Q, so Len = sqrt(S^2 + Q) equals
//       S * sqrt(2) as a real, and the intensity of the slot's normal (SX NX0, SY NY0, NZ0) is
//       K (T + S) / Len = K / sqrt(2) * (1 + T / S), T = SX DX - SY DY, |T| <= sqrt(2 Q).
//       The extended-real formula and the estimate compute the same real I by two routes, so
//       each differs from I by its own roundings alone.
//
// Dome estimate, DomeIntensity: |U| <= 2 (a column step is at most Ceil(RX) <= RX + 1/2, RX >= 1/2),
// |V| <= 1, K < 0.58. Errors below are bounds, relative (rel) or absolute (abs).
//   V_d = double(V)                        rel u
//   U_d = step / RX (both exact doubles)   rel u
//   KD = double(K)                         rel u
//   UU = U_d * U_d, VV = V_d * V_d         rel 3u each
//   XTerm = -KD * U_d (|.| < 1.16)         rel 3u: abs 3.5u
//   YTerm = -KD * (sign * V_d) (|.| < .58) rel 3u: abs 1.8u
//   VV + UU (<= 5)                         rel 4u (a sum of positives keeps the relative error)
//   sqrt of it (< 2.24)                    rel 3u (a square root halves it): abs 6.7u
//   1 - sqrt (|.| <= 1.24)                 abs 6.7u + 1.3u = 8u
//   KD * (1 - sqrt) (|.| < .72)            abs .58 * 8u + .72 * 2u = 6.1u
//   XTerm + YTerm (|.| < 1.74)             abs 3.5u + 1.8u + 1.8u = 7.1u
//   In = the sum of the two (|.| < 2.5)    abs 6.1u + 7.1u + 2.5u < 16u = 2^-49
// Ring estimate, BandIntensity: Q < 2^53 and T are whole numbers doubles hold exactly.
//   sqrt(Q)                                rel u
//   T / sqrt(Q) (|.| <= 1.42)              rel 2u: abs 2.9u
//   1 + T / S (|.| <= 2.42)                abs 2.9u + 2.5u = 5.4u
//   KD * 0.7071... (K / sqrt(2) < .41)     rel 3u (K, 1 / sqrt(2), the product)
//   Shade = the product (|.| < .99)        abs .41 * 5.4u + .99 * 3u + .99u < 7u < 2^-50
// The extended-real formulas take at most a few dozen roundings of v on quantities below 3:
// less than 2^-56 in all. So the estimate lies within E = 2^-48 of the exact formula's
// intensity before its clamp; the fast path allows IntensityError = 2^-40, 256 times E.
//
// Deciding a channel. The exact formula rounds P = Delta * clamp(I) (Delta the channel's
// difference, |Delta| <= 255, or 128 for a grey) to the nearest integer. The estimate
// computes Pd = fl(Delta * |In|) and RoundHalfEven(Pd) (exact for |Pd| < 2^51), and a doubt:
//   |Pd - P| <= |Delta| E + 255 u + 255 v < |Delta| IntensityError + ProductError
// (ProductError = 2^-30), so where |Pd - round(Pd)| <= 0.5 - (|Delta| IntensityError +
// ProductError), that is Limit, P lies strictly between the same two halves as Pd: the same
// integer, and no tie for the rule of halves to decide. Everything the doubt is made of is
// exact: Limit is a sum of a few powers of two, Pd - round(Pd) has no more bits than Pd, and a
// rounded difference has the sign of the true one, so "Doubt > 0" is decided without error.
// The colour itself, Dark + round per channel shifted into place, is a whole number below
// 2^24: every operation on it is exact.
//   Clamp at 1: where |In| > 1 - 2 IntensityError the exact formula decides (NearOne). Below
//   it the exact intensity is below 1 - IntensityError: no clamp.
//   Clamp at 0: where the exact intensity is below 0 its clamp gives 0 while the estimate may
//   be as large as E; Delta * E < 2^-40 rounds to 0 as 0 does. By (F1), the sign of In picks
//   the lit one of the two domes; where In and I differ in sign both lie within E of 0 and
//   both domes are dark either way. The ring clamps its estimate at 0 like the formula.
//   The ring's centre offset (0, 0) has the flat normal and is always shaded exactly.
//
// Fused multiply-adds. The budget counts every rounding of the written expressions, so this
// folder is compiled with -ffp-contract=off (kalot/images/CMakeLists.txt). Without it the
// budget would still hold: a fused a * b + c rounds once where the written form rounds twice,
// so each line above only shrinks, and a fused Delta * |In| - round(Pd) in the doubt measures
// the exact product, which is within the same ProductError of P. The flag keeps the pixels of
// the reference identical on every compiler: g++ contracts across statements by default in
// GNU modes (this project builds in ISO mode, -std=c++20, where g++ does not contract), clang
// within a statement by default, and neither has an extended-real FMA on x86.
//
// The switch TShading::Exact sends every pixel through the exact formula; the tests check
// that it gives the same pictures and measure the estimate's error against E.

// K rounded to a double (by its bits, the same on every machine).
constexpr double KD = 0x1.279a74591a01fp-1;
// The error budget: the estimate lies within EstimateError of the exact intensity (see above);
// the kernels allow IntensityError.
constexpr double EstimateError = 0x1p-48;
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
