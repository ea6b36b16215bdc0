// The bitmap file reader.
#include <kalot/vcl/graphics/Graphics.h>

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  vcl::TMemoryStream File = fuzz::StreamOver(Data, Size);
  vcl::TBitmap Bitmap;
  // Refused input only returns false; any other exception or crash reaches the fuzzer.
  fuzz::Accepted([&] { Bitmap.LoadFromStream(File); });
  return 0;
}
