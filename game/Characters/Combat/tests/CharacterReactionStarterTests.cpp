// The character's posture, item, machine, ship and reaction starters: the
// resource each looks up, the record it fills, the pair it queues with, and
// their refusals; the behaviour starters for hold, possession and script
// skills.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/Math/ERandom.h"
#include "game/Characters/Combat/CharacterBehaviorsMore.h"
#include "game/Characters/Combat/tests/BehaviorDoubles.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Movement/CharacterStartersMore.h"
#include "game/Components/ForcedSlide.h"
#include "game/Characters/Movement/tests/StarterFakes.h"
#include "kz/Entity/KZEntity.h"
#include "testsupport/DebugCapture.h"

namespace {

using namespace startertest;

// Entities of an item class, for the pickup's variant.
template <uint32_t Id, class Base = TLocalEntity>
class FakeEntity : public Base {
  // The base's id goes in with the class's own, so FakeFlag, built on FakeItem, counts as an item
  // as well as a flag.
  TE_CLASS_INFO_WITH_BASE_ID(FakeEntity, Base, Id, Base::kClassId)
};
using FakeItem = FakeEntity<0x462000>;
using FakeFlag = FakeEntity<0x462047, FakeItem>;

// A pickup resource that answers only queries of its variant.
class VariantPickup : public FakeResource<0x464422, 0x464423> {
 public:
  bool MatchesQuery(const TCActionQuery& query) const override {
    // Noted before the base class is asked, so even a refused query leaves its variant behind. The
    // query carries the variant in its direction field.
    lastVariant = query.direction;
    return TCActionR::MatchesQuery(query) && query.direction == variant;
  }
  int32_t variant = 0;
  // Mutable because matching is const; -1 means that no query has arrived yet.
  mutable int32_t lastVariant = -1;
};

// A resource whose creation makes nothing.
class EmptyParkMount : public TCActionR {
  TE_CLASS_INFO_WITH_BASE_ID(EmptyParkMount, TCActionR, 0x4644b0, TCActionR::kClassId)

 public:
  // Leaves the reference empty, which StartParkMount has to notice and answer with -2 instead of
  // filling a null action.
  void CreateActionEntity(TERef& out) override { out.ReleaseRef(); }
};

// A recording action and a resource of ids chosen at run time, so that one
// table covers every starter.
class RuntimeAction : public RecordingAction {
 public:
  explicit RuntimeAction(uint32_t value) : id(value) {}
  uint32_t GetClassId() const override { return id; }
  // Accepts the id chosen at run time and then the recording base's own classes, so casts to
  // RecordingAction still work.
  bool IsKindOf(uint32_t other) const override { return other == id || RecordingAction::IsKindOf(other); }
  uint32_t id;
};

// Takes any pair of ids: it answers lookups for the first and makes actions that carry the second,
// so rows of the table need no class of their own.
class RecordingResource : public TCCustomAR {
 public:
  RecordingResource(uint32_t resourceId, uint32_t action) : id(resourceId), made(action) {}
  uint32_t GetClassId() const override { return id; }
  bool IsKindOf(uint32_t other) const override { return other == id || TCCustomAR::IsKindOf(other); }
  // Makes a fresh action at each call and hands its only reference to the caller.
  void CreateActionEntity(TERef& out) override { out.Adopt(new RuntimeAction(made)); }
  uint32_t id;
  uint32_t made;
};

class ReactionStarters : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterEntityClasses();
    RegisterCharacterClasses();
    // A random slot is taken only when none is held, so repeated set-ups do not use up one after
    // another.
    if (GetRandomSlotIndex() < 0) AllocRandomSlot();
    InstallFakeMakers(true);
    // These three classes are made straight from their class id instead of by a resource: 0x4644ba
    // for the sweep command and the other two for the slides.
    SetDirectActionMaker(0x4644ba, &TECreateObject<FakeAction<0x4644ba>>);
    SetDirectActionMaker(0x46c00a, &TECreateObject<FakeAction<0x46c00a>>);
    SetDirectActionMaker(0x46bc8b, &TECreateObject<FakeAction<0x46bc8b>>);
    // The fill answer is shared by all recording actions, so a test that makes fills fail must not
    // pass that on to the next.
    RecordingAction::FillAnswer() = 0;
    characterHeld.Adopt(new TCharacterE());
    character = static_cast<TCharacterE*>(characterHeld.Get());
    character->behaviorManager.character = character;  // as activation binds it
  }
  void TearDown() override {
    // Everything that can hold an action or behaviour lets go before the character does, and the
    // live count is read last; read earlier, it would still count queued actions.
    character->actionControl.Reset();
    character->behaviorManager.Clear();
    character->behaviorManager.character = character;  // Clear forgets its character
    character->BindResource(nullptr);
    resource.ReleaseLinks();
    characterHeld.ReleaseRef();
    InstallFakeMakers(false);
    // The makers are registered globally, so they are taken out again by the same ids.
    for (uint32_t id : {0x4644bau, 0x46c00au, 0x46bc8bu}) SetDirectActionMaker(id, nullptr);
    RecordingAction::FillAnswer() = 0;
    EXPECT_EQ(RecordingAction::Live(), 0) << "every made action is released";
  }
  // The resource's list keeps the action, so the returned pointer stays good after the local
  // reference ends. Call it before Bind, which builds the default set from whatever the list then
  // holds.
  template <class T>
  T* AddAction() {
    TERef held;
    held.Adopt(new T());
    resource.actionList.Add(held.Get());
    return held.As<T>();
  }
  // Resolves the resource, puts every action into its default set and binds
  // the character.
  void Bind() {
    // A failed assertion here leaves only this helper, not the test that called it.
    ASSERT_EQ(resource.ResolveLinks(), 0);
    for (int32_t i = 0; i < resource.actionList.GetCount(); ++i) {
      TERef held;
      held.Adopt(new TCActionSetItem());
      held.As<TCActionSetItem>()->actionId =
          static_cast<TCActionR*>(resource.actionList.GetItem(i))->actionId;
      resource.actionManager.defaultSet->items.Add(held.Get());
    }
    // The set's items know their actions only by id until this call, so it has to come after every
    // item is added and before the character is bound.
    resource.actionManager.defaultSet->ResolveItems();
    ASSERT_EQ(character->BindResource(&resource), 0);
  }
  // Needs a queue with at least one entry, since an empty one would give index -1. The tests
  // therefore assert that a starter succeeded before calling it.
  RecordingAction* Last() { return Queued(*character, character->actionControl.GetQueueCount() - 1); }

  TCharacterR resource;
  TERef characterHeld;
  TCharacterE* character = nullptr;
};

// One row holds everything a starter is judged by: the class it looks up, the class it makes, and
// the priority and flags it queues with.
struct StarterCase {
  const char* name;
  // A resource of a class the character's own lookups know is made as that
  // class; the others are made at run time.
  TCActionR* (*make)(uint32_t resourceId, uint32_t actionId);
  uint32_t resourceId;
  uint32_t actionId;
  std::function<int32_t(TCharacterE*)> start;
  int32_t priority;
  uint8_t flags;
  int32_t kind;  // 0: no fill
};

TCActionR* MakeRecording(uint32_t resourceId, uint32_t actionId) {
  return new RecordingResource(resourceId, actionId);
}
// Ignores the ids given, because the class already fixes both; the row repeats them so that the
// table reads alike.
template <class R>
TCActionR* MakeTyped(uint32_t, uint32_t) {
  return new R();
}

std::vector<StarterCase> StarterTable() {
  // Static because the starters in the table capture nothing and run after this function has
  // returned.
  static TCLocation target;
  // Kind 7 is the mark to look for: rows expecting 7 show that the caller's request reaches the
  // action with its kind unchanged.
  static TCActionRequest passed{7, nullptr, 0};
  // The order of rows matters, since the test below reads the HurtingToe action by its place,
  // index 17. A row put in before it shifts that index.
  return {
      {"StandUp", &MakeRecording, 0x464441, 0x464442, [](TCharacterE* c) { return c->StartStandUp(); }, 2, 2,
       0},
      {"Fall", &MakeRecording, 0x464439, 0x464440,
       [](TCharacterE* c) { return c->StartFall(TCFallRequest{}); }, 2, 5, kActionRequestFall},
      {"Tumble", &MakeRecording, 0x464437, 0x464438,
       [](TCharacterE* c) { return c->StartTumble(TCTumbleRequest{}); }, 2, 5, kActionRequestTumble},
      {"Equip", &MakeRecording, 0x464446, 0x464445, [](TCharacterE* c) { return c->StartEquip(nullptr); }, 1,
       9, kActionRequestEntity},
      {"Obelisk", &MakeRecording, 0x46bc4a, 0x46bc49,
       [](TCharacterE* c) { return c->StartDanceOnObelisk(nullptr); }, 1, 9, 0},
      {"EnemySpotted", &MakeRecording, 0x46bc53, 0x46bc52,
       [](TCharacterE* c) { return c->StartEnemySpottedAction(nullptr); }, 1, 9, 0},
      {"Drink", &MakeRecording, 0x464454, 0x464455, [](TCharacterE* c) { return c->StartDrink(nullptr); }, 1,
       9, 0},
      {"Eat", &MakeRecording, 0x46446a, 0x46446b, [](TCharacterE* c) { return c->StartEat(); }, 1, 9, 0},
      {"Transport", &MakeTyped<FakeResource<0x464463, 0x464464, TCTransportAR>>, 0x464463, 0x464464,
       [](TCharacterE* c) { return c->StartTransport(target, 3); }, 1, 9, kActionRequestTargetValue},
      {"Absorb", &MakeRecording, 0x464420, 0x464421, [](TCharacterE* c) { return c->StartAbsorb(target); }, 1,
       9, kActionRequestTargetValue},
      {"Tunnel", &MakeTyped<FakeResource<0x46bc54, 0x46bc55, TCTunnelAR>>, 0x46bc54, 0x46bc55,
       [](TCharacterE* c) { return c->StartTunnelAction(nullptr, target, 1); }, 2, 0, kActionRequestTunnel},
      {"Possess", &MakeRecording, 0x4644b3, 0x4644b4, [](TCharacterE* c) { return c->StartPossessAction(); },
       2, 0, 0},
      {"Warp", &MakeRecording, 0x46447b, 0x46447a, [](TCharacterE* c) { return c->StartWarp(passed); }, 2, 0,
       7},
      {"Enchanted", &MakeRecording, 0x464486, 0x464487,
       [](TCharacterE* c) { return c->StartEnchantedAction(nullptr); }, 2, 0, kActionRequestEntity},
      {"BlueResurrect", &MakeRecording, 0x46449b, 0x46449a,
       [](TCharacterE* c) { return c->StartBlueMinionResurrectAction(passed); }, 2, 0, 7},
      {"Resurrected", &MakeRecording, 0x46449d, 0x46449c,
       [](TCharacterE* c) { return c->StartMinionResurrectedAction(passed); }, 2, 0, 7},
      {"BeingMounted", &MakeRecording, 0x4644a6, 0x4644a5,
       [](TCharacterE* c) { return c->StartBeingMountedAction(); }, 1, 9, 0},
      {"HurtingToe", &MakeRecording, 0x464488, 0x464489,
       [](TCharacterE* c) { return c->StartHurtingToeAction(); }, 2, 0, kActionRequestEndTime},
      {"Stealth", &MakeRecording, 0x46448d, 0x46448c, [](TCharacterE* c) { return c->StartStealth(); }, 0, 0,
       0},
      {"SideStep", &MakeRecording, 0x464491, 0x464490,
       [](TCharacterE* c) { return c->StartSideStep(passed); }, 2, 0, 7},
      {"ParkMount", &MakeRecording, 0x4644b0, 0x4644b2,
       [](TCharacterE* c) { return c->StartParkMount(passed, nullptr); }, 2, 0, 7},
      {"Plummet", &MakeRecording, 0x46c009, 0x46c008,
       [](TCharacterE* c) { return c->StartPlummet(nullptr, TCLaunchRecord{}); }, 2, 0,
       kActionRequestLaunch},
      {"Throw", &MakeRecording, 0x46bca3, 0x46bca2,
       [](TCharacterE* c) { return c->StartThrow(nullptr, target); }, 2, 0, kActionRequestThrowTarget},
      {"Thrown", &MakeRecording, 0x46bca5, 0x46bca4,
       [](TCharacterE* c) { return c->StartThrown(TCLaunchRecord{}); }, 2, 0, kActionRequestLaunch},
      {"Subdued", &MakeRecording, 0x4644b8, 0x4644b7, [](TCharacterE* c) { return c->StartSubduedAction(2); },
       1, 9, kActionRequestSubduedPhase},
      {"Interaction", &MakeRecording, 0x46be12, 0x46be13,
       [](TCharacterE* c) { return c->StartInteraction(nullptr, nullptr, 0, passed); }, 2, 0, 7},
      {"SuckedInto", &MakeRecording, 0x4644c6, 0x4644c7,
       [](TCharacterE* c) { return c->StartSuckedInto(nullptr, passed); }, 2, 0, 7},
      {"Stumble", &MakeRecording, 0x464767, 0x464768,
       [](TCharacterE* c) { return c->StartStumbleBack(nullptr, 0, TCStumbleDescription{}); }, 1, 13,
       kActionRequestStumble},
      {"Charge", &MakeRecording, 0x46bced, 0x46bcec,
       [](TCharacterE* c) { return c->StartCharge(nullptr, target); }, 1, 9, kActionRequestCharge},
      {"Bully", &MakeRecording, 0x46be01, 0x46be02,
       [](TCharacterE* c) { return c->StartBully(nullptr, target); }, 1, 9, kActionRequestMoveTarget},
      {"FormationCollision", &MakeRecording, 0x46be28, 0x46be27,
       [](TCharacterE* c) { return c->StartFormationCollision(nullptr); }, 2, 0, 0},
      {"AttackMove", &MakeRecording, 0x464495, 0x464494,
       [](TCharacterE* c) { return c->StartAttackMove(nullptr, passed); }, 2, 0, 7},
      {"Drummer", &MakeRecording, 0x4644bc, 0x4644bd,
       [](TCharacterE* c) { return c->StartShipDrummer(nullptr); }, 1, 9, kActionRequestShip},
      {"Oarsman", &MakeRecording, 0x4644be, 0x4644bf,
       [](TCharacterE* c) { return c->StartShipOarsman(nullptr, 1); }, 1, 9, kActionRequestShip},
      {"Crowsnest", &MakeRecording, 0x4644c1, 0x4644c0,
       [](TCharacterE* c) { return c->StartShipCrowsnest(nullptr); }, 1, 9, kActionRequestShip},
      {"ShipSteer", &MakeRecording, 0x4644c3, 0x4644c2,
       [](TCharacterE* c) { return c->StartAvatarShipSteer(nullptr); }, 1, 9, kActionRequestEntity},
      {"MinionCatapult", &MakeRecording, 0x46be20, 0x46be21,
       [](TCharacterE* c) { return c->StartMinionCatapult(nullptr, 1); }, 1, 9, kActionRequestMachine},
      {"MinionBallista", &MakeRecording, 0x46be1e, 0x46be1f,
       [](TCharacterE* c) { return c->StartMinionBallista(nullptr, 1); }, 1, 9, kActionRequestMachine},
      {"AvatarBallista", &MakeRecording, 0x46be24, 0x46be25,
       [](TCharacterE* c) { return c->StartAvatarBallista(nullptr); }, 1, 9, kActionRequestMachine},
  };
}

// Without its resource every starter answers -1; with it, the action of
// the resource is filled with its kind and queued with its pair.
TEST_F(ReactionStarters, EachStarterFindsFillsAndQueuesWithItsPair) {
  const std::vector<StarterCase> table = StarterTable();
  {
    // A character with no resource bound, so every lookup comes up empty; no starter may crash or
    // queue anything.
    TERef bare;
    bare.Adopt(new TCharacterE());
    auto* without = bare.As<TCharacterE>();
    for (const StarterCase& c : table) EXPECT_EQ(c.start(without), -1) << c.name;
    EXPECT_EQ(without->actionControl.GetQueueCount(), 0);
  }
  std::vector<TCActionR*> resources;
  for (const StarterCase& c : table) {
    TERef held;
    // All resources are listed together before the first starter runs, so each starter must pick
    // its own out of the whole list. The plain pointers are kept in row order for that comparison.
    held.Adopt(c.make(c.resourceId, c.actionId));
    resource.actionList.Add(held.Get());
    resources.push_back(held.As<TCActionR>());
  }
  Bind();
  for (size_t i = 0; i < table.size(); ++i) {
    const StarterCase& c = table[i];
    // The queue is not emptied between rows, so each row's action lands behind the earlier ones
    // and is the last entry when checked.
    ASSERT_GE(c.start(character), 0) << c.name;
    RecordingAction* action = Last();
    EXPECT_EQ(action->resource, resources[i]) << c.name;
    EXPECT_EQ(action->priority, c.priority) << c.name;
    EXPECT_EQ(action->queueFlags, c.flags) << c.name;
    // Compares the whole list of fills, so a second fill, or one where the row says 0, fails too.
    EXPECT_EQ(action->kinds, c.kind ? std::vector<int32_t>{c.kind} : std::vector<int32_t>{}) << c.name;
    // The one reference left is the queue's. A higher count would keep the action alive after the
    // queue had dropped it.
    EXPECT_EQ(action->GetRefCount(), 1) << c.name << ": the starter keeps no reference";
  }
  // Index 17 is the HurtingToe row. Its request holds an end time rather than a duration: the
  // character's local time plus 1500000.
  const auto toe = Queued(*character, 17)->Last<TCEndTimeRequest>();
  EXPECT_EQ(toe.time, character->localTime + 1500000);
}

TEST_F(ReactionStarters, RefusedFillsQueueNothingAndANullActionAnswersMinusTwo) {
  AddAction<FakeResource<0x464439, 0x464440>>();  // fall
  AddAction<EmptyParkMount>();
  Bind();
  RecordingAction::FillAnswer() = -5;
  // A failed fill's own code comes back to the caller, and the action is dropped instead of
  // queued.
  EXPECT_EQ(character->StartFall(TCFallRequest{}), -5);
  // Put back to 0 so that the -2 below can only come from the missing action.
  RecordingAction::FillAnswer() = 0;
  EXPECT_EQ(character->StartParkMount(TCActionRequest{}, nullptr), -2);
  EXPECT_EQ(character->actionControl.GetQueueCount(), 0);
}

TEST_F(ReactionStarters, PickupVariantFollowsTheItemAndNonItemsQueueNothing) {
  auto* flagPickup = AddAction<VariantPickup>();
  // The flag pickup comes first in the list, so a plain item gets the second one only if the first
  // really refuses its variant.
  flagPickup->variant = 1;
  auto* plainPickup = AddAction<VariantPickup>();
  plainPickup->variant = 0;
  Bind();
  TERef flagItem, plainItem, other;
  flagItem.Adopt(new FakeFlag());
  plainItem.Adopt(new FakeItem());
  other.Adopt(new TLocalEntity());
  // An arbitrary id to recognise below; the request names the item by id and not by pointer.
  flagItem.As<TKZEntity>()->id = 41;
  TCLocation target;

  target.entity = flagItem.Get();
  ASSERT_GE(character->StartPickup(nullptr, nullptr, target, 1), 0);
  EXPECT_EQ(Last()->resource, flagPickup);
  const auto filled = Last()->Last<TCPickupRequest>();
  EXPECT_EQ(filled.itemId, 41);
  // This is the starter's last argument handed on, not a mark of the item's kind: the plain item
  // below is started with 0.
  EXPECT_EQ(filled.flag, 1);

  target.entity = plainItem.Get();
  ASSERT_GE(character->StartPickup(nullptr, nullptr, target, 0), 0);
  EXPECT_EQ(Last()->resource, plainPickup);
  EXPECT_EQ(plainPickup->lastVariant, 0);

  target.entity = other.Get();
  EXPECT_EQ(character->StartPickup(nullptr, nullptr, target, 0), 0) << "the creation's status";
  // The two entries are the earlier pickups. The answer for a non-item is 0 as well, so a caller
  // cannot take 0 as proof that something was queued.
  EXPECT_EQ(character->actionControl.GetQueueCount(), 2) << "nothing queued for a non-item";
}

TEST_F(ReactionStarters, GlobalSkillTakesTheFirstActionOfTheIdAndItsUrgency) {
  auto* first = AddAction<FakeResource<0x46442b, 0x46442c>>();
  auto* second = AddAction<FakeResource<0x46442b, 0x46442c>>();
  // Ids have to be set before Bind, which copies them into the items of the default set. Both
  // share 12, so the order in the list decides.
  first->actionId = 12;
  second->actionId = 12;
  Bind();
  TCGlobalSkillRequest request;
  request.actionId = 12;
  ASSERT_GE(character->StartGlobalSkillAction(request), 0);
  EXPECT_EQ(Last()->resource, first);
  EXPECT_EQ(Last()->priority, 1);
  EXPECT_EQ(Last()->queueFlags, 0);
  // Urgency changes the pair and not the choice of action: priority 1 with flags 0 becomes
  // priority 2 with flags 1.
  request.urgent = 1;
  ASSERT_GE(character->StartGlobalSkillAction(request), 0);
  EXPECT_EQ(Last()->priority, 2);
  EXPECT_EQ(Last()->queueFlags, 1);
  request.actionId = 13;
  // No action has id 13, so the lookup fails even though the request is still urgent.
  EXPECT_EQ(character->StartGlobalSkillAction(request), -1);
}

TEST_F(ReactionStarters, RoleResourcesMissingAreLoggedAtLevelOne) {
  Bind();
  // Capturing starts after Bind, so only what the starters log is compared.
  testsupport::DebugCapture capture;
  EXPECT_EQ(character->StartTurnWheel(TCLocation{}, 0, nullptr), -1);
  EXPECT_EQ(character->StartTransport(TCLocation{}, 0), -1);
  // The number before the colon is the level. The whole list is compared, so the order and the
  // absence of further messages count too.
  const std::vector<std::string> expected = {"1:Resource is missing turn wheel animation!",
                                             "1:Resource is missing for transport animation!"};
  EXPECT_EQ(capture.Messages(), expected);
}

TEST_F(ReactionStarters, SlideNeedsAForcedSlideSourceAndChoosesItsKind) {
  auto* slide = AddAction<FakeResource<0x46445b, 0x46445a>>();
  Bind();
  TERef source, otherSource;
  source.Adopt(new TForcedSlideDWPCE());
  otherSource.Adopt(new TLocalEntity());
  // A source of another class and no source at all are refused alike, although the slide's
  // resource is present.
  EXPECT_EQ(character->StartSlide(nullptr, otherSource.Get()), -1);
  EXPECT_EQ(character->StartSlide(nullptr, nullptr), -1);
  EXPECT_EQ(character->actionControl.GetQueueCount(), 0);

  ASSERT_GE(character->StartSlide(nullptr, source.Get()), 0);
  EXPECT_EQ(Last()->GetClassId(), 0x46bc8bu) << "forced";
  // The action comes from a direct maker, yet it still has to carry the slide resource that was
  // looked up.
  EXPECT_EQ(Last()->resource, slide);
  source.As<TForcedSlideDWPCE>()->mode = 1;
  ASSERT_GE(character->StartSlide(nullptr, source.Get()), 0);
  EXPECT_EQ(Last()->GetClassId(), 0x46c00au) << "directable for a source of mode 1";
  // Mode goes back to 0, so the directable slide below can only be due to the controlled flag.
  source.As<TForcedSlideDWPCE>()->mode = 0;
  character->stateFlags |= TCharacterE::kStateControlled;
  ASSERT_GE(character->StartSlide(nullptr, source.Get()), 0);
  EXPECT_EQ(Last()->GetClassId(), 0x46c00au) << "directable for the player's character";
  EXPECT_EQ(Last()->priority, 2);
}

TEST_F(ReactionStarters, SubduedOfKindZeroCreatesButQueuesNothing) {
  AddAction<FakeResource<0x4644b8, 0x4644b7>>();
  Bind();
  // The resource is there, so the -1 comes from the 0 itself. TearDown's live count also shows
  // that no action is left over from the refusal.
  EXPECT_EQ(character->StartSubduedAction(0), -1);
  EXPECT_EQ(character->actionControl.GetQueueCount(), 0);
  ASSERT_GE(character->StartSubduedAction(4), 0);
  EXPECT_EQ(Last()->Last<TCSubduedPhase>().phase, 4);
}

TEST_F(ReactionStarters, SweepCommandIsMadeDirectlyAndUpdatedWithTheWorldTime) {
  const int32_t command = 99;
  // Works without Bind: this starter needs no resource, because the action is made from its class
  // id.
  ASSERT_GE(character->StartSweepCommand(MakeActionRequest(3, command)), 0);
  RecordingAction* sweep = Last();
  EXPECT_EQ(sweep->GetClassId(), 0x4644bau);
  EXPECT_EQ(sweep->priority, 0);
  EXPECT_EQ(sweep->queueFlags, 1);
  // The request's payload arrives whole; 99 is the value the caller put in.
  EXPECT_EQ(sweep->Last<int32_t>(), 99);
  // The sweep is still waiting in the queue, so the update must pass it by and its single fill
  // stays the only one.
  character->UpdateSweepCommand();
  EXPECT_EQ(sweep->kinds.size(), 1u) << "only the current action is updated";
  const int64_t now = 0;
  // Resetting the queue gives up its reference, so without this one the sweep would be destroyed
  // before it could be started below.
  TERef keep(sweep);
  character->actionControl.Reset();
  ASSERT_EQ(character->actionControl.StartAction(sweep, &now), 0);
  character->UpdateSweepCommand();
  EXPECT_EQ(sweep->kinds.back(), kActionRequestSweepTime);
}

TEST_F(ReactionStarters, HoldAndPossessionBehaviours) {
  using behaviordoubles::HoldDouble;
  using behaviordoubles::PossessDouble;
  // The behaviour doubles can be made only while this scope lives; the next test leaves it out and
  // gets nothing queued.
  behaviordoubles::BehaviorDoublesScope doubles;
  Bind();
  character->lifeTracker.Bind(&resource.lifeValues);
  // Life above zero makes the character count as living, which the hold and possess starters
  // require.
  character->lifeTracker.life = 10.0f;
  character->StartHold();
  character->StartPossess();
  character->StartHold(2000000);
  ASSERT_EQ(character->behaviorManager.GetQueueCount(), 3);
  const auto* hold = character->behaviorManager.GetQueueEntry(0).behavior.As<HoldDouble>();
  ASSERT_NE(hold, nullptr) << "made by its class";
  // A hold started without a time passes on -1, while the third call's 2000000 arrives as given.
  EXPECT_EQ(hold->holdTime, -1) << "handed its time";
  EXPECT_EQ(hold->character, character);
  EXPECT_EQ(character->behaviorManager.GetQueueEntry(0).timeToLive, 500000) << "the default entry";
  ASSERT_NE(character->behaviorManager.GetQueueEntry(1).behavior.As<PossessDouble>(), nullptr);
  EXPECT_EQ(character->behaviorManager.GetQueueEntry(2).behavior.As<HoldDouble>()->holdTime, 2000000);

  TERef possess;
  possess.Adopt(new PossessDouble());
  // Put in place as the running behaviour directly, so EndPossess has something to stop without
  // the manager being advanced.
  character->behaviorManager.running = possess.Get();
  character->EndPossess();
  EXPECT_EQ(possess.As<PossessDouble>()->stops, 1) << "asked to stop";

  character->behaviorManager.Clear();

  character->behaviorManager.character = character;  // Clear forgets its character
  // Life is still 10 and the manager has its character again, so the refusal below is due to this
  // flag alone.
  character->dead = 1;
  character->StartHold();
  character->StartPossess();
  EXPECT_EQ(character->behaviorManager.GetQueueCount(), 0) << "only for a living character";
}

// Without the behaviour classes (none made by the class id) nothing is
// queued.
TEST_F(ReactionStarters, HoldAndPossessionWithoutTheirClassesQueueNothing) {
  Bind();
  // The character is living just as in the test before, so the empty queue can only come from the
  // missing behaviour classes.
  character->lifeTracker.Bind(&resource.lifeValues);
  character->lifeTracker.life = 10.0f;
  character->StartHold();
  character->StartPossess();
  EXPECT_EQ(character->behaviorManager.GetQueueCount(), 0);
}

TEST_F(ReactionStarters, StopHoldReleasesTheRunningHoldAndDropsQueuedOnes) {
  TERef running, queued;
  // Both actions are of the same class; only their place differs, one started and one waiting.
  running.Adopt(new FakeAction<0x46442c>());
  queued.Adopt(new FakeAction<0x46442c>());
  const int64_t now = 0;
  ASSERT_EQ(character->actionControl.StartAction(running.As<TActionEntity>(), &now), 0);
  character->actionControl.QueueAction(queued.As<TActionEntity>(), 1, 9);
  character->StopHold();
  // The running hold is told of its release by a request and not removed here, while the queued
  // one simply goes.
  EXPECT_EQ(running.As<RecordingAction>()->kinds, std::vector<int32_t>{kActionRequestHoldRelease});
  EXPECT_EQ(character->actionControl.GetQueueCount(), 0);
}

}  // namespace
