// Text to binary; text the parser accepts must survive binary -> text -> binary unchanged.
#include "FuzzRoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  vcl::TMemoryStream Text = fuzz::StreamOver(Data, Size), Binary;
  if (!fuzz::Accepted([&] { vcl::ObjectTextToBinary(Text, Binary); })) return 0;
  fuzz::CheckRoundTrip(fuzz::BytesOf(Binary));
  return 0;
}
