// The character, minion and object commands as a level script calls them:
// the shared missing-character message, the minions' reset towards the
// avatar, damage asked outside a damage script, lock counts without a
// lower bound, and cancelling what a character does.
#include <gtest/gtest.h>

#include <string>

#include "base/System/EDebug.h"
#include "game/Behaviors/Catalogue/BehaviorClasses.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Skills/Skill.h"
#include "game/Characters/Resources/CharacterBehaviors.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Minions/MinionCommandBehaviors.h"
#include "game/Objects/Objects.h"
#include "game/Player/Player.h"
#include "game/Script/CharacterObjectCommands.h"
#include "game/Script/tests/ScriptCommandFixture.h"
#include "testsupport/DebugCapture.h"

namespace character_object_command_tests {

// Calls the character, minion and object commands from Lua and checks what they leave: queued
// behaviours, lock counts, pending unlocks and log messages. Tests add the entities they need
// beside the fixture's orc, and some fill in skills, attach points or a running behaviour by hand.
// Such links often point to locals of the test, while the entities live until the base tear-down,
// so they are emptied or unbound before the test ends. The way a missing target is treated differs
// between commands, and the log checks record which ones speak and which stay silent.
class CharacterObjectCommandTest : public script_command_fixture::ScriptCommandTest {
 protected:
  void SetUp() override {
    ScriptCommandTest::SetUp();
    orc = Make<TCharacterE>("ORC");
    orc->behaviorManager.character = orc;
  }
  TCharacterE* orc = nullptr;
};

TEST_F(CharacterObjectCommandTest, AMissingCharacterWritesTheSkillMessage) {
  testsupport::DebugCapture log;
  Run("DisableForceField('NOBODY')");
  EXPECT_TRUE(log.Contains(kDebugInfo, "Invalid character for TriggerSkill"));
  // A second capture, opened after the first call, so the message for NOBODY is not in it.
  testsupport::DebugCapture quiet;
  Run("DisableForceField('ORC')");
  EXPECT_FALSE(quiet.Contains(kDebugInfo, "Invalid character"));
}

// No skill of the name and index: nothing, not even a message; a match
// queues its behaviour (the queueing is the character's own, tested with
// it); a missing character writes the message.
TEST_F(CharacterObjectCommandTest, TriggerSkillQueuesOnlyAMatchOfNameAndIndex) {
  RegisterBehaviorClassTable(nullptr);  // the script skill behaviour
  orc->lifeTracker.life = 5.0f;
  TERef kind, held;
  kind.Adopt(new TCSkillResource);
  // Stored in upper case; the script's 'fireball' must still match it.
  kind.As<TCSkillResource>()->scriptName = "FIREBALL";
  kind.As<TCSkillResource>()->scriptIndex = 2;
  held.Adopt(new TCSkill);
  held.As<TCSkill>()->resource = kind;
  orc->skillManager.list.Add(held.Get());
  testsupport::DebugCapture log;
  // Three misses in one run: a wrong name with the right index, the right name with a wrong index,
  // and no name at all.
  Run("TriggerSkill('ORC', 'Frost', 2) TriggerSkill('ORC', 'fireball', 3) TriggerSkill('ORC')");
  EXPECT_EQ(0, orc->behaviorManager.GetQueueCount());
  EXPECT_TRUE(log.Messages().empty());
  Run("TriggerSkill('ORC', 'fireball', 2)");
  EXPECT_EQ(1, orc->behaviorManager.GetQueueCount()) << "the name and the index of the third argument";
  orc->behaviorManager.FlushQueue();
  // Takes the skill out of the character's list before the local reference that made it goes.
  orc->skillManager.list.SetCount(0);
  Run("TriggerSkill('NOBODY', 'fireball', 2)");
  EXPECT_TRUE(log.Contains(kDebugInfo, "Invalid character for TriggerSkill"));
}

TEST_F(CharacterObjectCommandTest, ResetMinionsWithoutATargetGoesToTheAvatar) {
  auto* player = Make<TPlayerE>("PLAYER1");
  auto* avatar = Make<TAvatarE>(nullptr, 30.0f, 40.0f);
  player->AddMember(avatar);
  // Being a member is not enough here: the avatar is also made the leader, and the reset without a
  // target is expected at its position.
  player->SetLeader(avatar);
  auto* imp = Make<TMinionE>(nullptr);
  imp->behaviorManager.character = imp;
  imp->lifeTracker.life = 3.0f;
  player->AddMember(imp);
  auto* post = Make<TLocalEntity>("POST", 5.0f, 6.0f);
  const struct {
    const char* script;
    float x;
  } cases[] = {{"ResetMinions('PLAYER1')", 30.0f},
               {"ResetMinions('PLAYER1', '')", 30.0f},
               {"ResetMinions('PLAYER1', 'POST', 2)", 5.0f}};
  for (const auto& c : cases) {
    // Drops the reset from the round before, so the single entry at the front belongs to this
    // call.
    imp->behaviorManager.FlushQueue();
    Run(c.script);
    ASSERT_EQ(1u, imp->behaviorManager.queue.size()) << c.script;
    auto* reset = imp->behaviorManager.queue.front().behavior.As<TResetMB>();
    ASSERT_NE(nullptr, reset);
    // The x value tells the two goals apart: 30 is the avatar, 5 is the entity POST. An empty
    // target name counts as none.
    EXPECT_EQ(c.x, reset->position.x) << c.script;
  }
  (void)post;
  testsupport::DebugCapture log;
  Run("ResetMinions('NOBODY')");
  EXPECT_TRUE(log.Messages().empty()) << "the player's lookup is silent";
  imp->behaviorManager.FlushQueue();
  // The members leave the player before the fixture takes the entities down.
  player->RemoveMember(imp);
  player->RemoveMember(avatar);
}

TEST_F(CharacterObjectCommandTest, DamageTypeOnlyInsideADamageScript) {
  // No damage script is running here, so the answer is false even for the orc, which exists.
  EXPECT_TRUE(Returns("return HasDamageType('ORC', 0) == false and HasDamageType('NOBODY', 0) == false"));
}

TEST_F(CharacterObjectCommandTest, LockCountsHaveNoLowerBound) {
  auto* crate = Make<TDamageOE>("CRATE");
  Run("DecTargetLockPreventionLock('CRATE')");
  EXPECT_EQ(-1, crate->targetLockPrevention);
  // Two steps up from -1 give 1. If the count had been held at 0, they would give 2, so this also
  // shows that the -1 was really kept.
  Run("IncTargetLockPreventionLock('CRATE') IncTargetLockPreventionLock('CRATE')");
  EXPECT_EQ(1, crate->targetLockPrevention);
  Run("DecInvulnerableLock('ORC')");
  EXPECT_EQ(-1, orc->GetOwnLifeTracker()->protectionCount);
  Run("IncInvulnerableLock('ORC') IncInvulnerableLock('ORC')");
  EXPECT_EQ(1, orc->GetOwnLifeTracker()->protectionCount);
  testsupport::DebugCapture log;
  Make<TLocalEntity>("ROCK");
  Run("IncInvulnerableLock('ROCK')");
  EXPECT_TRUE(log.Contains(kDebugWarning, "Script stack trace")) << "no tracker: the trace";
  // The orc exists but is not a kind of entity this command works on, which is logged as not
  // available and not as a missing character.
  Run("IncTargetLockPreventionLock('ORC')");
  EXPECT_TRUE(log.Contains(kDebugProgress, "Script command not available: IncTargetLockPreventionLock"));
}

// Delay 0 (and NaN) schedules the release for now; none keeps the lock;
// a delay beyond the time range waits for ever.
TEST_F(CharacterObjectCommandTest, AttachLocksWithTheirDelayedReleases) {
  auto* crate = Make<TDamageOE>("CRATE");
  TAttachTrackerParentE& tracker = crate->attachTracker;
  // Read once before the calls; the checks below need the world time to stay the same until then.
  const int64_t now = tracker.GetWorldTime();
  Run("IncAttachLock('CRATE')");
  EXPECT_EQ(1, tracker.lockCount);
  EXPECT_EQ(0, tracker.delayedUnlocks.GetCount());
  Run("IncAttachLock('CRATE', 0) IncAttachLock('CRATE', 0/0) IncAttachLock('CRATE', 1e300)");
  // All three calls take the lock at once, 1 + 3 = 4; the delay only decides when a lock is given
  // back.
  EXPECT_EQ(4, tracker.lockCount);
  ASSERT_EQ(3, tracker.delayedUnlocks.GetCount());
  EXPECT_EQ(now, tracker.delayedUnlocks.GetInfo(0)->unlockTime);
  EXPECT_EQ(now, tracker.delayedUnlocks.GetInfo(1)->unlockTime) << "NaN counts as 0";
  EXPECT_EQ(INT64_MAX, tracker.delayedUnlocks.GetInfo(2)->unlockTime);
  // The two releases due now bring the count from 4 to 2. The one at INT64_MAX stays pending.
  tracker.ProcessDelayedUnlocks(now);
  EXPECT_EQ(2, tracker.lockCount);
  Run("DecAttachLock('CRATE') DecAttachLock('CRATE') DecAttachLock('CRATE')");
  EXPECT_EQ(-1, tracker.lockCount) << "no lower bound";
  // Removes the release that is still waiting.
  tracker.delayedUnlocks.SetCount(0);
}

// An entity that attaches to others' points.
class Rider : public TLocalEntity {
 public:
  // The tracker is a member, so its entity is set here, before anything can ask for an attachment.
  Rider() { tracker.entity = this; }
  TEObject* GetAttachTrackerChild() override { return &tracker; }
  TAttachTrackerChildE tracker;
};

// The lock lets every attached child go at once, with no hold that keeps
// it from taking another point.
TEST_F(CharacterObjectCommandTest, AnAttachLockDetachesItsChildrenWithoutHoldingThemOff) {
  auto* crate = Make<TDamageOE>("CRATE");
  crate->lifeTracker.life = 5.0f;
  auto* rider = Make<Rider>(nullptr);
  TAttachTrackerR resource;
  auto* point = new TAttachPoint;
  resource.points.Add(point);
  // The list keeps the point from here on, so the reference that came with new is given back. The
  // prop below is handled the same way.
  point->Release();
  auto* prop = new TATRAttachPointProp;
  resource.props.Add(prop);
  prop->Release();
  TAttachPlacement placement;
  ASSERT_EQ(0, crate->attachTracker.Bind(crate, &resource, &placement));
  // A request comes first and gives a key, negative on failure; AttachRequest() then carries out
  // the request with that key.
  const int32_t key = rider->tracker.RequestAttach(254, 0, crate, nullptr, nullptr, nullptr);
  ASSERT_GE(key, 0);
  ASSERT_TRUE(rider->tracker.AttachRequest(key, false));
  ASSERT_EQ(1, crate->attachTracker.attachedCount);
  Run("IncAttachLock('CRATE')");
  EXPECT_EQ(0, crate->attachTracker.attachedCount);
  // A deadline already passed means the rider could ask for another point straight away.
  EXPECT_TRUE(rider->tracker.IsDeadlinePassed());
  // The crate outlives this function but the resource is a local, so the tracker has to let go of
  // it here.
  crate->attachTracker.Unbind();
}

TEST_F(CharacterObjectCommandTest, CancelBehaviorFlushesUnlessTold) {
  TCBehaviorManager& behaviors = orc->behaviorManager;
  auto queueOne = [&] {
    TERef made;
    made.Adopt(new TResetMB);
    TCBehaviorQueueRequest request;
    request.priority = 88;
    behaviors.QueueBehaviorWithPriority(made.As<TCBehavior>(), request);
  };
  queueOne();
  // Taken from the queue itself, so the check is that the call changes nothing, whatever the
  // number is.
  const size_t queued = behaviors.queue.size();
  Run("CancelBehavior('ORC', false, false)");
  EXPECT_EQ(queued, behaviors.queue.size()) << "false keeps the queue";
  Run("CancelBehavior('ORC')");
  EXPECT_EQ(0u, behaviors.queue.size());
  // With nothing running both answers are nil, unlike the empty text given for a running behaviour
  // whose resource is of the base kind.
  EXPECT_TRUE(
      Returns("return GetCurrentBehaviorAlias('ORC') == nil and GetCurrentBehaviorType('ORC') == nil"));
}

// The running behaviour's resource: its own name, and its type word, empty
// for the base kind.
TEST_F(CharacterObjectCommandTest, CurrentBehaviourNameAndType) {
  TERef resource, behaviour;
  resource.Adopt(new TCBehaviorResource);
  resource.As<TCBehaviorResource>()->name = "Patrol Gate";
  behaviour.Adopt(new TResetMB);
  behaviour.As<TCBehavior>()->resource = resource.As<TCBehaviorResource>();
  // Put in place directly, without going through the queue, since only the running behaviour and
  // its resource matter here.
  orc->behaviorManager.running = behaviour;
  EXPECT_EQ("Patrol Gate", Text("GetCurrentBehaviorAlias('ORC')"));
  EXPECT_EQ("", Text("GetCurrentBehaviorType('ORC')"));
  // The orc lives on after this test, so it drops the behaviour before the local references go.
  orc->behaviorManager.running.ReleaseRef();
}

}  // namespace character_object_command_tests
