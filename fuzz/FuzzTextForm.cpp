// A text form converted to binary and read into real components: text reaches far deeper into
// the reader than random bytes do.
#include <kalot/vcl/streaming/TextForm.h>

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  vcl::TMemoryStream Text = fuzz::StreamOver(Data, Size), Binary;
  if (!fuzz::Accepted([&] { vcl::ObjectTextToBinary(Text, Binary); })) return 0;
  Binary.SetPosition(0);
  fuzz::ReadForm(Binary);
  return 0;
}
