// Text to binary, standard or exact, read as UTF-8 or in the default code page, or in a code
// page named (picked by the input's length); text the parser accepts gives a binary that its
// reader reads, and must survive binary -> text -> binary: with the same characters through
// standard text (characters as codes or as themselves), the same bytes through exact text.
#include "FuzzRoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const char* const Encodings[] = {"", "cp1251", "koi8-r", "iso-8859-7"};
  const char* Encoding = Encodings[Size % 4];
  for (const vcl::TTextFormSyntax Syntax : {vcl::tfStandard, vcl::tfExact}) {
    vcl::TMemoryStream Text = fuzz::StreamOver(Data, Size), Binary;
    if (!fuzz::Accepted([&] { vcl::ObjectTextToBinary(Text, Binary, nullptr, Encoding, Syntax); })) continue;
    const std::vector<uint8_t> Bytes = fuzz::BytesOf(Binary);
    // What the converter writes, its reader reads: by syntax (to text) and as values.
    fuzz::CheckRoundTrip(Bytes);
    for (const vcl::TTextCharacters Characters : {vcl::tcCodes, vcl::tcCharacters})
      fuzz::CheckCharactersKept(fuzz::ToText(Bytes, {}, vcl::tfStandard, Characters), {}, Characters);
  }
  return 0;
}
