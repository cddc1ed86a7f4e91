// Motion curves and the scene's motion manager: bounce curves over terrain
// and over a walk plane, their keys and rates, and the manager's pool of
// flying and fading objects.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>

#include "base/Math/ERandom.h"
#include "kz/Grid/KZMotionCurve.h"
#include "kz/Grid/KZMotionManager.h"
#include "kz/Grid/KZWalkPlane.h"
#include "kz/Grid/KZWalkPlaneManager.h"
#include "kz/Grid/tests/TerrainGround.h"
#include "kz/World/KZWorld.h"

namespace {

// The thread's generator with a slot of its own while a test runs, so that
// seeds take effect; the slot goes again when the test made it.
class GeneratorSlot {
 public:
  // AllocRandomSlot runs only when the thread has no slot yet, because && stops at a false left
  // side. A thread that already owns a slot leaves made_ false, and the destructor then leaves
  // that slot alone.
  GeneratorSlot() : made_(GetRandomSlotIndex() < 0 && AllocRandomSlot()) {}
  ~GeneratorSlot() {
    if (made_) FreeRandomSlot();
  }

 private:
  bool made_;
};

// A throw along (0.6, 0.8).
TKZDirectionalMotionInfo Throw(uint8_t bounces, float distance = 8.0f) {
  TKZDirectionalMotionInfo info;
  info.startTime = 5000;
  info.startPosition = {40.0f, 12.0f, 40.0f};
  info.bounces = bounces;
  info.height = 2.0f;
  info.throwDistance = distance;
  // The direction has length 5, not 1. The expected end of the throw, 40 + 8 * 0.6 = 44.8 and 40 +
  // 8 * 0.8 = 46.4, holds only if the builder normalises it first.
  info.directionX = 3.0f;
  info.directionZ = 4.0f;
  return info;
}

TEST(MotionCurve, EvaluationAtAKeyGivesItsPose) {
  const GeneratorSlot slot;
  groundtest::TerrainGround ground(128);
  TKZMotionCurve curve;
  // Landings between start and end are scattered at random, so a fixed seed makes the run
  // repeatable.
  SeedRandom(11);
  ASSERT_EQ(0, BuildBounceCurve(&ground.nodes, &curve, Throw(3), nullptr));
  // Three bounces make four hops, and 1 + 2 * 4 = 9 keys: even indices are the start and the
  // landings, odd ones the apexes.
  ASSERT_EQ(9, curve.keyCount) << "four hops: start and two keys a hop";
  for (int32_t k = 0; k < curve.keyCount; ++k) {
    TEVector3 p;
    TEQuaternion q;
    ASSERT_TRUE(EvaluateMotionCurve(curve.keys[k].time, curve, &p, &q));
    // The bytes are compared, not values within a tolerance: a time that falls on a key must
    // return the stored position without interpolation rounding.
    EXPECT_EQ(0, std::memcmp(&p, &curve.keys[k].position, sizeof(p))) << k;
    if (k > 0) {
      EXPECT_LT(curve.keys[k - 1].time, curve.keys[k].time) << k;
    }
    // Landings (even keys) break the curve, apexes do not.
    EXPECT_EQ(k % 2 == 0 ? 1 : 0, curve.keys[k].breakIn) << k;
  }
  // Hop durations: 0.7 s, then 0.7 times the previous one.
  EXPECT_EQ(5000 + 700000, curve.keys[2].time);
  // Times are in microseconds: the second hop lasts 700000 * 0.7 = 490000.
  EXPECT_EQ(5000 + 700000 + 490000, curve.keys[4].time);
  // The first apex: halfway between start and first landing, 2 m above
  // their mean height; the second 0.3 times as high.
  EXPECT_EQ(5000 + 350000, curve.keys[1].time);
  // The start is at 12 and the landing 0.1 above flat ground at 0, so the mean is 6.05 and the
  // apex 8.05.
  EXPECT_NEAR((12.0f + 0.1f) * 0.5f + 2.0f, curve.keys[1].position.y, 1e-5f);
  // Both ends of the second hop lie at 0.1, and its rise is 2 * 0.3 = 0.6, which gives 0.7.
  EXPECT_NEAR(0.1f + 0.6f, curve.keys[3].position.y, 1e-5f);
  // The landing of the throw: 8 m along (0.6, 0.8).
  EXPECT_NEAR(44.8f, curve.keys[8].position.x, 1e-4f);
  EXPECT_NEAR(46.4f, curve.keys[8].position.z, 1e-4f);
  // The first landing at 0.675 of the throw, scattered by at most 1.08 m.
  EXPECT_NEAR(40.0f + 4.8f * 0.675f, curve.keys[2].position.x, 1.09f);
}

TEST(MotionCurve, OneHopHasThreeKeysAndPerhapsARollOnKey) {
  const GeneratorSlot slot;
  groundtest::TerrainGround ground(128);
  TKZDirectionalMotionInfo info = Throw(0);
  TKZMotionCurve curve;
  ASSERT_EQ(0, BuildBounceCurve(&ground.nodes, &curve, info, nullptr));
  EXPECT_EQ(3, curve.keyCount);
  // This flag permits the extra roll-on key; without it the build above has exactly three keys.
  info.flags = 0x1;
  std::set<int32_t> counts;
  for (uint32_t seed = 1; seed < 40; ++seed) {
    // The odd multiplier spreads the small consecutive seeds over 32 bits; unsigned wraparound is
    // well defined.
    SeedRandom(seed * 0x9E3779B1u);
    ASSERT_EQ(0, BuildBounceCurve(&ground.nodes, &curve, info, nullptr));
    counts.insert(curve.keyCount);
    // Three-key curves drew no roll, so there is no keys[3] to check.
    if (curve.keyCount != 4) continue;
    const TKZMotionKey& last = curve.keys[2];
    const TKZMotionKey& roll = curve.keys[3];
    EXPECT_GE(roll.time - last.time, 1000000);
    EXPECT_LE(roll.time - last.time, 2900000);
    EXPECT_EQ(0, std::memcmp(&last.rotation, &roll.rotation, sizeof(TEQuaternion)));
    EXPECT_GE(roll.position.x, last.position.x) << "moved along the throw";
    EXPECT_NEAR(0.1f, roll.position.y, 1e-5f);
    EXPECT_EQ(1, roll.breakIn);
  }
  // Comparing the whole set demands that both outcomes occur among the 39 seeds and that no other
  // count does.
  EXPECT_EQ((std::set<int32_t>{3, 4}), counts) << "70 in 100 add a roll-on key";
}

TEST(MotionCurve, RatesThatCannotBeUsedCountAsOne) {
  const GeneratorSlot slot;
  TKZMotionInfo info;
  info.mode = TKZMotionInfo::kModeDirect;
  TKZMotionCurve reference;
  BuildDirectCurve(info, &reference);
  ASSERT_EQ(1000000, reference.GetEndTime());
  // NaN needs its own case because every ordered comparison with it is false, so a test such as
  // rate <= 0 would let it through.
  for (float rate : {0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity(),
                     std::numeric_limits<float>::infinity()}) {
    info.rate = rate;
    TKZMotionCurve curve;
    BuildDirectCurve(info, &curve);
    EXPECT_EQ(1000000, curve.GetEndTime()) << rate;
    TKZDirectionalMotionInfo bounce = Throw(2);
    bounce.rate = rate;
    // Both builds start from the same seed and thus draw the same scatter. Without the second
    // seeding below, the curves would differ for reasons unrelated to the rate.
    SeedRandom(3);
    BuildBounceCurve(nullptr, &curve, bounce, nullptr);
    bounce.rate = 1.0f;
    SeedRandom(3);
    BuildBounceCurve(nullptr, &reference, bounce, nullptr);
    ASSERT_EQ(reference.keyCount, curve.keyCount);
    EXPECT_EQ(0, std::memcmp(reference.keys, curve.keys, sizeof(curve.keys))) << rate;
  }
  // A tiny rate keeps its key times in order; a huge one puts every key at
  // the start, where the curve rests on its last key.
  info.rate = 1e-30f;
  TKZMotionCurve slow;
  BuildDirectCurve(info, &slow);
  EXPECT_GT(slow.GetEndTime(), 0);
  TKZDirectionalMotionInfo fast = Throw(1);
  fast.rate = 1e30f;
  TKZMotionCurve curve;
  BuildBounceCurve(nullptr, &curve, fast, nullptr);
  ASSERT_EQ(5, curve.keyCount);
  EXPECT_EQ(fast.startTime, curve.GetEndTime());
  TEVector3 p;
  // With all five keys at one time the spans have zero length and cannot be interpolated, so
  // evaluation has to pick a key: the last.
  ASSERT_TRUE(EvaluateMotionCurve(fast.startTime, curve, &p, nullptr));
  EXPECT_EQ(0, std::memcmp(&p, &curve.keys[4].position, sizeof(p)));
}

TEST(MotionCurve, WithoutANodeBesideTheTerrainEveryHopLandsOnTheTerrain) {
  const GeneratorSlot slot;
  groundtest::TerrainGround ground(128);
  ground.Raise(42, 42, 60, 60, 5.0f);
  TKZMotionCurve curve;
  SeedRandom(5);
  // The null world means that no walk planes are searched, which leaves the terrain as the only
  // ground.
  ASSERT_EQ(0, BuildBounceCurve(&ground.nodes, &curve, Throw(3), nullptr));
  ASSERT_EQ(9, curve.keyCount);
  for (int32_t k = 2; k < curve.keyCount; k += 2) {
    const TEVector3& p = curve.keys[k].position;
    EXPECT_FLOAT_EQ(ground.data.GetHeight(p.x, p.z) + 0.1f, p.y) << k;
  }
  // The throw ends at (44.8, 46.4), inside the square raised to 5, and keys sit 0.1 above the
  // ground.
  EXPECT_NEAR(5.1f, curve.keys[8].position.y, 0.01f) << "the throw ends on the raised square";
}

TEST(MotionCurve, ANearbyWalkPlaneNodeTakesTheLanding) {
  const GeneratorSlot slot;
  TERef worldRef;
  worldRef.Adopt(new TKZWorld);
  auto* world = worldRef.As<TKZWorld>();
  world->GetNodeManagerObject().SetNodeSize(1024, 1024);
  world->GetNodeManagerObject().Init(128, 128);
  TERef planeRef;
  planeRef.Adopt(new TKZDynamicWalkPlane);
  auto* plane = planeRef.As<TKZDynamicWalkPlane>();
  for (int32_t z = 260; z < 264; ++z)
    for (int32_t x = 260; x < 264; ++x) plane->SetNodeHeight(x, z, 1.0f);
  // Node (x, z) lies at (44 + (x - 260) / 2 + 0.25, 6, 46 + (z - 260) / 2 + 0.25).
  plane->SetPlacement({44.0f, 5.0f, 46.0f}, {0.0f, 0.0f, 0.0f, 1.0f});
  ASSERT_EQ(0, world->GetDynamicWalkPlanes().AddPlane(plane));
  TKZMotionCurve curve;
  SeedRandom(9);
  TKZDirectionalMotionInfo info = Throw(1);
  // The start is lifted to 7 so that the end of the throw lies within reach of the nodes at height
  // 6.
  info.startPosition.y = 7.0f;
  ASSERT_EQ(0, BuildBounceCurve(&world->GetNodeManagerObject(), &curve, info, world));
  ASSERT_EQ(5, curve.keyCount);
  // The throw ends at (44.8, 7, 46.4); the nearest node is (261, 260).
  EXPECT_FLOAT_EQ(44.75f, curve.keys[4].position.x);
  // Node (261, 260) gives x = 44 + 0.5 + 0.25 = 44.75 and z = 46 + 0 + 0.25 = 46.25: the landing
  // snaps to the node instead of keeping 44.8 and 46.4.
  EXPECT_FLOAT_EQ(46.25f, curve.keys[4].position.z);
  // Plane height 5, node height 1 and the 0.1 clearance add up to 6.1.
  EXPECT_FLOAT_EQ(6.1f, curve.keys[4].position.y);
  EXPECT_FLOAT_EQ(6.1f, curve.keys[2].position.y) << "every hop lands at the node's height";
  // The plane leaves the manager while both references still hold their objects; planeRef,
  // declared later, is released before worldRef.
  world->GetDynamicWalkPlanes().RemovePlane(plane);
}

// --- Motion manager ------------------------------------------------------------------

// The ground reads over a terrain ground; refuses while closed.
class GroundAccess : public TKZMotionGroundAccess {
 public:
  explicit GroundAccess(groundtest::TerrainGround* ground) : ground_(ground) {}
  int32_t BeginTerrainAccess(TEObject** terrain) override {
    // A refusal comes before the count goes up, so a failed begin must not be paired with an end.
    if (closed) return -1;
    ++terrainReaders;
    *terrain = &ground_->terrain;
    return 0;
  }
  int32_t EndTerrainAccess() override {
    // Access is nested: terrain first, then nodes, and ended in reverse. An end of the terrain
    // with a node reader still open fails the test.
    EXPECT_EQ(0, nodeReaders) << "the node manager is let go first";
    --terrainReaders;
    return 0;
  }
  int32_t BeginNodeAccess(TEObject** nodes) override {
    // nodesClosed refuses the second step alone, after the terrain has been granted, to exercise
    // the way back out of a half-opened ground.
    if (closed || nodesClosed) return -1;
    ++nodeReaders;
    *nodes = &ground_->nodes;
    return 0;
  }
  int32_t EndNodeAccess() override {
    --nodeReaders;
    return 0;
  }
  bool closed = false;
  bool nodesClosed = false;
  // Begins minus ends: zero after a call means that the manager gave back what it took.
  int32_t terrainReaders = 0;
  int32_t nodeReaders = 0;

 private:
  groundtest::TerrainGround* ground_;
};

class Drawer : public TKZMotionRenderObject {
 public:
  bool IsSphereVisible(const TEVector3& centre, float) override { return centre.x < 100.0f; }
  HRESULT DrawModel(TREModelResource*, const TEMatrix4x4& world, float opacity) override {
    ++draws;
    lastOpacity = opacity;
    // The translation is in row 3 of the matrix, so its x is m[3][0].
    lastX = world.m[3][0];
    return 0;
  }
  int32_t draws = 0;
  float lastOpacity = 0.0f;
  float lastX = 0.0f;
};

class MotionManager : public ::testing::Test {
 protected:
  void SetUp() override {
    manager.Init(nullptr, 600);
    manager.SetGroundAccess(&access);
    info.renderObject = &drawer;
    info.startPosition = {20.0f, 3.0f, 20.0f};
    info.mode = TKZMotionInfo::kModeDirect;
  }
  groundtest::TerrainGround ground{128};
  GroundAccess access{&ground};
  Drawer drawer;
  // Declared after ground, access and drawer, so it is destroyed before the objects it was given
  // pointers to.
  TKZMotionManager manager;
  TKZModelMotionInfo info;
};

TEST_F(MotionManager, SixHundredStartsLeaveThreeHundredFlyingAndThreeHundredFading) {
  EXPECT_EQ(300, manager.GetMaxFlying());
  info.mode = TKZMotionInfo::kModeBounce;
  for (int32_t i = 0; i < 600; ++i) manager.StartMotion(info);
  // Starting does not apply the limit of 300: the whole pool may fly until the next Update moves
  // the surplus to fading.
  EXPECT_EQ(600, manager.GetFlying().GetCount());
  EXPECT_EQ(0, access.terrainReaders);
  manager.Update(0);
  EXPECT_EQ(300, manager.GetFlying().GetCount());
  EXPECT_EQ(300, manager.GetFading().GetCount());
  EXPECT_EQ(0, manager.GetFree().GetCount());
  // The next start takes the oldest fading object.
  const TEObject* oldest = manager.GetFading().GetItem(0);
  manager.StartMotion(info);
  // The 300 flying objects occupy indices 0 to 299, so the new one is appended at 300. With the
  // free list empty, it must be the recycled fading object.
  EXPECT_EQ(oldest, manager.GetFlying().GetItem(300));
  manager.ResetAll();
  EXPECT_EQ(600, manager.GetFree().GetCount());
}

TEST_F(MotionManager, FlightThenTwoSecondsOfFadingThenThePool) {
  info.holdTime = 500000;
  info.height = 1.0f;
  manager.StartMotion(info);
  ASSERT_EQ(1, manager.GetFlying().GetCount());
  manager.Update(500000);
  // The pointer stays usable to the end of the test because the object moves between the lists and
  // is not deleted.
  TKZMotionObject* object = manager.GetFlying().GetObject(0);
  EXPECT_NEAR(3.5f, object->position.y, 1e-5f) << "halfway up a rise of 1 m";
  manager.Update(1500000);
  // The curve ends at 1000000 and the hold adds 500000, so this update falls exactly on the
  // finish.
  ASSERT_EQ(1, manager.GetFading().GetCount()) << "the last key and the hold time passed";
  EXPECT_EQ(1500000, object->finishTime);
  manager.Update(2500000);
  EXPECT_FLOAT_EQ(0.5f, object->opacity) << "one second into the fade";
  // The fade takes 2000000 from the finish: 1500000 + 2000000 = 3500000.
  manager.Update(3500000);
  EXPECT_EQ(0, manager.GetFading().GetCount());
  EXPECT_EQ(600, manager.GetFree().GetCount());
  // A returned object is reset to full opacity and an empty curve, so its next flight inherits
  // nothing from this one.
  EXPECT_EQ(1.0f, object->opacity);
  EXPECT_EQ(0, object->curve.keyCount);
}

TEST_F(MotionManager, StartsNeedARenderObjectAndTheGround) {
  access.nodesClosed = true;
  manager.StartMotion(info);
  EXPECT_EQ(0, manager.GetFlying().GetCount());
  // The start takes an object from the pool before it learns that the ground is refused, and must
  // put it back or the pool would shrink with each failure.
  EXPECT_EQ(600, manager.GetFree().GetCount()) << "the object went back";
  EXPECT_EQ(0, access.terrainReaders) << "the terrain share was ended";
  access.nodesClosed = false;
  info.renderObject = nullptr;
  manager.StartMotion(info);
  EXPECT_EQ(0, manager.GetFlying().GetCount());

  TKZMotionManager bare;
  bare.Init(nullptr, 4);
  // The render object is restored so that the absent ground is the one reason left for this start
  // to fail.
  info.renderObject = &drawer;
  bare.StartMotion(info);
  EXPECT_EQ(0, bare.GetFlying().GetCount()) << "no scene, no core: no ground";
}

}  // namespace
