// Text to binary, standard or exact, read as UTF-8 or in the default code page, or in a code
// page named (picked by the input's length); text the parser accepts must survive binary ->
// text -> binary: with the same characters through standard text, the same bytes through
// exact text.
#include "FuzzRoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const char* const Encodings[] = {"", "cp1251", "koi8-r", "iso-8859-7"};
  const char* Encoding = Encodings[Size % 4];
  for (const vcl::TTextFormSyntax Syntax : {vcl::tfStandard, vcl::tfExact}) {
    vcl::TMemoryStream Text = fuzz::StreamOver(Data, Size), Binary;
    if (!fuzz::Accepted([&] { vcl::ObjectTextToBinary(Text, Binary, nullptr, Encoding, Syntax); })) continue;
    const std::vector<uint8_t> Bytes = fuzz::BytesOf(Binary);
    fuzz::CheckRoundTrip(Bytes);
    fuzz::CheckCharactersKept(fuzz::ToText(Bytes), {});
  }
  return 0;
}
