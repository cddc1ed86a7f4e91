// The bone-attached and consumed behaviours on characters in the world: a
// refused attachment changes nothing, a flushed one gives its point back,
// a minion's task hold comes back once, and the consumed victim dies at its
// release unless protected, once.
#include <gtest/gtest.h>

#include "game/Behaviors/Core/BoneAttachedBehavior.h"
#include "game/Behaviors/Core/ThrownBehavior.h"
#include "game/Behaviors/Core/tests/BehaviorWorldFixture.h"
#include "game/Characters/Minions/Minion.h"

namespace boneattachedtest {

using behaviorworld::BehaviorWorldFixture;

class BoneAttached : public BehaviorWorldFixture {
 protected:
  void SetUp() override {
    BehaviorWorldFixture::SetUp();
    ASSERT_EQ(kind.ResolveLinks(), 0);
  }
  void TearDown() override {
    for (TERef& ref : held) {
      auto* c = ref.As<TCharacterE>();
      c->behaviorManager.Clear();
      c->behaviorManager.character = c;
    }
    BehaviorWorldFixture::TearDown();
    kind.ReleaseLinks();
  }
  template <class T = TCharacterE>
  T* Place(int32_t x, int32_t z) {
    T* c = PlaceKind<T>(&kind, x, z);
    c->flags |= TKZEntity::kFlagActive;
    c->lifeTracker.Bind(&kind.lifeValues);
    c->lifeTracker.life = 10.0f;
    return c;
  }

  TCharacterR kind;
};

// No reserved request for the key: the start fails and leaves the flags,
// the minion's task holds and the queue as they were.
TEST_F(BoneAttached, ARefusedAttachmentChangesNothing) {
  auto* minion = Place<TMinionE>(10, 10);
  const uint32_t flags = minion->stateFlags;
  const int32_t queued = minion->behaviorManager.GetQueueCount();
  TBoneAttachedB b;
  b.attachKey = 7;
  EXPECT_EQ(b.Start(minion), -1);
  EXPECT_EQ(b.attachKey, -1);
  EXPECT_EQ(minion->taskHolds, 0) << "the task hold given back";
  EXPECT_EQ(minion->stateFlags & ~TCharacterE::kStateInPlay, flags & ~TCharacterE::kStateInPlay);
  EXPECT_EQ(minion->behaviorManager.GetQueueCount(), queued);
  b.Stop();
  EXPECT_EQ(minion->taskHolds, 0) << "nothing given back twice";
  EXPECT_FALSE(b.IsApplicable());
  EXPECT_EQ(b.GetIdlePriority(), 96);
}

// Queued, then flushed: the key is given back and the hold flag cleared; a
// start's dequeue keeps it.
TEST_F(BoneAttached, AFlushedOneGivesItsPointBack) {
  TCharacterE* c = Place(10, 10);
  TERef made;
  made.Adopt(new TBoneAttachedB());
  auto* b = made.As<TBoneAttachedB>();
  b->attachKey = 3;
  b->OnDequeued(TCBehavior::kDequeuedStarted);
  EXPECT_EQ(b->attachKey, 3) << "starting keeps the point";
  ASSERT_GE(c->behaviorManager.QueueBehavior(b), 0);
  c->stateFlags |= TBoneAttachedB::kStateHeld;
  c->behaviorManager.FlushQueue();
  EXPECT_EQ(b->attachKey, -1);
  EXPECT_EQ(c->stateFlags & TBoneAttachedB::kStateHeld, 0u);
}

// The holder's death or the character's releases at once; a release
// finishes the behaviour; a thrown character lets go.
TEST_F(BoneAttached, ReleasedAtOnceWhenTheHolderIsGone) {
  TCharacterE* c = Place(10, 10);
  TBoneAttachedB b;
  b.character = c;
  b.attachKey = 2;
  c->stateFlags |= TBoneAttachedB::kStateHeld;
  b.Update(0, 33333);  // no holder for the key
  EXPECT_NE(b.flags & TCBehavior::kFlagFinished, 0u) << "the manager ends it";
  EXPECT_EQ(b.flags & TCBehavior::kFlagStopRequested, 0u) << "finished, not merely asked to stop";
  EXPECT_EQ(c->stateFlags & TBoneAttachedB::kStateHeld, 0u);
  TBoneAttachedB thrown;
  thrown.character = c;
  TThrownB next;
  thrown.RequestStop(&next);
  EXPECT_TRUE(thrown.IsFinished());
}

// The consumed victim dies at its release unless protected (0x100000);
// the death reached from the release stops the behaviour once and gives
// the minion's task hold back once.
TEST_F(BoneAttached, AConsumedVictimDiesAtItsReleaseUnlessProtected) {
  TCharacterE* protectedOne = Place(11, 10);
  TConsumedB spared;
  spared.character = protectedOne;
  protectedOne->stateFlags |= 0x100000;
  spared.Detach();
  EXPECT_FALSE(protectedOne->IsDead());
  EXPECT_TRUE(spared.IsFinished());
  protectedOne->stateFlags &= ~0x100000u;
  spared.Detach();
  EXPECT_FALSE(protectedOne->IsDead()) << "released once";

  auto* minion = Place<TMinionE>(12, 10);
  TConsumedB eaten;
  eaten.character = minion;
  minion->AddTaskHold();
  eaten.taskHoldAdded = 1;
  eaten.Detach();
  EXPECT_TRUE(minion->IsDead());
  eaten.Stop();
  eaten.Stop();
  EXPECT_EQ(minion->taskHolds, 0) << "given back once";
  EXPECT_NE(minion->stateFlags & TConsumedB::kStateTargetable, 0u);

  kind.liftable = 0;
  TCharacterE* heavy = Place(13, 10);
  EXPECT_FALSE(eaten.CanBeAttached(heavy));
  kind.liftable = 1;
  EXPECT_TRUE(eaten.CanBeAttached(heavy));
}

// The consume skill's maker: a liftable victim gets a consumed hold bound
// to it with the key, hold mode and time; a heavy one none.
TEST_F(BoneAttached, TheConsumeSkillsHoldIsMadeOnlyForALiftableVictim) {
  TCharacterE* victim = Place(14, 10);
  TERef made;
  ASSERT_TRUE(MakeConsumedHold(victim, 7, 20, 2.5f, made));
  auto* hold = made.As<TConsumedB>();
  ASSERT_NE(hold, nullptr);
  EXPECT_EQ(hold->character, victim);
  EXPECT_EQ(hold->attachKey, 7);
  EXPECT_EQ(hold->holdMode, 20);
  EXPECT_EQ(hold->consumeDuration, 2.5f);
  kind.liftable = 0;
  TERef none;
  EXPECT_FALSE(MakeConsumedHold(victim, 8, 20, 2.5f, none));
  EXPECT_EQ(none.Get(), nullptr);
  kind.liftable = 1;
}

}  // namespace boneattachedtest
