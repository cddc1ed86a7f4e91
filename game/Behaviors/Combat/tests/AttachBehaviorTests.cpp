// The attach behaviour on characters in a world with attach trackers: whom
// it may ride, the look-at cone, strikes and rides, the slip, the jump down
// and what a refused or ended ride leaves behind.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/Math/EMatrix.h"
#include "base/Math/ERandom.h"
#include "base/Object/EProperty.h"
#include "game/Behaviors/Combat/AttachBehavior.h"
#include "game/Behaviors/Core/tests/BehaviorWorldFixture.h"
#include "game/Blocks/Blocks.h"
#include "game/Characters/Combat/SlipperyDetachTracker.h"
#include "game/Characters/Items/Mounting.h"
#include "game/Characters/Movement/tests/StarterFakes.h"
#include "game/Characters/Resources/CharacterSubResources.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Settings/Maps/Sides.h"
#include "kz/World/tests/WorldTestDoubles.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/DebugCapture.h"

namespace attachtest {

using behaviorworld::BehaviorWorldFixture;

using behaviorworld::ResetStandIn;

class Attaching : public BehaviorWorldFixture {
 protected:
  void SetUp() override {
    BehaviorWorldFixture::SetUp();
    for (int32_t i = 0; i < 2; ++i) {
      auto* point = new TAttachPoint;
      point->position = {0.0f, 2.0f, 0.0f};
      trackerKind.points.Add(point);
      point->Release();
      auto* prop = new TATRAttachPointProp;
      trackerKind.props.Add(prop);
      prop->Release();
    }
    for (int32_t i = 0; i < 2; ++i) {
      sides[i].Adopt(new TSideE);
      sides[i].As<TSideE>()->id = i + 1;
      groups[i].Adopt(new TGroupE);
      groups[i].As<TGroupE>()->id = 101 + i;
      groups[i].As<TGroupE>()->Activate(nullptr);
      groups[i].As<TGroupE>()->SetSide(sides[i].As<TSideE>());
    }
    rider = PlaceKind(&riderKind, 20, 20);
    Face(rider, 0.0f);
    host = PlaceKind(&hostKind, 20, 24);  // 2 m ahead
    ASSERT_EQ(host->attachParent.Bind(host, &trackerKind, &placement), 0);
    host->stateFlags &= ~TCharacterE::kStateNoAttachPoint;  // it takes riders
    own.CreateBehavior(made);
    attach = made.As<TAttachB>();
    attach->resource = &own;
    attach->Reset(rider);
    attach->cosMaxLookAngle = std::cos(own.maxLookAngle);
  }
  void TearDown() override {
    made = nullptr;
    host->attachParent.Unbind();
    for (TERef& ref : held) {
      auto* c = ref.As<TCharacterE>();
      c->group.ReleaseRef();
      c->behaviorManager.queue.clear();
    }
    for (TERef& g : groups) {
      g.As<TGroupE>()->members.members.SetCount(0);
      g.As<TGroupE>()->SetSide(nullptr);
    }
    BehaviorWorldFixture::TearDown();
  }
  void Face(TCharacterE* c, float angle) { QuaternionRotationY(&c->worldTransform.rotation, angle); }
  void Join(TCharacterE* c, int32_t group) {
    c->group = groups[group];
    c->groupId = 101 + group;
    groups[group].As<TGroupE>()->AddMember(c);
  }
  // Riding the host in state 2, as after landing.
  void Attached() {
    attach->attachTarget = host;
    attach->attachState = TAttachB::kAttached;
    CreateSlipperyDetachTracker(attach->slipTracker);
    attach->attachRequestKey = rider->attachChild.RequestAttach(0, 0, host, nullptr, nullptr, nullptr);
    ASSERT_GE(attach->attachRequestKey, 0);
    ASSERT_TRUE(rider->attachChild.AttachRequest(attach->attachRequestKey, false));
    ASSERT_NE(rider->stateFlags & TCharacterE::kStateAttached, 0u);
  }

  TAttachTrackerR trackerKind;
  TAttachPlacement placement;
  TCharacterR riderKind, hostKind, namedKind;
  TERef sides[2], groups[2];
  TCharacterE* rider = nullptr;
  TCharacterE* host = nullptr;
  TAttachBR own;
  TERef made;
  TAttachB* attach = nullptr;
};

TEST_F(Attaching, ACandidateOutsideTheLookAtConeIsNeverChosen) {
  struct Case {
    float facing;  // the rider's turn away from the host
    bool chosen;
  };
  for (const Case& c : {Case{0.0f, true}, Case{0.3f, true}, Case{-0.3f, true}, Case{0.33f, false},
                        Case{-0.4f, false}, Case{3.0f, false}}) {
    Face(rider, c.facing);
    EXPECT_EQ(attach->IsWithinLookAngle(host), c.chosen) << c.facing;
    rider->interactionManager.partners.clear();
    rider->interactionManager.partners.push_back({TERef(host), 0});
    EXPECT_EQ(attach->FindAttachTarget() == host, c.chosen) << c.facing;
  }
  // A host with state 0x1000 or in another state value takes nobody.
  Face(rider, 0.0f);
  EXPECT_TRUE(attach->CanAttachToCharacter(host));
  host->characterState = 5;
  EXPECT_TRUE(attach->CanAttachToCharacter(host));
  host->characterState = 2;
  EXPECT_FALSE(attach->CanAttachToCharacter(host));
  host->characterState = 0;
  host->stateFlags |= TCharacterE::kStateNoAttachPoint;
  EXPECT_FALSE(attach->CanAttachToCharacter(host));
}

TEST_F(Attaching, SidesDecideByTheResourcesFlags) {
  Join(rider, 0);
  Join(host, 1);  // another side: unlisted, hostile
  struct Case {
    bool sameSide;
    uint8_t friendlies, hostile;
    bool passes;
  };
  for (const Case& c : {Case{false, 0, 1, true}, Case{false, 1, 0, false}, Case{true, 0, 1, false},
                        Case{true, 1, 0, true}}) {
    host->group = groups[c.sameSide ? 0 : 1];
    host->groupId = c.sameSide ? 101 : 102;
    own.attachFriendlies = c.friendlies;
    own.attachHostile = c.hostile;
    EXPECT_EQ(attach->CanAttachToCharacter(host), c.passes) << c.sameSide << int(c.friendlies) << int(c.hostile);
  }
  // "Attach PC" decides for flagged hosts, "Attach NPC" for the others.
  host->group = groups[1];
  host->groupId = 102;
  own.attachHostile = 1;
  own.attachNPC = 0;
  EXPECT_FALSE(attach->CanAttachToCharacter(host));
  host->stateFlags |= TCharacterE::kStateControlled;
  EXPECT_TRUE(attach->CanAttachToCharacter(host));
}

TEST_F(Attaching, MaxStrikesLimitsTheStrikesOnAHostileHost) {
  Join(rider, 0);
  Join(host, 1);
  struct Case {
    int32_t maxStrikes;
    int32_t ticks;
    int32_t strikes;
    bool jumpedDown;
  };
  for (const Case& c : {Case{-1, 6, 6, false}, Case{0, 6, 6, false}, Case{3, 4, 3, true}}) {
    own.maxStrikes = c.maxStrikes;
    attach->Reset(rider);
    Attached();
    ASSERT_TRUE(attach->IsStrikeable());
    for (int32_t i = 0; i < c.ticks; ++i) {
      attach->actionId = -1;  // the last strike ended
      attach->AttachedTick();
    }
    EXPECT_EQ(attach->strikeCount, c.strikes) << c.maxStrikes;
    EXPECT_EQ(attach->attachState >= TAttachB::kJumpingDown, c.jumpedDown) << c.maxStrikes;
    attach->Stop();
    rider->attachChild.deadline = 0;
    rider->lifeTracker.life = 10.0f;
    rider->stateFlags &= ~TCharacterE::kStateDead;
  }
}

// No jump away can be queued here: the jump down kills the living rider
// and fails; the re-attach waits 2 s from then.
TEST_F(Attaching, AJumpDownThatCannotBeQueuedKillsTheRiderAndReattachingWaits) {
  Attached();
  EXPECT_TRUE(attach->IsApplicable());
  const int64_t before = rider->attachChild.GetWorldTime();
  EXPECT_FALSE(attach->JumpDown());
  EXPECT_EQ(rider->attachChild.deadline, before + 2000000);
  attach->KillOrFail();
  EXPECT_TRUE(rider->IsDead());
  EXPECT_EQ(attach->attachState, TAttachB::kFailure);
  EXPECT_NE(attach->flags & TCBehavior::kFlagFinished, 0u);
  EXPECT_FALSE(attach->IsApplicable()) << "2 s before it may attach again";
  EXPECT_EQ(rider->attachChild.requests.GetCount(), 0) << "the request went back";
  EXPECT_EQ(rider->stateFlags & TCharacterE::kStateAttached, 0u);
  EXPECT_EQ(host->attachParent.attachedCount, 0);
}

TEST_F(Attaching, AFriendlyHostIsRiddenNeverStruckAndTheSlipCanDropTheRider) {
  Join(rider, 0);
  Join(host, 0);
  hostKind.slipperySurface.slipDelay = 0.0f;
  hostKind.slipperySurface.initialSlipChance = 100.0f;
  hostKind.slipperySurface.maximumSlipChance = 100.0f;
  riderKind.attachedSlipChance = 100.0f;
  Attached();
  EXPECT_FALSE(attach->IsStrikeable());
  EXPECT_TRUE(attach->IsRiding());
  // Not yet bound: no chance, no slip; it plays its actions instead.
  attach->AttachedTick();
  EXPECT_EQ(attach->strikeCount, 0);
  EXPECT_EQ(attach->attachState, TAttachB::kAttached);
  // Bound to the host's slippery surface and past its delay: it slips.
  attach->slipTracker.As<TCSlipperyDetachTracker>()->Bind(host->GetSlipperySurfaceInfo());
  attach->slipTracker.As<TCSlipperyDetachTracker>()->Advance(0.5f);
  EXPECT_FLOAT_EQ(attach->slipTracker.As<TCSlipperyDetachTracker>()->GetChance(), 1.0f);
  attach->actionId = -1;
  attach->AttachedTick();
  EXPECT_GE(attach->attachState, TAttachB::kJumpingDown);
  EXPECT_EQ(attach->strikeCount, 0);
  EXPECT_EQ(rider->attachChild.requests.GetCount(), 0);
}

TEST_F(Attaching, AHostThatRidesOrARiderThatCarriesEndsTheRide) {
  struct Case {
    bool hostRides, riderCarries;
  };
  for (const Case& c : {Case{true, false}, Case{false, true}}) {
    attach->Reset(rider);
    Attached();
    if (c.hostRides) host->stateFlags |= TCharacterE::kStateAttached;
    if (c.riderCarries) rider->attachParent.attachedCount = 1;
    EXPECT_FALSE(attach->IsApplicable() && c.riderCarries);
    attach->Update(0, 33333);
    EXPECT_GE(attach->attachState, TAttachB::kJumpingDown) << c.hostRides;
    host->stateFlags &= ~TCharacterE::kStateAttached;
    rider->attachParent.attachedCount = 0;
    attach->Stop();
    rider->attachChild.deadline = 0;  // the next ride need not wait
    rider->lifeTracker.life = 10.0f;
    rider->stateFlags &= ~TCharacterE::kStateDead;
  }
}

TEST_F(Attaching, AResetEnteringTheQueueMakesTheRiderLeaveAndFail) {
  Attached();
  attach->Update(0, 33333);
  EXPECT_EQ(attach->attachState, TAttachB::kAttached) << "riding on";
  TERef reset;
  reset.Adopt(new ResetStandIn);
  TCBehaviorQueueEntry entry;
  entry.behavior = reset;
  rider->behaviorManager.queue.push_back(entry);
  attach->Update(0, 33333);
  EXPECT_EQ(attach->resetRequested, 1);
  EXPECT_EQ(attach->attachState, TAttachB::kFailure);
  EXPECT_NE(attach->flags & TCBehavior::kFlagFinished, 0u);
  EXPECT_EQ(rider->attachChild.requests.GetCount(), 0);
  EXPECT_TRUE(rider->IsAlive()) << "it leaves, it is not killed";
  // Asked to stop for a reset: the same flag.
  TERef other;
  other.Adopt(new TAttachB);
  other.As<TAttachB>()->Reset(rider);
  other.As<TAttachB>()->RequestStop(reset.As<TCBehavior>());
  EXPECT_EQ(other.As<TAttachB>()->resetRequested, 1);
}

// A refused start (no free point, or no jump) leaves the host's points, the
// rider's requests and its state flags as they were.
TEST_F(Attaching, ARefusedAttachLeavesEverythingAsItWas) {
  rider->interactionManager.partners.push_back({TERef(host), 0});
  const uint32_t flagsBefore = rider->stateFlags;
  // No jump action: the reserved point goes back.
  EXPECT_EQ(attach->Start(rider), -1);
  EXPECT_EQ(attach->attachRequestKey, -1);
  EXPECT_EQ(rider->attachChild.requests.GetCount(), 0);
  EXPECT_EQ(host->attachParent.takenCount, 0);
  for (int32_t i = 0; i < host->attachParent.GetPointCount(); ++i)
    EXPECT_EQ(host->attachParent.GetState(i)->state, TAttachTrackerParentE::kStateFree) << i;
  EXPECT_EQ(rider->stateFlags, flagsBefore);
  EXPECT_EQ(attach->attachState, TAttachB::kFailure);
  attach->Stop();
  // Both points taken by others: refused before any jump.
  TCharacterE* others[2] = {PlaceKind(&riderKind, 21, 21), PlaceKind(&riderKind, 19, 21)};
  for (TCharacterE* other : others) ASSERT_GE(other->attachChild.RequestAttach(0, 0, host, nullptr, nullptr, nullptr), 0);
  attach->Reset(rider);
  EXPECT_EQ(attach->Start(rider), -1);
  EXPECT_EQ(rider->attachChild.requests.GetCount(), 0);
  EXPECT_EQ(rider->stateFlags, flagsBefore);
  for (TCharacterE* other : others) other->attachChild.DetachAll();
}

// With a jump the start reads the point it reserved as the jump begins and
// sends the rider at it; once it has landed on the point (the jump takes
// it) the landing's end begins the ride.
TEST_F(Attaching, TheStartJumpsAtTheReservedPointAndTheLandingBeginsTheRide) {
  TERef jumpHeld;
  jumpHeld.Adopt(new startertest::FakeResource<0x464428, 0x464429>);
  auto* jump = jumpHeld.As<TCActionR>();
  jump->actionId = 40;
  riderKind.actionList.Add(jump);
  ASSERT_EQ(riderKind.ResolveLinks(), 0);
  behaviorworld::ListInDefaultSet(&riderKind, jump->actionId);
  rider->interactionManager.partners.push_back({TERef(host), 0});
  ASSERT_EQ(attach->Start(rider), 0);
  EXPECT_EQ(attach->attachState, TAttachB::kJumpingOn);
  const int32_t key = attach->attachRequestKey;
  const TAttachPoint* point = rider->attachChild.GetAttachPoint(key);
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(attach->attachPointPosition.y, point->position.y) << "the point's, not the host's place";
  EXPECT_NE(attach->attachPointPosition.y, host->GetWorldTransform().position.y);
  const int32_t jumpId = attach->actionId;
  ASSERT_NE(jumpId, -1);
  // Landed and holding the point.
  ASSERT_TRUE(rider->attachChild.AttachRequest(key, true));
  ASSERT_NE(rider->stateFlags & TCharacterE::kStateAttached, 0u);
  attach->HandleEvent(TCBehaviorEvent{TCBehaviorEvent::kActionSucceeded, jumpId, nullptr});
  EXPECT_EQ(attach->attachState, TAttachB::kAttached);
  rider->actionControl.Reset();
  attach->Stop();
  EXPECT_EQ(rider->attachChild.requests.GetCount(), 0);
}

// A damage block with attach points takes riders while it stands: it is a
// candidate and struck, an attach wakes it and its update moves the rider
// onto its point; once its life is gone it takes nobody, and leaving the
// world lets its riders go.
TEST_F(Attaching, ADamageBlockIsRiddenAndStruckWhileItStands) {
  TERef blockHeld;
  blockHeld.Adopt(new TDamageBE);
  auto* block = blockHeld.As<TDamageBE>();
  block->worldTransform.position = host->GetWorldTransform().position;
  ASSERT_EQ(block->attachPoints.Bind(block, &trackerKind, &placement), 0);
  EXPECT_EQ(GetParentTracker(block), &block->attachPoints);
  EXPECT_EQ(block->GetLifeTracker(), &block->lifeTracker);
  EXPECT_TRUE(attach->IsAttachCandidate(block));
  const int32_t key = rider->attachChild.RequestAttach(0, 0, block, nullptr, nullptr, nullptr);
  ASSERT_GE(key, 0);
  block->ScheduleUpdate(TKZEntity::kNotScheduled);
  EXPECT_FALSE(block->attachPoints.Attach(99, rider, key)) << "no such point";
  EXPECT_FALSE(block->IsScheduled()) << "a refused attach leaves the block asleep";
  ASSERT_TRUE(rider->attachChild.AttachRequest(key, false));
  EXPECT_NE(rider->stateFlags & TCharacterE::kStateAttached, 0u);
  EXPECT_TRUE(block->IsScheduled()) << "an attach wakes the block";
  attach->attachTarget = block;
  EXPECT_TRUE(attach->IsTargetAlive());
  EXPECT_TRUE(attach->IsStrikeable());
  // Its update brings the rider back onto its point.
  MoveTo(rider, 10, 10);
  block->Update(0, 33000);
  const TAttachPoint* point = rider->attachChild.GetAttachPoint(key);
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(rider->GetWorldTransform().position.x, point->position.x);
  EXPECT_EQ(rider->GetWorldTransform().position.y, point->position.y);
  // Destroyed: no target, no candidate, no point for anyone.
  block->lifeTracker.life = 0.0f;
  EXPECT_FALSE(attach->IsTargetAlive());
  EXPECT_FALSE(attach->IsAttachCandidate(block));
  TCharacterE* second = PlaceKind(&riderKind, 21, 21);
  EXPECT_EQ(second->attachChild.RequestAttach(0, 0, block, nullptr, nullptr, nullptr), -1);
  // Leaving the world lets the rider go.
  block->Deactivate();
  EXPECT_EQ(rider->stateFlags & TCharacterE::kStateAttached, 0u);
  EXPECT_EQ(rider->attachChild.requests.GetCount(), 0);
  attach->attachTarget = nullptr;
}

// The stop gives the request back once and clears its detach notice, so a
// detach afterwards reaches no behaviour; the notice while riding records
// a stop request.
TEST_F(Attaching, TheStopReleasesTheRequestAndItsNoticeAndTheNoticeAsksToStop) {
  Attached();
  const int32_t key = attach->attachRequestKey;
  rider->attachChild.SetDetachCallback(key, &TAttachB::OnDetached, attach);
  ASSERT_TRUE(rider->attachChild.HasRequestWithCallback(&TAttachB::OnDetached));
  TAttachDetachInfo info;
  info.knockOff = 2;
  info.reason = 1;
  ASSERT_EQ(host->attachParent.DetachAttachPoint(rider->attachChild.pointIndex, &info, 0, 0), 0);
  EXPECT_EQ(attach->attachRequestKey, -1);
  EXPECT_EQ(attach->jumpMode, 2);
  EXPECT_EQ(attach->detachReason, 1);
  EXPECT_NE(attach->flags & TCBehavior::kFlagStopRequested, 0u);
  attach->Stop();
  // Riding again, then stopped: nothing of the request is left.
  attach->Reset(rider);
  Attached();
  rider->attachChild.SetDetachCallback(attach->attachRequestKey, &TAttachB::OnDetached, attach);
  attach->Stop();
  EXPECT_FALSE(rider->attachChild.HasRequestWithCallback(&TAttachB::OnDetached));
  EXPECT_EQ(rider->attachChild.requests.GetCount(), 0);
  EXPECT_EQ(host->attachParent.attachedCount, 0);
  EXPECT_EQ(attach->attachState, TAttachB::kUndefined);
}

// The detach script runs once, even when the jump down, the kill and the
// stop are reached again from inside it (a rider killed by it, say).
TEST_F(Attaching, TheDetachScriptRunsOnceWhenTheEndIsReachedFromInsideIt) {
  own.onDetachScript.name = "detach";
  ASSERT_TRUE(own.onDetachScript.SetChunk("return true", 11));
  own.onAttachScript.name = "attach";
  ASSERT_TRUE(own.onAttachScript.SetChunk("return true", 11));
  std::vector<std::string> runs;
  int32_t detachRuns = 0;
  world.Scripts()->onRun = [&](const std::string& name) {
    runs.push_back(name);
    if (name == "detach" && detachRuns++ == 0) {
      attach->KillOrFail();
      attach->JumpDown();
      attach->Stop();
    }
  };
  Attached();
  attach->attachState = TAttachB::kJumpingOn;
  attach->actionId = 4;
  attach->HandleEvent({TCBehaviorEvent::kActionSucceeded, 4, nullptr});
  EXPECT_EQ(attach->attachState, TAttachB::kAttached);
  EXPECT_EQ(attach->attachScriptFired, 1);
  attach->RequestStop(nullptr);  // jumps down
  attach->Stop();
  attach->Stop();
  world.Scripts()->onRun = nullptr;
  EXPECT_EQ(runs, (std::vector<std::string>{"attach", "detach"}));
  EXPECT_EQ(rider->attachChild.requests.GetCount(), 0);
  EXPECT_TRUE(rider->IsDead());
}

TEST_F(Attaching, AMissingSideIsNamedAsTextAndCountsNeutral) {
  // The fixture's kind: it outlives the character, which the world keeps.
  namedKind.SetName("Rat %s%n");
  auto* sideless = PlaceKind(&namedKind, 20, 18);
  Join(host, 1);
  attach->Reset(sideless);
  attach->attachTarget = host;
  testsupport::DebugCapture capture;
  EXPECT_EQ(attach->GetSideRelation(), 0);
  EXPECT_TRUE(capture.Contains(4, "Character 'Rat %s%n' has no side!"));
  EXPECT_FALSE(attach->IsStrikeable());
}

TEST(AttachResource, StoredFieldsClampsAndStateNames) {
  RegisterBehaviorClassTable(nullptr);
  using testsupport::ArchiveChunk;
  TAttachBR read;
  ASSERT_TRUE(testsupport::ReadArchive(read, ArchiveChunk()
                                                 .Chunk(16, ArchiveChunk())
                                                 .Float(73, 1.0f)
                                                 .Float(74, 2.0f)
                                                 .Float(76, 0.5f)
                                                 .Byte(78, 1)
                                                 .Byte(79, 0)
                                                 .Byte(80, 0)
                                                 .Byte(81, 0)
                                                 .Byte(82, 0)
                                                 .Int(83, 3)
                                                 .Byte(84, 1)
                                                 .Byte(85, 1)
                                                 .Float(89, 2.5f)
                                                 .Bytes()));
  EXPECT_EQ(read.approachRetryDuration, 1.0f);
  EXPECT_EQ(read.jumpRetryDuration, 2.0f);
  EXPECT_EQ(read.maxLookAngle, 0.5f);
  EXPECT_EQ(read.attachFriendlies, 1);
  EXPECT_EQ(read.attachNeutrals, 0);
  EXPECT_EQ(read.attachHostile, 0);
  EXPECT_EQ(read.attachPC, 0);
  EXPECT_EQ(read.attachNPC, 0);
  EXPECT_EQ(read.maxStrikes, 3);
  EXPECT_EQ(read.showAnticipation, 1);
  EXPECT_EQ(read.showLanding, 1);
  EXPECT_EQ(read.attachDurationTriggerDelay, 2.5f);
  // The three scripts are fields 86, 87 and 88.
  TAttachBR named;
  named.onAttachScript.name = "on";
  named.onDetachScript.name = "off";
  named.onAttachedDurationScript.name = "while";
  const auto script = [](TKZScriptData& data) {
    const std::vector<uint8_t> bytes = testsupport::WriteArchive(data);
    return testsupport::ByteFixture().Bytes(bytes.data(), bytes.size());
  };
  TAttachBR scripted;
  ASSERT_TRUE(testsupport::ReadArchive(scripted, ArchiveChunk()
                                                     .Chunk(16, ArchiveChunk())
                                                     .Raw(86, script(named.onAttachScript))
                                                     .Raw(87, script(named.onDetachScript))
                                                     .Raw(88, script(named.onAttachedDurationScript))
                                                     .Bytes()));
  EXPECT_STREQ(scripted.onAttachScript.name.CStr(), "on");
  EXPECT_STREQ(scripted.onDetachScript.name.CStr(), "off");
  EXPECT_STREQ(scripted.onAttachedDurationScript.name.CStr(), "while");
  TAttachBR bare;
  ASSERT_TRUE(testsupport::ReadArchive(bare, ArchiveChunk().Chunk(16, ArchiveChunk()).Bytes()));
  EXPECT_EQ(bare.maxStrikes, -1);
  EXPECT_EQ(bare.maxLookAngle, 0.31415927f);
  EXPECT_EQ(bare.attachNeutrals, 1);
  TAttachBR back;
  ASSERT_TRUE(testsupport::ReadArchive(back, testsupport::WriteArchive(read)));
  EXPECT_EQ(back.maxStrikes, 3);
  EXPECT_EQ(back.attachDurationTriggerDelay, 2.5f);
  struct Clamp {
    const char* name;
    float given, stored;
  };
  const char* angle = "Maximum Look-at-target Angle Allowed (offset from forward) [0 .. PI] (radians)";
  for (const Clamp& c : {Clamp{angle, -1.0f, 0.0f}, Clamp{angle, 5.0f, 3.1415927f}, Clamp{angle, 1.0f, 1.0f},
                         Clamp{"Approach Retry Duration", -2.0f, 0.0f}, Clamp{"Jump Retry Duration", -1.0f, 0.0f},
                         Clamp{"Attach Duration Trigger Delay (>= 0.0) (s)", -3.0f, 0.0f}}) {
    ASSERT_TRUE(SetObjectProperty(&back, c.name, PropertyWordFromFloat(c.given))) << c.name;
    uintptr_t value = 0;
    ASSERT_TRUE(GetObjectProperty(&back, c.name, &value)) << c.name;
    EXPECT_EQ(FloatFromPropertyWord(value), c.stored) << c.name << " " << c.given;
  }
  TAttachB states;
  const char* const names[] = {"Undefined State!", "Jumping on", "Attached", "Jumping Down", "Success", "Failure"};
  for (int32_t i = 0; i < 6; ++i) {
    states.attachState = i;
    EXPECT_STREQ(states.GetDebugStateName().CStr(), names[i]);
  }
  states.attachState = 9;
  EXPECT_STREQ(states.GetDebugStateName().CStr(), names[0]);
}

}  // namespace attachtest

namespace attachtest {

// A map restart deactivates the rider: the running ride stops, giving its
// request and its slip tracker back.
TEST_F(Attaching, DeactivationReleasesTheRideOfTheOldWorld) {
  Attached();
  rider->behaviorManager.running = made;
  rider->Deactivate();
  EXPECT_EQ(rider->behaviorManager.GetRunning(), nullptr);
  EXPECT_EQ(rider->attachChild.requests.GetCount(), 0);
  EXPECT_EQ(attach->slipTracker.Get(), nullptr);
  EXPECT_EQ(attach->attachRequestKey, -1);
  EXPECT_EQ(host->attachParent.attachedCount, 0);
}

}  // namespace attachtest

namespace attachtest {

TEST_F(Attaching, OnlyCharactersBlocksAndObjectsCanBeRidden) {
  TERef plain;
  plain.Adopt(new TLocalEntity);
  EXPECT_FALSE(attach->IsAttachCandidate(plain.As<TKZEntity>()));
  EXPECT_FALSE(attach->IsAttachCandidate(nullptr));
  EXPECT_TRUE(attach->IsAttachCandidate(host));
}

// Leaving an attached placement by the snap state: on its node, moved and
// snapped, off its node (to the nearest walk node, or (0, 0, 0) without
// one), anything else.
TEST_F(Attaching, LeavingAnAttachedPlacementFollowsTheSnapState) {
  struct Case {
    int32_t snapState;
    bool answer;
  };
  for (const Case& c : {Case{0, true}, Case{1, true}, Case{3, true}, Case{2, false}, Case{7, false}}) {
    MoveTo(rider, 20, 20);
    rider->snapState = c.snapState;
    EXPECT_EQ(rider->LeaveAttachedPlacement(), c.answer) << c.snapState;
    if (c.snapState != 7) {
      EXPECT_EQ(rider->snapState, 0) << c.snapState;
    }
  }
  // Off the grid with no walk node near: the node (0, 0, 0).
  rider->worldTransform.position = {-500.0f, 0.0f, -500.0f};
  rider->snapState = 2;
  EXPECT_FALSE(rider->LeaveAttachedPlacement());
  EXPECT_EQ(rider->GetNode(), (TKZNode{0, 0, 0}));
}

// The slip chance waits the delay, starts at the initial chance, rises by
// the increment every interval and stops at the maximum (percentages).
TEST(SlipperyDetach, TheChanceRisesAfterTheDelayUpToTheMaximum) {
  TCSlipperyDetachInfo settings;
  settings.slipDelay = 2.0f;
  settings.initialSlipChance = 10.0f;
  settings.slipChanceIncrement = 20.0f;
  settings.incrementInterval = 1.0f;
  settings.maximumSlipChance = 55.0f;
  TERef made;
  CreateSlipperyDetachTracker(made);
  auto* tracker = made.As<TCSlipperyDetachTracker>();
  EXPECT_EQ(tracker->GetChance(), 0.0f) << "unbound";
  tracker->Advance(5.0f);
  EXPECT_EQ(tracker->GetChance(), 0.0f) << "unbound: never";
  tracker->Bind(&settings);
  const float expected[] = {0.0f, 0.1f, 0.3f, 0.5f, 0.55f, 0.55f};
  for (int32_t second = 1; second <= 6; ++second) {
    tracker->Advance(1.0f);
    EXPECT_NEAR(tracker->GetChance(), expected[second - 1], 1e-5f) << second;
  }
  tracker->Advance(std::nanf(""));
  tracker->Advance(-3.0f);
  EXPECT_NEAR(tracker->GetChance(), 0.55f, 1e-5f) << "NaN and negative steps count 0";
  tracker->Restart();
  EXPECT_EQ(tracker->GetChance(), 0.0f);
}

}  // namespace attachtest

namespace attachtest {

// The duration script's delay in microseconds through the saturating
// conversion: NaN is 0 (the script at once), a huge delay waits forever.
TEST_F(Attaching, TheAttachedDurationDelaySaturatesAndNaNIsNoDelay) {
  own.onAttachedDurationScript.name = "duration";
  ASSERT_TRUE(own.onAttachedDurationScript.SetChunk("return true", 11));
  int32_t fired = 0;
  world.Scripts()->onRun = [&](const std::string& name) { fired += name == "duration"; };
  struct Case {
    float delay;
    int64_t countdown;
    int32_t fired;
  };
  for (const Case& c : {Case{std::nanf(""), -1, 1}, Case{1e30f, INT64_MAX, 0}, Case{0.5f, 500000, 0}}) {
    fired = 0;
    own.attachDurationTriggerDelay = c.delay;
    attach->Reset(rider);
    Attached();
    attach->attachState = TAttachB::kJumpingOn;
    attach->actionId = 4;
    attach->HandleEvent({TCBehaviorEvent::kActionSucceeded, 4, nullptr});
    EXPECT_EQ(attach->attachedCountdown, c.countdown) << c.delay;
    EXPECT_EQ(fired, c.fired) << c.delay;
    attach->Stop();
  }
  world.Scripts()->onRun = nullptr;
}

}  // namespace attachtest
