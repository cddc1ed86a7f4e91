// Strolls on walkable ground: home's reach, the destination drawn among the
// nodes reachable from home, the walk and the idles after it, a destination
// about the character's own node, and a character without a move action.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "base/Math/ERandom.h"
#include "base/Object/EProperty.h"
#include "game/Behaviors/Core/BehaviorPlayerServices.h"
#include "game/Behaviors/Core/MoveBehavior.h"
#include "game/Behaviors/Core/tests/BehaviorWorldFixture.h"
#include "game/Characters/Core/CharacterActionControl.h"
#include "game/Characters/Core/InteractionManager.h"
#include "game/Characters/Movement/CharacterStarters.h"
#include "game/Characters/Resources/CharacterActions.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

namespace movetest {

using behaviorworld::BehaviorWorldFixture;

using behaviorworld::HeldAction;
using behaviorworld::HeldAnimation;

class Strolls : public BehaviorWorldFixture {
 protected:
  static constexpr uint32_t kMoveActionClass = 0x464408;
  static constexpr uint32_t kAnimationActionClass = 0x46444c;

  void SetUp() override {
    BehaviorWorldFixture::SetUp();
    RegisterObjectClass(kMoveActionClass, TActionEntity::kClassId, &TECreateObject<HeldAction>);
    RegisterObjectClass(kAnimationActionClass, TActionEntity::kClassId, &TECreateObject<HeldAnimation>);
    walk.Adopt(new TCMoveAR);
    walk.As<TCMoveAR>()->mode = 1;
    walk.As<TCMoveAR>()->weaponMask = 0xffffffffu;
    idle.Adopt(new TCAnimationAR);
    idle.As<TCAnimationAR>()->weaponMask = 0xffffffffu;
    ASSERT_EQ(walkerKind.ResolveLinks(), 0);
    int32_t actionId = 1;
    for (TERef* action : {&walk, &idle}) {
      action->As<TCActionR>()->actionId = actionId++;
      walkerKind.actionList.Add(action->Get());
      TERef item;
      item.Adopt(new TCActionSetItem());
      item.As<TCActionSetItem>()->actionId = action->As<TCActionR>()->actionId;
      walkerKind.actionManager.defaultSet->items.Add(item.Get());
    }
    walkerKind.actionManager.defaultSet->ResolveItems();
    walker = PlaceKind(&walkerKind, 4, 4);
    SetHome(4, 4);
    resource.walkDistance = 10.0f;
    resource.walkDistanceSpread = 5.0f;
    resource.CreateBehavior(made);
    Behavior()->resource = &resource;
    Behavior()->Reset(walker);
  }
  void TearDown() override {
    made = nullptr;
    walker->actionControl.Reset();
    walkerKind.actionList.SetCount(0);
    BehaviorWorldFixture::TearDown();
  }
  TMoveBehavior* Behavior() { return made.As<TMoveBehavior>(); }
  void SetHome(int32_t x, int32_t z) {
    TEVector3 p;
    ASSERT_GE(Nodes().GetNodePosition({x, z, locomotiontest::kTerrain}, &p), 0);
    SetMoveTargetPosition(p, {x, z, locomotiontest::kTerrain}, &walker->homeLocation);
  }
  static TCBehaviorEvent Ended(int32_t id) {
    TCBehaviorEvent event;
    event.kind = TCBehaviorEvent::kActionSucceeded;
    event.actionId = id;
    return event;
  }

  TCharacterR walkerKind;
  TERef walk, idle;
  TMoveBehaviorR resource;
  TCharacterE* walker = nullptr;
  TERef made;
};

TEST_F(Strolls, TooFarFromHomeNoStrollJustWithinOneAroundHome) {
  // Nodes are half a metre apart: 62 nodes are 31 m, 58 are 29 m.
  MoveTo(walker, 62, 4);
  SetHome(0, 4);
  EXPECT_FALSE(Behavior()->CanStart());
  EXPECT_EQ(Behavior()->delay, 100000);
  MoveTo(walker, 58, 4);
  SeedRandom(3);
  ASSERT_TRUE(Behavior()->CanStart());
  // Drawn among the nodes of 5 to 15 steps from home.
  const TKZNode d = Behavior()->destination;
  const int32_t steps = std::abs(d.x - 0) + std::abs(d.z - 4);
  EXPECT_GE(std::max(std::abs(d.x), std::abs(d.z - 4)), 4) << d.x << "," << d.z;
  EXPECT_LE(steps, 30) << d.x << "," << d.z;
}

// The spot is drawn from the simulation's generator: the same seed, the
// same spot; other seeds, other spots.
TEST_F(Strolls, TheSameSeedDrawsTheSameSpot) {
  std::set<std::pair<int32_t, int32_t>> spots;
  for (const uint32_t seed : {1u, 2u, 3u, 4u}) {
    SeedRandom(seed);
    ASSERT_TRUE(Behavior()->CanStart());
    const TKZNode drawn = Behavior()->destination;
    SeedRandom(seed);
    ASSERT_TRUE(Behavior()->CanStart());
    EXPECT_EQ(Behavior()->destination, drawn) << seed;
    spots.insert({drawn.x, drawn.z});
  }
  EXPECT_GT(spots.size(), 1u);
}

TEST_F(Strolls, WithoutPlayIdleTheArrivalEndsIt) {
  resource.walkDistance = 20.0f;  // steps of half a metre: beyond the destination's radius
  SeedRandom(5);
  ASSERT_TRUE(Behavior()->CanStart());
  ASSERT_EQ(Behavior()->Start(walker), 0);
  EXPECT_EQ(Behavior()->phase, TMoveBehavior::kPhaseWalking);
  ASSERT_GE(Behavior()->moveActionId, 0);
  EXPECT_EQ(walker->actionControl.GetQueueCount(), 1);
  Behavior()->HandleEvent(Ended(Behavior()->moveActionId));
  EXPECT_EQ(Behavior()->phase, TCBehavior::kPhaseFailed);
  EXPECT_NE(Behavior()->flags & TCBehavior::kFlagFinished, 0u);
}

TEST_F(Strolls, EveryStrollPlaysItsIdlesThenEnds) {
  resource.walkDistance = 20.0f;
  resource.playIdle = 1;
  ASSERT_TRUE(SetObjectProperty(&resource, "Idle Play Count", 3));
  for (int32_t stroll = 0; stroll < 2; ++stroll) {
    SeedRandom(11 + stroll);
    ASSERT_TRUE(Behavior()->CanStart());
    ASSERT_EQ(Behavior()->Start(walker), 0);
    int32_t idles = 0;
    Behavior()->HandleEvent(Ended(Behavior()->moveActionId));
    while (Behavior()->phase == TMoveBehavior::kPhaseIdling) {
      ++idles;
      ASSERT_LE(idles, 3);
      // Each idle plays the animation resource's "Animation" for its own
      // length, as an animation action bound to the resource.
      const TActionEntity* playing =
          walker->actionControl.GetQueuedAction(walker->actionControl.GetQueueCount() - 1);
      ASSERT_NE(playing, nullptr);
      EXPECT_EQ(playing->resource, idle.As<TCActionR>());
      const auto* animation = dynamic_cast<const HeldAnimation*>(playing);
      ASSERT_NE(animation, nullptr) << "an animation action";
      EXPECT_EQ(animation->element, &idle.As<TCAnimationAR>()->animation);
      EXPECT_EQ(animation->duration, 0);
      Behavior()->HandleEvent(Ended(Behavior()->moveActionId));
    }
    EXPECT_EQ(idles, 3) << "stroll " << stroll;
    EXPECT_EQ(Behavior()->phase, TCBehavior::kPhaseFailed);
    Behavior()->Stop();
  }
  ASSERT_TRUE(SetObjectProperty(&resource, "Idle Play Count", static_cast<uintptr_t>(-4)));
  EXPECT_EQ(resource.idlePlayCount, 1);
}

// The walk's end reported while the stroll is being stopped (the stop's own
// interrupt ends it) plays no idle, before the stop or from inside it.
TEST_F(Strolls, AWalkEndingUnderAStopPlaysNoIdle) {
  resource.walkDistance = 20.0f;
  resource.playIdle = 1;
  SeedRandom(5);
  ASSERT_TRUE(Behavior()->CanStart());
  ASSERT_EQ(Behavior()->Start(walker), 0);
  const int32_t walkId = Behavior()->moveActionId;
  ASSERT_EQ(walker->actionControl.GetQueueCount(), 1);
  Behavior()->RequestStop(nullptr);
  Behavior()->HandleEvent(Ended(walkId));
  EXPECT_EQ(walker->actionControl.GetQueueCount(), 1) << "no idle queued";
  EXPECT_EQ(Behavior()->phase, TMoveBehavior::kPhaseWalking);
  Behavior()->Stop();
  Behavior()->HandleEvent(Ended(walkId));
  EXPECT_EQ(walker->actionControl.GetQueueCount(), 1) << "none from inside the stop";
}

// Metres of the pack as step counts, saturating: a walk distance beyond the
// int range reaches every node about home; NaN never strolls.
TEST_F(Strolls, HugeWalkDistancesSaturateAndNaNNeverStrolls) {
  resource.walkDistance = 1e30f;
  resource.walkDistanceSpread = 1e30f;
  SeedRandom(3);
  ASSERT_TRUE(Behavior()->CanStart());
  EXPECT_NE(Behavior()->destination, walker->GetNode()) << "drawn beyond home";
  for (const float nan : {__builtin_nanf(""), -__builtin_nanf("")}) {
    resource.walkDistance = nan;
    resource.walkDistanceSpread = 5.0f;
    EXPECT_FALSE(Behavior()->CanStart());
    resource.walkDistance = 10.0f;
    resource.walkDistanceSpread = nan;
    EXPECT_FALSE(Behavior()->CanStart());
  }
}

TEST_F(Strolls, ADestinationAboutTheCharactersNodeEndsWithoutWalking) {
  Behavior()->destination = walker->GetNode();
  EXPECT_EQ(Behavior()->Start(walker), -1);
  EXPECT_EQ(Behavior()->phase, TCBehavior::kPhaseFailed);
  EXPECT_EQ(walker->actionControl.GetQueueCount(), 0);
}

TEST_F(Strolls, WithoutAMoveActionItWaitsFiveSeconds) {
  walk.As<TCMoveAR>()->mode = 2;
  EXPECT_FALSE(Behavior()->CanStart());
  EXPECT_EQ(Behavior()->delay, 5000000);
  EXPECT_EQ(Behavior()->phase, TCBehavior::kPhaseDelayed);
}

// With the player entity's answer installed, a destination the nearest
// player's character stands within "NPCAvoidBlockDistance (m)" of is not
// taken; one beyond it is.
TEST_F(Strolls, NoDestinationCloseToThePlayersNearestCharacter) {
  static float gNearest = 0.0f;
  const TBehaviorPlayerCharacters saved = GetBehaviorPlayerCharacters();
  TBehaviorPlayerCharacters characters;
  characters.nearestDistance = [](TKZWorld*, const TEVector3&) { return gNearest; };
  SetBehaviorPlayerCharacters(characters);
  gNearest = 0.5f;
  SeedRandom(7);
  EXPECT_FALSE(Behavior()->CanStart()) << "every spot is too close";
  EXPECT_EQ(Behavior()->delay, 100000);
  gNearest = 1000.0f;
  Behavior()->delay = 0;
  EXPECT_TRUE(Behavior()->CanStart());
  SetBehaviorPlayerCharacters(saved);
}

// "MoveDirection" chooses the walk: the resource must hold a move action of
// that direction (4 in a query accepts any), and the stroll walks with it.
TEST_F(Strolls, TheMoveDirectionChoosesTheWalk) {
  resource.walkDistance = 20.0f;
  resource.moveDirection = 2;
  EXPECT_FALSE(Behavior()->CanStart()) << "only a forward walk";
  EXPECT_EQ(Behavior()->delay, 5000000);
  walk.As<TCMoveAR>()->direction = 2;
  EXPECT_TRUE(walkerKind.HasMoveAction(1, 2, walker->GetWeaponKind()));
  EXPECT_TRUE(walkerKind.HasMoveAction(1, 4, walker->GetWeaponKind()));
  EXPECT_FALSE(walkerKind.HasMoveAction(1, 0, walker->GetWeaponKind()));
  Behavior()->delay = 0;
  Behavior()->phase = TCBehavior::kPhaseIdle;
  SeedRandom(5);
  ASSERT_TRUE(Behavior()->CanStart());
  ASSERT_EQ(Behavior()->Start(walker), 0);
  ASSERT_EQ(walker->actionControl.GetQueueCount(), 1);
  EXPECT_EQ(walker->actionControl.GetQueuedAction(0)->resource, walk.As<TCActionR>());
}

// A plain character's manager also holds its minion magnet: with no guard
// spot to draw it, the magnet never runs, so the stroll the kind's default
// mode lists starts once its move action is there.
TEST_F(Strolls, APlainCharacterStrollsWhileNoGuardSpotDrawsItsMagnet) {
  TERef own, mode, item;
  own.Adopt(new TMoveBehaviorR);
  mode.Adopt(new TCBehaviorMode);
  item.Adopt(new TCBehaviorModeItem);
  own.As<TMoveBehaviorR>()->id = 1;
  own.As<TMoveBehaviorR>()->walkDistance = 20.0f;
  item.As<TCBehaviorModeItem>()->behaviorId = 1;
  mode.As<TCBehaviorMode>()->items.Add(item.Get());
  mode.As<TCBehaviorMode>()->name = "DEFAULT";
  mode.As<TCBehaviorMode>()->isDefault = 1;
  walkerKind.behaviorResources.resources.Add(own.Get());
  walkerKind.behaviorResources.modes.Add(mode.Get());
  // No move action of the mode at first: the stroll waits its 5 s.
  walk.As<TCMoveAR>()->mode = 2;
  walker->ResetBehaviors();
  ASSERT_NE(walker->behaviorManager.FindLastBehavior(TMinionMagnetB::kClassId), nullptr);
  constexpr int64_t kStep = 33333;
  int64_t now = 0;
  uint32_t firstRun = 0;
  for (int32_t tick = 0; tick < 400 && !firstRun; ++tick, now += kStep) {
    if (tick == 30) walk.As<TCMoveAR>()->mode = 1;
    walker->behaviorManager.Update(now, kStep);
    if (const TCBehavior* running = walker->behaviorManager.GetRunning()) firstRun = running->GetClassId();
  }
  EXPECT_EQ(firstRun, TMoveBehavior::kClassId) << "the first behaviour to run";
  walker->ClearBehaviors();
  walkerKind.behaviorResources.resources.SetCount(0);
  walkerKind.behaviorResources.modes.SetCount(0);
}

TEST_F(Strolls, TheResourceKeepsItsFields) {
  TMoveBehaviorR read;
  ASSERT_TRUE(testsupport::ReadArchive(read, testsupport::ArchiveChunk()
                                                 .Chunk(16, testsupport::ArchiveChunk())
                                                 .Float(30, 6.0f)
                                                 .Int(34, 3)
                                                 .Byte(35, 1)
                                                 .Int(37, 4)
                                                 .Bytes()));
  EXPECT_EQ(read.walkDistance, 6.0f);
  EXPECT_EQ(read.walkDistanceSpread, 5.0f);
  EXPECT_EQ(read.moveMode, 3);
  EXPECT_EQ(read.playIdle, 1);
  EXPECT_EQ(read.moveDirection, 0);
  EXPECT_EQ(read.idlePlayCount, 4);
  TMoveBehaviorR back;
  read.destinationTime = 2.5f;
  ASSERT_TRUE(testsupport::ReadArchive(back, testsupport::WriteArchive(read)));
  EXPECT_EQ(back.destinationTime, 2.5f);
  EXPECT_EQ(back.idlePlayCount, 4);
}

}  // namespace movetest
