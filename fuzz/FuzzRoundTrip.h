#pragma once
// Conversions that must not fail once a form has been accepted, and the check that text read
// back gives the same binary.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <kalot/vcl/streaming/TextForm.h>

#include "FuzzSupport.h"

namespace fuzz {

[[noreturn]] inline void Fail(const char* What, const char* Detail = "") {
  std::fprintf(stderr, "%s %s\n", What, Detail);
  std::abort();
}

inline std::vector<uint8_t> ToText(const std::vector<uint8_t>& Binary) {
  vcl::TMemoryStream In = StreamOver(Binary.data(), Binary.size()), Out;
  try {
    vcl::ObjectBinaryToText(In, Out);
  } catch (const vcl::Exception& E) {
    Fail("binary written from text does not convert to text:", E.what());
  }
  return BytesOf(Out);
}

inline std::vector<uint8_t> ToBinary(const std::vector<uint8_t>& Text) {
  vcl::TMemoryStream In = StreamOver(Text.data(), Text.size()), Out;
  try {
    vcl::ObjectTextToBinary(In, Out);
  } catch (const vcl::Exception& E) {
    Fail("text written from binary does not read back:", E.what());
  }
  return BytesOf(Out);
}

// Binary that the converters produced: to text and back must give the same bytes, and the
// text written the second time is the text written the first.
inline void CheckRoundTrip(const std::vector<uint8_t>& Binary) {
  const std::vector<uint8_t> Text = ToText(Binary);
  const std::vector<uint8_t> Again = ToBinary(Text);
  if (Again != Binary) Fail("text -> binary -> text -> binary changed the binary");
  if (ToText(Again) != Text) Fail("binary -> text is not stable");
}

}  // namespace fuzz
