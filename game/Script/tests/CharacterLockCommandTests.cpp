// The lock, flag and outfit commands as a level script calls them: counts
// without a lower bound, the stealth delay that is never shortened, the
// flags that take only true, and outfits worn at once or through the
// queued change.
#include <gtest/gtest.h>

#include "base/System/EDebug.h"
#include "game/Behaviors/Tasks/GateTaskBehaviors.h"
#include "game/Characters/Combat/RunAndGun.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Script/CharacterLockCommands.h"
#include "game/Script/tests/ScriptCommandFixture.h"
#include "testsupport/DebugCapture.h"

namespace character_lock_tests {

class CharacterLockTest : public script_command_fixture::ScriptCommandTest {
 protected:
  void SetUp() override {
    ScriptCommandTest::SetUp();
    orc = Make<TCharacterE>("ORC");
    imp = Make<TMinionE>("IMP");
    imp->behaviorManager.character = imp;
    imp->lifeTracker.life = 4.0f;
  }
  TCharacterE* orc = nullptr;
  TMinionE* imp = nullptr;
};

TEST_F(CharacterLockTest, LockCountsGoBelowZero) {
  Run("DecWeakenedLock('ORC')");
  EXPECT_EQ(-1, orc->weakenedLock);
  EXPECT_TRUE(Returns("IncWeakenedLock('ORC') return IsDecWeakened('ORC') == false"));
  EXPECT_TRUE(Returns("IncWeakenedLock('ORC') return IsDecWeakened('ORC')"));
  EXPECT_TRUE(Returns("return CanTakeFatality('ORC') == false and CanTakeFatality('NOBODY') == false"));
  EXPECT_TRUE(Returns("IncTakeFatalityLock('ORC') return CanTakeFatality('ORC')"));
  Run("DecTakeFatalityLock('ORC') DecTakeFatalityLock('ORC')");
  EXPECT_EQ(-1, orc->takeFatalityLock);
}

// Every run-and-gun skill of the character counts the blocks.
TEST_F(CharacterLockTest, RunAndGunBlocksCountOnEverySkill) {
  TERef skills[2];
  for (TERef& skill : skills) {
    skill.Adopt(new TCRunAndGunS);
    orc->skillManager.list.Add(skill.Get());
  }
  Run("IncRunAndGunSkillBlockLock('ORC') IncRunAndGunSkillBlockLock('ORC') DecRunAndGunSkillBlockLock('ORC') "
      "IncRunAndGunSkillBlockLock('NOBODY')");
  for (TERef& skill : skills) EXPECT_EQ(1, skill.As<TCRunAndGunS>()->blockLockCount);
  orc->skillManager.list.SetCount(0);
}

// The end is the later of the running one and now plus the delay; a
// negative delay counts as 0.
TEST_F(CharacterLockTest, ForceStealthDelayNeverShortensTheEnd) {
  orc->localTime = 1000000;
  Run("ForceStealthDelay('ORC', 5)");
  EXPECT_EQ(6000000, orc->stealthBlockedUntil);
  Run("ForceStealthDelay('ORC', 2) ForceStealthDelay('ORC', -4) ForceStealthDelay('ORC', 0/0)");
  EXPECT_EQ(6000000, orc->stealthBlockedUntil);
  orc->stealthBlockedUntil = 0;
  Run("ForceStealthDelay('ORC', -4)");
  EXPECT_EQ(1000000, orc->stealthBlockedUntil);
  Run("ForceStealthDelay('ORC', 1e300)");
  EXPECT_EQ(INT64_MAX, orc->stealthBlockedUntil) << "beyond the time range saturates";
}

TEST_F(CharacterLockTest, FlagsTakeOnlyTrue) {
  EXPECT_TRUE(Returns("SetCharacterBullyable('ORC', true) SetPlayerEnslaved('ORC', true) "
                      "return GetCharacterBullyable('ORC') and IsPlayerEnslaved('ORC')"));
  // The state bit with which a hostile character offers the bully task.
  EXPECT_TRUE(orc->stateFlags & TCharacterE::kStateBullyable);
  EXPECT_TRUE(Returns("SetCharacterBullyable('ORC', 1) SetPlayerEnslaved('ORC', 'yes') "
                      "return not GetCharacterBullyable('ORC') and not IsPlayerEnslaved('ORC')"));
  EXPECT_FALSE(orc->stateFlags & TCharacterE::kStateBullyable);
  Run("SetMinionNameIndex('IMP', 4) SetMinionNameIndex('IMP', -1)");
  EXPECT_EQ(4, imp->nameIndex);
}

// Outfits 1-5 pass, any other is none; only true wears it at once, else
// the minion queues the change; a missing minion is logged.
TEST_F(CharacterLockTest, WearOutfitAtOnceOrThroughTheQueuedChange) {
  EXPECT_EQ(0, ScriptOutfitNumber(7));
  EXPECT_EQ(5, ScriptOutfitNumber(5));
  EXPECT_EQ(0, ScriptOutfitNumber(-1));
  imp->outfitKey = 3;  // worn
  imp->outfitAppearance = 8;
  EXPECT_TRUE(Returns("return GetOutfit('IMP') == 3 and GetOutfit('NOBODY') == 0"));
  Run("WearOutfit('IMP', 7, true)");
  EXPECT_EQ(0, imp->outfitKey) << "7 takes the outfit off";
  Run("WearOutfit('IMP', 2, 1)");
  EXPECT_EQ(0, imp->outfitKey) << "not at once";
  ASSERT_EQ(1, imp->behaviorManager.GetQueueCount());
  auto* change = dynamic_cast<TChangeOutfitPB*>(imp->behaviorManager.GetQueueEntry(0).behavior.As<TCBehavior>());
  ASSERT_NE(nullptr, change);
  EXPECT_EQ(2, change->outfit);
  Run("WearOutfit('IMP', 9)");
  ASSERT_EQ(2, imp->behaviorManager.GetQueueCount());
  imp->lifeTracker.life = 0.0f;
  Run("WearOutfit('IMP', 1)");
  EXPECT_EQ(2, imp->behaviorManager.GetQueueCount()) << "a dead minion is left as it is";
  testsupport::DebugCapture capture;
  Run("WearOutfit('NOBODY', 1)");
  EXPECT_TRUE(capture.Contains(kDebugInfo, "Invalid character for WearOutfit"));
}

}  // namespace character_lock_tests
