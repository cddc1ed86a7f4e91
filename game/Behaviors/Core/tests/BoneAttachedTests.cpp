// The bone-attached and consumed behaviours on characters in the world: a
// refused attachment changes nothing, a flushed one gives its point back,
// a minion's task hold comes back once, the consumed victim dies at its
// release unless protected, once, and a shaken-off impaled victim is
// dropped and knocked back.
#include <gtest/gtest.h>

#include <cmath>

#include "base/Math/ERandom.h"
#include "game/Behaviors/Core/BoneAttachedBehavior.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Behaviors/Core/KnockBackBehavior.h"
#include "game/Behaviors/Core/ThrownBehavior.h"
#include "game/Behaviors/Core/tests/BehaviorWorldFixture.h"
#include "game/Characters/Minions/Minion.h"
#include "testsupport/DebugCapture.h"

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
  TAttachTrackerR trackerKind;
  TAttachPlacement placement;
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
  TBoneAttachedB unbound;
  EXPECT_EQ(unbound.Start(nullptr), -1) << "no character: not started";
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
  heavy->lifeTracker.life = 0.0f;
  EXPECT_FALSE(eaten.CanBeAttached(heavy)) << "liftable but lifeless";
}

// A consumed victim's start goes to the damage channel with the victim's
// name printed as it is, format characters and all.
TEST_F(BoneAttached, TheConsumedVictimsNameIsPrintedAsItIs) {
  TCharacterE* holder = Place(30, 20);
  auto* point = new TAttachPoint;
  trackerKind.points.Add(point);
  point->Release();
  auto* prop = new TATRAttachPointProp;
  trackerKind.props.Add(prop);
  prop->Release();
  ASSERT_EQ(holder->attachParent.Bind(holder, &trackerKind, &placement), 0);
  holder->stateFlags &= ~TCharacterE::kStateNoAttachPoint;
  kind.SetName("Rat %n%s");
  TCharacterE* victim = Place(30, 22);
  victim->stateFlags &= ~TCharacterE::kStateNoAttachPoint;
  TERef made;
  ASSERT_TRUE(MakeConsumedHold(victim, victim->attachChild.RequestAttach(0, 0, holder, nullptr, nullptr, nullptr), 20,
                               2.0f, made));
  testsupport::DebugCapture capture;
  TCBehavior* asManaged = made.As<TConsumedB>();
  ASSERT_EQ(asManaged->Start(victim), 0);
  EXPECT_TRUE(capture.Contains(3, "Rat %n%s is being consumed! Yumm yumm!"));
  asManaged->Stop();
  holder->attachParent.Unbind();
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

// Shaken off its holder (notice 1), an impaled victim is dropped once and
// knocked back away from the holder's front, within 45 degrees of straight
// back, the same for the same seed; another notice does nothing.
TEST_F(BoneAttached, AShakenOffImpaledVictimIsDroppedAndKnockedAwayFromTheHoldersFront) {
  TCharacterE* holder = Place(20, 20);  // facing +z
  TAttachTrackerParentE tracker;
  tracker.owner = holder;
  float first = 0.0f;
  for (int32_t run = 0; run < 3; ++run) {
    SCOPED_TRACE(run);
    TCharacterE* victim = Place(20, 22 + run);
    TImpaleAttachedB impaled;
    impaled.character = victim;
    impaled.dropped = 0;
    impaled.damageFraction = 0.5f;
    impaled.knockBackDistance = 6.0f;
    const TAttachDetachInfo other{0, 0, 0};
    TImpaleAttachedB::OnDetached(&tracker, &victim->attachChild, 0, &other, &impaled);
    EXPECT_EQ(impaled.dropped, 0);
    EXPECT_EQ(victim->behaviorManager.queue.size(), 0u);
    SeedRandom(run < 2 ? 41u : 7u);
    const TAttachDetachInfo shaken{0, 0, 1};
    TImpaleAttachedB::OnDetached(&tracker, &victim->attachChild, 0, &shaken, &impaled);
    EXPECT_EQ(impaled.dropped, 1);
    ASSERT_EQ(victim->behaviorManager.queue.size(), 1u);
    const auto* knock = victim->behaviorManager.queue[0].behavior.As<TKnockBackB>();
    ASSERT_NE(knock, nullptr);
    const TEVector3 d = knock->knockInfo.direction;
    EXPECT_NEAR(d.x * d.x + d.z * d.z, 1.0f, 1e-4f);
    EXPECT_GE(-d.z, std::cos(3.14159265f / 4.0f) - 1e-4f) << "within 45 degrees of straight back";
    EXPECT_EQ(knock->knockInfo.kind, 1);
    EXPECT_EQ(knock->knockInfo.distance, 6.0f);
    EXPECT_EQ(knock->knockInfo.damageFactor, 0.5f);
    if (run == 0) first = d.x;
    if (run == 1) {
      EXPECT_EQ(d.x, first) << "the simulation's generator";
    }
  }
}

// Run by the manager's start, the impaled hold attaches the victim at the
// reserved point, lifts it off the ground and listens for its release; its
// stop puts it back on the ground, dropped and let go.
TEST_F(BoneAttached, TheImpaledHoldsStartAttachesTheVictimAndItsStopLetsGo) {
  TCharacterE* holder = Place(20, 20);
  auto* point = new TAttachPoint;
  point->position = {0.0f, 2.0f, 1.0f};
  trackerKind.points.Add(point);
  point->Release();
  auto* prop = new TATRAttachPointProp;
  trackerKind.props.Add(prop);
  prop->Release();
  ASSERT_EQ(holder->attachParent.Bind(holder, &trackerKind, &placement), 0);
  holder->stateFlags &= ~TCharacterE::kStateNoAttachPoint;
  TCharacterE* victim = Place(20, 22);
  victim->stateFlags |= TImpaleAttachedB::kStateOnGround;
  victim->stateFlags &= ~TCharacterE::kStateNoAttachPoint;  // it takes attachments
  const int32_t key = victim->attachChild.RequestAttach(0, 0, holder, nullptr, nullptr, nullptr);
  ASSERT_GE(key, 0);
  TERef made;
  made.Adopt(new TImpaleAttachedB);
  auto* impaled = made.As<TImpaleAttachedB>();
  kind.liftable = 0;
  EXPECT_FALSE(impaled->CanBeAttached(victim)) << "not liftable";
  kind.liftable = 1;
  ASSERT_TRUE(impaled->CanBeAttached(victim));
  impaled->Reset(victim);
  impaled->attachKey = key;
  TCBehavior* asManaged = impaled;
  ASSERT_EQ(asManaged->Start(victim), 0);
  EXPECT_EQ(victim->attachChild.state, 2) << "attached at the point";
  EXPECT_EQ(victim->stateFlags & TImpaleAttachedB::kStateOnGround, 0u);
  EXPECT_TRUE(victim->attachChild.HasRequestWithCallback(&TImpaleAttachedB::OnDetached));
  EXPECT_EQ(impaled->dropped, 0);
  EXPECT_FALSE(impaled->CanBeAttached(victim)) << "held already";
  asManaged->Stop();
  EXPECT_NE(victim->stateFlags & TImpaleAttachedB::kStateOnGround, 0u);
  EXPECT_EQ(impaled->dropped, 1);
  EXPECT_NE(victim->attachChild.state, 2);
  EXPECT_EQ(holder->attachParent.attachedCount, 0);
  holder->attachParent.Unbind();
}

}  // namespace boneattachedtest
