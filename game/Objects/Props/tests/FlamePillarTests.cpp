/*
 * Checks how a flame pillar moves through lead-in, sustain and decay, and how its settings, image
 * and skill link behave. The phase tests set durations on a shared resource, spawn a pillar from
 * it and tick the world by hand, reading the entity's fields between ticks. The settings tests
 * need no world and work on single objects.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Object/EProperty.h"
#include "base/Resource/EResourceManager.h"
#include "game/Objects/Objects.h"
#include "game/Objects/Props/FlamePillar.h"
#include "game/Objects/tests/ObjectWorldFixture.h"
#include "kz/World/KZWorld.h"
#include "testsupport/MakeObject.h"

namespace {

// A victim with 100 life whose two tracker getters answer the same tracker, so a test can set its
// life directly and the pillar sees it.
class Burnee : public TLocalEntity {
 public:
  Burnee() {
    tracker.owner = this;
    tracker.life = tracker.maximumLife = 100.0f;
  }
  TLifeTrackerE* GetLifeTracker() override { return &tracker; }
  TLifeTrackerE* GetOwnLifeTracker() override { return &tracker; }
  TLifeTrackerE tracker;
};

// Goes through the property request instead of writing the field, so the limits applied on setting
// are tested too.
void SetPillarFloat(TEObject& object, const char* name, float v) {
  TEPropertyRequest request{kPropertySet, name};
  TEPropertyValue value;
  value.value = PropertyWordFromFloat(v);
  object.AccessProperty(&request, &value);
}

// A pillar resource in a world ticked every 0.1 s.
class PillarWorld : public objecttest::ObjectWorldFixture {
 protected:
  void SetUp() override {
    ObjectWorldFixture::SetUp();
    RegisterObjectClasses();
    held.Adopt(new TFlamePillarOR);
    pillar = held.As<TFlamePillarOR>();
    ASSERT_EQ(resources.RegisterResource(pillar, "PILLAR", 1), S_OK);
    victim = testsupport::Make<Burnee>();
  }
  void TearDown() override {
    // Tests may end with the pillar still in the world or already gone, hence the IsActive test.
    // It is removed and unbound before the base fixture takes the world down.
    if (auto* flame = a.As<TFlamePillarOE>()) {
      if (flame->IsActive()) world.GetEntityManager().GetRoot().RemoveEntity(flame);
      flame->UnbindResource();
    }
    ObjectWorldFixture::TearDown();
  }
  TFlamePillarOE* Spawn(TERef& ref, bool withTarget) {
    ref = Adopted(new TFlamePillarOE);
    auto* flame = ref.As<TFlamePillarOE>();
    EXPECT_EQ(flame->BindResource(pillar), 0);
    // Target and damage are set before AddEntity, so the pillar has them from its first update.
    // The checks are EXPECT because ASSERT cannot be used in a function that returns a value.
    if (withTarget) flame->target = victim.Get();
    flame->damage.Set(kChannelFire, 20.0f);
    EXPECT_EQ(world.GetEntityManager().GetRoot().AddEntity(flame), 0);
    return flame;
  }
  void Tick() {
    // Time is in microseconds: 100000 is 0.1 s.
    now += 100000;
    world.SimulateTick(now);
  }
  // Declared before the references, so it is destroyed after them and outlives the registered
  // pillar's last use here.
  TEResourceManager resources;
  TERef held, victim, a;
  TFlamePillarOR* pillar = nullptr;
  int64_t now = 0;
};

TEST_F(PillarWorld, ZeroLeadInAndDecayPassWithinTheFirstUpdate) {
  pillar->leadIn.duration = 0.0f;
  pillar->decay.duration = 0.0f;
  pillar->sustain.minimum = 0.0f;
  pillar->sustain.maximum = 0.05f;
  TFlamePillarOE* flame = Spawn(a, false);
  EXPECT_EQ(flame->phase, TFlamePillarOE::kLeadIn);
  Tick();
  EXPECT_EQ(flame->phase, TFlamePillarOE::kSustain) << "the lead-in passed in the first update";
  // This tick's 0.1 s exceeds the 0.05 s sustain, and the decay of zero length ends in the same
  // update.
  Tick();
  EXPECT_EQ(flame->phase, TFlamePillarOE::kFinished) << "0.05 s of sustain, then the decay, in one tick";
  EXPECT_FALSE(flame->IsActive());
}

TEST_F(PillarWorld, SustainMaximumZeroKeepsTheValuesAndEndsAtOnce) {
  pillar->leadIn.duration = 0.0f;
  pillar->sustain.minimum = 0.0f;
  pillar->sustain.maximum = 0.0f;
  pillar->decay.duration = 1.0f;
  TFlamePillarOE* flame = Spawn(a, true);
  Tick();
  EXPECT_EQ(flame->phase, TFlamePillarOE::kDecay);
  // With a maximum of 0 there is no time to spread the 20 damage over, so the division must be
  // left out.
  EXPECT_FLOAT_EQ(flame->damagePerSecond.channels[kChannelFire], 20.0f) << "not scaled";
  EXPECT_EQ(flame->tickCountdown, 0) << "the final hit ran";
  EXPECT_GE(flame->hitsDealt, 1);
  // A decay of 1 s takes about ten ticks; twelve leave some slack without risking an endless loop.
  for (int i = 0; i < 12 && flame->IsActive(); ++i) Tick();
  EXPECT_FALSE(flame->IsActive()) << "removed after the decay";
}

TEST_F(PillarWorld, ADyingTargetBurnsUntilTheMinimumThenThePillarDecays) {
  pillar->leadIn.duration = 0.0f;
  pillar->sustain.minimum = 1.0f;
  pillar->sustain.maximum = 5.0f;
  TFlamePillarOE* flame = Spawn(a, true);
  Tick();
  ASSERT_EQ(flame->phase, TFlamePillarOE::kSustain);
  EXPECT_FLOAT_EQ(flame->damagePerSecond.channels[kChannelFire], 4.0f) << "20 over 5 s";
  // Writing the life directly kills the victim without any damage call. Eight more ticks stay
  // below the 1 s minimum, and the next two reach it.
  victim.As<Burnee>()->tracker.life = 0.0f;
  for (int i = 0; i < 8; ++i) Tick();
  EXPECT_EQ(flame->phase, TFlamePillarOE::kSustain) << "0.9 s into the sustain";
  EXPECT_EQ(flame->stopEarly, 1);
  Tick();
  Tick();
  EXPECT_EQ(flame->phase, TFlamePillarOE::kDecay);
  world.GetEntityManager().GetRoot().RemoveEntity(flame);
}

TEST_F(PillarWorld, ATargetAlreadyBurningEndsTheSustainAtTheMinimum) {
  pillar->leadIn.duration = 0.0f;
  pillar->sustain.minimum = 1.0f;
  pillar->sustain.maximum = 5.0f;
  TFlamePillarOE::SetBurningQuery([](TKZEntity* target) { return dynamic_cast<Burnee*>(target) != nullptr; });
  // A life of a million cannot run out under 20 damage, so only the burning query can cause the
  // early stop.
  victim.As<Burnee>()->tracker.life = victim.As<Burnee>()->tracker.maximumLife = 1.0e6f;
  TFlamePillarOE* flame = Spawn(a, true);
  for (int i = 0; i < 5; ++i) Tick();
  EXPECT_EQ(flame->phase, TFlamePillarOE::kSustain);
  EXPECT_EQ(flame->stopEarly, 1) << "alive but burning";
  for (int i = 0; i < 7; ++i) Tick();
  EXPECT_EQ(flame->phase, TFlamePillarOE::kDecay) << "at the minimum, long before the maximum";
  EXPECT_GT(victim.As<Burnee>()->tracker.life, 0.0f);
  // The query is static and would carry over into later tests. Only EXPECT checks stand before
  // this line, so a failed one cannot skip the reset.
  TFlamePillarOE::SetBurningQuery(nullptr);
  world.GetEntityManager().GetRoot().RemoveEntity(flame);
}

TEST(PillarSettings, DurationsStayNonNegativeAndTheSustainBoundsOrdered) {
  TFlamePillarOR r;
  SetPillarFloat(r.leadIn, "Duration (>= 0.0) (s)", -2.0f);
  EXPECT_FLOAT_EQ(r.leadIn.duration, 0.0f);
  // The bound set last wins and moves the other: a minimum of 8 raises the maximum to 8, then a
  // maximum of 3 lowers the minimum to 3. At -1 the maximum becomes 0 and takes the minimum with
  // it.
  SetPillarFloat(r.sustain, "Min. Duration (>= 0.0) (s)", 8.0f);
  EXPECT_FLOAT_EQ(r.sustain.maximum, 8.0f);
  SetPillarFloat(r.sustain, "Max. Duration (>= 0.0) (s)", 3.0f);
  EXPECT_FLOAT_EQ(r.sustain.minimum, 3.0f);
  SetPillarFloat(r.sustain, "Max. Duration (>= 0.0) (s)", -1.0f);
  EXPECT_FLOAT_EQ(r.sustain.maximum, 0.0f);
  EXPECT_FLOAT_EQ(r.sustain.minimum, 0.0f);
}

TEST(PillarSettings, TheImagesMultimediaCommandsReachItsPlayer) {
  TERef held = testsupport::Make<TFlamePillarOI>();
  auto* image = held.As<TFlamePillarOI>();
  TMultimediaItemR item;
  TMultimediaStartPayload record;
  record.item = &item;
  record.key = 3;
  image->HandleCommand(TLocalImage::kCommandStart, &record, sizeof record);
  EXPECT_TRUE(image->IsAnimating()) << "a started item runs";
  // Stop finds the item by the same record. It only marks the entry finished; the image stops
  // animating after the next Update.
  image->HandleCommand(TLocalImage::kCommandStop, &record, sizeof record);
  ASSERT_EQ(image->multimedia.records.size(), 1u);
  EXPECT_EQ(image->multimedia.records[0].state, TMultimediaImageRecord::kFinished);
  image->multimedia.Update(10);
  EXPECT_FALSE(image->IsAnimating());
}

TEST(PillarSettings, TheSkillsLinkAcceptsOnlyFlamePillars) {
  // A plain object resource stands for the wrong class; null must be refused as well.
  TERef pillar = testsupport::Make<TFlamePillarOR>(), other = testsupport::Make<TObjectR>();
  TFlamePillarOLinkR link;
  EXPECT_EQ(link.GetTargetClassId(), TFlamePillarOR::kClassId);
  EXPECT_TRUE(link.AcceptsResource(pillar.As<TEResource>()));
  EXPECT_FALSE(link.AcceptsResource(other.As<TEResource>()));
  EXPECT_FALSE(link.AcceptsResource(nullptr));
}

}  // namespace
