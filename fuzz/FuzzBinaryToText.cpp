// Binary to text, for a bare form or one behind the designer's resource header; the text
// written from any accepted binary must read back, in UTF-8 and in a code page: standard
// text to the same characters, exact text to the same values, and from there the round trip
// through exact text is exact.
#include "FuzzRoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  vcl::TMemoryStream Binary = fuzz::StreamOver(Data, Size);
  if (!fuzz::Accepted([&] { Binary.SetPosition(vcl::ResourceHeaderSize(Binary)); })) return 0;
  const int64_t Start = Binary.Position();
  for (const char* Encoding : {"", "cp1251"})
    for (const vcl::TTextFormSyntax Syntax : {vcl::tfStandard, vcl::tfExact}) {
      vcl::TMemoryStream Text;
      Binary.SetPosition(Start);
      if (!fuzz::Accepted([&] { vcl::ObjectBinaryToText(Binary, Text, Encoding, Syntax); })) continue;
      if (Syntax == vcl::tfExact) fuzz::CheckValuesKept(fuzz::BytesOf(Text), Encoding);
      else fuzz::CheckCharactersKept(fuzz::BytesOf(Text), Encoding);
    }
  return 0;
}
