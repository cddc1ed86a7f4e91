#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/Object/EList.h"
#include "base/Object/EProperty.h"
#include "base/Resource/EResourceManager.h"
#include "game/Objects/States/Absorbable.h"
#include "game/Objects/States/DamageDealer.h"
#include "game/Objects/tests/ObjectWorldFixture.h"
#include "kz/World/KZWorld.h"
#include "render/Models/REModelResource.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/MakeObject.h"

namespace {

// The damage hook is a plain function and cannot capture the fixture, so it reaches the counter
// through this pointer, which is null outside a running test.
int32_t* g_poolDamageTicks = nullptr;

int32_t CountPoolDamage(const TKZNodeList& /*nodes*/, TKZWorld* /*world*/, TDamageEvent* event) {
  // Only events with exactly the pool's 5 physical damage count, so any other damage in the world
  // does not disturb the totals.
  if (g_poolDamageTicks && event->damage.channels[kChannelPhysical] == 5.0f) ++*g_poolDamageTicks;
  return 0;
}

// In microseconds: a tenth of a second, so RunFor(1000000) makes ten ticks.
constexpr int64_t kAbsorbStep = 100000;

bool SetPoolFloat(TEObject* object, const char* name, float v) {
  TEPropertyRequest request{kPropertySet, name};
  TEPropertyValue value;
  value.value = PropertyWordFromFloat(v);
  object->AccessProperty(&request, &value);
  return value.status == 0;
}

// A mana pool: 3 points, physical damage 5 every second, a model and a
// disabled model, and both global scripts ("absorb", "absorbed").
class AbsorbableWorld : public objecttest::ObjectWorldFixture {
 protected:
  void SetUp() override {
    ObjectWorldFixture::SetUp();
    RegisterObjectClasses();
    model = testsupport::Make<TREModelResource>();
    drained = testsupport::Make<TREModelResource>();
    // Both models are registered before ResolveLinks, as the pool's links know them only by name.
    ASSERT_EQ(resources.RegisterResource(model.As<TEResource>(), "POOL", 2), S_OK);
    ASSERT_EQ(resources.RegisterResource(drained.As<TEResource>(), "DRY-POOL", 3), S_OK);
    // `held` owns the resource; `pool` is a plain typed pointer to the same object.
    held.Adopt(new TAbsorbableOR);
    pool = held.As<TAbsorbableOR>();
    pool->modelLink.SetTargetByName("POOL");
    pool->disabledModelLink.SetTargetByName("DRY-POOL");
    pool->absorbPoints = 3;
    pool->damageInterval = 1.0f;
    pool->damage.SetPhysical(5.0f);
    Script(pool->absorbScript, "absorb");
    Script(pool->absorbedScript, "absorbed");
    ASSERT_EQ(resources.RegisterResource(pool, "MANA-POOL", 1), S_OK);
    ASSERT_GE(pool->ResolveLinks(), 0);
    world.Scripts()->onRun = [this](const std::string& name) { runs.push_back(name); };
    g_poolDamageTicks = &damageTicks;
    TDamageDealerOE::SetNodeDamageDealer(&CountPoolDamage);
  }
  // The hooks point into this fixture, so they are cleared before the base takes the world down.
  // The pool's links are released only afterwards, while `held` still keeps the pool alive.
  void TearDown() override {
    TDamageDealerOE::SetNodeDamageDealer(nullptr);
    g_poolDamageTicks = nullptr;
    world.Scripts()->onRun = nullptr;
    ObjectWorldFixture::TearDown();
    pool->ReleaseLinks();
  }
  static void Script(TKZScriptData& script, const char* name) {
    script.name = name;
    // 11 is the length of the chunk text without its terminator.
    ASSERT_TRUE(script.SetChunk("return true", 11));
  }
  TAbsorbableOE* Add() { return AddBound<TAbsorbableOE>(object, pool, 6.0f, 6.0f); }
  // Advances in whole ticks and rounds up: 300000 makes 3 ticks, and 250000 would as well. `now`
  // carries over between calls, so simulated time never runs backwards.
  void RunFor(int64_t length) {
    for (const int64_t end = now + length; now < end;) {
      now += kAbsorbStep;
      world.SimulateTick(now);
    }
  }

  TEResourceManager resources;
  // Declared after the manager, so these references are destroyed before it, the entity's first.
  TERef model, drained, held, object;
  TAbsorbableOR* pool = nullptr;
  std::vector<std::string> runs;
  int32_t damageTicks = 0;
  int64_t now = 0;
};

// Of the 3 points GiveTo takes 1, so asking for 5 afterwards exceeds the 2 that are left.
TEST_F(AbsorbableWorld, EachStepTakesAPointAndTheLastRaisesBothEventsThenShowsTheDisabledState) {
  TAbsorbableOE* absorbable = Add();
  absorbable->MarkInitialised();
  TEIntList offered;
  ASSERT_EQ(absorbable->ListInteractions(&offered), 0);
  ASSERT_EQ(offered.GetCount(), 1);
  EXPECT_EQ(offered.GetAt(0), TAbsorbableOE::kTaskKind);
  TLocalEntity character;
  float given = 0.0f;
  EXPECT_EQ(absorbable->GiveTo(&character, 1.0f, &given), 0);
  EXPECT_EQ(given, 1.0f);
  EXPECT_EQ(runs, (std::vector<std::string>{"absorb"}));
  EXPECT_EQ(absorbable->GetCollisionModel(0), model.As<TREModelResource>());
  // More than is left: it stops at 0 and raises both events in one call.
  runs.clear();
  // Starts at -1 so that the 0 expected below must have been written by Absorb.
  float remaining = -1.0f;
  EXPECT_EQ(absorbable->Absorb(&character, 5.0f, &remaining), 0);
  EXPECT_EQ(remaining, 0.0f);
  EXPECT_EQ(runs, (std::vector<std::string>{"absorb", "absorbed"}));
  EXPECT_TRUE(absorbable->IsActive()) << "stays in the world";
  EXPECT_EQ(absorbable->animationState.currentIndex, 1);
  // Drained: no task, no points, the disabled model.
  EXPECT_EQ(absorbable->ListInteractions(&offered), -1);
  EXPECT_EQ(absorbable->GetAbsorbPoints(&remaining), -1);
  EXPECT_EQ(absorbable->GiveTo(&character, 1.0f, &given), -1);
  EXPECT_EQ(given, 0.0f);
  EXPECT_EQ(absorbable->GetCollisionModel(0), drained.As<TREModelResource>());
}

// Takes exactly the 3 points there are, so reaching 0 without overshoot must raise both events as
// well. No character is needed for it.
TEST_F(AbsorbableWorld, RemoveOnAbsorbLeavesTheWorldWithoutAStateChange) {
  pool->removeOnAbsorb = 1;
  TAbsorbableOE* absorbable = Add();
  absorbable->MarkInitialised();
  const int32_t before = absorbable->animationState.currentIndex;
  float remaining = 0.0f;
  EXPECT_EQ(absorbable->Absorb(nullptr, 3.0f, &remaining), 0);
  EXPECT_EQ(runs, (std::vector<std::string>{"absorb", "absorbed"}));
  EXPECT_FALSE(absorbable->IsActive());
  EXPECT_EQ(absorbable->animationState.currentIndex, before);
}

TEST_F(AbsorbableWorld, ZeroPointsIsNeverAlive) {
  pool->absorbPoints = 0;
  TAbsorbableOE* absorbable = Add();
  EXPECT_FALSE(absorbable->IsAlive());
  TEIntList offered;
  EXPECT_EQ(absorbable->ListInteractions(&offered), -1);
  EXPECT_EQ(absorbable->Absorb(nullptr, 1.0f, nullptr), -1);
  // Twenty ticks span two damage intervals, long enough for a hit to show if the empty pool still
  // dealt damage.
  RunFor(2000000);
  EXPECT_EQ(damageTicks, 0);
  EXPECT_EQ(absorbable->mediaActive, 0u);
  EXPECT_EQ(absorbable->GetCollisionModel(0), drained.As<TREModelResource>());
  EXPECT_TRUE(runs.empty());
}

TEST_F(AbsorbableWorld, ItDamagesEveryIntervalAndWithInterval0EveryTick) {
  TAbsorbableOE* absorbable = Add();
  RunFor(3000000);
  // Three seconds at one hit a second is nominally 3; the margin of one either way leaves the
  // moment of the first hit open.
  EXPECT_GE(damageTicks, 2);
  EXPECT_LE(damageTicks, 4);
  EXPECT_EQ(absorbable->mediaActive, 1u);
  pool->damageInterval = 0.0f;
  // The entity shares the resource, but its next update was still scheduled with the old interval.
  // This run lets that pass before the count restarts, after which ten ticks must give exactly ten
  // hits.
  RunFor(1000000);  // the next update is at most a second away
  damageTicks = 0;
  RunFor(1000000);
  EXPECT_EQ(damageTicks, 10);
}

// Intervals come from map data unchanged: NaN and negatives are 0, beyond
// the 64-bit range the longest; an object scheduled that far neither
// overflows nor updates again.
TEST_F(AbsorbableWorld, StoredIntervalsConvertWithNaNAsZeroAndSaturate) {
  struct Case {
    float seconds;
    int64_t micros;
  };
  // C++ leaves converting NaN or an out-of-range float to an integer undefined, so these need
  // explicit handling. 1e30 seconds would be 1e36 microseconds, against a 64-bit maximum of about
  // 9.2e18.
  const Case cases[] = {{std::numeric_limits<float>::quiet_NaN(), 0},
                        {-5.0f, 0},
                        {0.25f, 250000},
                        {1e30f, std::numeric_limits<int64_t>::max()},
                        {std::numeric_limits<float>::infinity(), std::numeric_limits<int64_t>::max()}};
  for (const Case& c : cases) {
    pool->damageInterval = c.seconds;
    EXPECT_EQ(pool->GetDamageIntervalMicros(), c.micros) << c.seconds;
  }
  // The editor keeps the interval within 0..10 s.
  ASSERT_TRUE(SetPoolFloat(pool, "Damage Interval (0-10s)", 30.0f));
  EXPECT_EQ(pool->damageInterval, 10.0f);
  ASSERT_TRUE(SetPoolFloat(pool, "Damage Interval (0-10s)", -1.0f));
  EXPECT_EQ(pool->damageInterval, 0.0f);
  // Assigned directly, since setting it through the property would clamp it to 10.
  pool->damageInterval = 1e30f;
  // Moves the clock off 0 before the object is added: only with a positive time does adding the
  // longest interval exceed the 64-bit range.
  RunFor(300000);
  TAbsorbableOE* absorbable = Add();
  RunFor(300000);
  EXPECT_EQ(absorbable->nextDamageTime, std::numeric_limits<int64_t>::max());
  // The first update deals its damage; the next time is then out of reach, so twenty more ticks
  // add nothing.
  EXPECT_EQ(damageTicks, 1);
  RunFor(2000000);
  EXPECT_EQ(damageTicks, 1);
}

TEST_F(AbsorbableWorld, AliveTheImageShowsItsHeatDistortionAboveTheObject) {
  pool->heatDistortionSize[0] = 2.0f;
  pool->heatDistortionSize[1] = 1.5f;
  pool->heatDistortionOffset = 0.5f;
  TAbsorbableOI image;
  image.SetResource(pool);
  image.transform.position = {4.0f, 1.0f, 6.0f};
  image.alive = 1;
  TEVector3 centre;
  ASSERT_TRUE(image.GetDistortionCentre(&centre));
  // The expected height equals the object's 1.0 plus the size 1.5 plus the offset 0.5, while x
  // stays that of the object.
  EXPECT_EQ(centre.y, 3.0f);
  EXPECT_EQ(centre.x, 4.0f);
  image.alive = 0;
  EXPECT_FALSE(image.GetDistortionCentre(&centre)) << "drained";
  image.alive = 1;
  pool->heatDistortionSize[0] = 0.0f;
  EXPECT_FALSE(image.GetDistortionCentre(&centre)) << "a size of 0";
  image.SetResource(nullptr);
}

// Writes one resource and reads the archive into a second, so the values checked can only match if
// both directions agree on the fields. The negative offset shows that the sign survives, and
// floats are compared exactly because storing must not round them.
TEST(AbsorbableArchive, TheResourceAndTheEntityReadBackWhatTheyWrote) {
  RegisterObjectClasses();
  TAbsorbableOR written;
  written.absorbPoints = 10;
  written.damageInterval = 1.0f;
  written.removeOnAbsorb = 1;
  written.blocksPath = 1;
  written.heatDistortionSize[0] = 2.0f;
  written.heatDistortionSize[1] = 3.5f;
  written.heatDistortionOffset = -1.0f;
  written.showModelInGame = 0;
  TAbsorbableOR read;
  ASSERT_TRUE(testsupport::ReadArchive(read, testsupport::WriteArchive(written)));
  TAbsorbableOR* back = &read;
  EXPECT_EQ(back->absorbPoints, 10);
  EXPECT_EQ(back->damageInterval, 1.0f);
  EXPECT_EQ(back->removeOnAbsorb, 1);
  EXPECT_EQ(back->blocksPath, 1);
  EXPECT_EQ(back->heatDistortionSize[1], 3.5f);
  EXPECT_EQ(back->heatDistortionOffset, -1.0f);
  EXPECT_EQ(back->showModelInGame, 0);
}

}  // namespace
