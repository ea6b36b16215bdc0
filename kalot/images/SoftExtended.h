#pragma once
// An extended real computed in software, bit for bit as the x87 computes its 80-bit reals:
// a 64-bit significand with an explicit integer bit, a 15-bit exponent biased by 16383, a
// sign, gradual underflow, and every operation rounded to the nearest value, ties to the even
// significand. The image builder uses it where the compiler offers no such hardware type.
#include <cstdint>

namespace kalot::images {

class TSoftExtended {
public:
  constexpr TSoftExtended() = default;  // +0
  // The real with these fields: the sign in bit 15 of SignExponent, the biased exponent in its
  // bits 0..14, and the significand with its integer bit (bit 63).
  static constexpr TSoftExtended FromBits(uint16_t SignExponent, uint64_t Significand) {
    TSoftExtended X;
    X.FSignExponent = SignExponent;
    X.FSignificand = Significand;
    return X;
  }
  // Exact conversions.
  explicit TSoftExtended(int Value) : TSoftExtended(int64_t(Value)) {}
  explicit TSoftExtended(int64_t Value);
  explicit TSoftExtended(double Value);

  uint16_t SignExponent() const { return FSignExponent; }
  uint64_t Significand() const { return FSignificand; }

  // Rounded to the nearest double, ties to even.
  double ToDouble() const;
  // The integer part, rounded toward zero, keeping the sign (-0.5 gives -0).
  TSoftExtended Trunc() const;
  // The integer rounded toward zero, and the nearest integer with ties to even; outside the
  // range of int both give INT_MIN, as the x87 stores an integer it cannot represent.
  int ToInt() const;
  int RoundToInt() const;
  bool IsNaN() const { return (FSignExponent & 0x7FFF) == 0x7FFF && (FSignificand << 1) != 0; }

  TSoftExtended operator-() const { return FromBits(uint16_t(FSignExponent ^ 0x8000), FSignificand); }
  friend TSoftExtended operator+(TSoftExtended A, TSoftExtended B);
  friend TSoftExtended operator-(TSoftExtended A, TSoftExtended B);
  friend TSoftExtended operator*(TSoftExtended A, TSoftExtended B);
  friend TSoftExtended operator/(TSoftExtended A, TSoftExtended B);
  friend TSoftExtended Sqrt(TSoftExtended A);

  // Ordered comparisons are false when either side is NaN; -0 equals +0.
  friend bool operator==(TSoftExtended A, TSoftExtended B);
  friend bool operator<(TSoftExtended A, TSoftExtended B);
  friend bool operator<=(TSoftExtended A, TSoftExtended B);
  friend bool operator!=(TSoftExtended A, TSoftExtended B) { return !(A == B); }
  friend bool operator>(TSoftExtended A, TSoftExtended B) { return B < A; }
  friend bool operator>=(TSoftExtended A, TSoftExtended B) { return B <= A; }

private:
  uint64_t FSignificand = 0;
  uint16_t FSignExponent = 0;
};

}  // namespace kalot::images
