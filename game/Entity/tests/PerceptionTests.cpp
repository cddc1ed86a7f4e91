// Perceptions: intensities, posting within a radius, withdrawal, expiry and
// the entity's own and custom perceptions through the world's set.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/Entity/LocalEntity.h"
#include "game/Entity/Perception.h"
#include "kz/World/KZWorld.h"

namespace {

// Records what the set reports to it. The pointers are stored without a reference, so the tests
// count them and don't follow them.
class Listener : public TPerceptionListener {
 public:
  explicit Listener(TEVector3 p) : at(p) {}
  void Perceive(TPerception* p) override { perceived.push_back(p); }
  void PerceptionWithdrawn(TPerception* p) override { withdrawn.push_back(p); }
  void GetListenerPosition(TEVector3* out) override { *out = at; }
  // The point the set asks for when it decides whether this listener is within a perception's
  // radius.
  TEVector3 at;
  std::vector<TPerception*> perceived, withdrawn;
};

// An entity whose significance and perception set a test can choose. Its position is set
// explicitly because the distances to the listeners are measured from it.
class Significant : public TLocalEntity {
 public:
  Significant() { worldTransform.position = {0.0f, 0.0f, 0.0f}; }
  int32_t GetSignificance(int32_t* out) override {
    *out = significance;
    return 0;
  }
  TPerceptionSet* GetPerceptionSet() override { return set; }
  int32_t significance = 0;
  TPerceptionSet* set = nullptr;
};

// Members are destroyed in reverse order, so the listeners and the entity go before the set that
// they were attached to, and the world goes last.
class PerceptionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    set.AttachToWorld(&world);
    entity.flags |= TKZEntity::kFlagActive;
    entity.set = &set;
    set.AddListener(&inside);
    set.AddListener(&edge);
    set.AddListener(&outside);
  }
  TKZWorld world;
  TPerceptionSet set;
  Significant entity;  // at the origin
  Listener inside{{1.0f, 0.0f, 0.0f}};
  // Exactly 20 m away, the radius of entity and action perceptions, while the next listener stands
  // a millimetre beyond. The pair shows that the limit itself counts as inside.
  Listener edge{{0.0f, 0.0f, 20.0f}};
  Listener outside{{0.0f, 0.0f, 20.001f}};
};

TEST(PerceptionIntensity, TableAndCombine) {
  const float expected[] = {0.0f, 1.0f / 15.0f, 0.2f, 0.4f, 2.0f / 3.0f, 1.0f};
  for (int32_t i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(PerceptionIntensity(i), expected[i]);
  EXPECT_EQ(PerceptionIntensity(6), 0.0f);
  // Levels 2 and 3 stand for 0.2 and 0.4, and 1 - 0.8 * 0.6 = 0.52. That formula would give 1 for
  // levels 5 and 0, so the next check shows that a zero level silences the result.
  EXPECT_FLOAT_EQ(CombinePerceptionIntensity(2, 3), 0.52f);
  EXPECT_EQ(CombinePerceptionIntensity(5, 0), 0.0f);
}

TEST_F(PerceptionTest, EntityPerceptionBySignificanceWithinTheRadius) {
  entity.PostEntityPerception();
  EXPECT_FALSE(entity.entityPerception);  // significance 0 posts nothing
  EXPECT_TRUE(set.active.empty());
  entity.significance = 5;
  entity.PostEntityPerception();
  auto* perception = static_cast<TPerception*>(entity.entityPerception.Get());
  ASSERT_NE(perception, nullptr);
  float intensity = 0.0f;
  perception->GetIntensity(&intensity);
  EXPECT_EQ(intensity, 1.0f);
  EXPECT_EQ(inside.perceived.size(), 1u);
  EXPECT_EQ(edge.perceived.size(), 1u);  // exactly at the radius
  EXPECT_TRUE(outside.perceived.empty());
  // The outside listener never perceived this one and still gets the withdrawal, so listeners must
  // cope with a perception they don't know.
  entity.WithdrawEntityPerception();
  EXPECT_TRUE(set.active.empty());
  EXPECT_EQ(outside.withdrawn.size(), 1u);  // every listener hears the withdrawal
  EXPECT_EQ(inside.withdrawn.size(), 1u);
}

TEST_F(PerceptionTest, CustomDurationsExpireByTime) {
  const TEVector3 offset = {0.0f, 0.0f, 0.0f};
  entity.SetCustomPerception(0, 1.0f, 5.0f, offset);  // kind 0 cannot be posted
  EXPECT_TRUE(set.active.empty());
  // A duration of 0 is still posted; it lasts until the first expiry pass with a time later than
  // the post time.
  entity.SetCustomPerception(2, 0.0f, 5.0f, offset);
  ASSERT_EQ(set.active.size(), 1u);
  set.ExpirePerceptions(0);  // not later than post time + 0
  EXPECT_EQ(set.active.size(), 1u);
  set.ExpirePerceptions(1);
  EXPECT_TRUE(set.active.empty());
  EXPECT_EQ(inside.withdrawn.size(), 1u);

  Significant other;
  other.flags |= TKZEntity::kFlagActive;
  other.set = &set;
  // Posted by a second entity, so deactivating that entity below tests the removal apart from the
  // first one's perceptions.
  other.SetCustomPerception(3, -1.0f, 5.0f, offset);
  set.ExpirePerceptions(INT64_MAX);
  EXPECT_EQ(set.active.size(), 1u);  // a negative duration never expires by time
  other.Deactivate();
  EXPECT_TRUE(set.active.empty());
}

TEST_F(PerceptionTest, PerceptionWithoutSourceExpiresAndRangeSearch) {
  // This reference keeps the perception alive after the set drops it, as its position is read at
  // the end.
  TERef ref;
  ref.Adopt(new TEntityPerception());
  auto* p = static_cast<TPerception*>(ref.Get());
  set.Post(p, &entity, 3.0f);
  // The answer is an index into the active perceptions. At 3.0 m the first one, 0, still matches;
  // at 3.1 m the answer is 1, the size of the list, meaning none.
  EXPECT_EQ(set.FindNextPerceptionInRange(0, {0.0f, 0.0f, 3.0f}), 0);
  EXPECT_EQ(set.FindNextPerceptionInRange(0, {0.0f, 0.0f, 3.1f}), 1);
  p->ReleaseSource();
  p->UpdatePosition();
  set.ExpirePerceptions(10);
  EXPECT_TRUE(set.active.empty());
  EXPECT_TRUE(std::isinf(p->position.x));  // no source: nowhere
}

TEST_F(PerceptionTest, ActionStateAndSpellPostings) {
  // The event objects (an action, a state, a spell) the perceptions follow.
  TERef action, state, spell;
  for (TERef* r : {&action, &state, &spell}) r->Adopt(new TEObject());
  // Significance 2 combines with the action's level 3 to the 0.52 expected below.
  entity.significance = 2;

  EXPECT_EQ(set.PostActionPerception(action.Get(), &entity, 0), nullptr) << "level 0";
  EXPECT_EQ(set.PostStatePerception(state.Get(), &entity, 8, 3), nullptr) << "state index outside 0-7";
  EXPECT_EQ(set.PostStatePerception(state.Get(), &entity, 2, 0), nullptr);
  EXPECT_EQ(set.PostSpellPerception(spell.Get(), &entity, 0), nullptr);
  EXPECT_TRUE(set.active.empty());

  // The reference lets the test read the perception after the set has withdrawn it.
  TERef acting(set.PostActionPerception(action.Get(), &entity, 3));
  ASSERT_TRUE(acting);
  auto* perception = static_cast<TPerception*>(acting.Get());
  float intensity = 0.0f;
  perception->GetIntensity(&intensity);
  EXPECT_FLOAT_EQ(intensity, 0.52f);
  EXPECT_EQ(perception->GetSourceEntity(), &entity);
  EXPECT_EQ(perception->radius, 20.0f);
  EXPECT_EQ(edge.perceived.size(), 1u);

  // A state and a spell reach 30 m.
  TERef sounding(set.PostStatePerception(state.Get(), &entity, 7, 1));
  ASSERT_TRUE(sounding);
  EXPECT_EQ(static_cast<TPerception*>(sounding.Get())->radius, 30.0f);
  EXPECT_EQ(outside.perceived.size(), 1u);

  // A spell is placed at the caster's bone 23 when it has one.
  class Caster : public Significant {
   public:
    int32_t GetBonePosition(int32_t bone, TEVector3* out) override {
      if (bone != 23) return -1;
      *out = {0.0f, 40.0f, 0.0f};
      return 0;
    }
  };
  Caster caster;
  caster.flags |= TKZEntity::kFlagActive;
  TERef casting(set.PostSpellPerception(spell.Get(), &caster, 4));
  ASSERT_TRUE(casting);
  EXPECT_EQ(static_cast<TPerception*>(casting.Get())->position.y, 40.0f);
  EXPECT_EQ(inside.perceived.size(), 2u) << "the spell's bone lies beyond the listeners";
  // The spell stays active although no listener was near enough to perceive it.
  EXPECT_EQ(set.active.size(), 3u);

  // An ended action withdraws its perception; one whose source went expires.
  set.Withdraw(perception);
  EXPECT_EQ(set.active.size(), 2u);
  EXPECT_EQ(perception->GetSourceEntity(), nullptr);
  // Losing the source doesn't remove the perception at once; the next expiry pass does, whatever
  // its duration.
  static_cast<TPerception*>(sounding.Get())->ReleaseSource();
  set.ExpirePerceptions(1);
  EXPECT_EQ(set.active.size(), 1u);
  // The set outlives the local caster, so the spell's perception is taken out before the caster
  // goes out of scope.
  set.Withdraw(static_cast<TPerception*>(casting.Get()));
}

}  // namespace
