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

// Output of a conversion that may not refuse its input: the input came from the converters.
template <class TConvert>
std::vector<uint8_t> Converted(const std::vector<uint8_t>& Input, TConvert&& Convert, const char* Failure) {
  vcl::TMemoryStream In = StreamOver(Input.data(), Input.size()), Out;
  try {
    Convert(In, Out);
  } catch (const vcl::Exception& E) {
    Fail(Failure, E.what());
  }
  return BytesOf(Out);
}

inline std::vector<uint8_t> ToText(const std::vector<uint8_t>& Binary) {
  return Converted(
      Binary, [](vcl::TStream& In, vcl::TStream& Out) { vcl::ObjectBinaryToText(In, Out); },
      "binary written from text does not convert to text:");
}

inline std::vector<uint8_t> ToBinary(const std::vector<uint8_t>& Text) {
  return Converted(
      Text, [](vcl::TStream& In, vcl::TStream& Out) { vcl::ObjectTextToBinary(In, Out); },
      "text written from binary does not read back:");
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
