// Pickup, give and hold: the pickup's stored form and its take at the
// trigger moment within touch range, the carry slot emptied first, the
// give's lift blend, re-planning and handover, and the hold's length.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "game/Actions/Items/PickupActions.h"
#include "game/Actions/Core/tests/ActionWorldFixture.h"
#include "game/Actions/Items/tests/ItemFakes.h"
#include "game/Characters/Core/CharacterItems.h"
#include "game/Characters/Movement/CharacterStartersMore.h"
#include "game/Entity/Values/ItemActionServices.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Entity/Values/WornItems.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

namespace {

using testsupport::ArchiveChunk;
using itemfakes::FakeItem;
using itemfakes::FakeItemServices;

// Checks the pickup, give and hold actions at two levels. The resource tests need no world: they
// read small hand-built archives, compare what is written back and ask the resources directly. The
// other tests derive from ActionWorld, queue one action on the fixture's character and drive it
// with Tick or RunOut, then look at the items, the running flags and the current action. Times are
// in microseconds and a tick is 33333 of them. FakeItemServices answers the actions' questions
// about items from the fields of FakeItem, so a test steers an action by changing those fields.
TEST(PickupResources, StoredFieldsDefaultsAndQueries) {
  TCPickupActionR fresh;
  EXPECT_EQ(fresh.significance, 1);
  EXPECT_EQ(fresh.triggerMoment, 0.0f) << "a new resource";
  EXPECT_EQ(fresh.touchOverride, -1.0f);
  TCPickupActionR read;
  // An empty archive still reads successfully, and the read puts its own default into the absent
  // field: the trigger moment goes from the constructor's 0.0 to 0.5.
  ASSERT_TRUE(testsupport::ReadArchive(read, ArchiveChunk().Bytes()));
  EXPECT_EQ(read.triggerMoment, 0.5f) << "absent from the archive";
  const ArchiveChunk form = ArchiveChunk().Float(30, 0.25f).Int(31, 3).Float(32, 2.5f);
  ASSERT_TRUE(testsupport::ReadArchive(read, form.Bytes()));
  EXPECT_EQ(read.triggerMoment, 0.25f);
  EXPECT_EQ(read.pickupType, 3);
  EXPECT_EQ(read.touchOverride, 2.5f);
  // The comparison runs one way: each entry of the stored form must turn up unchanged in what is
  // written, while the writer may add further entries without failing the test.
  const auto written = testsupport::ArchiveEntries(testsupport::WriteArchive(read));
  for (const auto& entry : testsupport::ArchiveEntries(form.Bytes())) {
    bool found = false;
    for (const auto& mine : written) found = found || mine == entry;
    EXPECT_TRUE(found) << "field " << entry.first;
  }
  const std::vector<uint8_t> bytes = form.Bytes();
  // Every shorter length of the archive is read into a fresh resource. The result is ignored on
  // purpose, because the loop only asks that a cut archive can be read without a crash.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    TCPickupActionR truncated;
    testsupport::ReadArchive(truncated, bytes.data(), cut);
  }

  // Any negative override is stored as -1.
  ASSERT_TRUE(SetObjectProperty(&read, "Override Touch Distance (< 0.0 will disable)",
                                PropertyWordFromFloat(-0.25f)));
  EXPECT_EQ(read.touchOverride, -1.0f);

  TCActionQuery query;
  InitActionQuery(&query);
  query.classId = TCPickupAR::kClassId;
  // The query's direction is matched against the pickup type, which is 3 after the read above, so
  // 3 matches and 1 does not.
  query.direction = 3;
  EXPECT_TRUE(read.MatchesQuery(query));
  query.direction = 1;
  EXPECT_FALSE(read.MatchesQuery(query)) << "another item variant";

  TCGiveAR give;
  struct Case {
    float distance, weight;
  };
  // With the default distances the weight rises from 0 at 7 m to 1 at 2 m. At 4.5 m it is (7 -
  // 4.5) / (7 - 2) = 0.5. The cases of 8 m and 0.5 m show that it stays within 0 and 1 outside
  // that stretch.
  for (const Case c : {Case{8.0f, 0.0f}, Case{7.0f, 0.0f}, Case{4.5f, 0.5f}, Case{2.0f, 1.0f}, Case{0.5f, 1.0f}})
    EXPECT_FLOAT_EQ(give.LiftWeight(c.distance), c.weight) << c.distance << " m";
}

TEST(GiveResources, StoredFieldsAndProperties) {
  TCGiveAR give;
  // Field 53 is the end of the lift stretch and 54 its start, so the archive has them in the
  // opposite order to the property list checked below. Four different values make a swapped pair
  // show up.
  const ArchiveChunk form =
      ArchiveChunk().Float(52, 3.0f).Float(53, 1.0f).Float(54, 9.0f).Float(55, 0.5f);
  ASSERT_TRUE(testsupport::ReadArchive(give, form.Bytes()));
  EXPECT_EQ(give.giveDistance, 3.0f);
  EXPECT_EQ(give.liftDistanceEnd, 1.0f);
  EXPECT_EQ(give.liftDistanceStart, 9.0f);
  EXPECT_EQ(give.handoverMoment, 0.5f);
  TEPropertyInfoList names;
  EnumerateObjectProperties(&give, &names);
  std::vector<std::string> listed;
  for (int32_t i = 0; i < names.count; ++i) listed.push_back(names.items[i].name);
  // The whole list is compared, so a renamed, added or reordered property fails here. Properties
  // are set by these exact names elsewhere in the tests.
  EXPECT_EQ(listed, (std::vector<std::string>{"Name", "Handover Animation", "Handover Moment [0..1]",
                                              "Handover MultiMedia", "Give Distance", "Lift Animation",
                                              "Lift Distance Start", "Lift Distance End"}));
}

// Gives the character a pickup action with a two second reach animation, a trigger halfway through
// it and a touch range of 1 m. The distances and times in the tests below follow from these three
// values.
class PickupInAWorld : public actiontest::ActionWorld {
 protected:
  void SetUp() override {
    ActionWorld::SetUp();
    reach = mixertest::MakeTimedAnimation(2000000);
    // The pickup's animation link is resolved by this name, so the string here and the one given
    // to SetTargetByName must stay the same.
    ASSERT_EQ(resources.RegisterResource(reach.As<TREAnimationResource>(), "[SYSTEM]REACH\\2", 2), S_OK);
    pickup = AddAction<TCPickupActionR>(TCPickupAR::kClassId);
    pickup->animation.GetAnimationResourceLink()->SetTargetByName("[SYSTEM]REACH\\2");
    pickup->triggerMoment = 0.5f;
    kind()->touchRange = 1.0f;
    Character();
  }
  FakeItem* Item(TEVector3 at, int32_t slot) {
    FakeItem* item = Place<FakeItem>(at, 0.2f);
    item->slot = slot;
    return item;
  }
  // Builds the action from the resource and names the item by its id, as a real request would. The
  // local reference ends on return, so the tests can use the returned pointer only because the
  // queued action is kept alive elsewhere.
  TCPickupAE* Pick(FakeItem* item, uint8_t force = 0) {
    TERef made;
    pickup->CreateAction(made);
    auto* action = made.As<TCPickupAE>();
    const TCPickupRequest record{item->id, force};
    EXPECT_EQ(action->FillRequest(MakeActionRequest(kActionRequestPickup, record)), 0);
    Queue(made, kQueueReplacesEqual);
    return action;
  }
  FakeItemServices services;
  TERef reach;
  TCPickupActionR* pickup = nullptr;
};

TEST_F(PickupInAWorld, TakesTheItemAtTheTriggerMomentOnlyWithinTouchRange) {
  FakeItem* item = Item({100.0f, 0.0f, 100.5f}, 1);
  auto* action = Pick(item);
  Tick();
  ASSERT_EQ(Character()->actionControl.GetCurrentAction(), action);
  const int64_t start = action->startTime;
  // The trigger time is the start plus the moment's share of the animation: 0.5 * 2000000 =
  // 1000000. The start is read after the first tick, since the action is not running before it.
  EXPECT_EQ(action->triggerTime, start + 1000000);
  // Looks one tick ahead, so that no tick in the loop can reach the trigger time. The two ticks
  // after the loop then cross it with one to spare.
  while (Character()->localTime + 33333 < start + 1000000) {
    Tick();
    ASSERT_EQ(Character()->items.IndexOfItem(item), -1) << "before one second";
  }
  for (int i = 0; i < 2; ++i) Tick();
  EXPECT_EQ(Character()->items.GetEquipped(TCItems::kSlotWeapon), item) << "the item's own slot";
  // The root lets go of the item; the character's items keep it registered
  // and active, so it is still found by its id while carried.
  EXPECT_EQ(item->registrationCount, 1);
  EXPECT_EQ(world.GetEntityManager().FindEntityById(item->id), item);
  EXPECT_TRUE(item->IsActive());
  EXPECT_EQ(Character()->FindEntityInContainers(item->id), item);
  RunOut(action);
  EXPECT_TRUE(action->runningFlags & kActionSucceeded);

  // Carried out of reach before the moment: nothing taken, no success.
  FakeItem* far = Item({100.0f, 0.0f, 100.5f}, 1);
  auto* missed = Pick(far);
  Tick();
  ASSERT_EQ(Character()->actionControl.GetCurrentAction(), missed);
  // The item is moved only after the pickup has started half a metre away from it. At 3 m it is
  // beyond the 1 m range, so it is the check at the trigger moment that refuses it.
  far->SetWorldTransform({{100.0f, 0.0f, 103.0f}, {0.0f, 0.0f, 0.0f, 1.0f}}, true);
  RunOut(missed);
  EXPECT_EQ(Character()->items.IndexOfItem(far), -1);
  EXPECT_FALSE(missed->runningFlags & kActionSucceeded);

  // Out of reach, busy or gone at the start: the start fails.
  FakeItem* busy = Item({100.0f, 0.0f, 100.5f}, 1);
  busy->busy = true;
  // One item is 2.5 m away and the other is near enough but busy. The missing started flag tells a
  // refused start from a pickup that ran and took nothing.
  for (FakeItem* refused : {Item({100.0f, 0.0f, 102.5f}, 1), busy}) {
    auto* action2 = Pick(refused);
    RunOut(action2);
    EXPECT_FALSE(action2->runningFlags & kActionStarted);
  }
  // The resource's override replaces the touch range.
  pickup->touchOverride = 3.0f;
  // The same 2.5 m that was refused above succeeds now, because 3 m applies in place of the kind's
  // 1 m.
  FakeItem* overridden = Item({100.0f, 0.0f, 102.5f}, 1);
  auto* reached = Pick(overridden);
  RunOut(reached);
  EXPECT_TRUE(reached->runningFlags & kActionSucceeded);
}

TEST_F(PickupInAWorld, TheCarrySlotIsEmptiedFirstForCarriedItemsAndForcedOnes) {
  struct Case {
    const char* what;
    int32_t slot;
    uint8_t force;
  };
  for (const Case c : {Case{"a carried object", 4, 0}, Case{"a forced weapon", 1, 1}}) {
    FakeItem* old = Item({100.0f, 0.0f, 100.0f}, 4);
    // The old object fills the carry slot beforehand. AddItem yields the index that SetEquipSlot
    // needs, so the item has to be added before it can be equipped.
    ASSERT_EQ(Character()->items.SetEquipSlot(4, Character()->items.AddItem(old), true), 0);
    FakeItem* item = Item({100.0f, 0.0f, 100.5f}, c.slot);
    auto* action = Pick(item, c.force);
    RunOut(action);
    // Both cases end in the carry slot. For the weapon, whose own slot is 1, only the force flag
    // brings it there.
    EXPECT_EQ(Character()->items.GetEquipped(TCItems::kSlotCarried), item) << c.what;
    EXPECT_EQ(Character()->items.IndexOfItem(old), -1) << c.what << ": the old one dropped";
    EXPECT_NE(old->manager, nullptr) << c.what << ": into the world";
    Character()->items.ClearAll();
  }
}

// A pack's trigger moment outside the range saturates: far too late is the
// end of time, no number the start, far too early before it.
TEST_F(PickupInAWorld, AHostileTriggerMomentSaturates) {
  for (const float moment : {1e30f, std::numeric_limits<float>::quiet_NaN(), -1e30f}) {
    pickup->triggerMoment = moment;
    auto* action = Pick(Item({100.0f, 0.0f, 100.5f}, 1));
    Tick();
    ASSERT_EQ(Character()->actionControl.GetCurrentAction(), action) << moment;
    // NaN compares false with everything, so it falls through both conditions into the last
    // branch. For 1e30 the product with the animation length is far beyond a 64-bit integer, which
    // is why the largest value is expected rather than a converted one.
    if (moment > 0.0f) {
      EXPECT_EQ(action->triggerTime, INT64_MAX);
    } else if (moment < 0.0f) {
      EXPECT_LT(action->triggerTime, action->startTime);
    } else {
      EXPECT_EQ(action->triggerTime, action->startTime);
    }
    // The pickup also has to survive running with such a trigger time. The reset afterwards clears
    // it away, so the next moment starts with no current action.
    for (int i = 0; i < 3; ++i) Tick();
    Character()->actionControl.Reset();
  }
}

TEST_F(PickupInAWorld, AnItemNoLongerLyingInTheWorldEndsThePickup) {
  FakeItem* item = Item({100.0f, 0.0f, 100.5f}, 1);
  auto* action = Pick(item);
  Tick();
  ASSERT_EQ(Character()->actionControl.GetCurrentAction(), action);
  item->state = 2;  // someone else carries it
  Tick();
  EXPECT_NE(Character()->actionControl.GetCurrentAction(), action);
  EXPECT_EQ(Character()->items.IndexOfItem(item), -1);
}

class HoldInAWorld : public actiontest::ActionWorld {
 protected:
  TCHoldAE* Hold(int64_t time) {
    // A hold ends when its character has no life left, so a character without a maximum gets 10
    // points first. Without them the hold would end for the wrong reason.
    if (Character()->lifeTracker.maximumLife == 0.0f) Character()->lifeTracker.maximumLife = Character()->lifeTracker.life = 10.0f;
    TERef made;
    made.Adopt(new TCHoldAE);
    auto* hold = made.As<TCHoldAE>();
    hold->holdTime = time;
    EXPECT_GE(Character()->actionControl.QueueAction(hold, 2, 0), 0);
    // This helper queues directly on the action control, so it stores the reference itself. The
    // tests still read the hold after it has ended.
    actions.push_back(made);
    return hold;
  }
};

TEST_F(HoldInAWorld, ANegativeHoldLastsUntilReleasedOrDeath) {
  auto* endless = Hold(-1);
  for (int i = 0; i < 90; ++i) Tick();  // 3 s
  EXPECT_EQ(Character()->actionControl.GetCurrentAction(), endless);
  Character()->StopHold();
  Tick();
  EXPECT_NE(Character()->actionControl.GetCurrentAction(), endless);

  auto* timed = Hold(500000);
  Tick();
  const int64_t start = timed->startTime;
  while (Character()->actionControl.GetCurrentAction() == timed) Tick();
  // Fifteen ticks make 499995, just short of the half second, so a sixteenth is needed. The upper
  // bound of two extra ticks leaves room for it and still catches a hold that runs on.
  EXPECT_GE(Character()->localTime, start + 500000);
  EXPECT_LT(Character()->localTime, start + 500000 + 2 * 33333);

  auto* dying = Hold(-1);
  Tick();
  ASSERT_EQ(Character()->actionControl.GetCurrentAction(), dying);
  Character()->lifeTracker.life = 0.0f;
  Tick();
  EXPECT_NE(Character()->actionControl.GetCurrentAction(), dying);
}

// A give whose planning is replaced by a counter: it records each plan and
// always finds a path.
class CountingGiveAE : public TCGiveAE {
 public:
  bool PlanToHandover(int64_t now) override {
    plans.push_back(now);
    // The replaced method has to leave a plan time behind as well, so that the spacing between
    // plans is measured from the latest one.
    lastPlanTime = now;
    return true;
  }
  std::vector<int64_t> plans;
};

// Sets up a giver and a second character as receiver, 10 m apart. The receiver is not made by the
// base fixture, so this class binds, adds and removes it itself.
class GiveInAWorld : public actiontest::ActionWorld {
 protected:
  void SetUp() override {
    ActionWorld::SetUp();
    TCMoveAR* carry = AddAction<TCMoveAR>(TCMoveAR::kClassId);
    carry->mode = 6;
    carry->weaponMask = 1;
    carry->animation.SetTargetByName("[SYSTEM]SWING\\1");
    give = AddAction<TCGiveAR>(TCGiveAR::kClassId);
    give->liftAnimation.GetAnimationResourceLink()->SetTargetByName("[SYSTEM]SWING\\1");
    give->handoverAnimation.GetAnimationResourceLink()->SetTargetByName("[SYSTEM]SWING\\1");
    give->handoverMoment = 0.5f;
    Character();
    receiverHeld.Adopt(new TCharacterE());
    receiver = receiverHeld.As<TCharacterE>();
    ASSERT_EQ(receiver->BindResource(kind()), 0);
    receiver->lifeTracker.Bind(&kind()->lifeValues);
    ASSERT_EQ(world.GetEntityManager().GetRoot().AddEntity(receiver), 0);
    MoveTo(receiver, {100.0f, 0.0f, 110.0f});
  }
  // The receiver leaves the world and is released before the base fixture takes that world down.
  void TearDown() override {
    world.GetEntityManager().GetRoot().RemoveEntity(receiver);
    receiverHeld.ReleaseRef();
    ActionWorld::TearDown();
  }
  void MoveTo(TCharacterE* who, TEVector3 at) { who->SetWorldTransform({at, {0.0f, 0.0f, 0.0f, 1.0f}}, true); }
  CountingGiveAE* Give(int32_t itemId) {
    TERef made;
    made.Adopt(new CountingGiveAE);
    auto* action = made.As<CountingGiveAE>();
    // The action is constructed directly to get the counting class, so nothing has linked it to
    // the resource yet.
    action->resource = give;
    TCGiveRequest request;
    SetMoveTargetEntity(receiver, &request.receiver);
    request.itemId = itemId;
    EXPECT_EQ(action->FillRequest(MakeActionRequest(kActionRequestGive, request)), 0);
    Queue(made, kQueueReplacesEqual);
    return action;
  }
  FakeItemServices services;
  TCGiveAR* give = nullptr;
  TERef receiverHeld;
  TCharacterE* receiver = nullptr;
};

TEST_F(GiveInAWorld, AWalkingReceiverIsReplannedAtMostEveryTenthOfASecond) {
  auto* action = Give(-1);
  Tick();
  ASSERT_EQ(Character()->actionControl.GetCurrentAction(), action);
  ASSERT_EQ(action->plans.size(), 1u) << "the start plans once";
  // Still: the handover point stays, nothing is planned again.
  for (int i = 0; i < 10; ++i) Tick();
  EXPECT_EQ(action->plans.size(), 1u);
  // Walking 0.05 m a tick: a plan at most every 0.1 s.
  for (int i = 0; i < 30; ++i) {
    MoveTo(receiver, {100.0f + 0.05f * static_cast<float>(i + 1), 0.0f, 110.0f});
    Tick();
  }
  ASSERT_GT(action->plans.size(), 3u);
  // Starts at the third plan, so that only gaps between re-plans are measured. Three ticks make
  // 99999, just under a tenth of a second, so a plan can follow on every fourth tick at the
  // earliest.
  for (size_t i = 2; i < action->plans.size(); ++i)
    EXPECT_GE(action->plans[i] - action->plans[i - 1], TCGiveAE::kReplanInterval);
  EXPECT_NEAR(action->liftTrack.As<TRETrackAM>()->GetWeightAt(Character()->GetMixer()->animationMixer.GetCurrentTime()),
              0.0f, 1e-6f)
      << "10 m away: no lift";
}

TEST_F(GiveInAWorld, TheItemPassesAtTheHandoverMomentAndAPlayersItemGoesToThePlayer) {
  for (bool toPlayer : {false, true}) {
    FakeItem* item = Place<FakeItem>({100.0f, 0.0f, 100.0f}, 0.2f);
    // This flag becomes the answer of giveToPlayer. When it is true, the item has been dealt with
    // and must not be put among the receiver's items too.
    item->handedToPlayer = toPlayer;
    Character()->items.AddItem(item);
    MoveTo(receiver, {100.0f, 0.0f, 101.0f});  // within "Give Distance"
    auto* action = Give(item->id);
    Tick();
    Tick();
    ASSERT_EQ(action->phase, TCGiveAE::kHandingOver);
    const int64_t handover = action->phaseStart;
    // The swing lasts one second, so a moment of 0.5 falls 500000 after the phase began. Stopping
    // the loop one tick early keeps each check inside it before the handover.
    while (Character()->localTime < handover + 500000 - 33333) {
      Tick();
      ASSERT_EQ(Character()->items.IndexOfItem(item), 0) << "before the moment";
    }
    RunOut(action);
    EXPECT_EQ(Character()->items.IndexOfItem(item), -1);
    // The receiver holds the item exactly when it did not go to the player. The giver loses it and
    // the give succeeds either way.
    EXPECT_EQ(receiver->items.IndexOfItem(item) >= 0, !toPlayer);
    EXPECT_TRUE(action->runningFlags & kActionSucceeded);
    receiver->items.ClearAll();
  }
  // A receiver that is gone ends the give without giving.
  auto* lost = Give(-1);
  TERef none;
  // The target is cleared while the give is still queued, so the action finds no receiver when it
  // first runs.
  lost->request.receiver.entity = none;
  RunOut(lost);
  EXPECT_FALSE(lost->runningFlags & kActionSucceeded);
}

TEST_F(GiveInAWorld, TheGiveStarterFindsTheResourceCopiesTheRequestAndQueuesAnOrdinaryAction) {
  TCGiveRequest request;
  SetMoveTargetEntity(receiver, &request.receiver);
  request.itemId = 42;
  request.replanTimeout = 7;
  // SetUp has added the give resource to the world, but the starter searches the character's
  // action sets. It returns -1 until InDefaultSet lists the give there.
  EXPECT_EQ(Character()->StartGive(nullptr, request), -1) << "no give in the character's sets";
  InDefaultSet(give);
  const int32_t number = Character()->StartGive(nullptr, request);
  ASSERT_GE(number, 0);
  ASSERT_EQ(Character()->actionControl.GetQueueCount(), 1);
  auto* queued = dynamic_cast<TCGiveAE*>(Character()->actionControl.GetQueuedAction(0));
  ASSERT_NE(queued, nullptr);
  EXPECT_EQ(queued->sequenceNumber, number);
  EXPECT_EQ(queued->resource, give);
  EXPECT_EQ(queued->priority, 1);
  EXPECT_EQ(queued->queueFlags, 0x09);
  EXPECT_EQ(queued->request.receiver.entity.Get(), receiver);
  EXPECT_EQ(queued->request.itemId, 42);
  EXPECT_EQ(queued->request.replanTimeout, 7);
}

}  // namespace
