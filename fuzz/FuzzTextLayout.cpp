// The line layout of arbitrary bytes: decoding, bidi, fallback, shaping, the caret and hit
// tests over every offset, and rendering. The first byte picks the direction and the face.
#include <kalot/vcl/graphics/TextEngine.h>

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace vcl::text;
  if (Size == 0 || Size > 512) return 0;
  const auto Direction = TTextDirection(Data[0] % 3);
  const TFontKey Key{(Data[0] & 4) ? "DejaVu Sans" : "Arial", (Data[0] & 8) ? -11 : -24, (Data[0] & 16) != 0};
  const std::string_view Text(reinterpret_cast<const char*>(Data + 1), Size - 1);
  const TLineLayout Layout = LayOutLine(Key, Text, Direction);
  for (size_t Offset = 0; Offset <= Text.size(); ++Offset) {
    const int X = CaretX(Layout, Text, Offset);
    if (OffsetAtX(Layout, Text, X) > Text.size()) __builtin_trap();
    (void)CharacterSpan(Layout, Text, Offset);
  }
  (void)CharacterAtX(Layout, Text, Layout.Width / 2);
  (void)RenderText(Key, Text, Direction);
  return 0;
}
