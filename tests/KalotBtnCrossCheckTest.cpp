// The fast path against the reference over thousands of seeded random buttons, rings and domes,
// every byte compared; a failure names the seed and the one case to replay.
#include <gtest/gtest.h>

#include "support/KalotBtnCrossCheck.h"

namespace {

using namespace kalot::crosscheck;

#if defined(__SANITIZE_ADDRESS__)
constexpr int LargePercent = 0;  // large buttons cost minutes under the sanitizers
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int LargePercent = 0;
#else
constexpr int LargePercent = 2;
#endif
#else
constexpr int LargePercent = 2;
#endif

// Seeds per shard; the shards run as separate tests so that they can run side by side.
constexpr uint64_t Shards = 4, ButtonsPerShard = 400, RingsPerShard = 250, DomesPerShard = 100;

class CrossCheck : public testing::TestWithParam<uint64_t> {};

TEST_P(CrossCheck, ButtonsMatchTheReference) {
  const uint64_t First = GetParam() * ButtonsPerShard;
  for (uint64_t Seed = First; Seed < First + ButtonsPerShard; ++Seed)
    if (const auto Failure = CheckButton(Seed, LargePercent)) FAIL() << *Failure;
}

TEST_P(CrossCheck, RingsAndDomesMatchTheReference) {
  const uint64_t First = GetParam() * RingsPerShard;
  for (uint64_t Seed = First; Seed < First + RingsPerShard; ++Seed)
    if (const auto Failure = CheckRing(Seed)) FAIL() << *Failure;
  for (uint64_t Seed = GetParam() * DomesPerShard; Seed < (GetParam() + 1) * DomesPerShard; ++Seed)
    if (const auto Failure = CheckDome(Seed)) FAIL() << *Failure;
}

INSTANTIATE_TEST_SUITE_P(Shards, CrossCheck, testing::Range<uint64_t>(0, Shards));

}  // namespace
