// The life tracker: shields, fatal hits, hard mode, protection, skip-next-
// hit, clamping, regeneration after the pause and death notices.
#include <gtest/gtest.h>

#include <limits>

#include <cstring>
#include <string>
#include <vector>

#include "game/Entity/Core/LifeTracker.h"
#include "game/Entity/Core/LocalEntity.h"

namespace {

// An owner that records the messages it gets.
class Owner : public TLocalEntity {
 public:
  void Notify(TENotifyMessage* message) override {
    // Noted before the base handles it, so a message raised by that handling lands after the one
    // that caused it.
    codes.push_back(message->code);
    TLocalEntity::Notify(message);
  }
  std::vector<int32_t> codes;
  bool Got(int32_t code) const {
    for (int32_t c : codes)
      if (c == code) return true;
    return false;
  }
};

class NamedOwner : public Owner {
 public:
  explicit NamedOwner(const char* n) : name(n) {}
  // Lets a plain test object pass for a class of the given name: that name is compared first, then
  // the base answers for its own names.
  bool IsKindOfName(const char* n) const override {
    return TEClassNameMatches(n, name) || Owner::IsKindOfName(n);
  }
  bool IsCharacter() override { return true; }
  // Kept as a pointer, so the text must outlive the object; the tests pass string literals.
  const char* name;
};

class ScriptedTracker : public TLifeTrackerE {
 public:
  // Does not call the base, so the event is just noted by name, in the order raised.
  void RunScriptEvent(const char* name, TKZEntity*) override { events.push_back(name); }
  std::vector<std::string> events;
};

class LifeTrackerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before Bind, which fills the tracker's life from it: tests that never set life expect to
    // start at 20.
    values.maximumLife = 20.0f;
    tracker.Bind(&values);
    tracker.owner = &owner;
    owner.flags |= TKZEntity::kFlagActive;
  }
  // The combat settings are shared by the whole process, so a value left by one test would change
  // the damage or the pause in the next.
  void TearDown() override { GetCombatSettings() = TCombatSettings{}; }
  // Members are destroyed in reverse order, so the tracker goes before the values and the owner it
  // points to.
  TLifeTrackerR values;
  Owner owner;
  ScriptedTracker tracker;
};

TEST_F(LifeTrackerTest, ShieldAbsorbsFirst) {
  struct Case {
    float amount;
    float shieldAfter;
    float lifeAfter;
    bool dealtToLife;
  };
  // With a shield of 10, a hit of 4 leaves 6 and does not touch life. A hit of 14 uses up the
  // shield and the remaining 4 takes life from 20 to 16.
  for (const Case& c : {Case{4.0f, 6.0f, 20.0f, false}, Case{14.0f, 0.0f, 16.0f, true}}) {
    tracker.life = 20.0f;
    tracker.shield = 10.0f;
    TDamageValues v;
    v.SetPhysical(c.amount);
    TDamageRecord record;
    ComputeDamage(&record, TDamageResists{}, v, 1.0f);
    record.sourceKind = 1;
    const float result = tracker.ApplyDamageRecord(&record);
    EXPECT_FLOAT_EQ(tracker.shield, c.shieldAfter) << c.amount;
    EXPECT_FLOAT_EQ(tracker.life, c.lifeAfter) << c.amount;
    if (!c.dealtToLife) {
      // Here dealt is what the shield took, while the returned 0 says that nothing reached life.
      EXPECT_FLOAT_EQ(record.dealt, 4.0f);
      EXPECT_FLOAT_EQ(result, 0.0f);
    } else {
      EXPECT_FLOAT_EQ(record.dealt, 4.0f);  // what reached life
    }
    EXPECT_TRUE(owner.Got(TLifeTrackerE::kMessageShieldHit));
  }
}

TEST_F(LifeTrackerTest, AnAmountEqualToLifeIsFatal) {
  values.destroyOnDeath = 1;
  EXPECT_TRUE(tracker.ApplyDamageAmount(nullptr, 20.0f, 1));
  EXPECT_EQ(tracker.life, 0.0f);
  EXPECT_TRUE(owner.Got(TLifeTrackerE::kMessageDied));
  EXPECT_TRUE(owner.Got(TLifeTrackerE::kMessageDestroy));
  // The whole list is compared, so an extra event or another order fails too: the hit is announced
  // first, then the damage, then the kill.
  EXPECT_EQ(tracker.events, (std::vector<std::string>{"OnHit", "OnDamage", "OnKill"}));
  // No life left: nothing more is taken.
  EXPECT_FALSE(tracker.ApplyDamageAmount(nullptr, 5.0f, 1));
}

TEST_F(LifeTrackerTest, NothingTakenWhenPausedProtectedOrInvulnerable) {
  owner.flags |= TKZEntity::kFlagPaused;
  EXPECT_FALSE(tracker.ApplyDamageAmount(nullptr, 5.0f, 1));
  // Each guard is cleared before the next is set, so every refusal is owed to one guard alone.
  owner.flags &= ~TKZEntity::kFlagPaused;
  tracker.protectionCount = 1;
  EXPECT_FALSE(tracker.ApplyDamageAmount(nullptr, 5.0f, 1));
  tracker.protectionCount = 0;
  tracker.invulnerable = 1;
  EXPECT_FALSE(tracker.ApplyDamageAmount(nullptr, 5.0f, 1));
  // One check covers all three refusals: a hit that got through would have left 15 or less.
  EXPECT_EQ(tracker.life, 20.0f);
}

TEST_F(LifeTrackerTest, SkipNextHitSwallowsExactlyOneHitAfterItsOnHit) {
  tracker.skipNextHit = 1;
  EXPECT_FALSE(tracker.ApplyDamageAmount(nullptr, 5.0f, 1));
  EXPECT_EQ(tracker.events, std::vector<std::string>{"OnHit"});
  EXPECT_EQ(tracker.life, 20.0f);
  // Nothing here resets the flag, so the first hit must have used it up; the same 5 now takes life
  // from 20 to 15.
  EXPECT_TRUE(tracker.ApplyDamageAmount(nullptr, 5.0f, 1));
  EXPECT_EQ(tracker.life, 15.0f);
}

TEST_F(LifeTrackerTest, AmountsClampTo0And1000000) {
  // The maximum lies above the clamp so that the clamp shows: 5000000 is cut to 1000000 and leaves
  // 1000000, where the full amount would have been fatal.
  values.maximumLife = 2000000.0f;
  tracker.Bind(&values);
  // A negative amount becomes 0: it counts as no damage and does not heal.
  EXPECT_FALSE(tracker.ApplyDamageAmount(nullptr, -5.0f, 1));
  EXPECT_EQ(tracker.life, 2000000.0f);
  EXPECT_TRUE(tracker.ApplyDamageAmount(nullptr, 5000000.0f, 1));
  EXPECT_EQ(tracker.life, 1000000.0f);
}

// Messages carry floats as raw bits in integer words. The bytes are copied because a cast would
// turn 4.0 into the integer 4; the bytes above the float stay 0.
intptr_t FloatBits(float value) {
  intptr_t bits = 0;
  std::memcpy(&bits, &value, sizeof(float));
  return bits;
}

TEST_F(LifeTrackerTest, KillHealAndPhysicalHitMessages) {
  TENotifyMessage m;
  InitNotifyMessage(&m);
  m.code = TLifeTrackerE::kMessageHeal;
  tracker.life = 5.0f;
  m.words[0] = FloatBits(4.0f);
  tracker.Notify(&m);
  EXPECT_EQ(tracker.life, 9.0f);
  // An unresisted physical hit below the life is applied.
  m.code = TLifeTrackerE::kMessagePhysicalHit;
  m.words[0] = FloatBits(3.0f);
  m.words[1] = 1;
  tracker.Notify(&m);
  EXPECT_EQ(tracker.life, 6.0f);
  // From the owner itself: ignored.
  m.sender = &owner;
  tracker.Notify(&m);
  EXPECT_EQ(tracker.life, 6.0f);
  // Cleared again, or the next hit would be ignored as well and the kill below would not happen.
  m.sender = nullptr;
  // One that reaches the life becomes a kill.
  m.words[0] = FloatBits(6.0f);
  tracker.Notify(&m);
  EXPECT_EQ(tracker.life, 0.0f);
  EXPECT_TRUE(owner.Got(TLifeTrackerE::kMessageDied));
}

TEST(LifeTrackerHardMode, MinionHitByAvatarTakesTheTakenMultiplier) {
  GetCombatSettings().difficultyMode = 1;
  // The two multipliers differ so that the result tells which one was used: 10 * 0.5 takes 100 to
  // 95, and 10 * 3 takes 100 to 70.
  GetCombatSettings().hardModeDamageTakenMultiplier = 0.5f;
  GetCombatSettings().hardModeDamageDealtMultiplier = 3.0f;
  NamedOwner minion("TMinionE");
  NamedOwner avatar("TAvatarE");
  NamedOwner foe("TFoeE");
  minion.flags |= TKZEntity::kFlagActive;
  foe.flags |= TKZEntity::kFlagActive;
  TLifeTrackerR values;
  TLifeTrackerE a, b;
  a.Bind(&values);
  b.Bind(&values);
  a.owner = &minion;
  b.owner = &foe;
  EXPECT_TRUE(a.ApplyDamageAmount(&avatar, 10.0f, 1));
  EXPECT_FLOAT_EQ(a.life, 95.0f);
  EXPECT_TRUE(b.ApplyDamageAmount(&avatar, 10.0f, 1));  // a character hit by the avatar: dealt
  EXPECT_FLOAT_EQ(b.life, 70.0f);
  // This test has no fixture to restore the shared settings, so it does so itself.
  GetCombatSettings() = TCombatSettings{};
}

TEST_F(LifeTrackerTest, RegenerationWaitsForThePause) {
  tracker.life = 10.0f;
  tracker.regenerationRate = 2.0f;
  // Times are in microseconds. Of the 1500000 passed in, 500000 use up the pause; the remaining
  // second at a rate of 2 takes life from 10 to 12.
  tracker.regenerationPause = 500000;
  tracker.Regenerate(1500000);  // one second after the pause
  EXPECT_FLOAT_EQ(tracker.life, 12.0f);
  EXPECT_EQ(tracker.regenerationPause, 0);
  tracker.life = 0.0f;
  tracker.Regenerate(1000000);  // the dead do not regenerate
  EXPECT_EQ(tracker.life, 0.0f);
}

TEST_F(LifeTrackerTest, TheRegenerationPauseFromTheSettingsIsClamped) {
  NamedOwner character("TCharacter");
  character.flags |= TKZEntity::kFlagActive;
  tracker.owner = &character;
  // Seconds become microseconds, so 2.5 gives 2500000. What does not fit 64 bits stops at the
  // largest value; a negative or not-a-number delay gives no pause.
  struct Case {
    float seconds;
    int64_t pause;
  } cases[] = {{2.5f, 2500000},
               {1e30f, INT64_MAX},
               {std::numeric_limits<float>::infinity(), INT64_MAX},
               {std::numeric_limits<float>::quiet_NaN(), 0},
               {-3.0f, 0}};
  for (const Case& c : cases) {
    GetCombatSettings().healthRegenDelaySeconds = c.seconds;
    tracker.life = 20.0f;
    // A value no case expects, so a match proves that the hit itself wrote the pause.
    tracker.regenerationPause = -7;
    tracker.ApplyDamageAmount(nullptr, 1.0f, 1);
    EXPECT_EQ(tracker.life, 19.0f) << c.seconds;
    EXPECT_EQ(tracker.regenerationPause, c.pause) << c.seconds;
  }
  // The character dies at the end of this test while the tracker lives on in the fixture, so the
  // tracker must not keep pointing to it.
  tracker.owner = &owner;
}


}  // namespace
