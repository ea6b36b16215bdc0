#pragma once
// The extended real of the exact formulas: a 64-bit significand, a 15-bit exponent and every
// operation rounded to nearest, ties to even. Where the processor has such reals (the x87's
// 80-bit long double) THardExtended holds one; elsewhere, and in builds that ask for it
// (KALOT_SOFT_EXTENDED), the software TSoftExtended gives the same bits. TExtended is the one
// the image builder uses; both types have the same operations, so that each can be checked
// against the other.
#include <cfloat>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "SoftExtended.h"

#if LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384 && LDBL_MIN_EXP == -16381
#include <cmath>
#define KALOT_HARDWARE_EXTENDED 1
#else
#define KALOT_HARDWARE_EXTENDED 0
#endif

namespace kalot::images {

#if KALOT_HARDWARE_EXTENDED
class THardExtended {
public:
  constexpr THardExtended() = default;
  static constexpr THardExtended FromBits(uint16_t SignExponent, uint64_t Significand) {
    if (std::is_constant_evaluated()) {
      // A normal number, scaled from its significand by exact powers of two.
      long double V = static_cast<long double>(Significand);
      for (int E = (SignExponent & 0x7FFF) - 16383 - 63; E != 0; E += E < 0 ? 1 : -1) V = E < 0 ? V * 0.5L : V * 2;
      return THardExtended((SignExponent & 0x8000) ? -V : V);
    }
    THardExtended X;
    std::memcpy(&X.F, &Significand, 8);
    std::memcpy(reinterpret_cast<char*>(&X.F) + 8, &SignExponent, 2);
    return X;
  }
  explicit constexpr THardExtended(int Value) : F(Value) {}
  explicit constexpr THardExtended(int64_t Value) : F(static_cast<long double>(Value)) {}
  explicit constexpr THardExtended(double Value) : F(Value) {}

  uint16_t SignExponent() const {
    uint16_t E;
    std::memcpy(&E, reinterpret_cast<const char*>(&F) + 8, 2);
    return E;
  }
  uint64_t Significand() const {
    uint64_t M;
    std::memcpy(&M, &F, 8);
    return M;
  }

  double ToDouble() const { return static_cast<double>(F); }
  THardExtended Trunc() const { return THardExtended(std::trunc(F)); }
  int ToInt() const { return int(F); }
  int RoundToInt() const { return int(std::rint(F)); }  // rint: halves to even, no saved state
  bool IsNaN() const { return F != F; }

  THardExtended operator-() const { return THardExtended(-F); }
  friend THardExtended operator+(THardExtended A, THardExtended B) { return THardExtended(A.F + B.F); }
  friend THardExtended operator-(THardExtended A, THardExtended B) { return THardExtended(A.F - B.F); }
  friend THardExtended operator*(THardExtended A, THardExtended B) { return THardExtended(A.F * B.F); }
  friend THardExtended operator/(THardExtended A, THardExtended B) { return THardExtended(A.F / B.F); }
  friend THardExtended Sqrt(THardExtended A) { return THardExtended(std::sqrt(A.F)); }

  friend bool operator==(THardExtended A, THardExtended B) { return A.F == B.F; }
  friend bool operator!=(THardExtended A, THardExtended B) { return A.F != B.F; }
  friend bool operator<(THardExtended A, THardExtended B) { return A.F < B.F; }
  friend bool operator<=(THardExtended A, THardExtended B) { return A.F <= B.F; }
  friend bool operator>(THardExtended A, THardExtended B) { return A.F > B.F; }
  friend bool operator>=(THardExtended A, THardExtended B) { return A.F >= B.F; }

private:
  explicit constexpr THardExtended(long double Value) : F(Value) {}
  long double F = 0;
};
#endif

#if KALOT_HARDWARE_EXTENDED && !defined(KALOT_SOFT_EXTENDED)
using TExtended = THardExtended;
#else
using TExtended = TSoftExtended;
#endif

template <class T>
concept CExtendedReal = std::same_as<T, TSoftExtended>
#if KALOT_HARDWARE_EXTENDED
    || std::same_as<T, THardExtended>
#endif
    ;

// Integers take part as the exact extended reals they are, as they do in C's arithmetic.
template <CExtendedReal T, std::integral I>
T operator+(T A, I B) {
  return A + T(int64_t(B));
}
template <CExtendedReal T, std::integral I>
T operator+(I A, T B) {
  return T(int64_t(A)) + B;
}
template <CExtendedReal T, std::integral I>
T operator-(T A, I B) {
  return A - T(int64_t(B));
}
template <CExtendedReal T, std::integral I>
T operator-(I A, T B) {
  return T(int64_t(A)) - B;
}
template <CExtendedReal T, std::integral I>
T operator*(T A, I B) {
  return A * T(int64_t(B));
}
template <CExtendedReal T, std::integral I>
T operator*(I A, T B) {
  return T(int64_t(A)) * B;
}
template <CExtendedReal T, std::integral I>
T operator/(T A, I B) {
  return A / T(int64_t(B));
}
template <CExtendedReal T, std::integral I>
T operator/(I A, T B) {
  return T(int64_t(A)) / B;
}
template <CExtendedReal T, std::integral I>
bool operator==(T A, I B) {
  return A == T(int64_t(B));
}
template <CExtendedReal T, std::integral I>
bool operator<(T A, I B) {
  return A < T(int64_t(B));
}
template <CExtendedReal T, std::integral I>
bool operator<=(T A, I B) {
  return A <= T(int64_t(B));
}
template <CExtendedReal T, std::integral I>
bool operator>(T A, I B) {
  return A > T(int64_t(B));
}
template <CExtendedReal T, std::integral I>
bool operator>=(T A, I B) {
  return A >= T(int64_t(B));
}

template <CExtendedReal T>
T& operator+=(T& A, T B) {
  return A = A + B;
}
template <CExtendedReal T>
T& operator-=(T& A, T B) {
  return A = A - B;
}

// The smallest integer not below X and the largest not above it, from the integer part
// (rounded toward zero) and the sign of what remains.
template <CExtendedReal T>
int Ceil(T X) {
  const T Whole = X.Trunc();
  return Whole.ToInt() + ((X - Whole) > 0 ? 1 : 0);
}
template <CExtendedReal T>
int Floor(T X) {
  const T Whole = X.Trunc();
  return Whole.ToInt() - ((X - Whole) < 0 ? 1 : 0);
}
// The nearest integer, halves to the even neighbour.
template <CExtendedReal T>
int Round(T X) {
  return X.RoundToInt();
}

}  // namespace kalot::images
