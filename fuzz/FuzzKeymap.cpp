// A keyboard's keymap and keys as a compositor sends them: the first two bytes give the length
// of the keymap's text (little-endian, at most what follows), which is handed over in a buffer
// of exactly that size as the mapped file would be; the rest are events, each a byte saying
// which (a press, a repeat, the modifiers, the keymap dropped) and the bytes it needs. Whatever
// comes, nothing reads outside the keymap, a keymap that does not compile leaves none, and keys
// without a keymap mean nothing.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <kalot/vcl/platform/wayland/WaylandKeymap.h>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // xkbcommon says why a keymap does not compile on stderr; a fuzzer's inputs mostly do not.
  setenv("XKB_LOG_LEVEL", "critical", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static vcl::wayland::TKeymap Keymap;
  if (Size < 2) return 0;
  size_t Length = size_t(Data[0]) | size_t(Data[1]) << 8;
  if (Length > Size - 2) Length = Size - 2;
  const std::vector<char> Text(Data + 2, Data + 2 + Length);
  const bool Loaded = Keymap.Load(Text.data(), Text.size());
  if (Loaded != Keymap.Loaded()) std::abort();
  for (size_t I = 2 + Length; I + 1 < Size;) {
    const uint8_t Kind = Data[I++] % 4;
    if (Kind == 2) {
      if (I + 4 > Size) break;
      Keymap.Modifiers(Data[I], Data[I + 1], Data[I + 2], Data[I + 3]);
      I += 4;
    } else if (Kind == 3) {
      Keymap.Drop();
    } else {
      const xkb_keycode_t Code = Data[I++];
      const std::string Typed = Keymap.Text(Code, Kind == 1);
      if (!Keymap.Loaded() && (!Typed.empty() || Keymap.Sym(Code) != XKB_KEY_NoSymbol)) std::abort();
      if (!Typed.empty() && (static_cast<unsigned char>(Typed[0]) < 0x20 || Typed[0] == 0x7F)) std::abort();
    }
    if (Keymap.Shift() & ~(vcl::ssShift | vcl::ssCtrl | vcl::ssAlt)) std::abort();
  }
  return 0;
}
