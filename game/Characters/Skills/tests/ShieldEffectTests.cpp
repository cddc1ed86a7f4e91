// The shields: their pulses, their mana, the heavenly buffer, the attach
// lock and the projectile block sphere.
#include <gtest/gtest.h>

#include <vector>

#include "game/Characters/Skills/ShieldEffects.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Entity/Values/EntityFilter.h"
#include "game/Characters/Skills/tests/EffectFixture.h"

namespace {

constexpr int64_t kShieldSecond = effecttest::kEffectSecond;

struct Pulsed {
  TRESphere sphere;
  TDamageValues damage;
  uint8_t noDamage;
  int32_t sparedGroupId;
  uint8_t infernal;
  TKZEntity* source;
  TDamageEvent::VictimFilter victimFilter;
  void* filterData;
};
std::vector<Pulsed> g_pulses;
int32_t RecordPulse(TKZWorld*, const TRESphere* sphere, TDamageEvent* event) {
  g_pulses.push_back({*sphere, event->damage, event->noDamage, event->sparedGroupId, event->infernal,
                      event->source.As<TKZEntity>(), event->victimFilter, event->filterData});
  return 0;
}

class ShieldEffects : public effecttest::EffectFixture {
 protected:
  void SetUp() override {
    EffectFixture::SetUp();
    g_pulses.clear();
    TCharacterE::SetAreaDamageDealer(&RecordPulse);
  }
  void TearDown() override {
    TCharacterE::SetAreaDamageDealer(nullptr);
    EffectFixture::TearDown();
  }
  template <class T = TCShieldEffect>
  T* Raise(TCharacterE* carrier, const TCShieldSetup& setup) {
    return Add<T, TCShieldSetup>(carrier, setup, &TCAbstractShieldEffect::SetupShield);
  }
};

// A shield of no damage still pulses at once, with the no-damage mark and
// 10 physical, around its carrier, sparing the carrier's group; the
// infernal one says so.
TEST_F(ShieldEffects, APulseOfNoDamageStillPushesAndSparesTheGroup) {
  TCharacterE* carrier = Make(10, 10);
  TERef group;
  group.Adopt(new TGroupE);
  group.As<TGroupE>()->id = 77;
  carrier->group = group;
  carrier->groupId = 77;
  TCShieldSetup setup;
  setup.radius = 4.0f;
  Raise(carrier, setup);
  ASSERT_EQ(g_pulses.size(), 1u) << "one pulse at once";
  EXPECT_EQ(g_pulses[0].noDamage, 1);
  EXPECT_EQ(g_pulses[0].damage.channels[kChannelPhysical], 10.0f);
  EXPECT_EQ(g_pulses[0].sparedGroupId, 77);
  EXPECT_EQ(g_pulses[0].infernal, 0);
  EXPECT_EQ(g_pulses[0].source, carrier);
  EXPECT_EQ(g_pulses[0].sphere.radius, 4.0f);
  EXPECT_EQ(g_pulses[0].sphere.centre.x, carrier->GetWorldTransform().position.x);

  setup.damageValues.SetFire(3.0f);
  Raise<TCInfernalShieldEffect>(carrier, setup);
  ASSERT_EQ(g_pulses.size(), 2u);
  EXPECT_EQ(g_pulses[1].noDamage, 0);
  EXPECT_EQ(g_pulses[1].damage.channels[kChannelPhysical], 0.0f);
  EXPECT_EQ(g_pulses[1].infernal, 1);
  carrier->effects.RemoveAllEffects();
}

// A shield with a filter spares what the filter refuses and leaves what it
// accepts to the area rule; without one nothing is spared by it.
class RefusesOne : public TEntityFilter {
 public:
  bool Accepts(TKZEntity* entity) const override { return entity != refused; }
  TKZEntity* refused = nullptr;
};

TEST_F(ShieldEffects, TheFilterSparesWhatItRefuses) {
  TCharacterE* carrier = Make(10, 10);
  TCharacterE* spared = Make(12, 10);
  TCharacterE* struck = Make(14, 10);
  TCShieldSetup setup;
  Raise(carrier, setup);
  ASSERT_EQ(g_pulses.size(), 1u);
  EXPECT_EQ(g_pulses[0].victimFilter, nullptr);
  RefusesOne filter;
  filter.refused = spared;
  setup.filter = &filter;
  Raise(carrier, setup);
  ASSERT_EQ(g_pulses.size(), 2u);
  ASSERT_NE(g_pulses[1].victimFilter, nullptr);
  EXPECT_EQ(g_pulses[1].victimFilter(spared, g_pulses[1].filterData), 1);
  EXPECT_EQ(g_pulses[1].victimFilter(struck, g_pulses[1].filterData), 0);
  carrier->effects.RemoveAllEffects();
}

// Cost 5: with 4 mana the next tick finishes the shield without a pulse;
// with 5 it pays, pulses, and finishes in that tick as the mana is gone.
TEST_F(ShieldEffects, EachTickIsPaidOrTheShieldGoesDown) {
  TCShieldSetup setup;
  setup.count = -1;
  setup.manaCost = 5;
  for (float mana : {4.0f, 5.0f}) {
    SCOPED_TRACE(mana);
    g_pulses.clear();
    TCharacterE* carrier = Make(10, 10, 100.0f, 100.0f, mana);
    auto* shield = Raise(carrier, setup);
    EXPECT_EQ(g_pulses.size(), 1u) << "the first pulse is free";
    EXPECT_EQ(carrier->GetMana(), mana);
    Advance(carrier, kShieldSecond);
    EXPECT_TRUE(shield->ended);
    EXPECT_EQ(shield->active, 0);
    EXPECT_EQ(g_pulses.size(), mana < 5.0f ? 1u : 2u);
    EXPECT_EQ(carrier->GetMana(), mana < 5.0f ? 4.0f : 0.0f);
  }
}

// The heavenly shield sets the carrier's mana buffer after every pulse, so
// that hits spend mana before life, and clears it at its end; other shields
// leave it alone.
TEST_F(ShieldEffects, TheHeavenlyShieldLetsTheManaSoakUntilItEnds) {
  TCharacterE* carrier = Make(10, 10, 100.0f, 100.0f, 30.0f);
  TCShieldSetup setup;
  setup.count = -1;
  setup.manaCost = 10;
  auto* shield = Raise<TCHeavenlyShieldEffect>(carrier, setup);
  EXPECT_EQ(carrier->lifeTracker.manaBuffer, 30.0f);
  Advance(carrier, kShieldSecond);
  EXPECT_EQ(carrier->lifeTracker.manaBuffer, 20.0f);
  // Hits take from the buffer and the carrier's mana before its life.
  carrier->lifeTracker.ApplyDamageAmount(nullptr, 15.0f, 1);
  EXPECT_FLOAT_EQ(carrier->lifeTracker.life, 100.0f);
  EXPECT_FLOAT_EQ(carrier->GetMana(), 5.0f);
  EXPECT_FLOAT_EQ(carrier->lifeTracker.manaBuffer, 5.0f);
  carrier->lifeTracker.ApplyDamageAmount(nullptr, 25.0f, 1);
  EXPECT_FLOAT_EQ(carrier->lifeTracker.life, 80.0f) << "the rest past the buffer";
  EXPECT_FLOAT_EQ(carrier->GetMana(), 0.0f);
  EXPECT_FLOAT_EQ(carrier->lifeTracker.manaBuffer, 0.0f);
  carrier->effects.EndEffect(shield);
  EXPECT_EQ(carrier->lifeTracker.manaBuffer, 0.0f);
  Raise(carrier, setup);
  EXPECT_EQ(carrier->lifeTracker.manaBuffer, 0.0f);
  carrier->effects.RemoveAllEffects();
}

// A blocking shield locks the carrier's attach points while it runs (once,
// whatever its pulses) and its end lifts the lock; a shield that does not
// block leaves them open.
TEST_F(ShieldEffects, ABlockingShieldLocksAttachingWhileItRuns) {
  TCharacterE* carrier = Make(10, 10, 100.0f, 100.0f, 100.0f);
  TCShieldSetup setup;
  setup.count = -1;
  auto* shield = Raise(carrier, setup);
  EXPECT_EQ(carrier->attachParent.lockCount, 1);
  EXPECT_TRUE(carrier->attachParent.IsLockedFor(0));
  Advance(carrier, 3 * kShieldSecond);
  EXPECT_EQ(carrier->attachParent.lockCount, 1);
  carrier->effects.EndEffect(shield);
  EXPECT_EQ(carrier->attachParent.lockCount, 0);
  EXPECT_FALSE(carrier->attachParent.IsLockedFor(0));
  setup.blocksAttaching = 0;
  Raise(carrier, setup);
  EXPECT_EQ(carrier->attachParent.lockCount, 0);
  carrier->effects.RemoveAllEffects();
}

// Raised, a blocking shield lets go of what hangs on its carrier and refuses
// new attachments; lowered, they are taken again.
TEST_F(ShieldEffects, ABlockingShieldReleasesWhatIsAttachedAndRefusesMore) {
  TCharacterE* carrier = Make(10, 10, 100.0f, 100.0f, 100.0f);
  TCharacterE* rider = Make(12, 10);
  TAttachTrackerR points;
  auto* point = new TAttachPoint;
  points.points.Add(point);
  point->Release();
  auto* prop = new TATRAttachPointProp;
  points.props.Add(prop);
  prop->Release();
  TAttachPlacement placement;
  ASSERT_EQ(carrier->attachParent.Bind(carrier, &points, &placement), 0);
  const int32_t key = rider->attachChild.RequestAttach(0, 0, carrier, nullptr, nullptr, nullptr);
  ASSERT_GE(key, 0);
  ASSERT_TRUE(rider->attachChild.AttachRequest(key, false));
  ASSERT_EQ(carrier->attachParent.attachedCount, 1);

  TCShieldSetup setup;
  setup.count = -1;
  auto* shield = Raise(carrier, setup);
  EXPECT_EQ(carrier->attachParent.attachedCount, 0) << "released";
  EXPECT_EQ(rider->stateFlags & TCharacterE::kStateAttached, 0u);
  EXPECT_LT(rider->attachChild.RequestAttach(0, 0, carrier, nullptr, nullptr, nullptr), 0) << "refused";
  carrier->effects.EndEffect(shield);
  EXPECT_GE(rider->attachChild.RequestAttach(0, 0, carrier, nullptr, nullptr, nullptr), 0);
  carrier->effects.RemoveAllEffects();
  carrier->attachParent.Unbind();
}

// The block sphere is there only while the shield is raised and stops
// projectiles; the character's shield sphere reads it.
TEST_F(ShieldEffects, TheProjectileBlockSphereOnlyWhileRaisedAndBlocking) {
  TCharacterE* carrier = Make(10, 10);
  TCShieldSetup setup;
  setup.count = -1;
  setup.radius = 2.0f;
  auto* open = Raise(carrier, setup);
  TRESphere sphere;
  EXPECT_FALSE(open->GetProjectileBlockSphere(&sphere));
  EXPECT_FALSE(carrier->GetShieldSphere(&sphere));
  carrier->effects.EndEffect(open);
  setup.blocksProjectiles = 1;
  auto* blocking = Raise(carrier, setup);
  ASSERT_TRUE(carrier->GetShieldSphere(&sphere));
  EXPECT_EQ(sphere.radius, 2.0f);
  carrier->effects.EndEffect(blocking);
  EXPECT_FALSE(blocking->GetProjectileBlockSphere(&sphere)) << "lowered";
  carrier->effects.RemoveAllEffects();
}

}  // namespace
