// The green guards on a guard task of the small behaviour world: whom the
// leap from stealth may take (marked objects only, the assist reach), the
// priority in the task's second phase, where a ride ends, and the stealth
// cycle of the guard and the bearer (cloak delay, uncloaking, the counter,
// the flag animation's pace).
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "base/Object/EProperty.h"
#include "game/Actions/Creatures/EnchantmentActions.h"
#include "game/Behaviors/Core/tests/BehaviorWorldFixture.h"
#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Movement/tests/StarterFakes.h"
#include "game/Characters/Skills/SkillFamilies.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Minions/GreenGuardBehaviors.h"
#include "game/Minions/MinionBehaviorResources.h"
#include "game/Objects/Objects.h"
#include "game/Objects/States/DamageObject.h"

namespace {

using behaviorworld::BehaviorWorldFixture;

// The guard task the behaviours see: its minions, centre, phase and bearer.
struct FakeGuardTask {
  TEObject* task = nullptr;
  std::vector<TCharacterE*> minions;
  TEVector3 centre = {0.0f, 0.0f, 0.0f};
  TKZNode spotNode{-1, -1, -1};
  TEVector3 spot = {0.0f, 0.0f, 0.0f};
  int32_t phase = 0;
  TCharacterE* bearer = nullptr;
};
FakeGuardTask* g_task = nullptr;

void InstallFakeGuardTask() {
  TMinionGuardTaskCalls calls;
  calls.isGuard = [](TEObject* task) { return g_task && task == g_task->task; };
  calls.centre = [](TEObject*, TEVector3* out) {
    *out = g_task->centre;
    return 0;
  };
  calls.state = [](TEObject*) { return g_task->phase; };
  calls.bearer = [](TEObject*) -> TEObject* { return g_task->bearer; };
  calls.guardPoint = [](TEObject*, TCharacterE*, TKZNode* node, TEVector3* at) {
    *node = g_task->spotNode;
    *at = g_task->spot;
    return g_task->spotNode.layer >= 0 ? 0 : -1;
  };
  calls.minionCount = [](TEObject*) { return static_cast<int32_t>(g_task->minions.size()); };
  calls.minionAt = [](TEObject*, int32_t i) { return g_task->minions[static_cast<size_t>(i)]; };
  SetMinionGuardTaskCalls(calls);
}

class GreenGuards : public BehaviorWorldFixture {
 protected:
  void SetUp() override {
    BehaviorWorldFixture::SetUp();
    savedCalls = GetMinionGuardTaskCalls();
    taskObject.Adopt(new TEObject);
    task.task = taskObject.Get();
    g_task = &task;
    InstallFakeGuardTask();
    for (int32_t i = 0; i < 2; ++i) {
      auto* point = new TAttachPoint;
      point->position = {0.0f, 2.0f, 0.0f};
      trackerKind.points.Add(point);
      point->Release();
      auto* prop = new TATRAttachPointProp;
      trackerKind.props.Add(prop);
      prop->Release();
    }
    greenKind.minionColour = TMinionE::kGreen;
    minion = Green(20, 20);
    host = PlaceKind(&hostKind, 20, 24);  // 2 m away
    host->flags |= TKZEntity::kFlagActive;
    ASSERT_EQ(host->attachParent.Bind(host, &trackerKind, &placement), 0);
    host->stateFlags &= ~TCharacterE::kStateNoAttachPoint;
  }
  void TearDown() override {
    host->attachParent.Unbind();
    for (TERef& ref : held) {
      auto* c = ref.As<TCharacterE>();
      c->attachChild.DetachAll();
      c->behaviorManager.running = nullptr;
      c->behaviorManager.queue.clear();
      c->interactionManager.partners.clear();
      if (c->IsKindOf(TMinionE::kClassId)) static_cast<TMinionE*>(c)->task = nullptr;
    }
    made.clear();
    SetMinionGuardTaskCalls(savedCalls);
    g_task = nullptr;
    BehaviorWorldFixture::TearDown();
  }
  // A green minion of the task on node (x, z) (0.5 m cells).
  TMinionE* Green(int32_t x, int32_t z) {
    TMinionE* placed = PlaceKind<TMinionE>(&greenKind, x, z);
    placed->flags |= TKZEntity::kFlagActive;
    placed->task = taskObject;
    task.minions.push_back(placed);
    return placed;
  }
  template <class B>
  B* Make(TCharacterE* on, TCBehaviorResource* own = nullptr) {
    made.emplace_back();
    made.back().Adopt(new B);
    auto* behaviour = made.back().As<B>();
    behaviour->resource = own;
    behaviour->Reset(on);
    return behaviour;
  }
  // The kind gets a jump its starters find (the leap, the jump back and off).
  void GiveJump(TCharacterR* kind) {
    jumpHeld.Adopt(new startertest::FakeResource<0x464428, 0x464429>);
    auto* jump = jumpHeld.As<TCActionR>();
    jump->actionId = 40;
    kind->actionList.Add(jump);
    ASSERT_EQ(kind->ResolveLinks(), 0);
    behaviorworld::ListInDefaultSet(kind, jump->actionId);
  }
  void GiveStealth(TCharacterR* kind) {
    stealthHeld.Adopt(new TCStealthAR);
    auto* stealth = stealthHeld.As<TCActionR>();
    stealth->actionId = 41;
    kind->actionList.Add(stealth);
    ASSERT_EQ(kind->ResolveLinks(), 0);
    behaviorworld::ListInDefaultSet(kind, stealth->actionId);
  }
  // One volume, round the host's attach points, linked to both: a minion
  // 2 m away stands outside it.
  void GiveVolume() {
    auto* volume = new TAttachTrackerVolumeR;
    trackerKind.volumes.volumes.Add(volume);
    volume->Release();
    for (int32_t i = 0; i < trackerKind.props.GetCount(); ++i)
      trackerKind.props.GetProp(i)->linkedVolumes.Add(0);
    TAttachVolumeInstance instance;
    const TEVector3 at = host->GetWorldTransform().position;
    instance.outer = {at, {0.0f, 1.0f, 0.0f}, 0.5f};
    instance.range = 6.3f;
    host->attachParent.volumeInstances.assign(1, instance);
  }

  TAttachTrackerR trackerKind;
  TAttachPlacement placement;
  TCharacterR greenKind, hostKind;
  TERef taskObject, jumpHeld, stealthHeld;
  FakeGuardTask task;
  TMinionGuardTaskCalls savedCalls;
  TMinionE* minion = nullptr;
  TCharacterE* host = nullptr;
  std::vector<TERef> made;
};

// A damage object is a victim only when its resource marks it for guarding
// greens, found through the start test the manager runs.
TEST_F(GreenGuards, TheLeapTakesADamageObjectOnlyWhenItsResourceMarksIt) {
  TDamageOR kind;
  TERef objectHeld;
  objectHeld.Adopt(new TDamageOE);
  auto* object = objectHeld.As<TDamageOE>();
  object->resource = &kind;
  object->lifeTracker.life = 10.0f;
  object->flags |= TKZEntity::kFlagActive;
  TKZTransform at = object->GetWorldTransform();
  at.position = {10.0f, 0.0f, 11.0f};
  object->SetWorldTransform(at, false);
  ASSERT_EQ(object->attachTracker.Bind(object, &trackerKind, &placement), 0);
  minion->interactionManager.partners.push_back({TERef(object), 0});
  TGreenGuardMBR own;
  auto* leap = Make<TGreenGuardMB>(minion, &own);
  EXPECT_FALSE(leap->CanStart());
  EXPECT_EQ(leap->victim.Get(), nullptr);
  ASSERT_TRUE(SetObjectProperty(&kind, "Targetable By Guarding Greens", 1));
  EXPECT_TRUE(leap->CanStart());
  EXPECT_EQ(leap->victim.Get(), object);
  // The task's bearer waits while another of its minions still hides.
  TMinionE* hiding = Green(30, 20);
  auto* stealth = Make<TGreenGuardStealthMB>(hiding);
  hiding->behaviorManager.running = stealth;
  task.bearer = minion;
  EXPECT_FALSE(leap->CanStart());
  task.bearer = hiding;
  EXPECT_TRUE(leap->CanStart()) << "only the bearer waits";
  leap->Stop();
  object->attachTracker.Unbind();
  object->resource = nullptr;
}

// Outside every attach volume a minion may leap only onto a victim another
// minion of the task already rides, and then only within the assist reach.
TEST_F(GreenGuards, AnAssistLeapsFromOutsideTheVolumesOnlyWithinTheDeviation) {
  GiveVolume();
  TGreenGuardMBR own;
  own.assistAttachRangeDeviation = 3.0f;
  auto* leap = Make<TGreenGuardMB>(minion, &own);
  TMinionE* comrade = Green(20, 26);
  auto* riding = Make<TGreenGuardMB>(comrade, &own);
  struct Case {
    bool assisted;
    int32_t z;  // the minion's node: 24 is the host's
    bool valid;
  };
  for (const Case& c :
       {Case{false, 20, false}, Case{true, 20, true}, Case{true, 12, false}, Case{false, 24, true}}) {
    SCOPED_TRACE(testing::Message() << c.assisted << " from node " << c.z);
    MoveTo(minion, 20, c.z);
    riding->victim = c.assisted ? host : nullptr;
    comrade->behaviorManager.running = riding;
    EXPECT_EQ(leap->targeting.IsValidTarget(host), c.valid);
  }
  // Still recovering from the last ride, it takes nobody.
  MoveTo(minion, 20, 24);
  minion->greenTimers[1] = minion->localTime + 1;
  EXPECT_FALSE(leap->targeting.IsValidTarget(host));
  riding->victim = nullptr;
}

TEST_F(GreenGuards, TheTasksSecondPhaseDropsThePriorityTo32) {
  auto* leap = Make<TGreenGuardMB>(minion);
  struct Case {
    bool onTask;
    int32_t phase;
    int32_t priority;
  };
  for (const Case& c : {Case{true, 0, 83}, Case{true, 1, 32}, Case{false, 1, 83}}) {
    minion->task = c.onTask ? taskObject : TERef();
    task.phase = c.phase;
    leap->UpdatePriority(0, 0);
    EXPECT_EQ(leap->GetIdlePriority(), c.priority) << c.onTask << " " << c.phase;
    EXPECT_EQ(leap->GetRunningPriority(), c.priority);
  }
}

// A ride whose victim dies ends with a jump back into stealth within "Jump
// Back Into Stealth" of the guard centre, and with a jump off beyond it;
// either lets go of the point.
TEST_F(GreenGuards, ARideEndingBeyondTheJumpBackReachJumpsOff) {
  GiveJump(&greenKind);
  TGreenGuardMBR own;
  own.jumpBackIntoStealthDistance = 10.0f;
  task.spotNode = TKZNode{22, 20, locomotiontest::kTerrain};
  task.spot = {11.0f, 0.0f, 10.0f};
  for (const float centreX : {19.0f, 21.0f}) {
    SCOPED_TRACE(centreX);
    task.centre = {centreX, 0.0f, 10.0f};  // the minion stands at x = 10
    host->lifeTracker.life = 10.0f;
    auto* leap = Make<TGreenGuardMB>(minion, &own);
    leap->victim = host;
    ASSERT_TRUE(leap->ReserveAttachPoint());
    ASSERT_TRUE(minion->attachChild.AttachRequest(leap->attachPointId, false));
    ASSERT_NE(minion->stateFlags & TCharacterE::kStateAttached, 0u);
    leap->guardState = TGreenGuardMB::kAttached;
    leap->wasAttached = 1;
    host->lifeTracker.life = 0.0f;
    leap->Update(minion->localTime, 33000);
    EXPECT_EQ(leap->guardState,
              centreX < 20.5f ? TGreenGuardMB::kJumpBackIntoStealth : TGreenGuardMB::kJumpOff);
    EXPECT_GE(leap->actionId, 0) << "the jump started";
    EXPECT_EQ(leap->attachPointId, -1);
    EXPECT_EQ(leap->victim.Get(), nullptr);
    minion->attachChild.DetachAll();
    minion->actionControl.Reset();
    leap->Stop();
  }
}

// A strike action that keeps what the strike asked of it.
class StrikeRecord : public behaviorworld::HeldAction {
  TE_CLASS_INFO(StrikeRecord, behaviorworld::HeldAction, 0x46ffe1)

 public:
  int32_t FillRequest(const TCActionRequest& request) override {
    const auto* start = RequestRecord<TCStrikeStart>(request, kActionRequestStrike);
    if (!start || !start->request) return -1;
    Last().bonus = start->request->secondDamage.Amount(kChannelPhysical);
    Last().flags = start->request->callerValue;
    Last().target = start->request->target.entity.Get();
    return 0;
  }
  struct Seen {
    float bonus = -1.0f;
    uint32_t flags = 0;
    TEObject* target = nullptr;
  };
  static Seen& Last() {
    static Seen seen;
    return seen;
  }
};
// Of the strike resource's own id: the strike picks its resource by it.
class StrikeRecordR : public TCStrikeAR {
  TE_CLASS_INFO_WITH_BASE_ID(StrikeRecordR, TCStrikeAR, TCStrikeAR::kClassId, TCCustomAR::kClassId)

 public:
  void CreateActionEntity(TERef& out) override { TECreateObject<StrikeRecord>(out); }
};

// Riding a damage object the minion strikes it (a critical strike, flags
// 2) adding its critical strike skill's bonus: the one of "Skill Level"
// when that is above 0, else the first; without the skill nothing.
TEST_F(GreenGuards, RidingAnObjectStrikesItWithTheCriticalSkillOfItsLevel) {
  TERef strikeHeld;
  strikeHeld.Adopt(new StrikeRecordR);
  strikeHeld.As<TCActionR>()->actionId = 42;
  greenKind.actionList.Add(strikeHeld.Get());
  ASSERT_EQ(greenKind.ResolveLinks(), 0);
  behaviorworld::ListInDefaultSet(&greenKind, 42);
  TERef skillKinds[2], skills[2];
  for (int32_t i = 0; i < 2; ++i) {
    skillKinds[i].Adopt(new TCCriticalStrikeSR);
    auto* kind = skillKinds[i].As<TCCriticalStrikeSR>();
    kind->level = i + 1;
    kind->damageBonus.SetPhysical(10.0f * static_cast<float>(i + 1));
    kind->CreateSkill(skills[i]);
    skills[i].As<TCSkill>()->resource = kind;
    skills[i].As<TCSkill>()->SetOwner(minion);
  }
  TDamageOR objectKind;
  TERef objectHeld;
  objectHeld.Adopt(new TDamageOE);
  auto* object = objectHeld.As<TDamageOE>();
  object->resource = &objectKind;
  object->lifeTracker.life = 10.0f;
  ASSERT_EQ(object->attachTracker.Bind(object, &trackerKind, &placement), 0);
  TGreenGuardMBR own;
  struct Case {
    int32_t level;
    float bonus;
  };
  for (const Case& c : {Case{-1, 0.0f}, Case{0, 10.0f}, Case{2, 20.0f}, Case{1, 10.0f}}) {
    SCOPED_TRACE(c.level);
    own.skillLevel = c.level;
    minion->skillManager.list.SetCount(0);
    if (c.level >= 0)
      for (TERef& skill : skills) minion->skillManager.list.Add(skill.Get());
    auto* leap = Make<TGreenGuardMB>(minion, &own);
    leap->victim = object;
    leap->guardState = TGreenGuardMB::kAttached;
    ASSERT_TRUE(leap->ReserveAttachPoint());
    StrikeRecord::Last() = {};
    leap->Update(minion->localTime, 33000);
    ASSERT_GE(leap->actionId, 0) << "struck";
    EXPECT_EQ(StrikeRecord::Last().target, object);
    EXPECT_EQ(StrikeRecord::Last().flags, 2u);
    EXPECT_FLOAT_EQ(StrikeRecord::Last().bonus, c.bonus);
    minion->actionControl.Reset();
    leap->Stop();
  }
  minion->skillManager.list.SetCount(0);
  object->attachTracker.Unbind();
  object->resource = nullptr;
}

// The leap applies only over a running stealth guard that is cloaked with
// its stealth action settled, or engaging; never over another behaviour.
TEST_F(GreenGuards, TheLeapAppliesOnlyFromSettledStealthOrAnEngagingGuard) {
  GiveStealth(&greenKind);
  stealthHeld.As<TCStealthAR>()->combatReadyDelay = 0.0f;
  auto* leap = Make<TGreenGuardMB>(minion);
  auto* guard = Make<TGreenGuardStealthMB>(minion);
  auto* brown = Make<TBrownGuardMB>(minion);
  guard->flags = TCBehavior::kFlagRunning;
  minion->behaviorManager.running = guard;
  guard->SetStealthState(TGreenGuardStealthMB::kVisible);
  EXPECT_FALSE(leap->IsApplicable()) << "visible";
  guard->SetStealthState(TGreenGuardStealthMB::kWaiting);
  guard->cloakAt = minion->localTime;
  guard->SetStealthState(TGreenGuardStealthMB::kCloaked);
  ASSERT_EQ(guard->stealthState, TGreenGuardStealthMB::kCloaked);
  EXPECT_FALSE(leap->IsApplicable()) << "the stealth action has not begun";
  const int64_t now = minion->localTime, step = 33000;
  minion->actionControl.Update(&now, &step);
  ASSERT_NE(minion->actionControl.GetCurrentAction(), nullptr);
  EXPECT_TRUE(leap->IsApplicable()) << "cloaked and settled";
  guard->flags = 0;
  EXPECT_FALSE(leap->IsApplicable()) << "not running";
  guard->flags = TCBehavior::kFlagRunning;
  guard->SetStealthState(TGreenGuardStealthMB::kVisible);
  guard->state = TGuardMB::kEngaging;
  EXPECT_TRUE(leap->IsApplicable()) << "engaging";
  minion->behaviorManager.running = brown;
  EXPECT_FALSE(leap->IsApplicable());
  guard->state = TGuardMB::kNone;
  minion->actionControl.Reset();
}

// A reset queued for the minion ends the ride within a tick, the minion
// off its victim and every point let go; a cloaked guard's cycle ends too,
// its count given back.
TEST_F(GreenGuards, AQueuedResetEndsTheRideDismountedAndTheStealthCycle) {
  GiveStealth(&greenKind);
  auto* leap = Make<TGreenGuardMB>(minion);
  leap->victim = host;
  ASSERT_TRUE(leap->ReserveAttachPoint());
  ASSERT_TRUE(minion->attachChild.AttachRequest(leap->attachPointId, false));
  leap->guardState = TGreenGuardMB::kAttached;
  leap->Update(minion->localTime, 33000);
  ASSERT_EQ(leap->guardState, TGreenGuardMB::kAttached) << "riding on";
  auto* guard = Make<TGreenGuardStealthMB>(minion);
  const int32_t before = minion->stealthCount;
  MoveTo(host, 20, 40);  // far enough to stay cloaked
  world.GetEntityManager().GetEntityOctree().MoveEntity(host);
  guard->SetStealthState(TGreenGuardStealthMB::kCloaked);
  ASSERT_EQ(minion->stealthCount, before + 1);
  TERef reset;
  reset.Adopt(new behaviorworld::ResetStandIn);
  TCBehaviorQueueEntry entry;
  entry.behavior = reset;
  minion->behaviorManager.queue.push_back(entry);
  leap->Update(minion->localTime, 33000);
  EXPECT_NE(leap->flags & TCBehavior::kFlagFinished, 0);
  EXPECT_EQ(leap->guardState, TGreenGuardMB::kDone);
  EXPECT_EQ(minion->stateFlags & TCharacterE::kStateAttached, 0u) << "dismounted at once";
  EXPECT_EQ(minion->attachChild.requests.GetCount(), 0);
  EXPECT_EQ(host->attachParent.takenCount, 0);
  guard->UpdateGuardIdle(minion->localTime, 33000);
  EXPECT_EQ(guard->stealthState, TGreenGuardStealthMB::kEnded);
  EXPECT_NE(guard->flags & TCBehavior::kFlagFinished, 0);
  EXPECT_EQ(minion->stealthCount, before);
  minion->actionControl.Reset();
}

// The recovery idle after a ride lasts "Attached Strike Recovery Idle
// Duration": a span that is not a number or negative gives none, a huge one
// saturates. Its end arms the re-stealth time 0.25 s ahead and finishes.
TEST_F(GreenGuards, TheRecoveryLastsItsSpanSaturatedAndItsEndArmsTheReStealthTime) {
  TGreenGuardMBR own;
  auto* leap = Make<TGreenGuardMB>(minion, &own);
  minion->localTime = 7000000;
  struct Case {
    float seconds;
    int64_t until;
  };
  for (const Case& c : {Case{std::numeric_limits<float>::quiet_NaN(), 7000000}, Case{-1.0f, 7000000},
                        Case{1e30f, INT64_MAX}, Case{3.0f, 10000000}}) {
    SCOPED_TRACE(c.seconds);
    own.attachedStrikeRecoveryIdleDuration = c.seconds;
    leap->flags = TCBehavior::kFlagRunning;
    leap->EnterState(TGreenGuardMB::kAttachedRecovery);
    EXPECT_EQ(minion->greenTimers[1], c.until);
  }
  minion->greenTime = 0;
  minion->localTime = 10000000;
  leap->Update(minion->localTime, 33000);
  EXPECT_NE(leap->flags & TCBehavior::kFlagFinished, 0);
  EXPECT_EQ(leap->guardState, TGreenGuardMB::kDone);
  EXPECT_EQ(minion->greenTime, 10000000 + TGreenGuardMB::kReStealthWait);
  minion->actionControl.Reset();
}

// Just back from a ride (its re-stealth time 0.25 s ahead) the guard waits
// a drawn delay before cloaking; one that never rode may cloak at once.
TEST_F(GreenGuards, TheCloakWaitsADrawnDelayOnlyRightAfterARide) {
  auto* guard = Make<TGreenGuardStealthMB>(minion);
  minion->localTime = 5000000;
  struct Case {
    int64_t greenTime;
    int64_t low, high;
  };
  for (const Case& c : {Case{0, 0, 0}, Case{5000000 + TGreenGuardMB::kReStealthWait, 2000000, 2300000}}) {
    minion->greenTime = c.greenTime;
    guard->SetStealthState(TGreenGuardStealthMB::kVisible);
    ASSERT_EQ(guard->BeginGuardIdle(), 0);
    ASSERT_EQ(guard->stealthState, TGreenGuardStealthMB::kWaiting);
    EXPECT_GE(guard->cloakAt - minion->localTime, c.low);
    EXPECT_LE(guard->cloakAt - minion->localTime, c.high);
    EXPECT_EQ(guard->mayEngage, 1) << "waiting, it still guards";
  }
}

// An enemy within touch range + 1.1 m uncloaks a cloaked guard on the next
// tick (back to waiting); one farther away does not. Stopping the cloaked
// guard leaves the counter where it was before it cloaked.
TEST_F(GreenGuards, AnEnemyCloseByUncloaksAndStoppingRestoresTheCounter) {
  GiveStealth(&greenKind);
  auto* guard = Make<TGreenGuardStealthMB>(minion);
  const int32_t before = minion->stealthCount;
  for (const int32_t z : {40, 21}) {  // 10 m, then 0.5 m away
    SCOPED_TRACE(z);
    MoveTo(host, 20, z);
    world.GetEntityManager().GetEntityOctree().MoveEntity(host);
    guard->SetStealthState(TGreenGuardStealthMB::kVisible);
    guard->SetStealthState(TGreenGuardStealthMB::kWaiting);
    guard->cloakAt = minion->localTime;
    guard->SetStealthState(TGreenGuardStealthMB::kCloaked);
    ASSERT_EQ(guard->stealthState, TGreenGuardStealthMB::kCloaked) << "the stealth action started";
    EXPECT_EQ(minion->stealthCount, before + 1);
    EXPECT_EQ(guard->mayEngage, 0);
    guard->UpdateGuardIdle(minion->localTime, 33000);
    EXPECT_EQ(guard->stealthState, z == 21 ? TGreenGuardStealthMB::kWaiting : TGreenGuardStealthMB::kCloaked);
    EXPECT_EQ(minion->stealthCount, z == 21 ? before : before + 1);
  }
  MoveTo(host, 20, 40);
  world.GetEntityManager().GetEntityOctree().MoveEntity(host);
  guard->SetStealthState(TGreenGuardStealthMB::kCloaked);
  ASSERT_EQ(minion->stealthCount, before + 1);
  guard->Stop();
  EXPECT_EQ(minion->stealthCount, before);
  EXPECT_EQ(guard->stealthState, TGreenGuardStealthMB::kStealthNone);
  minion->actionControl.Reset();
}

// The bearer waiting to cloak plays its flag animation whenever none runs,
// but never twice within 5 s.
class CountingFlag : public TGreenFlagMB {
 public:
  int32_t PlayFlagAnimation() override {
    played.push_back(character->localTime);
    return 99 + static_cast<int32_t>(played.size());
  }
  std::vector<int64_t> played;
};

TEST_F(GreenGuards, TheWaitingBearerAnimatesItsFlagAtMostEveryFiveSeconds) {
  auto* bearer = Make<CountingFlag>(minion);
  bearer->state = TFlagMB::kAtFlag;
  minion->ForceStealthDelay(100.0f);  // it may not cloak meanwhile
  const int64_t start = minion->localTime;
  bearer->SetStealthState(TGreenFlagMB::kVisible);
  bearer->BeginFlagIdle();
  ASSERT_EQ(bearer->stealthState, TGreenFlagMB::kWaiting);
  ASSERT_EQ(bearer->played.size(), 1u);
  struct Step {
    int64_t at;
    size_t played;
  };
  for (const Step& s :
       {Step{1000000, 1}, Step{4999999, 1}, Step{5000000, 2}, Step{9000000, 2}, Step{10000000, 3}}) {
    // The last animation ended.
    if (bearer->stealthActionId >= 0)
      bearer->HandleEvent(
          TCBehaviorEvent{TCBehaviorEvent::kActionSucceeded, bearer->stealthActionId, nullptr});
    minion->localTime = start + s.at;
    bearer->UpdateFlagIdle(minion->localTime, 33000);
    EXPECT_EQ(bearer->stealthState, TGreenFlagMB::kWaiting);
    EXPECT_EQ(bearer->played.size(), s.played) << s.at;
  }
}

}  // namespace
