#pragma once
// The 80-bit extended real of the binary form format (vaExtended) held in a long double on any
// machine whose long double holds every such value: the x87's own, or a 128-bit quad.
#include <kalot/vcl/core/Cpp20.h>

#include <cstddef>
#include <cstdint>

#include <kalot/vcl/core/LittleEndian.h>

namespace vcl {

// The fields of an extended real: the significand with its integer bit, and the sign with
// the exponent biased by 16383.
struct TExtendedFields {
  uint64_t Significand;
  uint16_t SignExponent;
};

// The value the fields describe, also for encodings the x87 would not take as they are (a
// zero exponent with the integer bit set, a missing integer bit): significand times two to
// the unbiased exponent.
long double ExtendedFromFields(TExtendedFields Fields);
// The fields of the extended real nearest to Value (ties to even; infinity beyond the range).
TExtendedFields ExtendedFields(long double Value);
// The extended real nearest to the decimal Text (as strtold reads it), rounded once.
long double ParseExtended(const char* Text);

// The 10 bytes of an extended real in a form: the significand, then the sign and exponent,
// little-endian. Both directions go through the fields, never through the host's own
// representation of a long double.
constexpr size_t ExtendedSize = 10;
inline long double GetExtendedLE(const uint8_t* Bytes) {
  return ExtendedFromFields({GetLE<uint64_t>(Bytes), GetLE<uint16_t>(Bytes + 8)});
}
inline void PutExtendedLE(uint8_t* Bytes, long double Value) {
  const TExtendedFields Fields = ExtendedFields(Value);
  PutLE(Bytes, Fields.Significand);
  PutLE(Bytes + 8, Fields.SignExponent);
}

}  // namespace vcl
