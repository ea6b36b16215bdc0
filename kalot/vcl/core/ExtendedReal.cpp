#include <kalot/vcl/core/ExtendedReal.h>

#include <algorithm>
#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace vcl {

static_assert(LDBL_MANT_DIG >= 64 && LDBL_MAX_EXP >= 16384 && LDBL_MIN_EXP - LDBL_MANT_DIG <= -16381 - 64,
              "vaExtended needs a long double that holds every 80-bit extended real");

namespace {

constexpr int Bias = 16383;
constexpr uint64_t IntegerBit = uint64_t(1) << 63;

}  // namespace

long double ExtendedFromFields(TExtendedFields Fields) {
  const int Exponent = Fields.SignExponent & 0x7FFF;
  long double V;
  if (Exponent == 0x7FFF)
    V = (Fields.Significand << 1) == 0 ? std::numeric_limits<long double>::infinity()
                                       : std::numeric_limits<long double>::quiet_NaN();
  else V = std::ldexp(static_cast<long double>(Fields.Significand), std::max(Exponent, 1) - Bias - 63);
  return (Fields.SignExponent & 0x8000) ? -V : V;
}

TExtendedFields ExtendedFields(long double Value) {
  const uint16_t Sign = std::signbit(Value) ? 0x8000 : 0;
  if (std::isnan(Value)) return {IntegerBit | (IntegerBit >> 1), uint16_t(Sign | 0x7FFF)};
  if (std::isinf(Value)) return {IntegerBit, uint16_t(Sign | 0x7FFF)};
  if (Value == 0) return {0, Sign};
  int E;
  const long double Fraction = std::frexp(std::fabs(Value), &E);  // |Value| = Fraction * 2^E
  // The leading bit stands for 2^(E - 1); below the normal range fewer bits remain.
  int Field = E - 1 + Bias;
  const int Bits = Field >= 1 ? 64 : 64 - (1 - Field);
  if (Bits < 0) return {0, Sign};  // below half the smallest subnormal
  // Exact scaling, then one rounding to a whole number: to nearest, ties to even.
  const long double Whole = std::rint(std::ldexp(Fraction, Bits));
  uint64_t Significand;
  if (Whole >= 0x1p64L) {
    Significand = IntegerBit;  // rounded up to the next power of two
    ++Field;
  } else Significand = static_cast<uint64_t>(Whole);
  if (Field >= 0x7FFF) return {IntegerBit, uint16_t(Sign | 0x7FFF)};
  if (Field < 1) Field = (Significand & IntegerBit) ? 1 : 0;
  return {Significand, uint16_t(Sign | Field)};
}

long double ParseExtended(const char* Text) {
#if LDBL_MANT_DIG == 64
  return std::strtold(Text, nullptr);
#else
  // Read in the wider long double rounded to odd (toward zero, then the last bit set when
  // anything was cut off), which the rounding to 64 bits then rounds correctly.
  const int Mode = std::fegetround();
  std::fesetround(FE_DOWNWARD);
  const long double Down = std::strtold(Text, nullptr);
  std::fesetround(FE_UPWARD);
  const long double Up = std::strtold(Text, nullptr);
  std::fesetround(Mode);
  long double Odd = std::fabs(Down) < std::fabs(Up) ? Down : Up;
  if (Down != Up) {
    constexpr long double Infinity = std::numeric_limits<long double>::infinity();
    const long double Magnitude = std::fabs(Odd);
    const long double Ulp = std::nextafter(Magnitude, Infinity) - Magnitude;
    if (std::isfinite(Ulp) && std::fmod(Magnitude / Ulp, 2.0L) == 0)
      Odd = std::nextafter(Odd, Odd < 0 || std::signbit(Odd) ? -Infinity : Infinity);
  }
  return ExtendedFromFields(ExtendedFields(Odd));
#endif
}

}  // namespace vcl
