// The long run of the cross-check: many more seeded buttons, rings and domes than the test
// command draws, reference against fast path, every byte compared. Not a test: run it by hand.
//   kalot_cross_check [--cases N] [--first-seed S]   runs N seeds of each kind from S on
//   kalot_cross_check --seed S                        replays the one case of each kind
// Prints every failing case with its seed and the count of cases checked; exits 1 on failure.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/KalotBtnCrossCheck.h"

int main(int argc, char** argv) {
  using namespace kalot::crosscheck;
  uint64_t First = 1000000, Count = 10000;
  for (int I = 1; I + 1 < argc; I += 2) {
    const uint64_t Value = std::strtoull(argv[I + 1], nullptr, 10);
    if (std::strcmp(argv[I], "--cases") == 0) Count = Value;
    else if (std::strcmp(argv[I], "--first-seed") == 0) First = Value;
    else if (std::strcmp(argv[I], "--seed") == 0) First = Value, Count = 1;
    else {
      std::fprintf(stderr, "usage: %s [--cases N] [--first-seed S] | --seed S\n", argv[0]);
      return 2;
    }
  }
  constexpr int LargePercent = 1;
  uint64_t Checked = 0, Failed = 0;
  for (uint64_t Seed = First; Seed < First + Count; ++Seed) {
    for (const auto& Failure : {CheckButton(Seed, LargePercent), CheckRing(Seed), CheckDome(Seed)}) {
      ++Checked;
      if (!Failure) continue;
      ++Failed;
      std::printf("%s\n", Failure->c_str());
    }
    if ((Seed - First + 1) % 1000 == 0) std::fprintf(stderr, "%llu seeds\n", (unsigned long long)(Seed - First + 1));
  }
  std::printf("%llu cases checked (%llu seeds of buttons, rings and domes): %llu passed, %llu failed\n",
              (unsigned long long)Checked, (unsigned long long)Count, (unsigned long long)(Checked - Failed),
              (unsigned long long)Failed);
  return Failed ? 1 : 0;
}
