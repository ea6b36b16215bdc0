// A binary form read into real components.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  vcl::TMemoryStream Binary = fuzz::StreamOver(Data, Size);
  fuzz::ReadForm(Binary);
  return 0;
}
