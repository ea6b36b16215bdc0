// Text to binary, read as UTF-8 or in the default code page, or in a code page named (picked
// by the input's length); text the parser accepts must survive binary -> text -> binary.
#include "FuzzRoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const char* const Encodings[] = {"", "cp1251", "koi8-r", "iso-8859-7"};
  const char* Encoding = Encodings[Size % 4];
  vcl::TMemoryStream Text = fuzz::StreamOver(Data, Size), Binary;
  if (!fuzz::Accepted([&] { vcl::ObjectTextToBinary(Text, Binary, nullptr, Encoding); })) return 0;
  fuzz::CheckRoundTrip(fuzz::BytesOf(Binary));
  return 0;
}
