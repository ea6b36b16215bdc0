#pragma once
// Little-endian fields of the files and forms the library reads and writes: integers, and
// reals by their bits.
#include <kalot/vcl/core/Cpp20.h>

#include <bit>
#include <cstddef>
#include <cstdint>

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

}  // namespace vcl
