// Perceptions: intensities, posting within a radius, withdrawal, expiry and
// the entity's own and custom perceptions through the world's manager.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/Entity/Core/LocalEntity.h"
#include "game/Entity/Core/Perception.h"
#include "kz/World/KZWorld.h"

namespace {

// Keeps each call it receives in a list. The stored pointers hold no reference, so the tests
// compare only how many there are and do not follow them.
class Listener : public TPerceptor {
 public:
  explicit Listener(TEVector3 p) : at(p) {}
  void Perceive(TPerception* p) override { perceived.push_back(p); }
  void PerceptionWithdrawn(TPerception* p) override { withdrawn.push_back(p); }
  void GetListenerPosition(TEVector3* out) override { *out = at; }
  TEVector3 at;
  std::vector<TPerception*> perceived, withdrawn;
};

// An entity whose significance the test chooses. Its manager is null until assigned, and the
// entity's own posting calls need it; postings made directly on a manager do not.
class Significant : public TLocalEntity {
 public:
  Significant() { worldTransform.position = {0.0f, 0.0f, 0.0f}; }
  int32_t GetSignificance(int32_t* out) override {
    *out = significance;
    return 0;
  }
  TPerceptionManager* GetPerceptionManager() override { return manager; }
  int32_t significance = 0;
  TPerceptionManager* manager = nullptr;
};

class PerceptionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    manager.SetWorld(&world);
    // The entity has to count as active before it posts, since a deactivated entity is not
    // perceived.
    entity.flags |= TKZEntity::kFlagActive;
    entity.manager = &manager;
    manager.AddPerceptor(&inside);
    manager.AddPerceptor(&edge);
    manager.AddPerceptor(&outside);
  }
  // The perceptors live on the stack: the manager lets them go first.
  void TearDown() override { manager.Clear(); }
  TKZWorld world;
  TPerceptionManager manager;
  Significant entity;  // at the origin
  // The three distances from the origin are 1, 20 and 20.001, which brackets a radius of 20 and
  // shows that the limit itself is inside.
  Listener inside{{1.0f, 0.0f, 0.0f}};
  Listener edge{{0.0f, 0.0f, 20.0f}};
  Listener outside{{0.0f, 0.0f, 20.001f}};
};

TEST(PerceptionIntensity, TableAndCombine) {
  const float expected[] = {0.0f, 1.0f / 15.0f, 0.2f, 0.4f, 2.0f / 3.0f, 1.0f};
  for (int32_t i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(PerceptionIntensity(i), expected[i]);
  EXPECT_EQ(PerceptionIntensity(6), 0.0f);
  // Levels 2 and 3 stand for 0.2 and 0.4, and the result is 1 - 0.8 * 0.6 = 0.52. A level of 0 is
  // a case of its own: the same formula would give 1 for levels 5 and 0, but the answer is 0.
  EXPECT_FLOAT_EQ(CombinePerceptionIntensity(2, 3), 0.52f);
  EXPECT_EQ(CombinePerceptionIntensity(5, 0), 0.0f);
}

TEST_F(PerceptionTest, EntityPerceptionBySignificanceWithinTheRadius) {
  entity.PostEntityPerception();
  EXPECT_FALSE(entity.entityPerception);  // significance 0 posts nothing
  EXPECT_TRUE(manager.perceptions.GetCount() == 0);
  // Significance is used as the level in the intensity table, so 5 gives the full 1.0.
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
  entity.WithdrawEntityPerception();
  EXPECT_TRUE(manager.perceptions.GetCount() == 0);
  EXPECT_EQ(outside.withdrawn.size(), 1u);  // every listener hears the withdrawal
  EXPECT_EQ(inside.withdrawn.size(), 1u);
}

TEST_F(PerceptionTest, CustomDurationsExpireByTime) {
  const TEVector3 offset = {0.0f, 0.0f, 0.0f};
  entity.SetCustomPerception(0, 1.0f, 5.0f, offset);  // kind 0 cannot be posted
  EXPECT_TRUE(manager.perceptions.GetCount() == 0);
  entity.SetCustomPerception(2, 0.0f, 5.0f, offset);
  ASSERT_EQ(manager.perceptions.GetCount(), 1);
  // Expiry is strict: with duration 0 the perception survives an update at its own post time and
  // goes at the next tick.
  manager.Update(0);  // not later than post time + 0
  EXPECT_EQ(manager.perceptions.GetCount(), 1);
  manager.Update(1);
  EXPECT_TRUE(manager.perceptions.GetCount() == 0);
  EXPECT_EQ(inside.withdrawn.size(), 1u);

  Significant other;
  other.flags |= TKZEntity::kFlagActive;
  other.manager = &manager;
  other.SetCustomPerception(3, -1.0f, 5.0f, offset);
  manager.Update(INT64_MAX);
  EXPECT_EQ(manager.perceptions.GetCount(), 1);  // a negative duration never expires by time
  // Deactivation is what removes a perception without a time limit. It also has to happen before
  // this local entity goes out of scope.
  other.Deactivate();
  EXPECT_TRUE(manager.perceptions.GetCount() == 0);
}

TEST_F(PerceptionTest, ACustomPerceptionSetAgainIsWithdrawnWhenItsEntityDeactivates) {
  const TEVector3 offset = {0.0f, 0.0f, 0.0f};
  Significant other;
  other.flags |= TKZEntity::kFlagActive;
  other.manager = &manager;
  // Taken before anything is posted, so the comparison at the end shows that each reference taken
  // by a perception was given back.
  const int32_t references = other.GetRefCount();
  other.SetCustomPerception(3, -1.0f, 5.0f, offset);
  other.SetCustomPerception(4, -1.0f, 5.0f, offset);  // the first is re-initialised in place
  // The manager lists two entries after the second call, and deactivation has to withdraw both.
  // With negative durations, one left behind would not go away by time.
  ASSERT_EQ(manager.perceptions.GetCount(), 2);
  manager.Update(INT64_MAX);
  EXPECT_EQ(manager.perceptions.GetCount(), 2) << "neither expires by time";
  other.Deactivate();
  EXPECT_EQ(manager.perceptions.GetCount(), 0) << "no listener perceives a deactivated entity";
  EXPECT_EQ(inside.withdrawn.size(), 2u);
  EXPECT_EQ(other.GetRefCount(), references) << "no perception holds it as its source";
}

TEST_F(PerceptionTest, PerceptionWithoutSourceExpiresAndRangeSearch) {
  TERef ref;
  ref.Adopt(new TEntityPerception());
  auto* p = static_cast<TPerception*>(ref.Get());
  manager.Post(p, &entity, 3.0f);
  // The search starts at the given index and returns the index of the first match, or the number
  // of perceptions when none is in range: 0 at distance 3.0 and 1 at 3.1.
  EXPECT_EQ(manager.FindNextPerceptionInRange(0, {0.0f, 0.0f, 3.0f}), 0);
  EXPECT_EQ(manager.FindNextPerceptionInRange(0, {0.0f, 0.0f, 3.1f}), 1);
  // The perception object stays readable after the manager drops it, because ref still holds it.
  p->ReleaseSource();
  p->UpdatePosition();
  manager.Update(10);
  EXPECT_TRUE(manager.perceptions.GetCount() == 0);
  EXPECT_TRUE(std::isinf(p->position.x));  // no source: nowhere
}

TEST_F(PerceptionTest, ActionStateAndSpellPostings) {
  // The event objects (an action, a state, a spell) the perceptions follow.
  TERef action, state, spell;
  for (TERef* r : {&action, &state, &spell}) r->Adopt(new TEObject());
  // Significance 2 is combined with the action's level 3 below, giving the intensity 0.52.
  entity.significance = 2;

  EXPECT_EQ(manager.PostActionPerception(action.Get(), &entity, 0), nullptr) << "level 0";
  EXPECT_EQ(manager.PostStatePerception(state.Get(), &entity, 8, 3), nullptr) << "state index outside 0-7";
  EXPECT_EQ(manager.PostStatePerception(state.Get(), &entity, 2, 0), nullptr);
  EXPECT_EQ(manager.PostSpellPerception(spell.Get(), &entity, 0), nullptr);
  EXPECT_TRUE(manager.perceptions.GetCount() == 0);

  TERef acting(manager.PostActionPerception(action.Get(), &entity, 3));
  ASSERT_TRUE(acting);
  auto* perception = static_cast<TPerception*>(acting.Get());
  float intensity = 0.0f;
  perception->GetIntensity(&intensity);
  EXPECT_FLOAT_EQ(intensity, 0.52f);
  EXPECT_EQ(perception->GetSourceEntity(), &entity);
  EXPECT_EQ(perception->radius, 20.0f);
  EXPECT_EQ(edge.perceived.size(), 1u);

  // A state and a spell reach 30 m.
  TERef sounding(manager.PostStatePerception(state.Get(), &entity, 7, 1));
  ASSERT_TRUE(sounding);
  EXPECT_EQ(static_cast<TPerception*>(sounding.Get())->radius, 30.0f);
  EXPECT_EQ(outside.perceived.size(), 1u);

  // A spell is placed at the caster's bone 23 when it has one.
  class Caster : public Significant {
   public:
    // Only bone 23 succeeds; a nonzero result reports that the entity has no such bone.
    int32_t GetBonePosition(int32_t bone, TEVector3* out) override {
      if (bone != 23) return -1;
      *out = {0.0f, 40.0f, 0.0f};
      return 0;
    }
  };
  Caster caster;
  caster.flags |= TKZEntity::kFlagActive;
  TERef casting(manager.PostSpellPerception(spell.Get(), &caster, 4));
  ASSERT_TRUE(casting);
  EXPECT_EQ(static_cast<TPerception*>(casting.Get())->position.y, 40.0f);
  // The bone is 40 above the origin, farther than the spell's 30 from each listener, so the count
  // stays at 2: the action and the state.
  EXPECT_EQ(inside.perceived.size(), 2u) << "the spell's bone lies beyond the listeners";
  EXPECT_EQ(manager.perceptions.GetCount(), 3);

  // An ended action withdraws its perception; one whose source went expires.
  manager.Withdraw(perception);
  EXPECT_EQ(manager.perceptions.GetCount(), 2);
  // Withdrawing also makes the perception let go of its source, while the local reference keeps
  // the object readable.
  EXPECT_EQ(perception->GetSourceEntity(), nullptr);
  static_cast<TPerception*>(sounding.Get())->ReleaseSource();
  manager.Update(1);
  EXPECT_EQ(manager.perceptions.GetCount(), 1);
  // The caster is a local and is destroyed before TearDown clears the manager, so its perception
  // is taken out here.
  manager.Withdraw(static_cast<TPerception*>(casting.Get()));
}

}  // namespace
