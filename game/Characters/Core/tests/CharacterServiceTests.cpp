// The records callers reset before spawning and moving characters, and the
// small geometric helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "game/Characters/Core/CharacterServices.h"
#include "kz/Entity/KZEntity.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Entity/KZLocalEntity.h"
#include "kz/World/KZWorld.h"

namespace {
// Checks that each reset function writes its documented values over whatever a record held, then
// tries the small geometric helpers and the refusal to place an entity in an inactive world. The
// constant is the coordinate that marks a location as unset, and several resets are expected to
// write it. Most records are dirtied before their reset, so a value that was right by luck does
// not count.
constexpr float kInf = TCLocation::kUnsetCoordinate;
}

TEST(CharacterRecordResets, EachWritesItsResetValues) {
  // Filled with a pattern first so that a field the reset misses shows.
  TCSpawnRequest spawn;
  std::memset(static_cast<void*>(&spawn), 0x5a, sizeof spawn);
  InitSpawnRequest(&spawn);
  EXPECT_EQ(spawn.position.y, 0.0f);
  EXPECT_EQ(spawn.node, TKZNode{});
  EXPECT_EQ(spawn.rotation.w, 1.0f);
  EXPECT_EQ(spawn.rotation.x, 0.0f);
  EXPECT_EQ(spawn.reserved, 0);

  TCSmartMoveRequest smart{};
  // The nested target is given real values first, so the checks on its node and position prove
  // that the reset reaches inside it.
  smart.target.position = {1.0f, 2.0f, 3.0f};
  smart.target.node = {1, 2, 3};
  InitSmartMoveRequest(&smart);
  EXPECT_EQ(smart.moveKind, 2);
  EXPECT_EQ(smart.target.node, TKZNode{});
  EXPECT_EQ(smart.target.position.z, kInf);
  EXPECT_EQ(smart.timeLimit, 30000000);
  EXPECT_EQ(smart.retryLimit, 1000000);
  EXPECT_EQ(smart.turnSpeed, -1.0f);
  EXPECT_EQ(smart.factor, 1.0f);
  EXPECT_EQ(smart.startMode, 1);
  EXPECT_EQ(smart.approachMode, 0);
  EXPECT_EQ(smart.actionSelection, nullptr);

  TCMoveDescription move;
  std::memset(static_cast<void*>(&move), 0x5a, sizeof move);
  InitMoveDescription(&move);
  EXPECT_EQ(move.moveKind, 2);
  EXPECT_EQ(move.position.x, kInf);
  EXPECT_EQ(move.values[0], -1.0f);
  EXPECT_EQ(move.factors[1], 1.0f);
  EXPECT_EQ(move.range, 8.0f);
  EXPECT_EQ(move.index, -1);
  EXPECT_EQ(move.reserved, nullptr);
  EXPECT_EQ(move.lastFlag, 1);

  TCMotionDefaults motion;
  std::memset(static_cast<void*>(&motion), 0x5a, sizeof motion);
  InitMotionDefaults(&motion);
  EXPECT_EQ(motion.value, 0.0f);
  EXPECT_EQ(motion.factors[3], 1.0f);
  EXPECT_EQ(motion.range, 8.0f);
  EXPECT_EQ(motion.limits[1], kInf);
  EXPECT_EQ(motion.switches[2], 0);
  EXPECT_EQ(motion.lastSwitch, 1);

  TCTimingRecord timing;
  std::memset(static_cast<void*>(&timing), 0x5a, sizeof timing);
  InitTimingRecord(&timing);
  // Four pattern bytes of 0x5a read together as 0x5a5a5a5a, which shows that this word was not
  // touched.
  EXPECT_EQ(timing.unwritten, 0x5a5a5a5a) << "the one word the reset leaves alone";
  EXPECT_EQ(timing.times[0], 100000);
  EXPECT_EQ(timing.times[1], 100000);
  EXPECT_EQ(timing.value, 0);
  EXPECT_EQ(timing.factor, 1.0f);

  TCDeathDamageRecord death;
  // A nonzero channel first, so the zero expected below can only come from the reset of the
  // embedded damage record.
  death.damage.channels[0] = 3.0f;
  InitDeathDamageRecord(&death);
  EXPECT_EQ(death.words[2], 3);
  EXPECT_EQ(death.damage.channels[0], 0.0f);
  EXPECT_EQ(death.duration, 5.0f);
  EXPECT_EQ(death.enabled, 1);
  EXPECT_EQ(death.index, -1);

  TCUnsetPose pose;
  InitUnsetPose(&pose);
  EXPECT_EQ(pose.orientation[3], kInf);
  EXPECT_EQ(pose.weight, 0.0f);

  TCDebugPoint point;
  InitDebugPoint(&point);
  EXPECT_EQ(point.colour, 0x00ffffffu);
}

TEST(CharacterGeometry, NearlyEqualEdgeKindAxesAndApproach) {
  // The tolerance lies above 0.09 and does not include 0.1. The third check uses a negative
  // difference on another axis, so the size of the difference has to count and not its sign.
  EXPECT_TRUE(PointsNearlyEqual({0, 0, 0}, {0.09f, 0, 0}));
  EXPECT_FALSE(PointsNearlyEqual({0, 0, 0}, {0.1f, 0, 0}));
  EXPECT_FALSE(PointsNearlyEqual({0, 0, 0}, {0, 0, -0.2f}));

  struct Kind {
    uint32_t flags;
    int32_t kind;
  };
  // When both bits are set, as in 0x9000, the 0x1000 bit decides and the kind is 1. The bits below
  // 0x1000 have no say, so 0x0fff gives 0.
  for (const Kind& k : {Kind{0x1000, 1}, Kind{0x8000, 2}, Kind{0x9000, 1}, Kind{0x0fff, 0}}) {
    EXPECT_EQ(GetGoalEdgeKind(k.flags), k.kind) << std::hex << k.flags;
  }

  TEMatrix4x4 m;
  // Each cell holds row * 4 + column, so a value tells where it came from. The axes are the first
  // three rows: a.z is m[0][2] = 2, b.x is m[1][0] = 4 and c.y is m[2][1] = 9. Reading columns
  // would give 8 for a.z.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m.m[r][c] = static_cast<float>(r * 4 + c);
  TEVector3 a, b, c;
  GetMatrixAxes(m, &a, &b, &c);
  EXPECT_EQ(a.z, 2.0f);
  EXPECT_EQ(b.x, 4.0f);
  EXPECT_EQ(c.y, 9.0f);

  float value = 0.5f, copy = 0.0f;
  // A positive rate covers that share of the distance left to 1: 0.5 + 0.5 * 0.5 = 0.75. A
  // negative rate takes the share away again: 0.75 - 0.75 * 0.5 = 0.375. The copy is optional, and
  // null is accepted for it.
  ApproachOne(&value, 0.5f, &copy);
  EXPECT_FLOAT_EQ(value, 0.75f);
  EXPECT_EQ(copy, value);
  ApproachOne(&value, -0.5f, nullptr);
  EXPECT_FLOAT_EQ(value, 0.375f);
}

TEST(CharacterPlacement, AWorldNotRunningPlacesAndRegistersNothing) {
  RegisterEntityClasses();
  TKZWorld world;
  ASSERT_FALSE(world.IsActive());
  TERef held;
  held.Adopt(new TKZLocalEntity);
  auto* entity = held.As<TKZLocalEntity>();
  entity->worldTransform.position = {5.0f, 6.0f, 7.0f};
  TCSpawnRequest request;
  InitSpawnRequest(&request);
  request.position = {1.0f, 2.0f, 3.0f};
  // The request itself is valid, so the -1 comes from the inactive world. The position set above
  // must survive, and no manager may be attached.
  EXPECT_EQ(PlaceEntityInWorld(&world, &request, entity), -1);
  EXPECT_EQ(entity->worldTransform.position.x, 5.0f) << "not placed";
  EXPECT_EQ(entity->manager, nullptr) << "not registered";
  EXPECT_EQ(PlaceEntityInWorld(&world, nullptr, entity), -1);
}
