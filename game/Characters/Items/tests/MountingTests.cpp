// A minion riding a mount: the mounted resource by minion kind, the mounting
// routine and its undo when the mount refuses, the dismount request with its
// delay and follow-up behaviour, and the forced dismount.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Items/Mounting.h"
#include "game/Characters/Items/tests/DismountStandIns.h"
#include "kz/Entity/KZEntity.h"
#include "kz/Entity/KZEntityManager.h"
#include "game/Settings/Maps/Sides.h"
#include "kz/World/tests/WorldTestDoubles.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/MakeObject.h"

namespace {

// The update's mount steps, reachable from the tests.
class Rider : public TMinionE {
 public:
  using TCharacterE::PerformDismountStep;
  using TCharacterE::PerformMount;
};

bool HasQueuedBehavior(TCharacterE& character, uint32_t classId) {
  return character.behaviorManager.HasBehaviorOfClass(classId);
}

class Mounting : public worldtest::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    dismountstandin::Install();
    RegisterEntityClasses();
    RegisterCharacterClasses();
    Start();
    greenKind.minionColour = 4;
    brownKind.minionColour = 1;
    mountKind.beingMounted.resize(3);
    mountKind.beingMounted[0] = {0, &otherMounted};
    mountKind.beingMounted[1] = {1, &brownMounted};
    mountKind.beingMounted[2] = {3, &greenMounted};
    Add(rider, &greenKind);
    Add(second, &greenKind);
    Add(mount, &mountKind);
    mount.stateFlags |= TCharacterE::kStateActive;
    // A mount's mixer follows its rider's by their frames.
    for (TCharacterE* character : {static_cast<TCharacterE*>(&rider), static_cast<TCharacterE*>(&second),
                                   static_cast<TCharacterE*>(&mount)})
      character->mixer.frameSet = &frames;
    AddMode(mountKind, "IDLE", true);
    AddMode(mountKind, "MOUNT_SLAVE", false);
  }
  void TearDown() override {
    map.Deactivate();  // the characters leave before their resources go
    for (auto& entry : mountKind.beingMounted) entry.resource.ReleaseRef();
    WorldFixture::TearDown();
    dismountstandin::Uninstall();
  }
  template <class T>
  T& Make() {
    auto* character = new T;
    held.emplace_back(character);
    character->Release();
    return *character;
  }
  void Add(TCharacterE& character, TCharacterR* kind) {
    EXPECT_EQ(character.BindResource(kind), 0);
    character.lifeTracker.Bind(&kind->lifeValues);
    EXPECT_EQ(world.GetEntityManager().GetRoot().AddEntity(&character), 0);
  }
  // Mounted at the end of an update.
  void Mount(Rider& who) {
    ASSERT_EQ(who.SetMountTarget(&mount), 0);
    who.PerformMount();
    who.mountTarget.ReleaseRef();
  }

  static void AddMode(TCharacterR& kind, const char* name, bool isDefault) {
    auto* mode = new TCBehaviorMode;
    mode->name = name;
    mode->isDefault = isDefault ? 1 : 0;
    kind.behaviorResources.modes.Add(mode);
    mode->Release();
  }

  TREModelFrameSet frames;
  TCharacterR greenKind, brownKind, otherMounted, brownMounted, greenMounted;
  TMountableCharacterR mountKind;
  std::vector<TERef> held;
  Rider& rider = Make<Rider>();
  Rider& second = Make<Rider>();
  TMountableCharacterE& mount = Make<TMountableCharacterE>();
};

}  // namespace

TEST_F(Mounting, TheMountsListGivesTheResourceOfTheRidersKind) {
  EXPECT_EQ(mountKind.FindMountedResource(4), &greenMounted) << "type 3 is the green kind";
  EXPECT_EQ(mountKind.FindMountedResource(1), &brownMounted);
  EXPECT_EQ(mountKind.FindMountedResource(8), nullptr) << "no blue entry";
  TMountableCharacterR cut;
  cut.beingMounted.resize(2);
  cut.beingMounted[0] = {5, &otherMounted};
  cut.beingMounted[1] = {3, &greenMounted};
  EXPECT_EQ(cut.FindMountedResource(4), nullptr) << "a type above 4 ends the search";
  for (auto& entry : cut.beingMounted) entry.resource.ReleaseRef();
}

TEST_F(Mounting, ARiderTakesTheMountedResourceAndEnslavesTheMount) {
  EXPECT_EQ(rider.SetMountTarget(nullptr), -1);
  ASSERT_EQ(rider.SetMountTarget(&mount), 0);
  EXPECT_EQ(rider.SetMountTarget(&second), -1) << "the first target stays";
  EXPECT_EQ(rider.mountTarget.Get(), &mount);
  rider.PerformMount();
  rider.mountTarget.ReleaseRef();
  EXPECT_EQ(rider.GetResource(), &greenMounted);
  EXPECT_EQ(rider.riddenCharacter.Get(), &mount);
  EXPECT_EQ(rider.IsMounted(), 1);
  EXPECT_EQ(mount.IsMounted(), 2);
  EXPECT_EQ(mount.rider.Get(), &rider);
  EXPECT_EQ(mount.leader.Get(), &rider);
  EXPECT_EQ(mount.freezeCount, 1);
  EXPECT_FALSE(mount.stateFlags & TCharacterE::kStateActive);
  EXPECT_TRUE(mount.behaviorManager.IsCurrentMode("MOUNT_SLAVE"));
  EXPECT_EQ(mount.memberOwner, &rider);
  auto* kept = rider.mountContext.As<TCDismountContext>();
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->resource.Get(), &greenKind) << "the way back";
}

TEST_F(Mounting, ARiderWithoutAMatchingEntryDoesNotMount) {
  mountKind.beingMounted[2].type = 0;  // no green entry any more
  Mount(second);
  EXPECT_EQ(second.GetResource(), &greenKind);
  EXPECT_FALSE(second.riddenCharacter);
  EXPECT_FALSE(second.mountContext);
  EXPECT_EQ(mount.freezeCount, 0);
}

TEST_F(Mounting, ARefusedSecondRiderGoesBackToItsOwnResource) {
  Mount(rider);
  ASSERT_EQ(mount.rider.Get(), &rider);
  Mount(second);
  EXPECT_EQ(second.GetResource(), &greenKind) << "not left as a rider without a mount";
  EXPECT_EQ(second.members.members.GetCount(), 0);
  EXPECT_FALSE(second.riddenCharacter);
  EXPECT_FALSE(second.mountContext);
  EXPECT_EQ(mount.rider.Get(), &rider);
  EXPECT_EQ(mount.memberOwner, &rider);
  EXPECT_EQ(mount.freezeCount, 1);
}

TEST_F(Mounting, ADismountRequestSetsTheMountsDelayOnce) {
  struct Case {
    float seconds;
    int64_t delay;
  };
  // Negative blocks remounting for good; a script's seconds that are no
  // number count as 0, so the mount may be taken again at once; far too
  // many saturate.
  for (const Case& c : {Case{-0.5f, -1}, Case{1.5f, 1500000}, Case{0.0f, 0},
                        Case{std::numeric_limits<float>::quiet_NaN(), 0}, Case{1e30f, INT64_MAX}}) {
    Mount(rider);
    rider.Dismount(c.seconds, nullptr);
    EXPECT_EQ(mount.remountDelay, c.delay) << c.seconds;
    EXPECT_EQ(mount.CanBeMountedNow(), c.delay == 0) << c.seconds;
    EXPECT_EQ(rider.mountMode, 1);
    EXPECT_TRUE(HasQueuedBehavior(rider, kPreDismountBehaviorClassId));
    const int32_t queued = rider.behaviorManager.GetQueueCount();
    rider.Dismount(3.0f, nullptr);
    EXPECT_EQ(mount.remountDelay, c.delay) << "a second request does nothing";
    EXPECT_EQ(rider.behaviorManager.GetQueueCount(), queued);
    // The pre-dismount behaviour starts; the end of the update dismounts.
    auto* pre = rider.behaviorManager.GetQueueEntry(0).behavior.As<TCBehavior>();
    ASSERT_NE(pre, nullptr);
    pre->Start(&rider);
    EXPECT_EQ(rider.dismountPending, 1);
    rider.PerformDismountStep();
    EXPECT_EQ(rider.GetResource(), &greenKind);
    EXPECT_FALSE(rider.riddenCharacter);
    EXPECT_EQ(rider.mountMode, 0);
    EXPECT_FALSE(mount.rider);
    EXPECT_EQ(mount.memberOwner, nullptr);
    rider.behaviorManager.Clear();
    rider.behaviorManager.character = &rider;  // Clear forgets its character
    mount.freezeCount = 0;
  }
}

TEST_F(Mounting, TheFollowUpBehaviourFollowsTheDismountKind) {
  struct Case {
    int32_t kind;
    bool gate;
    bool plain;
  };
  dismountstandin::DismountResource plainResource;
  greenKind.behaviorResources.resources.Add(&plainResource);
  for (const Case& c : {Case{2, true, false}, Case{4, false, false}, Case{1, false, true}, Case{9, false, true}}) {
    Mount(rider);
    TDismountBehaviorContext parameters;
    parameters.kind = c.kind;
    parameters.delay = 250000;
    rider.Dismount(0.0f, &parameters);
    rider.behaviorManager.GetQueueEntry(0).behavior.As<TCBehavior>()->Start(&rider);
    rider.PerformDismountStep();
    EXPECT_EQ(HasQueuedBehavior(rider, kDismountIntoGateBehaviorClassId), c.gate) << c.kind;
    EXPECT_EQ(HasQueuedBehavior(rider, kDismountBehaviorClassId), c.plain) << c.kind;
    EXPECT_EQ(mount.freezeCount, 0) << "no parked-mount resource: free at once";
    EXPECT_EQ(mount.parkedCount, 0);
    rider.behaviorManager.Clear();
    rider.behaviorManager.character = &rider;  // Clear forgets its character
    mount.freezeCount = 0;
  }
  greenKind.behaviorResources.resources.SetCount(0);
}

TEST_F(Mounting, AForcedDismountCompletesAtOnce) {
  EXPECT_EQ(rider.ForceDismount(), 0) << "free: nothing pending";
  EXPECT_EQ(rider.GetResource(), &greenKind);
  EXPECT_FALSE(rider.dismountContext);
  Mount(rider);
  EXPECT_EQ(rider.ForceDismount(), 0);
  EXPECT_EQ(rider.GetResource(), &greenKind);
  EXPECT_FALSE(rider.riddenCharacter);
  EXPECT_EQ(rider.behaviorManager.GetQueueCount(), 0) << "kind 4: no follow-up";
  EXPECT_EQ(mount.freezeCount, 0) << "released without delay";
  EXPECT_TRUE(mount.stateFlags & TCharacterE::kStateActive);
  EXPECT_TRUE(mount.behaviorManager.IsCurrentMode("IDLE")) << "back in the resource's default mode";
  EXPECT_EQ(rider.PerformDismount(nullptr), -1) << "no kept resource";
  // With a dismount multimedia, letting the rider go plays it.
  auto* item = new TMultimediaItemR;
  mountKind.becomeDismountedMultimedia.Add(item);
  item->Release();
  EXPECT_FALSE(mount.multimedia.IsPlaying(&mountKind.becomeDismountedMultimedia));
  Mount(rider);
  EXPECT_FALSE(mount.multimedia.IsPlaying(&mountKind.becomeDismountedMultimedia)) << "not while ridden";
  EXPECT_EQ(rider.ForceDismount(), 0);
  EXPECT_TRUE(mount.multimedia.IsPlaying(&mountKind.becomeDismountedMultimedia));
  mount.multimedia.StopAll();
  mountKind.becomeDismountedMultimedia.SetCount(0);
}

TEST_F(Mounting, NotRidingADismountMakesTheCatchMountBehaviourGiveUp) {
  TERef made = testsupport::Make<TCatchMountB>();
  auto* catcher = made.As<TCatchMountB>();
  catcher->target.entity = &mount;
  rider.behaviorManager.QueueBehavior(catcher);
  rider.Dismount(2.0f, nullptr);
  EXPECT_EQ(catcher->abort, 1);
  EXPECT_EQ(mount.remountDelay, 2000000);
  EXPECT_EQ(rider.mountMode, 0);
  catcher->target.Clear();
}

namespace {

TCAppearance* AddLook(TCharacterR& kind, const char* name, int32_t id) {
  auto* look = new TCAppearance;
  look->name = name;
  look->id = id;
  kind.appearances.list.Add(look);
  look->Release();
  return look;
}

}  // namespace

// A mounted kind without the rider's look refuses the change: the rider
// stays as it was, keeps no way back, and the mount stays free.
TEST_F(Mounting, AMountTheResourceChangeRefusesLeavesRiderAndMountAsTheyWere) {
  TCAppearance* knight = AddLook(greenKind, "Knight", 2);
  rider.appearanceId = knight->id;
  rider.appearance = knight;
  Mount(rider);
  EXPECT_EQ(rider.GetResource(), &greenKind);
  EXPECT_EQ(rider.appearance.Get(), knight);
  EXPECT_FALSE(rider.riddenCharacter);
  EXPECT_FALSE(rider.mountContext);
  EXPECT_EQ(mount.freezeCount, 0);
  EXPECT_FALSE(mount.rider);
  rider.appearanceId = -1;
  rider.appearance.ReleaseRef();
}

// A rider that leaves the world while riding lets its mount go: the mount
// thaws and takes the next rider.
TEST_F(Mounting, ARiderTakenOutOfTheWorldWhileRidingFreesItsMount) {
  Mount(rider);
  ASSERT_EQ(mount.rider.Get(), &rider);
  TERef keep(&rider);
  world.GetEntityManager().GetRoot().RemoveEntity(&rider);
  EXPECT_FALSE(rider.riddenCharacter);
  EXPECT_FALSE(mount.rider);
  EXPECT_EQ(mount.freezeCount, 0);
  EXPECT_TRUE(mount.stateFlags & TCharacterE::kStateActive);
  Mount(second);
  EXPECT_EQ(mount.rider.Get(), &second);
  EXPECT_EQ(second.GetResource(), &greenMounted);
}

// A change back that the rider's own kind refuses (the look it wears now is
// one the kind lacks) keeps the rider mounted-looking, but frees the mount.
TEST_F(Mounting, ARefusedChangeBackStillFreesTheMount) {
  AddLook(greenKind, "Knight", 2);
  AddLook(greenMounted, "Knight", 5);
  TCAppearance* banner = AddLook(greenMounted, "Banner", 6);
  TCAppearance* knight = greenKind.appearances.list.GetAppearance(greenKind.FindAppearanceByName("Knight"));
  rider.appearanceId = knight->id;
  rider.appearance = knight;
  Mount(rider);
  ASSERT_EQ(rider.GetResource(), &greenMounted);
  rider.appearanceId = banner->id;
  rider.appearance = banner;
  EXPECT_EQ(rider.ForceDismount(), -1);
  EXPECT_EQ(rider.GetResource(), &greenMounted);
  EXPECT_FALSE(rider.riddenCharacter);
  EXPECT_FALSE(mount.rider);
  EXPECT_EQ(mount.freezeCount, 0);
  rider.appearanceId = -1;
  rider.appearance.ReleaseRef();
}

// The mount interaction (35): offered by the relation the mount's resource
// allows, never to an asker that rides, never while ridden or while the
// remount wait runs; a wait for good never ends.
TEST_F(Mounting, TheMountOffersItselfByTheRulesAndAfterItsWait) {
  ASSERT_TRUE(mount.IsActive());
  auto offers = [this](Rider& who) {
    TEIntList list;
    if (mount.ListInteractionsFor(&who, &list) < 0) return false;
    for (int32_t i = 0; i < list.GetCount(); ++i)
      if (list.GetAt(i) == TMountableCharacterE::kInteractionMount) return true;
    return false;
  };
  ASSERT_TRUE(mount.IsInteractable());
  const uint8_t relation = mount.GetHostility(&second);  // no sides: hostile
  ASSERT_EQ(relation, 2);
  EXPECT_TRUE(offers(second));
  mountKind.riders.byHostiles = 0;
  EXPECT_FALSE(offers(second)) << "the resource lets no hostile mount";
  mountKind.riders.byHostiles = 1;

  // The player's answer names the catch-mount task.
  TGroupE player;
  player.leader = &second;
  mountKind.catchMountTask.spawnRadius = 4.5f;
  mountKind.catchMountTask.sweepEnabled = 0;
  TCharacterE::TaskRequest request;
  request.group = &player;
  TCharacterE::TaskDetail detail;
  ASSERT_EQ(mount.QueryComponentInteraction(request, &detail), 0);
  EXPECT_EQ(detail.interaction, 35);
  EXPECT_FLOAT_EQ(detail.spawnRadius, 4.5f);
  EXPECT_EQ(detail.sweepEnabled, 0);

  Mount(rider);
  ASSERT_EQ(mount.rider.Get(), &rider);
  EXPECT_FALSE(offers(second)) << "ridden";
  EXPECT_FALSE(mount.MayBeMountedBy(&second));
  rider.Dismount(2.0f, nullptr);
  rider.ForceDismount();
  ASSERT_FALSE(mount.rider);
  mount.remountDelay = 2000000;
  EXPECT_FALSE(offers(second)) << "the remount wait runs";
  mount.Update(0, 1999999);
  EXPECT_FALSE(mount.CanBeMountedNow());
  mount.Update(0, 1);
  EXPECT_TRUE(mount.CanBeMountedNow());
  EXPECT_TRUE(offers(second));
  Mount(second);
  ASSERT_EQ(mount.rider.Get(), &second);
  EXPECT_FALSE(offers(rider)) << "an asker that rides sees no 35";
  EXPECT_EQ(mount.QueryComponentInteraction(request, &detail), -1) << "the character's answer: ridden and frozen";
  second.ForceDismount();
  mount.SetDismountDelay(-1);
  mount.Update(0, 1000000000);
  EXPECT_EQ(mount.remountDelay, -1) << "blocked for good";
  EXPECT_FALSE(offers(rider));
  player.leader.ReleaseRef();
}

// Neutral askers: the relation decides by "Can Be Mounted By Neutrals"
// alone, even for a free mount without a wait.
TEST_F(Mounting, ANeutralMountOffersNeutralsNothingWithoutTheirPermission) {
  RegisterSideClasses();
  TSideE mountSide, askerSide;
  mountSide.id = 1;
  askerSide.id = 2;
  mountSide.relations.SetRelation(2, TSideRelationList::kNeutral);
  TERef groups[2];
  for (int32_t i = 0; i < 2; ++i) {
    groups[i].Adopt(new TGroupE);
    groups[i].As<TGroupE>()->side = i == 0 ? &mountSide : &askerSide;
  }
  mount.group = groups[0];
  second.group = groups[1];
  ASSERT_EQ(mount.GetHostility(&second), TCharacterE::kNeutral);
  TEIntList list;
  ASSERT_GE(mount.ListInteractionsFor(&second, &list), 0);
  EXPECT_GE(list.IndexOf(TMountableCharacterE::kInteractionMount), 0);
  mountKind.riders.byNeutrals = 0;
  mountKind.riders.byFriendlies = mountKind.riders.byHostiles = 1;
  TEIntList again;
  ASSERT_GE(mount.ListInteractionsFor(&second, &again), 0);
  EXPECT_LT(again.IndexOf(TMountableCharacterE::kInteractionMount), 0);
  mount.group.ReleaseRef();
  second.group.ReleaseRef();
  for (TERef& group : groups) group.As<TGroupE>()->side.ReleaseRef();
}

// The morph target goes by the rider's kind: minions only; "Mountable By"
// 0 is skipped, a value past 4 ends the search.
TEST_F(Mounting, TheMorphTargetIsTheFirstEntryOfTheRidersKind) {
  TCharacterR blueKind;
  blueKind.minionColour = 8;
  Rider blue;
  ASSERT_EQ(blue.BindResource(&blueKind), 0);
  mountKind.beingMounted = {{0, &otherMounted}, {4, &greenMounted}};
  EXPECT_EQ(mount.GetMorphTarget(&blue), &greenMounted);
  mountKind.beingMounted = {{7, &otherMounted}, {4, &greenMounted}};
  EXPECT_EQ(mount.GetMorphTarget(&blue), nullptr);
  mountKind.beingMounted = {{4, &greenMounted}};
  TCharacterE notAMinion;
  ASSERT_EQ(notAMinion.BindResource(&blueKind), 0);
  EXPECT_EQ(mount.GetMorphTarget(&notAMinion), nullptr) << "only minions turn into a mounted kind";
  EXPECT_EQ(mount.GetMorphTarget(nullptr), nullptr);
  notAMinion.UnbindResource();
  blue.UnbindResource();
}

// A refusal after the rider was taken leaves nothing of it behind: no
// rider, no leader, no mixer link, no hold and no parked count; the rider
// goes back to its own kind.
TEST_F(Mounting, AFailedMixerLinkFreesTheMount) {
  rider.mixer.frameSet = nullptr;  // nothing to link to
  Mount(rider);
  EXPECT_FALSE(rider.riddenCharacter);
  EXPECT_EQ(rider.GetResource(), &greenKind);
  EXPECT_FALSE(mount.rider);
  EXPECT_FALSE(mount.leader);
  EXPECT_EQ(mount.mixer.poseSource, nullptr);
  EXPECT_EQ(mount.freezeCount, 0);
  EXPECT_EQ(mount.parkedCount, 0);
  EXPECT_TRUE(mount.stateFlags & TCharacterE::kStateActive);
  EXPECT_FALSE(mount.behaviorManager.IsCurrentMode("MOUNT_SLAVE"));
  Mount(second);
  EXPECT_EQ(mount.rider.Get(), &second) << "the next rider gets on";
  EXPECT_EQ(mount.AcceptRider(&rider), -1) << "a second rider is refused";
  EXPECT_EQ(mount.rider.Get(), &second);
  EXPECT_EQ(mount.parkedCount, 1);
  EXPECT_EQ(mount.freezeCount, 1);
}

namespace {

// A mount script that takes the rider out of the world.
TCharacterE* g_removedRider = nullptr;
const char* g_removeOnEvent = nullptr;
void RemoveRiderOnEvent(TMountableCharacterE*, const TKZScriptData&, const char* event, TCharacterE* by) {
  if (!by || std::strcmp(event, g_removeOnEvent) != 0 || by->GetEntityWorld() == nullptr) return;
  g_removedRider = by;
  by->GetEntityWorld()->GetEntityManager().GetRoot().RemoveEntity(by);
}

}  // namespace

// A rider that leaves the world inside the mount's events: mounting, it
// never rode; dismounting, the mount is released once (its counts never go
// below zero) and takes the next rider.
TEST_F(Mounting, ARiderThatLeavesDuringTheMountsEventReleasesItOnce) {
  TERef keepRider(&rider);
  SetMountScriptRunner(&RemoveRiderOnEvent);
  g_removeOnEvent = "OnMountedByRider";
  Mount(rider);
  EXPECT_EQ(g_removedRider, &rider);
  EXPECT_FALSE(rider.riddenCharacter);
  EXPECT_FALSE(mount.rider);
  EXPECT_TRUE(mount.behaviorManager.IsCurrentMode("IDLE")) << "out of the slave mode again";
  EXPECT_FALSE(mount.leader);
  EXPECT_EQ(mount.freezeCount, 0);
  EXPECT_EQ(mount.parkedCount, 0);
  EXPECT_EQ(mount.memberOwner, nullptr);

  g_removeOnEvent = "OnDismountedByRider";
  g_removedRider = nullptr;
  TERef keepSecond(&second);
  Mount(second);
  ASSERT_EQ(mount.rider.Get(), &second);
  EXPECT_EQ(second.ForceDismount(), 0);
  EXPECT_EQ(g_removedRider, &second);
  EXPECT_FALSE(mount.rider);
  EXPECT_EQ(mount.freezeCount, 0);
  EXPECT_EQ(mount.parkedCount, 0);
  EXPECT_TRUE(mount.stateFlags & TCharacterE::kStateActive);
  SetMountScriptRunner(nullptr);
  Rider& third = Make<Rider>();
  Add(third, &greenKind);
  third.mixer.frameSet = &frames;
  Mount(third);
  EXPECT_EQ(mount.rider.Get(), &third);
  EXPECT_EQ(mount.freezeCount, 1);
  EXPECT_EQ(mount.parkedCount, 1);
}

// Seconds from scripts and packs: negative blocks for good, no number is no
// wait, far too many saturate and still count down without wrapping.
TEST_F(Mounting, TheRemountWaitInSecondsCountsDownOrBlocksForGood) {
  struct Case {
    float seconds;
    int64_t stored;
  };
  const Case cases[] = {{2.0f, 2000000},
                        {0.0f, 0},
                        {std::numeric_limits<float>::quiet_NaN(), 0},
                        {1e30f, INT64_MAX},
                        {-0.001f, -1}};
  constexpr int64_t kStep = 1000000;
  for (const Case& c : cases) {
    mount.SetRemountDelay(c.seconds);
    EXPECT_EQ(mount.remountDelay, c.stored) << c.seconds;
    EXPECT_EQ(mount.CanBeMountedNow(), c.stored == 0) << c.seconds;
    mount.Update(0, kStep);
    const int64_t left = c.stored < 0 ? -1 : std::max<int64_t>(0, c.stored - kStep);
    EXPECT_EQ(mount.remountDelay, left) << c.seconds << ": counted down, never wrapped";
  }
  // Two seconds: offered again only once 2,000,000 microseconds have run.
  mount.SetRemountDelay(2.0f);
  mount.Update(0, 1999999);
  EXPECT_FALSE(mount.CanBeMountedNow());
  EXPECT_FALSE(mount.MayBeMountedBy(&second));
  mount.Update(0, 1);
  EXPECT_TRUE(mount.MayBeMountedBy(&second));
}

// The mount's death while ridden: its rider gets off, the minion catching
// it gives up, and it can never be mounted again.
TEST_F(Mounting, ADeadMountLosesItsRiderAndCatcherForGood) {
  Mount(rider);
  ASSERT_EQ(mount.rider.Get(), &rider);
  TERef made = testsupport::Make<TCatchMountB>();
  auto* catching = made.As<TCatchMountB>();
  catching->target.entity = &mount;
  second.behaviorManager.QueueBehavior(catching);
  mount.catcher = &second;
  mount.DieFromDamage(nullptr, nullptr, nullptr);
  EXPECT_EQ(catching->abort, 1);
  catching->target.Clear();
  EXPECT_EQ(mount.remountDelay, -1);
  EXPECT_EQ(rider.mountMode, 1) << "the rider's dismount is under way";
  EXPECT_TRUE(HasQueuedBehavior(rider, kPreDismountBehaviorClassId));
  EXPECT_FALSE(mount.IsNotMountedOrKnockedBack()) << "ridden: no death behaviour of its own";
  rider.ForceDismount();
  EXPECT_FALSE(mount.rider);
  EXPECT_FALSE(mount.CanBeMountedNow());
}

// Deactivated (a map restart), the mount keeps no rider, catcher or count,
// and its rider rides nothing.
TEST_F(Mounting, DeactivationLetsRiderAndCatcherGo) {
  Mount(rider);
  mount.catcher = &second;
  ASSERT_EQ(mount.parkedCount, 1);
  world.GetEntityManager().GetRoot().RemoveEntity(&mount);
  EXPECT_FALSE(mount.rider);
  EXPECT_FALSE(mount.catcher);
  EXPECT_FALSE(mount.leader);
  EXPECT_EQ(mount.parkedCount, 0);
  EXPECT_EQ(mount.freezeCount, 0);
  EXPECT_FALSE(rider.riddenCharacter);
}

// The mount's own classes: its script control files its two triggers as
// 100 and 101, its view makes its image.
TEST_F(Mounting, TheMountsScriptControlViewAndImage) {
  auto* control = mount.scriptControl.As<TMountableCharacterESC>();
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(control->character, &mount);
  EXPECT_EQ(control->FindTrigger("OnMountedByRider"), &control->onMountedByRider);
  EXPECT_EQ(control->FindTrigger("OnDismountedByRider"), &control->onDismountedByRider);
  EXPECT_EQ(control->FindTrigger("OnEvent"), &control->onEvent);
  auto* link = new TKZScriptTriggerLink;
  link->scriptId = 12;
  control->onDismountedByRider.links.Add(link);
  link->Release();
  const auto fix = [](const std::vector<uint8_t>& bytes) {
    return testsupport::ByteFixture().Bytes(bytes.data(), bytes.size());
  };
  const std::vector<uint8_t> bytes = testsupport::WriteArchive(*control);
  EXPECT_EQ(bytes, testsupport::ArchiveChunk()
                       .Raw(100, fix(testsupport::WriteArchive(control->onMountedByRider)))
                       .Raw(101, fix(testsupport::WriteArchive(control->onDismountedByRider)))
                       .Bytes());
  TMountableCharacterESC back;
  ASSERT_TRUE(testsupport::ReadArchive(back, bytes));
  EXPECT_EQ(back.onMountedByRider.links.GetCount(), 0);
  ASSERT_EQ(back.onDismountedByRider.links.GetCount(), 1);
  EXPECT_EQ(static_cast<TKZScriptTriggerLink*>(back.onDismountedByRider.links.GetItem(0))->scriptId, 12);
  TERef renewed;
  control->Renew(renewed);
  EXPECT_TRUE(renewed && renewed->IsKindOf(TMountableCharacterESC::kClassId));

  TERef view;
  mount.CreateView(view);
  ASSERT_TRUE(view && view->IsKindOf(TMountableCharacterV::kClassId));
  TERef image;
  view.As<TMountableCharacterV>()->CreateImage(image);
  EXPECT_TRUE(image && image->IsKindOf(TMountableCharacterI::kClassId));
}

namespace {

class ParkedMountStandIn : public TCBehavior {
  TE_CLASS_INFO(ParkedMountStandIn, TCBehavior, 0x464143)
};

}  // namespace

// The catch-mount task asks whether a character has a parked mount's
// behaviour: running, queued or among its own.
TEST_F(Mounting, AParkedMountsBehaviourAmongACharactersOwnIsFound) {
  EXPECT_FALSE(TMountableCharacterE::HasAnyParkedMountBehavior(nullptr));
  EXPECT_FALSE(TMountableCharacterE::HasAnyParkedMountBehavior(&mount));
  TERef parked;
  parked.Adopt(new ParkedMountStandIn);
  mount.behaviorManager.behaviors.Add(parked.Get());
  EXPECT_TRUE(TMountableCharacterE::HasAnyParkedMountBehavior(&mount));
  EXPECT_FALSE(TMountableCharacterE::HasAnyParkedMountBehavior(&rider));
  mount.behaviorManager.behaviors.SetCount(0);
}

// A mount carrying its player's possessed minion gains the resource's
// "PossessedHP (mod)"; with any other rider, or none, nothing.
TEST_F(Mounting, APossessedRiderRaisesTheMountsLifeByItsResourcesBonus) {
  auto maximumLife = [this] {
    TDefenseValues values;
    values.maximumLife = 5.0f;
    mount.GetMultiplayerDefenses(&values);
    return values.maximumLife;
  };
  EXPECT_EQ(maximumLife(), 5.0f);
  Mount(rider);
  ASSERT_EQ(mount.rider.Get(), &rider);
  EXPECT_EQ(maximumLife(), 5.0f) << "a rider nobody possesses";
  rider.stateFlags |= TCharacterE::kStateControlled;
  mountKind.possessedHitPoints = 12.5f;
  EXPECT_EQ(maximumLife(), 17.5f);
  rider.stateFlags &= ~TCharacterE::kStateControlled;
}
