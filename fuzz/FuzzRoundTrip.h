#pragma once
// Conversions that must not fail once a form has been accepted, and the checks that a trip
// through text keeps every value, and every byte of a form in the writer's own encoding.
#include <cstdio>
#include <cstdlib>
#include <string_view>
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

inline std::vector<uint8_t> ToText(const std::vector<uint8_t>& Binary, std::string_view Encoding = {}) {
  return Converted(
      Binary, [Encoding](vcl::TStream& In, vcl::TStream& Out) { vcl::ObjectBinaryToText(In, Out, Encoding); },
      "binary written from text does not convert to text:");
}

inline std::vector<uint8_t> ToBinary(const std::vector<uint8_t>& Text, std::string_view Encoding = {}) {
  return Converted(
      Text, [Encoding](vcl::TStream& In, vcl::TStream& Out) { vcl::ObjectTextToBinary(In, Out, nullptr, Encoding); },
      "text written from binary does not read back:");
}

// Binary that the converters produced, in the writer's own encoding: to text and back must
// give the same bytes, and the text written the second time is the text written the first.
inline void CheckRoundTrip(const std::vector<uint8_t>& Binary) {
  const std::vector<uint8_t> Text = ToText(Binary);
  const std::vector<uint8_t> Again = ToBinary(Text);
  if (Again != Binary) Fail("text -> binary -> text -> binary changed the binary");
  if (ToText(Again) != Text) Fail("binary -> text is not stable");
}

// Any binary form the converter accepted, whose text is Text (written in Encoding): the text
// reads back to a form of the same values (written as the same text; integers stored wider
// than needed may come back narrower, strings keep their kind and bytes), which is then in
// the writer's own encoding.
inline void CheckValuesKept(const std::vector<uint8_t>& Text, std::string_view Encoding) {
  const std::vector<uint8_t> Binary = ToBinary(Text, Encoding);
  if (ToText(Binary, Encoding) != Text) Fail("binary -> text -> binary changed a value");
  CheckRoundTrip(Binary);
}

}  // namespace fuzz
