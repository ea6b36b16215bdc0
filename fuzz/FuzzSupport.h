#pragma once
// Shared pieces of the fuzz targets: streams over the input and the classes a form may hold.
#include <cstddef>
#include <cstdint>
#include <vector>

#include <kalot/vcl/core/Classes.h>

namespace fuzz {

inline vcl::TMemoryStream StreamOver(const uint8_t* Data, size_t Size) {
  vcl::TMemoryStream S;
  S.SetBytes(std::vector<uint8_t>(Data, Data + Size));
  return S;
}

inline std::vector<uint8_t> BytesOf(vcl::TMemoryStream& S) {
  S.SetPosition(0);
  return S.Bytes();
}

// Runs a reading of outside input; false when the library refused the input (with one of its
// exceptions, the expected outcome of bad data). Anything else escapes to the fuzzer.
template <class TRead>
bool Accepted(TRead&& Read) {
  try {
    Read();
    return true;
  } catch (const vcl::Exception&) {
    return false;
  }
}

// Registers every component class a form of the button and the tester may hold, and gives the
// application an in-memory window system; once per process.
void PrepareFormClasses();

// Reads a binary form into real components and frees them, strictly and leniently.
void ReadForm(vcl::TMemoryStream& Binary);

}  // namespace fuzz
