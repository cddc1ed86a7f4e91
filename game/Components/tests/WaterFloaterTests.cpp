// The water floater and its self-righting bob: the stored resource and its
// set rules, the spring's steps, and floaters on a river of a running test
// world rising, bobbing and leaving the water.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "base/Math/ERandom.h"
#include "base/Object/EProperty.h"
#include "game/Components/WaterFloater.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Entity/Core/tests/EntityTestSupport.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Entity/KZEntityScheduler.h"
#include "kz/Grid/KZMoveSystem.h"
#include "game/Components/tests/ComponentWorld.h"
#include "kz/World/tests/WorldTestDoubles.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

using namespace worldtest;
using testsupport::ArchiveChunk;
using testsupport::ArchiveEntries;
using testsupport::ReadArchive;
using testsupport::WriteArchive;

namespace floatertest {

// Compares false with every number, so it slips through a plain comparison; the cap properties are
// tried with it below.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Resources of the kinds a floater accepts and refuses, by class id.
class CustomResource : public TLocalEntityResource {
  TE_CLASS_INFO(CustomResource, TLocalEntityResource, 0x46461d)
};
class ItemResource : public TLocalEntityResource {
  TE_CLASS_INFO(ItemResource, TLocalEntityResource, 0x462003)
};
// Derives from CustomResource, so a check that took every CustomResource as an owner would take
// this one too. The owner checks below rely on that overlap.
class CharacterResource : public CustomResource {
  TE_CLASS_INFO(CharacterResource, CustomResource, 0x464019)
};
// Only its class matters: put into a component list, it makes the floater refuse that list.
class PhysicsDriver : public TLocalEntityComponentR {
  TE_CLASS_INFO(PhysicsDriver, TLocalEntityComponentR, 0x46bc40)
};

TEST(SelfRightingValue, StepsTowardsItsBalanceWithinItsCaps) {
  TSelfRightingValue v;
  v.Update(1.0f);
  EXPECT_EQ(v.value, 0.0f) << "at rest nothing moves";
  EXPECT_TRUE(v.IsAtRest());
  // Above the balance: the positive multiplier; then the drain.
  v.value = 2.0f;
  v.balance = 1.0f;
  v.positiveMultiplier = 3.0f;
  // Far from the positive multiplier on purpose: had this one been used above the balance, the
  // velocity would come out as -37.5 instead of -1.125.
  v.negativeMultiplier = 100.0f;
  v.drain = 0.5f;
  v.dump = 1;
  v.Update(0.5f);
  // v = 0 - 1 * 3 * 0.5 = -1.5; -1.5 - 0.5 * -1.5 * 0.5 = -1.125
  EXPECT_FLOAT_EQ(v.velocity, -1.125f);
  // The value moves by the velocity already corrected and drained in this step, not by the one it
  // had before: 2 - 0.5625 = 1.4375.
  EXPECT_FLOAT_EQ(v.value, 2.0f - 0.5f * 1.125f);
  // Peaks are magnitudes; the velocity itself is -1.125.
  EXPECT_FLOAT_EQ(v.peakVelocity, 1.125f);
  // Measured before the move: the distance is 2 - 1 = 1 going in and only 0.4375 afterwards.
  EXPECT_FLOAT_EQ(v.peakDifference, 1.0f);
  // Below it: the negative multiplier, capped velocity and distance.
  TSelfRightingValue low;
  low.value = -1.0f;
  low.negativeMultiplier = 10.0f;
  low.drain = 0.0f;
  low.velocityCap = 2.0f;
  low.differenceCap = 1.5f;
  // The pull gives 0 + 1 * 10 * 1 = 10, which the cap cuts to 2. The value then goes from -1 to 1,
  // still inside the distance cap of 1.5, so only the velocity cap acts here.
  low.Update(1.0f);
  EXPECT_EQ(low.velocity, 2.0f);
  EXPECT_EQ(low.value, 1.0f);
  // The value now lies above its balance of 0, so this multiplier takes over from the negative
  // one.
  low.positiveMultiplier = 10.0f;
  low.Update(1.0f);
  EXPECT_EQ(low.value, -1.0f) << "pulled back: velocity 2 - 10 = -8, capped -2";
  // Caps below 0 from stored data pin the value without undefined order.
  TSelfRightingValue pinned;
  pinned.value = 3.0f;
  pinned.velocityCap = -1.0f;
  pinned.differenceCap = -1.0f;
  // A cap of -1 turns the range from -cap to cap into 1 to -1, and std::clamp is undefined when
  // its lower bound is above its upper one. The check asks only for a finite result, not for a
  // certain value.
  pinned.Update(0.1f);
  EXPECT_TRUE(std::isfinite(pinned.value));
}

TEST(SelfRightingValue, SettingsStoredFormAndEditorRules) {
  TSelfRightingValueSettings s;
  s.negativeMultiplier = 0.5f;
  s.positiveMultiplier = 2.0f;
  s.drain = 0.25f;
  s.velocityCap = 3.0f;
  s.differenceCap = 4.0f;
  s.dumpPeaks = 1;
  // Six different values, so two fields swapped between ids would show. The negative multiplier
  // comes first, under 20.
  EXPECT_EQ(WriteArchive(s), ArchiveChunk()
                                 .Float(20, 0.5f)
                                 .Float(21, 2.0f)
                                 .Float(22, 0.25f)
                                 .Float(23, 3.0f)
                                 .Float(24, 4.0f)
                                 .Byte(25, 1)
                                 .Bytes());
  // One multiplier for both unless the owner splits them; below 0 is 0.
  EXPECT_TRUE(SetObjectProperty(&s, "Correction Multiplier", PropertyWordFromFloat(1.5f)));
  EXPECT_EQ(s.positiveMultiplier, 1.5f);
  EXPECT_EQ(s.negativeMultiplier, 1.5f);
  EXPECT_TRUE(SetObjectProperty(&s, "Correction Multiplier", PropertyWordFromFloat(-2.0f)));
  // Neither multiplier can go below 0, so a sum of 0 means that both are 0.
  EXPECT_EQ(s.positiveMultiplier + s.negativeMultiplier, 0.0f);
  // While the correction is not split, the separate property does not take a value and the set
  // reports false.
  EXPECT_FALSE(SetObjectProperty(&s, "Positive Correction Multiplier", PropertyWordFromFloat(1.0f)));
  s.splitCorrection = 1;
  EXPECT_TRUE(SetObjectProperty(&s, "Positive Correction Multiplier", PropertyWordFromFloat(1.0f)));
  EXPECT_TRUE(SetObjectProperty(&s, "Negative Correction Multiplier", PropertyWordFromFloat(-1.0f)));
  EXPECT_EQ(s.positiveMultiplier, 1.0f);
  EXPECT_EQ(s.negativeMultiplier, 0.0f);
  for (const char* cap : {"Velocity Cap", "Difference Cap"}) {
    // The set succeeds, and since the caps held 3 and 4 before, the zeros below show that NaN was
    // replaced by 0 and not just ignored.
    EXPECT_TRUE(SetObjectProperty(&s, cap, PropertyWordFromFloat(kNaN))) << cap;
  }
  EXPECT_EQ(s.velocityCap, 0.0f);
  EXPECT_EQ(s.differenceCap, 0.0f);
}

TEST(WaterFloaterResource, StoredFieldsDefaultsAndSetRules) {
  TWaterFloaterCR r;
  EXPECT_EQ(r.heightOffset, -0.2f);
  // The floater's own default is 2, while the settings class starts at 1; later checks use this
  // difference to tell where a value came from.
  EXPECT_EQ(r.bob.positiveMultiplier, 2.0f);
  EXPECT_EQ(r.bob.negativeMultiplier, 2.0f);
  EXPECT_EQ(r.bob.drain, 0.0f);
  // Fields 40, 41, 43 (embedded), 44, 45; none at 42.
  std::vector<int32_t> ids;
  for (const auto& entry : ArchiveEntries(WriteArchive(r))) ids.push_back(entry.first);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 42), 0);
  TWaterFloaterCR read;
  // Speed -4 and a minimum bob speed of 0.3 above the maximum of 0.1 would not pass the property
  // rules. Reading keeps them, so code that uses a loaded resource cannot count on minimum <=
  // maximum.
  ASSERT_TRUE(ReadArchive(read, ArchiveChunk()
                                    .Float(40, 0.5f)
                                    .Float(41, -4.0f)
                                    .Chunk(43, ArchiveChunk().Float(22, 0.75f))
                                    .Float(44, 0.3f)
                                    .Float(45, 0.1f)
                                    .Bytes()));
  EXPECT_EQ(read.heightOffset, 0.5f);
  EXPECT_EQ(read.speed, -4.0f) << "stored values as stored";
  EXPECT_EQ(read.bob.drain, 0.75f);
  EXPECT_EQ(read.bob.positiveMultiplier, 1.0f) << "an absent settings field: the settings' own default";
  EXPECT_EQ(read.minimumBobSpeed, 0.3f);
  EXPECT_EQ(read.maximumBobSpeed, 0.1f);

  TWaterFloaterCR edited;
  EXPECT_TRUE(SetObjectProperty(&edited, "Float Speed", PropertyWordFromFloat(-3.0f)));
  // -3 is raised to -1 here, whereas the -4 read from the archive above stayed.
  EXPECT_EQ(edited.speed, -1.0f);
  EXPECT_TRUE(SetObjectProperty(&edited, "Min Initial Bob Speed", PropertyWordFromFloat(0.4f)));
  EXPECT_EQ(edited.minimumBobSpeed, 0.25f) << "above the maximum stores the maximum";
  EXPECT_TRUE(SetObjectProperty(&edited, "Min Initial Bob Speed", PropertyWordFromFloat(-1.0f)));
  EXPECT_EQ(edited.minimumBobSpeed, 0.0f);
  // Puts the minimum at 0.2, so that the maximum of 0.1 asked for next falls below it.
  EXPECT_TRUE(SetObjectProperty(&edited, "Min Initial Bob Speed", PropertyWordFromFloat(0.2f)));
  EXPECT_TRUE(SetObjectProperty(&edited, "Max Initial Bob Speed", PropertyWordFromFloat(0.1f)));
  EXPECT_EQ(edited.maximumBobSpeed, 0.2f) << "below the minimum stores the minimum";

  // Owners: custom objects and items, no characters; no physics beside it.
  CustomResource custom;
  ItemResource item;
  CharacterResource character;
  TLocalEntityResource plain;
  EXPECT_TRUE(r.AcceptsResource(&custom));
  EXPECT_TRUE(r.AcceptsResource(&item));
  EXPECT_FALSE(r.AcceptsResource(&character));
  EXPECT_FALSE(r.AcceptsResource(&plain));
  TEObjectList list;
  TERef driver = Adopted(new PhysicsDriver);
  EXPECT_TRUE(r.AcceptsComponentList(&list));
  list.Add(driver.Get());
  EXPECT_FALSE(r.AcceptsComponentList(&list));
}

// --- In a world ----------------------------------------------------------------

class Floating : public TLocalEntity {
 public:
  uint32_t GetPresenceFlags() override { return kPresencePlaced | kPresenceScheduled; }
};

// The link between the tests and the services installed in SetUp. Tests set placement and inRange,
// which the services answer with; the floater's calls fill in waterHeight and refreshes. With
// several floaters in the world, waterHeight is the last one reported by any of them.
struct Told {
  // At -1 the owners float as ordinary objects; the tests also use 1 for an item lying in the
  // world and 2 for one in a hand.
  int32_t placement = -1;
  float waterHeight = 0.0f;
  int32_t refreshes = 0;
  bool inRange = true;
};
// Global because the service lambdas capture nothing. SetUp resets it, so no test sees the counts
// of the one before.
Told g_told;

class WaterFloaterWorld : public WorldFixture {
 protected:
  // A river bed at 0 m from x = 40 to 47 m between banks 2 m high; the
  // water at 1 m.
  void SetUp() override {
    WorldFixture::SetUp();
    RegisterLocalEntityClasses();
    RegisterComponentClasses();
    RegisterEntityTableClasses();
    RegisterWaterFloaterClasses();
    TKZTerrainData& terrain = map.GetTerrainData();
    for (int32_t z = 0; z < terrain.GetDepth(); ++z)
      for (int32_t x = 0; x < terrain.GetWidth(); ++x)
        terrain.SetSample(x, z, x >= 40 && x <= 47 ? 0.0f : 2.0f, true);
    terrain.waterLevel = 1.0f;
    g_told = Told{};
    TWaterFloaterServices services;
    services.itemPlacement = [](TKZEntity*) { return g_told.placement; };
    services.setWaterHeight = [](TKZEntity*, float h) { g_told.waterHeight = h; };
    services.refreshFootprint = [](TKZEntity*) { ++g_told.refreshes; };
    services.withinPlayerRange = [](TKZWorld*, TKZEntity*) { return g_told.inRange; };
    SetWaterFloaterServices(services);
    // Listed on the shared resource before any entity binds to it, so each placed entity gets a
    // floater. A test that changes the speed does so before it calls Place.
    floater = componentworld::ListComponent<TWaterFloaterCR>(resource, 1);
    // A fixed seed makes the drawn push and first steps of a bob the same in every run.
    SeedRandom(7);
  }
  void TearDown() override {
    // Entities leave the world while both still exist; only then are the references dropped and
    // the world torn down.
    for (TERef& ref : entities) componentworld::TakeOut(world, ref);
    entities.clear();
    // The services are set for the whole process, so they are emptied here to keep later tests
    // from calling into these lambdas.
    SetWaterFloaterServices(TWaterFloaterServices{});
    WorldFixture::TearDown();
  }
  // An entity at the node and height, bound and added to the world.
  Floating* Place(const TKZNode& node, float y) {
    // The vector holds the reference until TearDown; the pointer returned to the test is borrowed.
    entities.push_back(Adopted(new Floating));
    auto* entity = static_cast<Floating*>(entities.back().Get());
    EXPECT_EQ(entity->BindResource(&resource), 0);
    // The world starts once, after the first entity is bound, so entities placed later join a
    // running world.
    if (!started) {
      Start();
      started = true;
    }
    // Node and position are set before the entity is added, because the floater judges its water
    // and height on entering: one placed at 1.5 m is bobbing before any pass.
    entity->SetNode(node);
    entity->worldTransform.position = {node.x * 0.5f, y, node.z * 0.5f};
    EXPECT_EQ(world.GetEntityManager().GetRoot().AddEntity(entity), 0);
    return entity;
  }
  static TWaterFloaterCE* FloaterOf(TLocalEntity* entity) {
    return componentworld::FindComponent<TWaterFloaterCE>(entity);
  }
  // Moves the fixture's own clock on by one tick and runs the component scheduler alone, so
  // nothing but scheduled components advances.
  void Pass() {
    now += world.GetTickDuration();
    world.GetEntityManager().GetScheduler().GetComponentScheduler().Tick(now);
  }

  // Place takes half a metre per node: x 88 is 44 m, within the river bed from 40 to 47 m, and x
  // 60 is 30 m, on the bank.
  static constexpr TKZNode kRiver = {88, 82, 127};
  static constexpr TKZNode kBank = {60, 82, 127};
  CustomResource resource;
  TWaterFloaterCR* floater = nullptr;
  std::vector<TERef> entities;
  bool started = false;
  int64_t now = 0;
};

TEST_F(WaterFloaterWorld, ItRisesToTheFloatHeightThenBobs) {
  auto* entity = Place(kRiver, 0.0f);
  TWaterFloaterCE* c = FloaterOf(entity);
  ASSERT_NE(c, nullptr);
  EXPECT_FLOAT_EQ(c->floatHeight, 0.8f) << "the water level and the offset";
  EXPECT_TRUE(c->flags & TKZEComponentE::kFlagScheduled);
  EXPECT_TRUE(c->IsFloating());
  EXPECT_EQ(c->bobbing, 0);
  EXPECT_EQ(g_told.refreshes, 1);
  EXPECT_LT(g_told.waterHeight, 1.0e30f) << "the owner learns the water under it";
  // The tick duration is in microseconds. In seconds it is also the rise per pass in metres, as
  // the float speed is 1 m/s.
  const float step = static_cast<float>(world.GetTickDuration()) * 0.000001f;
  Pass();
  EXPECT_FLOAT_EQ(entity->GetWorldTransform().position.y, step) << "at the float speed, 1 m/s";
  int32_t passes = 1;
  // The bound of 1000 passes lets the test fail instead of hanging when the bob never starts.
  while (!c->bobbing && passes < 1000) {
    Pass();
    ++passes;
  }
  // 0.8 m at 0.025 m a pass: 32 passes, one more where the sum of the
  // steps falls short by a rounding.
  EXPECT_GE(passes, 32);
  EXPECT_LE(passes, 33);
  EXPECT_FLOAT_EQ(c->lastTransform.position.y, 0.8f) << "never past the float height";
  EXPECT_FLOAT_EQ(c->bobValue.balance, 0.8f);
  EXPECT_EQ(c->bobValue.positiveMultiplier, 2.0f) << "the bob settings copied";
  // Bobbing moves it about the float height while a player is near.
  float low = 10.0f, high = -10.0f;
  // With multiplier 2 and no drain, one swing takes about 2 * pi / sqrt(2) = 4.4 s. The 200 passes
  // of 0.025 s cover 5 s, enough to see both sides of the float height.
  for (int32_t i = 0; i < 200; ++i) {
    Pass();
    low = std::min(low, entity->GetWorldTransform().position.y);
    high = std::max(high, entity->GetWorldTransform().position.y);
  }
  EXPECT_LT(low, 0.8f);
  EXPECT_GT(high, 0.8f);
  g_told.inRange = false;
  const float held = entity->GetWorldTransform().position.y;
  Pass();
  EXPECT_EQ(entity->GetWorldTransform().position.y, held) << "no player near: the bob waits";
}

TEST_F(WaterFloaterWorld, InstantSpeedPlacementAndLeavingTheWater) {
  floater->speed = 0.0f;
  auto* entity = Place(kRiver, 0.0f);
  TWaterFloaterCE* c = FloaterOf(entity);
  ASSERT_NE(c, nullptr);
  Pass();
  EXPECT_EQ(c->bobbing, 1) << "speed 0: at the float height at once";
  EXPECT_FLOAT_EQ(c->lastTransform.position.y, 0.8f);
  // Already above the float height: bobbing from the start.
  auto* high = Place(kRiver, 1.5f);
  EXPECT_EQ(FloaterOf(high)->bobbing, 1);
  // Out of the water: off the scheduler, no water under it.
  entity->SetNode(kBank);
  // The new node alone takes it out of the water; the transform set next is the move that makes
  // the floater act on it.
  ASSERT_FALSE(c->IsInWater());
  entity->SetWorldTransform({{30.0f, 2.0f, 41.0f}, {0.0f, 0.0f, 0.0f, 1.0f}}, false);
  EXPECT_FALSE(c->flags & TKZEComponentE::kFlagScheduled);
  EXPECT_TRUE(std::isinf(g_told.waterHeight));
  EXPECT_FALSE(c->IsFloating());
  // An item in a hand never floats, even over water.
  g_told.placement = 2;
  auto* held = Place(kRiver, 0.0f);
  EXPECT_FALSE(FloaterOf(held)->flags & TKZEComponentE::kFlagScheduled);
  EXPECT_FALSE(FloaterOf(held)->IsFloating());
  g_told.placement = 1;
  // No pass runs in between: IsFloating asks for the placement at the time of the call.
  EXPECT_TRUE(FloaterOf(held)->IsFloating()) << "lying in the world";
  // Without services every owner counts as no item.
  SetWaterFloaterServices(TWaterFloaterServices{});
  // The installed service would have answered 2 and kept it from floating, so a true result shows
  // that it is no longer asked.
  g_told.placement = 2;
  EXPECT_TRUE(FloaterOf(held)->IsFloating());
  // A floater on no entity is on no water.
  TWaterFloaterCE loose;
  EXPECT_FALSE(loose.IsInWater());
  EXPECT_FALSE(loose.IsFloating());
  EXPECT_EQ(loose.GetWaterHeight(), TWaterFloaterCE::kNoWater);
}

// The bob starts from the float height with a push drawn from the
// simulation's generator and 0 to 8 first steps of one drawn length.
TEST_F(WaterFloaterWorld, TheBobStartsWithADrawnPushAndDrawnFirstSteps) {
  floater->speed = 0.0f;
  auto* entity = Place(kRiver, 0.0f);
  TWaterFloaterCE* c = FloaterOf(entity);
  ASSERT_NE(c, nullptr);
  for (uint32_t seed : {3u, 11u, 12345u}) {
    // Ends the bob left by the previous seed, so that the next call starts a fresh one with new
    // draws.
    c->StartBobbing(false);
    SeedRandom(seed);
    c->StartBobbing(true);
    // Rewinds the generator to where StartBobbing found it. The draws below must then come in the
    // same order: push, number of steps, step length. One draw more, fewer or moved would change
    // all that follow.
    SeedRandom(seed);
    TSelfRightingValue expected;
    // Value and balance start equal, so the first step has nothing to correct and only the push
    // moves it.
    expected.value = expected.balance = c->floatHeight;
    expected.CopySettings(floater->bob);
    expected.velocity = RandomRangeFloat(floater->minimumBobSpeed, floater->maximumBobSpeed);
    const int32_t steps = RandomRange(0, 8);
    const float step = RandomRangeFloat(0.33f, 0.99f);
    // One length serves all the steps. With 0 steps drawn, the value stays at the float height and
    // the velocity is the bare push.
    for (int32_t i = 0; i < steps; ++i) expected.Update(step);
    // Exact equality holds because both sides do the same float operations in the same order.
    EXPECT_EQ(c->bobValue.value, expected.value) << seed << ": " << steps << " steps";
    EXPECT_EQ(c->bobValue.velocity, expected.velocity) << seed;
  }
}

}  // namespace floatertest
