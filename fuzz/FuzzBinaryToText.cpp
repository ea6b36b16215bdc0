// Binary to text; text written from any accepted binary must read back, and from there the
// round trip is exact.
#include "FuzzRoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  vcl::TMemoryStream Binary = fuzz::StreamOver(Data, Size), Text;
  if (!fuzz::Accepted([&] { vcl::ObjectBinaryToText(Binary, Text); })) return 0;
  fuzz::CheckRoundTrip(fuzz::ToBinary(fuzz::BytesOf(Text)));
  return 0;
}
