// Writes the images of seeded random buttons, and where each one's hit test says inside, so
// that builds for different machines (or with the software extended real) can be compared
// byte for byte:
//   kalot_image_stream [--cases N] [--first-seed S]            the bytes, case after case
//   kalot_image_stream [--cases N] [--first-seed S] --digests  one line per case, to name
//                                                              the cases where two streams differ
// Per case: the button by the fast path (what the product draws) and by the plain reference,
// released and pressed, and the hit test of every pixel.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/KalotBtnCrossCheck.h"
#include "support/KalotBtnTestAccess.h"

namespace {

using namespace kalot;
using namespace kalot::crosscheck;

// Little-endian bytes of the pixels, then of the hit test (one byte a pixel).
std::vector<uint8_t> CaseBytes(const TKalotLook& L) {
  std::vector<uint8_t> Bytes;
  for (paths::TPath Path : {paths::TPath::Fast, paths::TPath::Reference})
    for (uint32_t Pixel : Images(L, Path))
      for (int Shift = 0; Shift < 32; Shift += 8) Bytes.push_back(uint8_t(Pixel >> Shift));
  TKalotButton B(nullptr);
  B.SetLoading(true);  // the hit test needs no pictures
  B.SetBounds(0, 0, L.Width, L.Height);
  B.SetBevelOuter(L.BevelOuter);
  B.SetBevelInner(L.BevelInner);
  B.SetBevelWidth(L.BevelWidth);
  for (int Y = -1; Y <= L.Height; ++Y)
    for (int X = -1; X <= L.Width; ++X) Bytes.push_back(PressLands(B, X, Y));
  return Bytes;
}

uint64_t Fnv1a(const std::vector<uint8_t>& Bytes) {
  uint64_t H = 0xcbf29ce484222325;
  for (uint8_t B : Bytes) H = (H ^ B) * 0x100000001b3;
  return H;
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t First = 1, Count = 1000;
  bool Digests = false;
  for (int I = 1; I < argc; ++I) {
    if (std::strcmp(argv[I], "--digests") == 0) Digests = true;
    else if (I + 1 < argc && std::strcmp(argv[I], "--cases") == 0) Count = std::strtoull(argv[++I], nullptr, 10);
    else if (I + 1 < argc && std::strcmp(argv[I], "--first-seed") == 0) First = std::strtoull(argv[++I], nullptr, 10);
    else {
      std::fprintf(stderr, "usage: %s [--cases N] [--first-seed S] [--digests]\n", argv[0]);
      return 2;
    }
  }
  constexpr int LargePercent = 1;
  for (uint64_t Seed = First; Seed < First + Count; ++Seed) {
    const TKalotLook L = RandomButton(Seed, LargePercent);
    const std::vector<uint8_t> Bytes = CaseBytes(L);
    if (Digests)
      std::printf("seed %llu %016llx kalot-render %s\n", (unsigned long long)Seed, (unsigned long long)Fnv1a(Bytes),
                  Describe(L).c_str());
    else {
      std::printf("seed %llu %zu bytes\n", (unsigned long long)Seed, Bytes.size());
      std::fwrite(Bytes.data(), 1, Bytes.size(), stdout);
    }
  }
  return std::ferror(stdout) ? 1 : 0;
}
