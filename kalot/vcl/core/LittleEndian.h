#pragma once
// Little-endian fields of the files and forms the library reads and writes: integers, and
// reals by their bits.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace vcl {

namespace detail {
template <size_t Size>
struct TUnsignedOfSize;
template <>
struct TUnsignedOfSize<1> {
  using Type = uint8_t;
};
template <>
struct TUnsignedOfSize<2> {
  using Type = uint16_t;
};
template <>
struct TUnsignedOfSize<4> {
  using Type = uint32_t;
};
template <>
struct TUnsignedOfSize<8> {
  using Type = uint64_t;
};
}  // namespace detail

// The T stored in the sizeof(T) bytes at Bytes.
template <class T>
T GetLE(const uint8_t* Bytes) {
  using TBits = typename detail::TUnsignedOfSize<sizeof(T)>::Type;
  uint64_t V = 0;
  for (size_t I = 0; I < sizeof(T); ++I) V |= uint64_t(Bytes[I]) << (8 * I);
  return std::bit_cast<T>(TBits(V));
}

// Stores Value in the sizeof(T) bytes at Bytes.
template <class T>
void PutLE(uint8_t* Bytes, T Value) {
  using TBits = typename detail::TUnsignedOfSize<sizeof(T)>::Type;
  const uint64_t V = std::bit_cast<TBits>(Value);
  for (size_t I = 0; I < sizeof(T); ++I) Bytes[I] = uint8_t(V >> (8 * I));
}

// The 80-bit extended real of forms: a 64-bit significand with its integer bit, then the
// sign and a 15-bit exponent biased by 16383, in 10 bytes. Both directions go through the
// fields and the value's arithmetic, never through the host's representation, so that they
// hold on hosts whose long double has another format.
constexpr size_t ExtendedSize = 10;
constexpr int ExtendedBias = 16383, ExtendedMaxExponent = 0x7FFF;

// The value that the fields at Bytes describe: significand times two to the unbiased
// exponent, so that encodings a processor would not take as they are (a zero exponent with
// the integer bit set, a missing integer bit) count as the number their fields give.
inline long double GetExtendedLE(const uint8_t* Bytes) {
  const uint64_t Mantissa = GetLE<uint64_t>(Bytes);
  const uint16_t SignExponent = GetLE<uint16_t>(Bytes + 8);
  const int Exponent = SignExponent & ExtendedMaxExponent;
  long double V;
  if (Exponent == ExtendedMaxExponent)
    V = (Mantissa << 1) == 0 ? std::numeric_limits<long double>::infinity()
                             : std::numeric_limits<long double>::quiet_NaN();
  else V = std::ldexp(static_cast<long double>(Mantissa), std::max(Exponent, 1) - ExtendedBias - 63);
  return (SignExponent & 0x8000) ? -V : V;
}

// Stores Value by the fields GetExtendedLE reads: normal numbers with the integer bit set,
// numbers below the smallest normal with exponent field 0, a NaN as the quiet NaN.
inline void PutExtendedLE(uint8_t* Bytes, long double Value) {
  uint16_t SignExponent = std::signbit(Value) ? 0x8000 : 0;
  uint64_t Mantissa = 0;
  const long double Magnitude = std::fabs(Value);
  int Exponent = 0;
  if (std::isfinite(Value)) (void)std::frexp(Magnitude, &Exponent);  // Magnitude in [2^(Exponent-1), 2^Exponent)
  const int Biased = std::max(Exponent - 1 + ExtendedBias, 0);
  if (std::isnan(Value)) {
    SignExponent |= ExtendedMaxExponent;
    Mantissa = uint64_t(3) << 62;
  } else if (std::isinf(Value) || Biased >= ExtendedMaxExponent) {
    SignExponent |= ExtendedMaxExponent;
    Mantissa = uint64_t(1) << 63;
  } else if (Magnitude != 0) {
    SignExponent |= uint16_t(Biased);
    Mantissa = static_cast<uint64_t>(std::ldexp(Magnitude, ExtendedBias + 63 - std::max(Biased, 1)));
  }
  PutLE(Bytes, Mantissa);
  PutLE(Bytes + 8, SignExponent);
}

}  // namespace vcl
