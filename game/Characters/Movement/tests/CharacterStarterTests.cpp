// The character's action starters: what each makes, fills and queues with
// which pair, their refusals, and that the starter's own reference never
// outlives the call.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/Math/ERandom.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Combat/tests/BehaviorDoubles.h"
#include "game/Characters/Core/MovementController.h"
#include "game/Characters/Movement/tests/StarterFakes.h"
#include "game/Entity/Core/AttachTracker.h"
#include "kz/Entity/KZEntity.h"

namespace {

using namespace startertest;

// Drives a character's starter methods with fake actions that record how they were filled, then
// reads the outcome from the character's action queue or behaviour manager. A typical test adds
// resources to the fixture's character resource, binds it, calls a starter and checks the returned
// number, the queued entry and its reference count. The maker table and RecordingAction's fill
// answer are shared beyond one test, so they are set before each test and put back after it. The
// later tests use characters of their own, with overridden answers, to check the choice of
// animation and the grasp attachment.
class CharacterStarters : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterEntityClasses();
    RegisterCharacterClasses();
    // SetUp runs once per test, so a random slot is taken only when the thread does not hold one
    // already.
    if (GetRandomSlotIndex() < 0) AllocRandomSlot();
    InstallFakeMakers(true);
    RecordingAction::FillAnswer() = 0;
    // Adopt takes over the reference that new hands out and adds none, so the character starts
    // with this one owner.
    characterHeld.Adopt(new TCharacterE());
    character = static_cast<TCharacterE*>(characterHeld.Get());
    character->behaviorManager.character = character;  // as activation binds it
    character->lifeTracker.life = 100.0f;               // behaviours run on the living
  }
  // The order matters. Actions go first because they may point at resources, then the character
  // lets go of the fixture's resource before its links are released. The live count is read last,
  // when neither the queue nor the character can still hold an action.
  void TearDown() override {
    character->actionControl.Reset();
    character->BindResource(nullptr);
    resource.ReleaseLinks();
    characterHeld.ReleaseRef();
    InstallFakeMakers(false);
    RecordingAction::FillAnswer() = 0;
    EXPECT_EQ(RecordingAction::Live(), 0) << "every made action is released";
  }
  // The local reference ends with the call, and the returned pointer stays valid because the
  // resource's list holds a reference of its own. Tests that also call Bind add their actions
  // first, so that ResolveLinks sees them.
  template <class T>
  T* AddAction() {
    TERef held;
    held.Adopt(new T());
    resource.actionList.Add(held.Get());
    return held.As<T>();
  }
  // ASSERT_EQ returns from the function it stands in, which is why this helper returns void. A
  // failure here ends the helper, not the test that called it.
  void Bind() {
    ASSERT_EQ(resource.ResolveLinks(), 0);
    ASSERT_EQ(character->BindResource(&resource), 0);
  }
  // Makes a running action of the class current.
  template <uint32_t Id>
  RecordingAction* RunCurrent(TCActionR* of = nullptr) {
    TERef made;
    TECreateObject<FakeAction<Id>>(made);
    auto* action = made.As<RecordingAction>();
    // The resource is set before the start, so the action never runs without it. Null is allowed,
    // for tests where only the class of the running action counts.
    action->resource = of;
    const int64_t now = 0;
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value. The
    // control keeps the action alive once the local reference is gone, and a second call replaces
    // the action that was current.
    EXPECT_EQ(character->actionControl.StartAction(action, &now), 0);
    EXPECT_EQ(character->actionControl.GetCurrentAction(), action);
    return action;
  }

  TCharacterR resource;
  TERef characterHeld;
  // Borrowed from characterHeld, so it must not be used after TearDown releases that reference.
  TCharacterE* character = nullptr;
};

// No resource is bound here: these seven starters work from the caller's record alone. The queue
// is not emptied between cases, so each case's action stays at the index of its row.
TEST_F(CharacterStarters, DirectStartersFillTheirRecordAndQueueTheirPair) {
  TCDirectionMoveDescription direction;
  direction.direction = {1.0f, 0.0f, 0.0f};
  direction.distance = 4.0f;
  TCSmartMoveRequest smart{};
  InitSmartMoveRequest(&smart);
  TCDirectMoveDescription direct;
  TCHopDescription hop;
  hop.speed = 2.5f;
  TCSkidDescription skid{0.0f, -1.0f};
  TCPushBackDescription push{{1.0f, 2.0f, 3.0f}, 4.0f, 5.0f};
  TCStepDescription step;
  step.distance = 1.5f;
  struct Case {
    const char* name;
    std::function<int32_t()> start;
    uint32_t classId;
    int32_t kind;
    int32_t priority;
    uint8_t flags;
  };
  // The row order is used again below the loop, where index 0 is the direction move, 2 the direct
  // move, 3 the hop and 5 the push-back. Insert a new row at the end, or those indices shift.
  const Case cases[] = {
      {"direction", [&] { return character->StartDirectionMove(direction); }, kDirectionMoveAE,
       kActionRequestDirectionMove, 1, 9},
      {"smart", [&] { return character->StartSmartMove(smart); }, kSmartMoveAE, kActionRequestSmartMove, 1, 9},
      {"direct", [&] { return character->StartDirectMove(direct); }, kDirectMoveAE, kActionRequestDirectMove, 1, 9},
      {"hop", [&] { return character->StartHopMove(hop); }, kHopMoveAE, kActionRequestHopMove, 1, 9},
      {"skid", [&] { return character->StartSkid(skid); }, kSkidAE, kActionRequestSkid, 1, 1},
      {"push-back", [&] { return character->StartPushBack(push); }, kPushBackAE, kActionRequestPushBack, 2, 5},
      {"step", [&] { return character->StartStep(step); }, kStepAE, kActionRequestStep, 1, 9},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const int32_t count = character->actionControl.GetQueueCount();
    const int32_t number = test.start();
    // A starter answers the sequence number of the queued action, zero or more, and a negative
    // value when it refuses.
    ASSERT_GE(number, 0);
    ASSERT_EQ(character->actionControl.GetQueueCount(), count + 1);
    // The new action is expected at the old count, that is at the end. The push-back has priority
    // 2 yet stays at index 5 behind five actions of priority 1, so this queue is not sorted by
    // priority when an action is added.
    RecordingAction* action = Queued(*character, count);
    EXPECT_EQ(action->GetClassId(), test.classId);
    EXPECT_EQ(action->sequenceNumber, number);
    EXPECT_EQ(action->priority, test.priority);
    EXPECT_EQ(action->queueFlags, test.flags);
    // The whole list is compared, so a second fill would fail the test as surely as a wrong kind.
    EXPECT_EQ(action->kinds, std::vector<int32_t>{test.kind});
    EXPECT_EQ(action->GetRefCount(), 1) << "only the queue holds it";
  }
  EXPECT_EQ(Queued(*character, 0)->Last<TCDirectionMoveDescription>().distance, 4.0f);
  EXPECT_EQ(Queued(*character, 3)->Last<TCHopDescription>().speed, 2.5f);
  const auto pushed = Queued(*character, 5)->Last<TCPushBackDescription>();
  EXPECT_EQ(pushed.point.y, 2.0f);
  EXPECT_EQ(pushed.speed, 5.0f);
  const auto directed = Queued(*character, 2)->Last<TCDirectMoveRequest>();
  // The direct move's request carries the address of the caller's description, not a copy, so the
  // pointer itself is compared.
  EXPECT_EQ(directed.description, &direct);
  EXPECT_EQ(directed.character, character);
}

TEST_F(CharacterStarters, RefusedFillsAndMissingMakersQueueNothing) {
  // The value -3 differs from the -1 a starter gives by itself, so seeing it come back proves that
  // the fill's own answer is passed through.
  RecordingAction::FillAnswer() = -3;
  EXPECT_EQ(character->StartStep(TCStepDescription{}), -3) << "the fill's failure is passed on";
  EXPECT_EQ(character->actionControl.GetQueueCount(), 0);
  EXPECT_EQ(RecordingAction::Live(), 0) << "the refused action is gone";
  // Filling works again from here, so the next refusal can come only from the missing maker.
  RecordingAction::FillAnswer() = 0;
  SetDirectActionMaker(kStepAE, nullptr);
  EXPECT_EQ(character->StartStep(TCStepDescription{}), -1) << "not made: the registry has no such class";
  EXPECT_EQ(character->actionControl.GetQueueCount(), 0);
}

TEST_F(CharacterStarters, SkidIsRefusedWhileASlideRuns) {
  RunCurrent<kSlideAE>();
  EXPECT_EQ(character->StartSkid(TCSkidDescription{1.0f, 0.0f}), -1);
  EXPECT_EQ(character->actionControl.GetQueueCount(), 0);
  // Starting the turn takes the slide's place as the current action. The same skid request is then
  // accepted, so the refusal hung on the running class and not on the request.
  RunCurrent<kTurnOldAE>();
  EXPECT_GE(character->StartSkid(TCSkidDescription{1.0f, 0.0f}), 0) << "any other action lets it queue";
}

TEST_F(CharacterStarters, ChargeMoveTakesTheGivenThenTheThreeClassesInOrder) {
  TCChargeMoveRequest request;
  request.target.position = {3.0f, 0.0f, 4.0f};
  {
    // The empty resource is a local of this block, so the second character is unbound from it
    // before the block ends.
    TCharacterR empty;
    TERef otherHeld;
    otherHeld.Adopt(new TCharacterE());
    auto* other = static_cast<TCharacterE*>(otherHeld.Get());
    ASSERT_EQ(other->BindResource(&empty), 0);
    EXPECT_EQ(other->StartChargeMove(request), -1) << "none of the three charge classes";
    EXPECT_EQ(other->actionControl.GetQueueCount(), 0);
    other->BindResource(nullptr);
  }
  // Impale is added before roll on purpose. A search in list order would find impale, so getting
  // roll shows that the order of the classes decides.
  auto* impale = AddAction<FakeResource<kImpaleChargeMoveAR, kChargeMoveAE>>();
  auto* roll = AddAction<FakeResource<kRollChargeMoveAR, kChargeMoveAE>>();
  Bind();
  ASSERT_GE(character->StartChargeMove(request), 0);
  RecordingAction* action = Queued(*character, 0);
  EXPECT_EQ(action->resource, roll) << "roll before impale";
  EXPECT_EQ(action->chargeResource, roll) << "the action keeps the resource";
  EXPECT_EQ(action->queueFlags, 9);
  // Roll would still be found by class, so impale at index 1 shows that a resource named in the
  // request is taken before any search.
  request.resource = impale;
  ASSERT_GE(character->StartChargeMove(request), 0);
  EXPECT_EQ(Queued(*character, 1)->resource, impale) << "the given resource first";
}

TEST_F(CharacterStarters, ResourceStartersWithoutTheirResourceAnswerMinusOne) {
  // A resource without actions is bound, so each -1 below comes from a search that finds nothing
  // and not from a character that has no resource.
  Bind();
  EXPECT_EQ(character->StartWakeUp(), -1);
  EXPECT_EQ(character->StartHibernate(), -1);
  EXPECT_EQ(character->StartErupt(TCEruptRequest{}), -1);
  EXPECT_EQ(character->StartGesture(), -1);
  EXPECT_EQ(character->StartDevour(), -1);
  EXPECT_EQ(character->StartSend(TCSendRequest{}), -1);
  EXPECT_EQ(character->StartSpawnAnimation(), -1);
  EXPECT_EQ(character->actionControl.GetQueueCount(), 0);
}

TEST_F(CharacterStarters, ResourceStartersFillFromTheirResource) {
  auto* wake = AddAction<FakeResource<kWakeUpAR, kWakeUpAE, TCAnimationAR>>();
  auto* hibernate = AddAction<FakeResource<kHibernateAR, kHibernateAE, TCAnimationAR>>();
  auto* erupt = AddAction<FakeResource<kEruptAR, kEruptAE>>();
  auto* gesture = AddAction<FakeResource<TCGestureAR::kClassId, kGestureAE, TCGestureAR>>();
  gesture->gestureType = 1;
  auto* devour = AddAction<FakeResource<kDevourAR, kDevourAE>>();
  Bind();
  TCActionSetItem* item = nullptr;
  {
    TERef held;
    held.Adopt(new TCActionSetItem());
    item = held.As<TCActionSetItem>();
    // The set item names the devour action by its id, and ResolveItems then matches that id to the
    // action. The other four resources get no set item and are found without one.
    item->actionId = devour->actionId;
    resource.actionManager.defaultSet->items.Add(item);
    resource.actionManager.defaultSet->ResolveItems();
  }
  ASSERT_GE(character->StartWakeUp(), 0);
  ASSERT_GE(character->StartHibernate(), 0);
  TCEruptRequest eruption;
  eruption.canTarget = 1;
  ASSERT_GE(character->StartErupt(eruption), 0);
  ASSERT_GE(character->StartGesture(), 0);
  ASSERT_GE(character->StartDevour(), 0) << "found through the resource's set";
  ASSERT_EQ(character->actionControl.GetQueueCount(), 5);
  const TCActionR* expected[] = {wake, hibernate, erupt, gesture, devour};
  // An empty list means that no fill was requested: the gesture and devour actions are queued with
  // their resource alone.
  const std::vector<int32_t> kinds[] = {{kActionRequestAnimation}, {kActionRequestAnimation}, {kActionRequestErupt},
                                        {}, {}};
  for (int32_t i = 0; i < 5; ++i) {
    RecordingAction* action = Queued(*character, i);
    EXPECT_EQ(action->resource, expected[i]) << i;
    EXPECT_EQ(action->kinds, kinds[i]) << i;
    EXPECT_EQ(action->priority, 1);
    EXPECT_EQ(action->queueFlags, 9);
    EXPECT_EQ(action->GetRefCount(), 1);
  }
  const auto start = Queued(*character, 0)->Last<TCAnimationStart>();
  EXPECT_EQ(start.flag, 1);
  EXPECT_EQ(start.words[0], 0);
  // The erupt request is recorded as raw bytes with the location first, so canTarget, set to 1
  // above, is the byte at offset sizeof(TCLocation).
  EXPECT_EQ(Queued(*character, 2)->lastBytes[sizeof(TCLocation)], 1) << "the erupt's byte";
}

TEST_F(CharacterStarters, RepeatedSendRetargetsTheRunningSend) {
  auto* send = AddAction<FakeResource<kSendAR, kSendAE>>();
  Bind();
  TERef target;
  target.Adopt(new TKZEntity());
  TCSendRequest request;
  request.entity = target.Get();
  request.position = {1.0f, 0.0f, 2.0f};

  const int32_t first = character->StartSend(request);
  ASSERT_GE(first, 0);
  EXPECT_EQ(Queued(*character, 0)->queueFlags, 9);
  // Reset empties the queue, so the next request is again found at index 0.
  character->actionControl.Reset();

  RunCurrent<kTurnOldAE>();
  ASSERT_GE(character->StartSend(request), 0);
  // The usual 9 is 8 + 1; behind the old-style turn the bit of value 1 is left out and 8 remains.
  EXPECT_EQ(Queued(*character, 0)->queueFlags, 8) << "behind a running old-style turn";
  character->actionControl.Reset();

  RecordingAction* running = RunCurrent<kSendAE>(send);
  request.position = {5.0f, 0.0f, 6.0f};
  // No action is made when a send already runs. The running one gets the new target and position,
  // and the caller gets its existing sequence number. The position was changed from x = 1 to x = 5
  // just before, so an old value would show.
  EXPECT_EQ(character->StartSend(request), running->sequenceNumber);
  EXPECT_EQ(character->actionControl.GetQueueCount(), 0) << "nothing new";
  EXPECT_EQ(running->sentTo, target.Get());
  EXPECT_EQ(running->sentPosition.x, 5.0f);

  RecordingAction::FillAnswer() = -1;  // the running send refuses, so does a new one
  EXPECT_EQ(character->StartSend(request), -1);
  EXPECT_EQ(character->actionControl.GetQueueCount(), 0);
}

TEST_F(CharacterStarters, SpawnAnimationPlaysTheFoundAnimationResource) {
  auto* animation = AddAction<TCAnimationAR>();
  Bind();
  TERef held;
  held.Adopt(new TCActionSetItem());
  held.As<TCActionSetItem>()->actionId = animation->actionId;
  resource.actionManager.defaultSet->items.Add(held.Get());
  resource.actionManager.defaultSet->ResolveItems();
  ASSERT_GE(character->StartSpawnAnimation(), 0);
  RecordingAction* action = Queued(*character, 0);
  EXPECT_EQ(action->GetClassId(), kSpawnAnimationAE);
  EXPECT_EQ(action->resource, animation);
  // The start record points at the animation inside the found resource, so that resource has to
  // outlive the action's use of it.
  EXPECT_EQ(action->Last<TCAnimationStart>().element, &animation->animation);
  EXPECT_EQ(action->queueFlags, 9);
}

// A running behaviour with a chosen drive-back answer.
class AnsweringBehavior : public TCBehavior {
 public:
  int32_t GetDriveBackResponse(const TDriveBackInfo& request) override {
    asked = request.distance;
    return answer;
  }
  int32_t answer = 1;
  // Distance of the last push the behaviour was asked about, which shows that the caller's record
  // reached it.
  float asked = 0.0f;
};

TEST_F(CharacterStarters, DriveBackAsksTheRunningBehaviourAndQueuesOnce) {
  using behaviordoubles::DriveBackDouble;
  // Must be in place before the first start, so that the drive-back behaviour made there is the
  // double the cast below expects.
  behaviordoubles::BehaviorDoublesScope doubles;
  TCBehaviorManager& manager = character->behaviorManager;
  TDriveBackInfo push;
  push.distance = 2.0f;
  push.fallChance = 0.25f;
  TERef running;
  running.Adopt(new AnsweringBehavior());
  auto* behavior = static_cast<AnsweringBehavior*>(running.Get());
  manager.running = behavior;
  struct Case {
    int32_t answer;
    bool started;
    int32_t queued;
  };
  // Answer 0 counts as started but queues nothing, 1 starts and queues, and 2 and -1 both refuse.
  // The case that queues has to be last: the queue is not emptied in the loop, and a waiting
  // drive-back would make every later call refuse.
  for (const Case& test : {Case{0, true, 0}, Case{2, false, 0}, Case{-1, false, 0}, Case{1, true, 1}}) {
    behavior->answer = test.answer;
    EXPECT_EQ(character->StartDriveBack(push), test.started) << test.answer;
    EXPECT_EQ(manager.GetQueueCount(), test.queued) << test.answer;
  }
  EXPECT_EQ(behavior->asked, 2.0f);
  const TCBehaviorQueueEntry& entry = manager.GetQueueEntry(0);
  auto* queued = entry.behavior.As<DriveBackDouble>();
  ASSERT_NE(queued, nullptr);
  EXPECT_EQ(queued->driveInfo.fallChance, 0.25f) << "the push is copied";
  EXPECT_EQ(queued->character, character);
  EXPECT_EQ(entry.priority, -1) << "the default entry";
  EXPECT_EQ(entry.timeToLive, 500000);
  EXPECT_EQ(queued->GetRefCount(), 1);

  // With this answer the behaviour would allow the push, so the refusal comes from the check for a
  // drive-back that is already there. That check is tried for three places in turn: the queue, the
  // behaviour list and the running slot, each cleared before the next is filled.
  behavior->answer = 1;
  EXPECT_FALSE(character->StartDriveBack(push)) << "one is queued already";
  EXPECT_EQ(manager.GetQueueCount(), 1);
  // This ends the life of the entry referred to above, and of the queued behaviour with it; queued
  // is given a new object before it is used again.
  manager.queue.clear();
  manager.behaviors.Add(queued = new DriveBackDouble());
  // The list took its own reference in Add, so the one from new is given up here. The running slot
  // below is handled the same way.
  queued->Release();
  EXPECT_FALSE(character->StartDriveBack(push)) << "one is listed";
  manager.behaviors.SetCount(0);
  manager.running = queued = new DriveBackDouble();
  queued->Release();
  EXPECT_FALSE(character->StartDriveBack(push)) << "one runs";
  EXPECT_EQ(manager.GetQueueCount(), 0);
}

// The highest priority comes first and equal ones keep the order of queuing. Queued as 10, 16, 16
// and 80, they are read back as 80, the first 16, the second 16 and 10.
TEST_F(CharacterStarters, QueuedBehavioursKeepPriorityOrder) {
  TCBehaviorManager& manager = character->behaviorManager;
  std::vector<TERef> made(4);
  for (TERef& held : made) held.Adopt(new TCBehavior());
  auto at = [&](int32_t i) { return static_cast<TCBehavior*>(made[static_cast<size_t>(i)].Get()); };
  EXPECT_EQ(manager.QueueBehaviorWithPriority(at(0), {10, -1}), 0);
  EXPECT_EQ(manager.QueueBehavior(at(1)), 0);  // its idle priority, 16
  EXPECT_EQ(manager.QueueBehaviorWithPriority(at(2), {16, 100}), 0);
  EXPECT_EQ(manager.QueueBehaviorWithPriority(at(3), {80, 100}), 0);
  EXPECT_EQ(manager.QueueBehavior(nullptr), -1);
  const TCBehavior* order[] = {at(3), at(1), at(2), at(0)};
  ASSERT_EQ(manager.GetQueueCount(), 4);
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(manager.GetQueueEntry(i).behavior.Get(), order[i]) << i;
  // The entry at the back was queued first, so it carries sequence 1: sorting moves entries but
  // leaves their numbers alone.
  EXPECT_EQ(manager.GetQueueEntry(3).sequence, 1);
  EXPECT_TRUE(manager.HasBehaviorOfClass(TCBehavior::kClassId));
  EXPECT_FALSE(manager.HasBehaviorOfClass(kDriveBackBehaviorClassId));
}

// A flag, an explosive and another item as the carried object.
class FlagItem : public TKZEntity {
  TE_CLASS_INFO_WITH_BASE_ID(FlagItem, TKZEntity, 0x462047, TKZEntity::kClassId)
};
class ExplosiveItem : public TKZEntity {
  TE_CLASS_INFO_WITH_BASE_ID(ExplosiveItem, TKZEntity, 0x46203e, TKZEntity::kClassId)
};

// Lets a test set the carried item and the timed alert directly. An empty reference stands for
// carrying nothing.
class CarryingCharacter : public TCharacterE {
 public:
  TKZEntity* GetCarriedItem() override { return carried.As<TKZEntity>(); }
  bool HasTimedAlert() override { return alert; }
  TERef carried;
  bool alert = false;
};

TEST_F(CharacterStarters, StateAnimationPicksTheFirstStepThatFinds) {
  // One animation is made per value. The value 0x3000 joins the two attached usages 0x1000 and
  // 0x2000 in a single animation.
  const uint32_t usages[] = {0x10000000, 0x8000000, 0x8000, 0x3000, 0x80, 0x40000, 0x100, 0x08, 0x4, 0x1};
  std::vector<TCAnimationAR*> byUsage;
  for (uint32_t usage : usages) {
    auto* animation = AddAction<TCAnimationAR>();
    animation->usageType = usage;
    animation->weaponMask = 1;  // weapon kind 0
    byUsage.push_back(animation);
  }
  auto find = [&](uint32_t usage) {
    for (TCAnimationAR* a : byUsage)
      if (a->usageType == usage) return a;
    return static_cast<TCAnimationAR*>(nullptr);
  };
  TERef carrierHeld;
  carrierHeld.Adopt(new CarryingCharacter());
  auto* c = static_cast<CarryingCharacter*>(carrierHeld.Get());
  ASSERT_EQ(c->BindResource(&resource), 0);
  TERef resurrect;
  resurrect.Adopt(new TBlueMinionResurrectB());
  auto* minion = resurrect.As<TBlueMinionResurrectB>();
  TERef flag, explosive, other;
  flag.Adopt(new FlagItem());
  explosive.Adopt(new ExplosiveItem());
  other.Adopt(new TKZEntity());

  struct Case {
    const char* name;
    std::function<void()> arrange;
    int32_t type;
    uint32_t usage;
  };
  // The cases build on each other: each arrange step changes only part of the state the previous
  // one left, so they cannot be reordered or run alone. For example, "explosive" relies on the
  // combat flag 0x10 set by the flag carrier case, and "alert only for types 1 and 2" on the alert
  // still being on.
  const Case cases[] = {
      {"resurrected, mode 1", [&] { c->behaviorManager.running = minion, minion->resurrectState = 5, minion->modeValue = 1; },
       1, 0x10000000},
      {"resurrected, other mode", [&] { minion->resurrectState = 8, minion->modeValue = 0; }, 1, 0x8000000},
      {"resurrect state 9 falls on", [&] { minion->resurrectState = 9; }, 1, 0x1},
      {"untargetable", [&] { c->behaviorManager.running.ReleaseRef(), c->stateFlags |= 0x10000; }, 1, 0x8000},
      {"attached", [&] { c->stateFlags = (c->stateFlags & ~0x10000u) | 0x4000u; }, 1, 0x3000},
      {"flag carrier in combat", [&] { c->stateFlags = (c->stateFlags & ~0x4000u) | 0x10u, c->carried = flag; }, 1,
       0x80},
      {"explosive", [&] { c->carried = explosive; }, 1, 0x40000},
      {"other item", [&] { c->carried = other; }, 1, 0x100},
      {"in combat", [&] { c->carried.ReleaseRef(), c->alert = true; }, 1, 0x0c},
      {"alerted", [&] { c->stateFlags &= ~0x10u; }, 2, 0x4},
      {"alert only for types 1 and 2", [&] {}, 3, 0x1},
      {"the type", [&] { c->alert = false; }, 1, 0x1},
  };
  for (const Case& test : cases) {
    test.arrange();
    const TCAnimationAR* picked = c->PickStateAnimation(test.type);
    // No animation has the usage 0x0c, so find would give null here. The bits 0x08 and 0x4 belong
    // to two separate animations, and either one is accepted.
    if (test.usage == 0x0c) {
      // Flags 0x0c: the combat animation (8) or the alert one (4), never the type's.
      ASSERT_NE(picked, nullptr);
      EXPECT_NE(picked->usageType & 0x0cu, 0u) << test.name;
      continue;
    }
    EXPECT_EQ(picked, find(test.usage)) << test.name;
  }
  c->behaviorManager.running.ReleaseRef();
  // This character is bound to the fixture's resource but is not the one TearDown unbinds, so the
  // test has to do it.
  c->BindResource(nullptr);
}

// Either attached usage alone serves an attached character.
TEST_F(CharacterStarters, AnAttachedCharacterTakesEitherAttachedUsage) {
  auto* attached = AddAction<TCAnimationAR>();
  attached->weaponMask = 1;
  // A second animation that fits type 1. If the attached step were skipped, this one would be
  // picked and the comparison would fail.
  auto* plain = AddAction<TCAnimationAR>();
  plain->usageType = 0x1;
  plain->weaponMask = 1;
  TERef held;
  held.Adopt(new CarryingCharacter());
  auto* c = static_cast<CarryingCharacter*>(held.Get());
  ASSERT_EQ(c->BindResource(&resource), 0);
  c->stateFlags |= TCharacterE::kStateAttached;
  for (const uint32_t usage : {0x1000u, 0x2000u}) {
    // The usage changes while the character stays bound, so the pick has to read it at each call.
    attached->usageType = usage;
    EXPECT_EQ(c->PickStateAnimation(1), attached) << std::hex << usage;
  }
  c->BindResource(nullptr);
}

TEST_F(CharacterStarters, EnchantedBehaviourReplacesTheSlot) {
  behaviordoubles::BehaviorDoublesScope doubles;
  TERef slot;
  slot.Adopt(new TCBehavior());
  TEObject* old = slot.Get();
  // A second reference keeps the old behaviour alive after the slot drops it, so its count can
  // still be read: 2 before the call, 1 after.
  old->AddRef();
  TCharacterE::MakeEnchantedBehavior(slot);
  ASSERT_NE(slot.As<behaviordoubles::EnchantedDouble>(), nullptr);
  EXPECT_EQ(slot->GetRefCount(), 1);
  EXPECT_EQ(old->GetRefCount(), 1) << "the slot's reference released";
  old->Release();
}

}  // namespace

namespace {

class TrackedCharacter : public TCharacterE {
 public:
  // An empty tracker means the character has no attach points, which is the first thing the test
  // checks.
  TEObject* GetAttachTrackerParent() override { return tracker.Get(); }
  TERef tracker;
};

TEST_F(CharacterStarters, GraspAttachmentIsAnAttachedChildOnAPointOfKindFive) {
  TAttachTrackerR points;
  // The position in this list is the point's index, so index 0 has kind 3, and indices 1 and 2
  // have kind 5.
  for (int32_t type : {3, 5, 5}) {
    TERef prop;
    prop.Adopt(new TATRAttachPointProp());
    prop.As<TATRAttachPointProp>()->type = type;
    points.props.Add(prop.Get());
  }
  TERef characterRef;
  characterRef.Adopt(new TrackedCharacter());
  auto* c = static_cast<TrackedCharacter*>(characterRef.Get());
  EXPECT_FALSE(c->HasGraspAttachment()) << "no attach points";
  c->tracker.Adopt(new TAttachTrackerParentE());
  auto* parent = c->tracker.As<TAttachTrackerParentE>();
  parent->resource = &points;
  // One state per attach point, matched to it by index.
  parent->states.resize(3);
  TERef child;
  child.Adopt(new TKZEntity());
  struct Case {
    int32_t index, state;
    bool child, grasp;
  };
  const Case cases[] = {{0, TAttachTrackerParentE::kStateAttached, true, false},   // kind 3
                        {1, TAttachTrackerParentE::kStateReserved, true, false},   // reserved only
                        {1, TAttachTrackerParentE::kStateAttached, false, false},  // no child
                        {2, TAttachTrackerParentE::kStateAttached, true, true}};   // the last point counts too
  for (const Case& test : cases) {
    // All states are blanked first, so only the point under test is occupied. Kind 5, the attached
    // state and a child are all needed: the first three cases each lack one of them, and only
    // index 2 has them all.
    for (TAttachPointState& state : parent->states) state = TAttachPointState{};
    TAttachPointState& state = parent->states[static_cast<size_t>(test.index)];
    state.state = test.state;
    if (test.child) state.child = child.Get();
    EXPECT_EQ(c->HasGraspAttachment(), test.grasp) << test.index << "/" << test.state;
  }
  // The tracker is cut off from the child and the points, both locals of this test, before they go
  // out of scope.
  parent->states.clear();
  parent->resource = nullptr;
}

}  // namespace
