// The hit wobble of object images: the oscillation of a started slot over
// its half second, restarts by a second hit and the drawing transform.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "base/Math/ERandom.h"
#include "game/Grid/HitWobble.h"

namespace {

// Drives one wobble through chosen microsecond times and reads its slots directly. StartHitWobble
// fills slots and sets their start, UpdateHitWobble computes the offsets for the time it is given,
// and GetHitWobbleTransform turns the active offsets into a translation. How many slots a hit
// starts depends on the random generator, so the checks either hold for both outcomes or run over
// many seeds.
constexpr int64_t kT = 2000000;  // 2 s

float Length(const TEVector3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

TEST(HitWobble, ASlotSwingsForHalfASecondAlongItsDirection) {
  THitWobble wobble;
  StartHitWobble(&wobble, kT, {0.0f, 0.0f, 1.0f});
  const THitWobbleSlot& slot = wobble.slots[0];
  ASSERT_EQ(1, slot.active);
  EXPECT_NEAR(2.0f, Length(slot.direction), 1e-5f);
  EXPECT_GT(slot.direction.z, 0.0f) << "around the hit direction";

  UpdateHitWobble(&wobble, kT);
  EXPECT_EQ(0.0f, Length(slot.offset)) << "offset 0 at the start";
  UpdateHitWobble(&wobble, kT - 1000);
  EXPECT_EQ(0.0f, Length(slot.offset)) << "nothing before the start";

  UpdateHitWobble(&wobble, kT + 250000);
  // A quarter second in, the phase is 15 rad: sin(15) is about 0.650, so the factor is 0.00325
  // and, with a direction of length 2, the offset is about 0.0065 long.
  const float amplitude = std::sin(15.0f) * 0.005f;
  EXPECT_NEAR(amplitude * slot.direction.x, slot.offset.x, 1e-6f);
  EXPECT_NEAR(amplitude * slot.direction.z, slot.offset.z, 1e-6f);
  EXPECT_EQ(1, slot.active);
  const TEMatrix4x4 m = GetHitWobbleTransform(wobble);
  float sum = 0.0f;
  // The hit may have started slot 1 as well, so the expected z sums whatever is active instead of
  // assuming slot 0 alone.
  for (const THitWobbleSlot& s : wobble.slots)
    if (s.active) sum += s.offset.z;
  EXPECT_EQ(sum, m.m[3][2]) << "the sum of the active slots' offsets";
  EXPECT_EQ(1.0f, m.m[0][0]);

  UpdateHitWobble(&wobble, kT + 500000);
  EXPECT_EQ(0, wobble.slots[0].active) << "inactive from T + 0.5 s";
  EXPECT_EQ(0, wobble.slots[1].active);
  const TEMatrix4x4 rest = GetHitWobbleTransform(wobble);
  // Comparing bytes is stricter than comparing floats: a -0.0 element would fail here.
  EXPECT_EQ(0, std::memcmp(&rest, &IdentityMatrix(), sizeof(rest))) << "no active slot: exactly the identity";
}

TEST(HitWobble, ASecondHitRestartsTheSlotsAndStopEndsThem) {
  // Seeds take effect only with a generator slot of the thread's own.
  const bool madeSlot = GetRandomSlotIndex() < 0 && AllocRandomSlot();
  int32_t both = 0;
  for (uint32_t seed = 1; seed < 20; ++seed) {
    SeedRandom(seed * 0x9E3779B1u);
    THitWobble wobble;
    StartHitWobble(&wobble, kT, {1.0f, 0.0f, 0.0f});
    UpdateHitWobble(&wobble, kT + 300000);
    const bool two = wobble.slots[1].active != 0;
    both += two ? 1 : 0;
    EXPECT_EQ(0, wobble.slots[2].active) << "slot 2 is never started";
    StartHitWobble(&wobble, kT + 400000, {-1.0f, 0.0f, 0.0f});
    EXPECT_FLOAT_EQ(2.4f, wobble.slots[0].startTime) << "restarted";
    EXPECT_EQ(0.0f, Length(wobble.slots[0].offset));
    EXPECT_LT(wobble.slots[0].direction.x, 0.0f);
    // At 2.6 s the first swing, due to end at 2.5 s, would be over; the one restarted at 2.4 s
    // lasts until 2.9 s.
    UpdateHitWobble(&wobble, kT + 600000);
    EXPECT_EQ(1, wobble.slots[0].active) << "the new swing runs past the old one's end";
    StopHitWobble(&wobble);
    for (const THitWobbleSlot& s : wobble.slots) EXPECT_EQ(0, s.active);
  }
  EXPECT_GT(both, 0) << "some hits start two slots";
  EXPECT_LT(both, 19) << "and some one";
  if (madeSlot) FreeRandomSlot();
}

}  // namespace
