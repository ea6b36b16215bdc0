// The software extended real. Every operation works on the exact result, or on enough of it
// (128 bits and a sticky bit for whatever lies below them) to round it once, to nearest with
// ties to even, into the 80-bit format, subnormal results included.
#include "SoftExtended.h"

#include <bit>
#include <climits>
#include <cmath>
#include <cstring>

namespace kalot::images {

namespace {

__extension__ typedef unsigned __int128 TUInt128;

constexpr int Bias = 16383;
constexpr int MaxField = 0x7FFF;
constexpr uint64_t IntegerBit = uint64_t(1) << 63;
constexpr uint16_t SignBit = 0x8000;

enum class TKind : uint8_t { Zero, Finite, Infinite, NaN };

// A real taken apart: a finite one is Significand * 2^(Exponent - 63), its significand
// normalised to the integer bit, subnormals included.
struct TParts {
  bool Negative;
  TKind Kind;
  int Exponent;
  uint64_t Significand;
};

TParts Unpack(TSoftExtended X) {
  const bool Negative = (X.SignExponent() & SignBit) != 0;
  const int Field = X.SignExponent() & MaxField;
  const uint64_t M = X.Significand();
  if (Field == MaxField) return {Negative, (M << 1) == 0 ? TKind::Infinite : TKind::NaN, 0, M};
  if (M == 0) return {Negative, TKind::Zero, 0, 0};
  const int Shift = std::countl_zero(M);
  return {Negative, TKind::Finite, std::max(Field, 1) - Bias - Shift, M << Shift};
}

uint16_t Sign(bool Negative) { return Negative ? SignBit : 0; }

TSoftExtended Zero(bool Negative) { return TSoftExtended::FromBits(Sign(Negative), 0); }
TSoftExtended Infinity(bool Negative) { return TSoftExtended::FromBits(Sign(Negative) | MaxField, IntegerBit); }
// The NaN that invalid operations give: negative, quiet, no payload.
TSoftExtended DefaultNaN() { return TSoftExtended::FromBits(SignBit | MaxField, IntegerBit | (IntegerBit >> 1)); }
// A NaN operand comes out quiet.
TSoftExtended Quiet(TSoftExtended X) {
  return TSoftExtended::FromBits(X.SignExponent(), X.Significand() | (IntegerBit >> 1));
}

// The real Significand * 2^(Exponent - 127), Significand with bit 127 set, plus a positive
// amount below its last bit when Sticky, rounded to the format.
TSoftExtended RoundPack(bool Negative, int Exponent, TUInt128 Significand, bool Sticky) {
  int Field = Exponent + Bias;
  if (Field <= 0) {
    // Subnormal: the last bit of the significand stands for 2^(1 - Bias - 63).
    const int Shift = 1 - Field;
    if (Shift >= 128) {
      Sticky = Sticky || Significand != 0;
      Significand = 0;
    } else {
      Sticky = Sticky || (Significand & ((TUInt128(1) << Shift) - 1)) != 0;
      Significand >>= Shift;
    }
    Field = 0;
  }
  uint64_t M = uint64_t(Significand >> 64);
  const uint64_t Rest = uint64_t(Significand);
  if (Rest > IntegerBit || (Rest == IntegerBit && (Sticky || (M & 1)))) {
    ++M;
    if (M == 0) {
      M = IntegerBit;  // a carry into the next power of two
      ++Field;
    } else if (Field == 0 && M == IntegerBit) Field = 1;  // a subnormal rounded up to normal
  }
  if (Field >= MaxField) return Infinity(Negative);
  return TSoftExtended::FromBits(uint16_t(Sign(Negative) | Field), M);
}

// Shifts right by Count, remembering in Sticky whether a set bit fell out.
TUInt128 ShiftRightSticky(TUInt128 X, int Count, bool& Sticky) {
  if (Count == 0) return X;
  if (Count >= 128) {
    Sticky = X != 0;
    return 0;
  }
  Sticky = (X & ((TUInt128(1) << Count) - 1)) != 0;
  return X >> Count;
}

int CountLeadingZeros(TUInt128 X) {
  const uint64_t High = uint64_t(X >> 64);
  return High ? std::countl_zero(High) : 64 + std::countl_zero(uint64_t(X));
}

// |A| < |B| for finite parts.
bool SmallerMagnitude(const TParts& A, const TParts& B) {
  return A.Exponent != B.Exponent ? A.Exponent < B.Exponent : A.Significand < B.Significand;
}

TSoftExtended Add(TParts A, TParts B) {
  if (A.Kind == TKind::NaN || B.Kind == TKind::NaN) return DefaultNaN();  // replaced by the caller
  if (A.Kind == TKind::Infinite || B.Kind == TKind::Infinite) {
    if (A.Kind == TKind::Infinite && B.Kind == TKind::Infinite && A.Negative != B.Negative) return DefaultNaN();
    return Infinity(A.Kind == TKind::Infinite ? A.Negative : B.Negative);
  }
  if (A.Kind == TKind::Zero && B.Kind == TKind::Zero) return Zero(A.Negative && B.Negative);
  if (B.Kind == TKind::Zero) std::swap(A, B);
  if (A.Kind == TKind::Zero) return RoundPack(B.Negative, B.Exponent, TUInt128(B.Significand) << 64, false);
  if (SmallerMagnitude(A, B)) std::swap(A, B);
  // A's significand at bits 126..63: one bit of room for a carry, 63 guard bits below.
  const TUInt128 SA = TUInt128(A.Significand) << 63;
  bool Sticky = false;
  const TUInt128 SB = ShiftRightSticky(TUInt128(B.Significand) << 63, A.Exponent - B.Exponent, Sticky);
  // With bits of B lost, B is a little more than SB: one less, and something below the last bit.
  const TUInt128 Sum = A.Negative == B.Negative ? SA + SB : SA - SB - (Sticky ? 1 : 0);
  if (Sum == 0 && !Sticky) return Zero(false);  // exact cancellation gives +0
  const int Shift = CountLeadingZeros(Sum);
  return RoundPack(A.Negative, A.Exponent + 1 - Shift, Sum << Shift, Sticky);
}

// The NaN an operation with a NaN operand gives: the first NaN operand, made quiet.
bool PropagateNaN(TSoftExtended A, TSoftExtended B, TSoftExtended& Result) {
  if (A.IsNaN()) Result = Quiet(A);
  else if (B.IsNaN()) Result = Quiet(B);
  else return false;
  return true;
}

// The integer square root of N and whether the root lies above, at or below Root + 1/2
// (never at: that would make N a quarter short of a whole number).
uint64_t IntegerSqrt(TUInt128 N, TUInt128& Remainder) {
  TUInt128 R = TUInt128(std::sqrt(double(N)));
  R = (R + N / R) / 2;  // one Newton step: from above, within one of the root
  while (R > N / R) --R;
  while (R + 1 <= N / (R + 1)) ++R;
  Remainder = N - R * R;
  return uint64_t(R);
}

}  // namespace

TSoftExtended::TSoftExtended(int64_t Value) {
  if (Value == 0) return;
  const bool Negative = Value < 0;
  const uint64_t Magnitude = Negative ? uint64_t(0) - uint64_t(Value) : uint64_t(Value);
  const int Shift = std::countl_zero(Magnitude);
  *this = FromBits(uint16_t(Sign(Negative) | (Bias + 63 - Shift)), Magnitude << Shift);
}

TSoftExtended::TSoftExtended(double Value) {
  uint64_t Bits;
  std::memcpy(&Bits, &Value, sizeof Bits);
  const bool Negative = (Bits >> 63) != 0;
  const int Field = int(Bits >> 52) & 0x7FF;
  const uint64_t Fraction = Bits & ((uint64_t(1) << 52) - 1);
  if (Field == 0x7FF) {
    *this = Fraction == 0 ? Infinity(Negative) : FromBits(Sign(Negative) | MaxField, IntegerBit | (Fraction << 11));
    return;
  }
  if (Field == 0 && Fraction == 0) {
    *this = Zero(Negative);
    return;
  }
  const uint64_t M = Field ? (Fraction | (uint64_t(1) << 52)) << 11 : Fraction << 11;
  const int Shift = std::countl_zero(M);
  *this = FromBits(uint16_t(Sign(Negative) | (std::max(Field, 1) - 1023 + Bias - Shift)), M << Shift);
}

double TSoftExtended::ToDouble() const {
  const TParts P = Unpack(*this);
  uint64_t Bits = uint64_t(P.Negative) << 63;
  if (P.Kind == TKind::Infinite) Bits |= uint64_t(0x7FF) << 52;
  else if (P.Kind == TKind::NaN) Bits |= (uint64_t(0x7FF) << 52) | (uint64_t(1) << 51) | ((P.Significand << 1) >> 12);
  else if (P.Kind == TKind::Finite) {
    // Keep 53 bits of a normal double, fewer of a subnormal one, and round off the rest.
    const int Field = std::min(P.Exponent + 1023, 0x7FF);
    const int Drop = Field >= 1 ? 11 : 11 + 1 - Field;
    uint64_t M = 0;
    if (Drop < 64) {
      M = P.Significand >> Drop;
      const uint64_t Rest = P.Significand << (64 - Drop), Half = IntegerBit;
      if (Rest > Half || (Rest == Half && (M & 1))) ++M;
    } else if (Drop == 64 && P.Significand > IntegerBit) M = 1;  // above half the smallest subnormal
    // A whole significand carries into the exponent field by itself.
    const uint64_t Magnitude = Field >= 1 ? (uint64_t(Field - 1) << 52) + M : M;
    Bits |= Magnitude >= (uint64_t(0x7FF) << 52) ? uint64_t(0x7FF) << 52 : Magnitude;
  }
  double Value;
  std::memcpy(&Value, &Bits, sizeof Value);
  return Value;
}

TSoftExtended TSoftExtended::Trunc() const {
  const TParts P = Unpack(*this);
  if (P.Kind != TKind::Finite || P.Exponent >= 63) return P.Kind == TKind::NaN ? Quiet(*this) : *this;
  if (P.Exponent < 0) return Zero(P.Negative);
  const uint64_t Mask = ~((uint64_t(1) << (63 - P.Exponent)) - 1);
  return FromBits(uint16_t(Sign(P.Negative) | (P.Exponent + Bias)), P.Significand & Mask);
}

namespace {

// A whole magnitude with a sign as an int, or INT_MIN when it does not fit.
int ToIntOrIndefinite(bool Negative, uint64_t Magnitude) {
  if (Magnitude <= uint64_t(INT_MAX)) return Negative ? -int(Magnitude) : int(Magnitude);
  return INT_MIN;
}

}  // namespace

int TSoftExtended::ToInt() const {
  const TParts P = Unpack(*this);
  if (P.Kind == TKind::Zero) return 0;
  if (P.Kind != TKind::Finite || P.Exponent >= 63) return INT_MIN;
  if (P.Exponent < 0) return 0;
  return ToIntOrIndefinite(P.Negative, P.Significand >> (63 - P.Exponent));
}

int TSoftExtended::RoundToInt() const {
  const TParts P = Unpack(*this);
  if (P.Kind == TKind::Zero) return 0;
  if (P.Kind != TKind::Finite || P.Exponent >= 63) return INT_MIN;
  if (P.Exponent < -1) return 0;  // below one half
  const int Shift = 63 - P.Exponent;  // 1..64
  uint64_t Whole = Shift == 64 ? 0 : P.Significand >> Shift;
  const uint64_t Fraction = Shift == 64 ? P.Significand : P.Significand << (64 - Shift);
  if (Fraction > IntegerBit || (Fraction == IntegerBit && (Whole & 1))) ++Whole;
  return ToIntOrIndefinite(P.Negative, Whole);
}

TSoftExtended operator+(TSoftExtended A, TSoftExtended B) {
  TSoftExtended Result;
  if (PropagateNaN(A, B, Result)) return Result;
  return Add(Unpack(A), Unpack(B));
}

TSoftExtended operator-(TSoftExtended A, TSoftExtended B) {
  TSoftExtended Result;
  if (PropagateNaN(A, B, Result)) return Result;
  return Add(Unpack(A), Unpack(-B));
}

TSoftExtended operator*(TSoftExtended A, TSoftExtended B) {
  TSoftExtended Result;
  if (PropagateNaN(A, B, Result)) return Result;
  const TParts PA = Unpack(A), PB = Unpack(B);
  const bool Negative = PA.Negative != PB.Negative;
  if (PA.Kind == TKind::Infinite || PB.Kind == TKind::Infinite) {
    if (PA.Kind == TKind::Zero || PB.Kind == TKind::Zero) return DefaultNaN();
    return Infinity(Negative);
  }
  if (PA.Kind == TKind::Zero || PB.Kind == TKind::Zero) return Zero(Negative);
  const TUInt128 Product = TUInt128(PA.Significand) * PB.Significand;
  const int Shift = CountLeadingZeros(Product);  // 0 or 1
  return RoundPack(Negative, PA.Exponent + PB.Exponent + 1 - Shift, Product << Shift, false);
}

TSoftExtended operator/(TSoftExtended A, TSoftExtended B) {
  TSoftExtended Result;
  if (PropagateNaN(A, B, Result)) return Result;
  const TParts PA = Unpack(A), PB = Unpack(B);
  const bool Negative = PA.Negative != PB.Negative;
  if (PA.Kind == TKind::Infinite) return PB.Kind == TKind::Infinite ? DefaultNaN() : Infinity(Negative);
  if (PB.Kind == TKind::Infinite) return Zero(Negative);
  if (PB.Kind == TKind::Zero) return PA.Kind == TKind::Zero ? DefaultNaN() : Infinity(Negative);
  if (PA.Kind == TKind::Zero) return Zero(Negative);
  // Two steps of long division give 128 bits of the quotient and whether anything remains.
  const TUInt128 Numerator = TUInt128(PA.Significand) << 64;
  const TUInt128 Q1 = Numerator / PB.Significand;  // 2^63 < Q1 < 2^65
  const TUInt128 R1 = Numerator % PB.Significand;
  const TUInt128 Q2 = (R1 << 64) / PB.Significand;
  const bool Rest = (R1 << 64) % PB.Significand != 0;
  if (Q1 >> 64) return RoundPack(Negative, PA.Exponent - PB.Exponent, (Q1 << 63) | (Q2 >> 1), Rest || (Q2 & 1));
  return RoundPack(Negative, PA.Exponent - PB.Exponent - 1, (Q1 << 64) | Q2, Rest);
}

TSoftExtended Sqrt(TSoftExtended A) {
  if (A.IsNaN()) return Quiet(A);
  const TParts P = Unpack(A);
  if (P.Kind == TKind::Zero) return A;  // sqrt(-0) is -0
  if (P.Negative) return DefaultNaN();
  if (P.Kind == TKind::Infinite) return A;
  // The significand widened to 127 or 128 bits so that the exponent left is even.
  const bool Odd = (P.Exponent & 1) != 0;
  const TUInt128 N = TUInt128(P.Significand) << (Odd ? 64 : 63);
  const int Exponent = Odd ? (P.Exponent - 1) / 2 : P.Exponent / 2;
  TUInt128 Remainder;
  const uint64_t Root = IntegerSqrt(N, Remainder);  // 2^63 <= Root < 2^64
  // What lies below the root's last bit: nothing, less than a half, or more.
  const uint64_t Below = Remainder == 0 ? 0 : Remainder > Root ? IntegerBit | 1 : 1;
  return RoundPack(false, Exponent, (TUInt128(Root) << 64) | Below, false);
}

namespace {

// Orders the magnitude of a real that is not NaN (canonical encodings only).
TUInt128 MagnitudeKey(TSoftExtended X) { return (TUInt128(X.SignExponent() & MaxField) << 64) | X.Significand(); }

// -1, 0 or 1 for A below, equal to or above B; neither is NaN.
int Compare(TSoftExtended A, TSoftExtended B) {
  const TUInt128 KA = MagnitudeKey(A), KB = MagnitudeKey(B);
  if (KA == 0 && KB == 0) return 0;
  const bool NA = (A.SignExponent() & SignBit) != 0, NB = (B.SignExponent() & SignBit) != 0;
  if (NA != NB) return NA ? -1 : 1;
  const int Magnitude = KA < KB ? -1 : KA > KB ? 1 : 0;
  return NA ? -Magnitude : Magnitude;
}

}  // namespace

bool operator==(TSoftExtended A, TSoftExtended B) { return !A.IsNaN() && !B.IsNaN() && Compare(A, B) == 0; }
bool operator<(TSoftExtended A, TSoftExtended B) { return !A.IsNaN() && !B.IsNaN() && Compare(A, B) < 0; }
bool operator<=(TSoftExtended A, TSoftExtended B) { return !A.IsNaN() && !B.IsNaN() && Compare(A, B) <= 0; }

}  // namespace kalot::images
