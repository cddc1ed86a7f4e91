// The enemy-spotted reaction on a character in the world: the contact
// update's modes through the installed handler, the delayed commit with
// its event, the no-repeat time, the switch, the stop during an enemy
// contact, and the resource's stored form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/Behaviors/Core/tests/BehaviorWorldFixture.h"
#include "game/Behaviors/Reactions/EnemySpottedBehavior.h"
#include "kz/World/tests/WorldTestDoubles.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

namespace enemyspottedtest {

using behaviorworld::BehaviorWorldFixture;

// Holds one active character and the reaction a test attaches through Make. SetContactMode, Start,
// Update and HandleEvent are then called directly, while the script hook collects each event
// number in the order the scripts run.
class EnemySpotted : public BehaviorWorldFixture {
 protected:
  void SetUp() override {
    BehaviorWorldFixture::SetUp();
    // The 11 is the length of the script text without its terminator.
    ASSERT_TRUE(kind.globalOnEventScript.SetChunk("return true", 11));
    world.Scripts()->onRun = [this](const std::string&) { events.push_back(world.Scripts()->GetEvent()); };
    watcher = PlaceKind(&kind, 20, 20);
    watcher->flags |= TKZEntity::kFlagActive;
  }
  void TearDown() override {
    // The hook captures this fixture, so it goes before teardown can run another script into it.
    world.Scripts()->onRun = nullptr;
    if (made) made.As<TEnemySpottedB>()->Stop();
    watcher->behaviorManager.Clear();
    // Written back after Clear, so the manager names its owner when the base fixture takes the
    // world down.
    watcher->behaviorManager.character = watcher;
    BehaviorWorldFixture::TearDown();
  }
  // The watcher's reaction, kept in its behaviour list as the manager
  // keeps those it makes.
  TEnemySpottedB* Make(bool startsEnabled) {
    own.startsEnabled = startsEnabled ? 1 : 0;
    made.Adopt(new TEnemySpottedB);
    auto* b = made.As<TEnemySpottedB>();
    b->resource = &own;
    watcher->behaviorManager.behaviors.Add(b);
    // Reset comes after the resource is set because it applies startsEnabled: after Make(false)
    // the contact lock is already on.
    b->Reset(watcher);
    return b;
  }
  // Steps the character's clock and the reaction together; the last step may pass the limit by up
  // to 33332 microseconds.
  void Run(TEnemySpottedB* b, int64_t until) {
    while (watcher->localTime < until) {
      watcher->localTime += 33333;
      b->UpdatePriority(watcher->localTime, 33333);
      b->Update(watcher->localTime, 33333);
    }
  }

  TCharacterR kind;
  TCharacterE* watcher = nullptr;
  TEnemySpottedBR own;
  TERef made;
  std::vector<int32_t> events;
};

TEST_F(EnemySpotted, AnEnemyContactWaitsForTheChangeTimeThenCommitsWithItsEvent) {
  TEnemySpottedB* b = Make(true);
  EXPECT_TRUE(watcher->stateFlags & TEnemySpottedB::kStateHasEnemySpotted);
  EXPECT_FALSE(watcher->stateFlags & TEnemySpottedB::kStateContactLock);
  b->SetContactMode(2);
  EXPECT_TRUE(b->IsApplicable());
  EXPECT_EQ(watcher->stance, 0) << "not committed yet";
  ASSERT_EQ(b->Start(watcher), 0);
  EXPECT_EQ(b->actionId, -1) << "no action: the commit still comes";
  EXPECT_FALSE(watcher->interactionManager.enabled);
  // From a clock of 0, fourteen steps reach 466662, still below the limit, so a fifteenth ends at
  // 499995, 5 microseconds short of the commit.
  Run(b, 466666);
  EXPECT_EQ(watcher->stance, 0);
  // The assignment inside the call moves the character's clock too. The delta is 0, so the commit
  // hangs on the time reached, not on the step's length.
  b->Update(watcher->localTime = 500000, 0);
  EXPECT_EQ(watcher->stance, 2);
  EXPECT_EQ(events, (std::vector<int32_t>{14, TEnemySpottedB::kEventEnemySpotted}));
  // Still the full 15 s in microseconds, since UpdatePriority, which counts it down, has not run
  // since the commit.
  EXPECT_EQ(b->noRepeatTimer, 15000000);
  EXPECT_TRUE(watcher->stateFlags & TEnemySpottedB::kStateContactLock);
  // A stop during the enemy contact does not finish it; the action's end does.
  b->RequestStop(nullptr);
  EXPECT_FALSE(b->flags & TCBehavior::kFlagFinished);
  // Start found no action, so an id is put in by hand for the success event to name.
  b->actionId = 5;
  b->HandleEvent({TCBehaviorEvent::kActionSucceeded, 5, nullptr});
  EXPECT_TRUE(b->flags & TCBehavior::kFlagFinished);
  b->Stop();
  EXPECT_TRUE(watcher->interactionManager.enabled);
  EXPECT_FALSE(b->IsApplicable());
}

TEST_F(EnemySpotted, AFriendlyContactDuringTheNoRepeatTimeIsCommittedAtOnce) {
  TEnemySpottedB* b = Make(true);
  b->SetContactMode(2);
  ASSERT_EQ(b->Start(watcher), 0);
  b->Update(watcher->localTime = 500000, 0);
  b->Stop();
  // Drops what the enemy commit recorded, leaving the friendly commit's event alone in the list.
  events.clear();
  b->SetContactMode(1);
  EXPECT_EQ(watcher->stance, 1);
  EXPECT_EQ(events, (std::vector<int32_t>{16}));
  // The timer falls by the delta, whatever time is passed: 15000000 - 14999999 leaves 1, the next
  // call leaves 0 with the lock still on, and the third goes below 0 and releases it.
  b->UpdatePriority(0, 14999999);
  b->UpdatePriority(0, 1);
  EXPECT_TRUE(watcher->stateFlags & TEnemySpottedB::kStateContactLock) << "still running at 0";
  b->UpdatePriority(0, 1);
  EXPECT_FALSE(watcher->stateFlags & TEnemySpottedB::kStateContactLock) << "below 0 the lock goes";
  b->SetContactMode(2);
  EXPECT_TRUE(b->IsApplicable()) << "the reaction may play again";
}

TEST_F(EnemySpotted, StartingDisabledCommitsAtOnceUntilSwitchedOn) {
  TEnemySpottedB* b = Make(false);
  EXPECT_TRUE(watcher->stateFlags & TEnemySpottedB::kStateContactLock);
  b->SetContactMode(2);
  EXPECT_EQ(watcher->stance, 2) << "committed at once";
  EXPECT_FALSE(b->IsApplicable());
  b->SetEnabled(true);
  EXPECT_FALSE(watcher->stateFlags & TEnemySpottedB::kStateContactLock);
  // Brings the stance back to 0, so that the check after the next enemy contact can tell a waiting
  // commit from one already made.
  b->SetContactMode(0);
  EXPECT_EQ(watcher->stance, 0) << "no contact commits at once";
  b->SetContactMode(2);
  EXPECT_TRUE(b->IsApplicable());
  EXPECT_EQ(watcher->stance, 0);
}

TEST_F(EnemySpotted, TheContactUpdateHandsItsModeToTheReactionUnlessLocked) {
  TEnemySpottedB* b = Make(true);
  b->SetContactMode(1);
  EXPECT_EQ(watcher->stance, 1) << "friendly contact commits through the reaction";
  // With no partners the update reports no contact.
  watcher->UpdateEnemySpotted();
  EXPECT_EQ(b->contactMode, 0) << "handed to the reaction";
  EXPECT_EQ(watcher->stance, 0);
  b->SetEnabled(false);
  // Mode and stance are both set to 1 by hand, so the update shows which path it took: the stance
  // drops to 0 while the reaction's mode stays.
  b->contactMode = 1;
  watcher->stance = 1;
  watcher->UpdateEnemySpotted();
  EXPECT_EQ(b->contactMode, 1) << "locked: the update commits itself";
  EXPECT_EQ(watcher->stance, 0);
}

TEST(EnemySpottedResource, StoredFormAndEditorClamps) {
  using testsupport::ArchiveChunk;
  TEnemySpottedBR read;
  // Chunk 16 is the base part, left empty; 30, 31 and 32 are the change time, the no-repeat time
  // and the switch.
  ASSERT_TRUE(testsupport::ReadArchive(
      read, ArchiveChunk().Chunk(16, ArchiveChunk()).Float(30, 1.5f).Float(31, 4.0f).Byte(32, 0).Bytes()));
  EXPECT_EQ(read.changeModeTime, 1.5f);
  EXPECT_EQ(read.noRepeatTime, 4.0f);
  EXPECT_EQ(read.startsEnabled, 0);
  TEnemySpottedBR back;
  ASSERT_TRUE(testsupport::ReadArchive(back, testsupport::WriteArchive(read)));
  EXPECT_EQ(back.noRepeatTime, 4.0f);
  EXPECT_EQ(back.startsEnabled, 0);
  EXPECT_EQ(back.GetCandidateKind(), TCBehaviorResource::kCandidateAlways);
  for (const char* name : {"Change Mode Time", "No Repeat Time"}) {
    TEnemySpottedBR edited;
    const float written = -2.0f;
    // The property setter takes a machine word, so the float's bits are copied into one that
    // starts as 0.
    uintptr_t word = 0;
    __builtin_memcpy(&word, &written, sizeof(float));
    ASSERT_TRUE(SetObjectProperty(&edited, name, word)) << name;
    // One check serves both names: the time written is clamped to 0 and makes the product 0, where
    // a kept -2 would give a negative product with a positive default in the other field.
    EXPECT_EQ(edited.changeModeTime * edited.noRepeatTime, 0.0f) << name;
  }
}

}  // namespace enemyspottedtest
