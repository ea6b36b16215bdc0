#pragma once
// Conversions that must not fail once a form has been accepted, and the checks that a trip
// through standard text keeps every character, and one through exact text every value and
// every byte of a form in the writer's own encoding.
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

inline std::vector<uint8_t> ToText(const std::vector<uint8_t>& Binary, std::string_view Encoding = {},
                                   vcl::TTextFormSyntax Syntax = vcl::tfStandard,
                                   vcl::TTextCharacters Characters = vcl::tcCodes) {
  return Converted(
      Binary,
      [Encoding, Syntax, Characters](vcl::TStream& In, vcl::TStream& Out) {
        vcl::ObjectBinaryToText(In, Out, Encoding, Syntax, Characters);
      },
      "binary written from text does not convert to text:");
}

inline std::vector<uint8_t> ToBinary(const std::vector<uint8_t>& Text, std::string_view Encoding = {},
                                     vcl::TTextFormSyntax Syntax = vcl::tfStandard) {
  return Converted(
      Text,
      [Encoding, Syntax](vcl::TStream& In, vcl::TStream& Out) {
        vcl::ObjectTextToBinary(In, Out, nullptr, Encoding, Syntax);
      },
      "text written from binary does not read back:");
}

// Binary that the converters produced, in the writer's own encoding: to exact text and back
// must give the same bytes, and the text written the second time is the text written the
// first.
inline void CheckRoundTrip(const std::vector<uint8_t>& Binary) {
  const std::vector<uint8_t> Text = ToText(Binary, {}, vcl::tfExact);
  const std::vector<uint8_t> Again = ToBinary(Text, {}, vcl::tfExact);
  if (Again != Binary) Fail("binary -> exact text -> binary changed the binary");
  if (ToText(Again, {}, vcl::tfExact) != Text) Fail("binary -> exact text is not stable");
}

// Any binary form the converter accepted, whose exact text is Text (written in Encoding): the
// text reads back to a form of the same values (written as the same text; integers stored
// wider than needed may come back narrower, strings keep their kind and bytes), which is then
// in the writer's own encoding.
inline void CheckValuesKept(const std::vector<uint8_t>& Text, std::string_view Encoding) {
  const std::vector<uint8_t> Binary = ToBinary(Text, Encoding, vcl::tfExact);
  if (ToText(Binary, Encoding, vcl::tfExact) != Text) Fail("binary -> exact text -> binary changed a value");
  CheckRoundTrip(Binary);
}

// Any binary form the converter accepted, whose standard text is Text (written in Encoding
// with Characters): the text reads back to a form of the same characters and values (strings
// may change kind, identifiers spelled as value words become those values), written as the
// same text. Text with codes is 7-bit in its strings.
inline void CheckCharactersKept(const std::vector<uint8_t>& Text, std::string_view Encoding,
                                vcl::TTextCharacters Characters = vcl::tcCodes) {
  const std::vector<uint8_t> Binary = ToBinary(Text, Encoding);
  if (ToText(Binary, Encoding, vcl::tfStandard, Characters) != Text)
    Fail("binary -> standard text -> binary changed a character or a value");
  CheckRoundTrip(Binary);
}

}  // namespace fuzz
