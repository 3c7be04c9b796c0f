#include "fp_battery.h"

TEST(Battery, EveryBuildGivesTheSameBits) {
  const uint64_t digest = plumb::test::battery_digest();
  EXPECT_EQ(digest, plumb::test::kBatteryDigest) << std::hex << "digest 0x" << digest;
}
