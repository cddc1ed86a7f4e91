// Death, hit, trigger, absorb and teleport-out actions: their resources'
// stored forms and the actions run by a character's action control.
#include <gtest/gtest.h>

#include <vector>

#include "game/Actions/Strikes/OneShotActions.h"
#include "game/Actions/Core/tests/ActionWorldFixture.h"
#include "game/Actions/Items/tests/ItemFakes.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Entity/Core/LocalEntity.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

namespace {

using testsupport::ArchiveChunk;

// As with other resources, the constructor's values and the read defaults are separate: a new
// trigger has moment 0.5, but one read from an archive without field 50 has 0.
TEST(OneShotResources, StoredFieldsAndTheirReadDefaults) {
  TCDeadAR fresh;
  EXPECT_EQ(fresh.significance, 3);
  TCDeadAR dead;
  ASSERT_TRUE(testsupport::ReadArchive(dead, ArchiveChunk().Bytes()));
  EXPECT_EQ(dead.deathType, 1);
  EXPECT_FALSE(dead.dropInventory || dead.motionBone);
  const ArchiveChunk deadForm = ArchiveChunk().Int(30, 4).Byte(31, 1).Byte(32, 1);
  // The same object is read a second time, which shows that a read replaces what the earlier one
  // left.
  ASSERT_TRUE(testsupport::ReadArchive(dead, deadForm.Bytes()));
  EXPECT_EQ(dead.deathType, 4);
  EXPECT_TRUE(dead.dropInventory && dead.motionBone);
  TCActionQuery query;
  InitActionQuery(&query);
  query.classId = TCDeadAR::kClassId;
  // The option is compared with the death type. With type 4 stored, option 4 matches and option 1
  // does not, while a newly constructed death matches option 1.
  query.option = 4;
  EXPECT_TRUE(dead.MatchesQuery(query));
  query.option = 1;
  EXPECT_FALSE(dead.MatchesQuery(query));
  EXPECT_TRUE(TCDeadAR().MatchesQuery(query)) << "a default query finds a default death";

  TCTriggerActionR trigger;
  EXPECT_EQ(trigger.triggerMoment, 0.5f) << "new";
  ASSERT_TRUE(testsupport::ReadArchive(trigger, ArchiveChunk().Bytes()));
  EXPECT_EQ(trigger.triggerMoment, 0.0f) << "absent";
  const ArchiveChunk triggerForm = ArchiveChunk().Float(50, 1.5f).Int(51, 3);
  ASSERT_TRUE(testsupport::ReadArchive(trigger, triggerForm.Bytes()));
  EXPECT_EQ(trigger.triggerMoment, 1.5f);
  EXPECT_EQ(trigger.triggerType, 3);

  // The writers file the same bytes.
  for (auto [object, form] : {std::pair<TEObject*, const ArchiveChunk*>{&dead, &deadForm}, {&trigger, &triggerForm}}) {
    const auto written = testsupport::ArchiveEntries(testsupport::WriteArchive(*object));
    for (const auto& entry : testsupport::ArchiveEntries(form->Bytes())) {
      bool found = false;
      for (const auto& mine : written) found = found || mine == entry;
      EXPECT_TRUE(found) << object->GetClassName() << " field " << entry.first;
    }
  }
  // Cut short, nothing breaks.
  const std::vector<uint8_t> bytes = deadForm.Bytes();
  // Runs through each length from 0 to one byte short of the whole. The result of the read is
  // ignored, as a short archive may be refused or partly read; what counts is that the loop gets
  // through.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    TCDeadAR cutDead;
    testsupport::ReadArchive(cutDead, bytes.data(), cut);
  }
  TERef none;
  // The reference is filled beforehand, so the hit resource has to empty it. A method that merely
  // did nothing would leave the old action in place and fail the check.
  none.Adopt(new TCDeadAE);
  TCHitAR hit;
  hit.CreateActionEntity(none);
  EXPECT_FALSE(none) << "a hit resource makes no running action";
}

// An entity that counts activations and hands out units while it answers.
class Source : public TLocalEntity {
 public:
  // Only the number of calls is recorded, which is enough to tell one activation from several.
  int32_t ActivateBy(TKZEntity*) override {
    ++activations;
    return 0;
  }
  int32_t GiveTo(TKZEntity*, float amount, float* given) override {
    ++gifts;
    *given = amount;
    return 0;
  }
  // Returns 0 while answering and -1 afterwards. Clearing the flag is how a test makes an absorb
  // lose its target in the middle of a run.
  int32_t QueryComponentInteraction(const TInteractionQuery*, InteractionMatch*) override {
    return answering ? 0 : -1;
  }
  int32_t activations = 0;
  int32_t gifts = 0;
  bool answering = true;
};

// The hook below is a lambda without captures, so the flag it reads has to live outside the test
// body.
bool& WorldBlocked() {
  static bool blocked = false;
  return blocked;
}

class OneShotsInAWorld : public actiontest::ActionWorld {
 protected:
  void SetUp() override {
    ActionWorld::SetUp();
    trigger = AddAction<TCTriggerActionR>(TCTriggerAR::kClassId);
    trigger->animation.GetAnimationResourceLink()->SetTargetByName("[SYSTEM]SWING\\1");
    absorb = AddAction<TCAbsorbAR>(TCAbsorbAR::kClassId);
    absorb->animation.GetAnimationResourceLink()->SetTargetByName("[SYSTEM]SWING\\1");
    teleport = AddAction<TCTeleportOutAR>(TCTeleportOutAR::kClassId);
    Character();
    source = Place<Source>({100.0f, 0.0f, 100.5f}, 0.5f);
  }
  template <class T>
  T* Make(TCActionR* resource) {
    // The resource is set before queueing. Callers may still set the target or duration on the
    // returned action, as long as they do so before the next Tick starts it.
    TERef made;
    made.Adopt(new T);
    auto* action = made.As<T>();
    action->resource = resource;
    Queue(made, kQueueReplacesEqual);
    return action;
  }
  TCTriggerActionR* trigger = nullptr;
  TCAbsorbAR* absorb = nullptr;
  TCTeleportOutAR* teleport = nullptr;
  Source* source = nullptr;
};

// With a moment of 0.5 on a one-second animation the trigger is due at 0.5 s. Blocking the world
// past that time shows that a due trigger is held back and not dropped.
TEST_F(OneShotsInAWorld, TriggersFireOnceAfterABlockAndNeverAboveOne) {
  trigger->triggerMoment = 0.5f;
  WorldBlocked() = true;
  TCTriggerAE::SetWorldBlockTest([](TKZWorld* w) { return w != nullptr && WorldBlocked(); });
  auto* action = Make<TCTriggerAE>(trigger);
  action->target = source;
  Tick();
  ASSERT_EQ(Character()->actionControl.GetCurrentAction(), action);
  for (int i = 0; i < 20; ++i) Tick();  // 0.66 s: past the moment, blocked
  EXPECT_EQ(source->activations, 0);
  WorldBlocked() = false;
  Tick();
  // The hook is static and shared by all trigger actions, so it is taken out once the blocked
  // phase has been tested.
  TCTriggerAE::SetWorldBlockTest(nullptr);
  EXPECT_EQ(source->activations, 1) << "the first update after the block";
  // Running the action to its end shows that the trigger does not fire again on the updates that
  // follow.
  RunOut(action);
  EXPECT_EQ(source->activations, 1);
  EXPECT_TRUE(action->runningFlags & kActionSucceeded);

  // A moment of 1.5 lies beyond the end of the animation, so this action finishes without firing
  // and is not marked as succeeded. The count stays at the 1 from the first action.
  trigger->triggerMoment = 1.5f;
  auto* never = Make<TCTriggerAE>(trigger);
  never->target = source;
  RunOut(never);
  EXPECT_EQ(source->activations, 1);
  EXPECT_FALSE(never->fired);
  EXPECT_FALSE(never->runningFlags & kActionSucceeded);
}

TEST_F(OneShotsInAWorld, AbsorbTicksOnceASecondAndEndsWhenTheTargetStopsAnswering) {
  kind()->touchRange = 1.0f;
  auto* action = Make<TCAbsorbAE>(absorb);
  // Open-ended, so only the target's silence can end the action during this test.
  action->duration = -1;
  ASSERT_EQ(action->SetTarget(source), 0);
  // Gifts fall due at 1 s and 2 s, so 2.3 s gives two, and the third is still 0.7 s away.
  for (int i = 0; i < 70; ++i) Tick();  // 2.3 s
  ASSERT_EQ(Character()->actionControl.GetCurrentAction(), action);
  EXPECT_EQ(source->gifts, 2);
  // One update later the action is already over, which shows that the target is asked on every
  // update and not just when a gift is due.
  source->answering = false;
  Tick();
  EXPECT_NE(Character()->actionControl.GetCurrentAction(), action) << "between ticks";
  EXPECT_EQ(source->gifts, 2);

  // Out of touch range + 1 m: the start fails.
  Source* far = Place<Source>({100.0f, 0.0f, 103.0f}, 0.5f);
  auto* refused = Make<TCAbsorbAE>(absorb);
  refused->SetTarget(far);
  RunOut(refused);
  EXPECT_EQ(far->gifts, 0);
  EXPECT_FALSE(refused->runningFlags & kActionStarted);
}

// Filled by a hook lambda that captures nothing. The list outlives a single test, so the test
// clears it before use.
std::vector<TKZEntity*>& Dropped() {
  static std::vector<TKZEntity*> dropped;
  return dropped;
}
int32_t& SpeechStops() {
  static int32_t stops = 0;
  return stops;
}

// A death with "Drop Inventory": the body lies dead, the items go into the
// world last first, the speech hook runs once, and what hung on the
// character is let go. Without the flag the items stay carried.
TEST_F(OneShotsInAWorld, ADeathLaysTheBodyDownAndDropsTheInventoryLastFirst) {
  auto* dead = AddAction<TCDeadAR>(TCDeadAR::kClassId);
  dead->animation.GetAnimationResourceLink()->SetTargetByName("[SYSTEM]SWING\\1");
  dead->ResolveLinks(kind(), &resources);
  itemfakes::FakeItemServices services;
  // Copies the current table and replaces a single entry, so the other item operations keep
  // working as they were set.
  TCarriedItemOperations carried = GetCarriedItemOperations();
  carried.placeLoose = [](TKZEntity* item) { Dropped().push_back(item); };
  SetCarriedItemOperations(carried);
  Dropped().clear();
  SpeechStops() = 0;
  TCDeadAE::SetSpeechStop([](TCharacterE*) { ++SpeechStops(); });

  // The same character dies twice. Its posture is put back to 0 before each death, otherwise the
  // posture check of the second pass would be met by the first.
  for (bool drop : {true, false}) {
    SCOPED_TRACE(drop ? "dropping" : "keeping");
    dead->dropInventory = drop;
    Character()->posture = 0;
    // These references keep the items alive after they leave the inventory, so their addresses can
    // be compared with the dropped list.
    std::vector<TERef> gear;
    for (int i = 0; i < 3; ++i) {
      gear.emplace_back();
      gear.back().Adopt(new itemfakes::FakeItem);
      ASSERT_GE(Character()->items.AddItem(gear.back().As<TKZEntity>()), 0);
    }
    auto* action = Make<TCDeadAE>(dead);
    Tick();
    ASSERT_TRUE(action->runningFlags & kActionStarted);
    EXPECT_EQ(Character()->posture, TCDeadAE::kPostureDead);
    if (drop) {
      // Items were added as 0, 1, 2 and are expected as 2, 1, 0.
      EXPECT_EQ(Dropped(), (std::vector<TKZEntity*>{gear[2].As<TKZEntity>(), gear[1].As<TKZEntity>(),
                                                    gear[0].As<TKZEntity>()}));
      EXPECT_EQ(Character()->items.GetEntityCount(), 0);
    } else {
      EXPECT_EQ(Character()->items.GetEntityCount(), 3);
      // Empties the inventory by hand, since this death left the three items carried.
      Character()->items.ClearAll();
    }
    RunOut(action);
    Dropped().clear();
  }
  TCDeadAE::SetSpeechStop(nullptr);
  // The count covers both passes, so the speech hook runs whether or not the inventory is dropped.
  EXPECT_EQ(SpeechStops(), 2) << "once for each death";
}

std::vector<TCharacterE*>& Stored() {
  static std::vector<TCharacterE*> stored;
  return stored;
}

// Counts its ends; the events of its sequence number are counted by the
// character's callback, with whether the character was still in a world.
class CountedTeleportAE : public TCTeleportOutAE {
 public:
  // Counts first and then hands over to the base class, so the ending itself runs unchanged.
  void End() override {
    ++ends;
    TCTeleportOutAE::End();
  }
  int32_t ends = 0;
};

// The context handed to the action callback. It lives on the test's stack and is reached through a
// raw pointer, so it has to exist for as long as events can arrive.
struct TeleportEvents {
  int32_t sequence = -1;
  int32_t count = 0;
  int32_t outOfTheWorld = 0;
};

// The teleport normally passes through several states over its updates. Interrupting it at state 0
// makes its stop do the remaining work, storing the minion and removing it from the world, and
// leaves it at state 2.
TEST_F(OneShotsInAWorld, ATeleportInterruptedBeforeItsSecondUpdateStillStoresTheMinion) {
  Stored().clear();
  TCTeleportOutAE::SetMinionStore([](TCharacterE* minion) { Stored().push_back(minion); });
  auto* action = Make<CountedTeleportAE>(teleport);
  TeleportEvents events;
  // Taken before the first Tick, so that no event of this action can pass before the callback
  // knows its number.
  events.sequence = action->sequenceNumber;
  Character()->AddActionCallback(
      [](void* context, TCharacterE* character, const TCActionEvent& event) {
        auto* seen = static_cast<TeleportEvents*>(context);
        // The character reports events of other actions too, including the interrupt, so they are
        // sorted out by number.
        if (event.sequenceNumber != seen->sequence) return;
        ++seen->count;
        // A null manager means the character has already left the world. The event is expected
        // earlier than that, so this count must stay 0.
        if (!character->manager) ++seen->outOfTheWorld;
      },
      &events);
  Tick();
  ASSERT_EQ(Character()->actionControl.GetCurrentAction(), action);
  EXPECT_EQ(action->state, 0);
  TERef next;
  next.Adopt(new TCInterruptAE);
  // Replacing an equal makes the interrupt take over in the next Tick, before the teleport gets a
  // second update.
  Queue(next, kQueueReplacesEqual);
  Tick();
  TCTeleportOutAE::SetMinionStore(nullptr);
  EXPECT_EQ(action->state, 2);
  EXPECT_EQ(Stored(), std::vector<TCharacterE*>{Character()});
  EXPECT_EQ(Character()->manager, nullptr) << "out of the world";
  // The removal resets the action control from inside the teleport's Stop:
  // the action still ends once, with one event, before the minion leaves.
  EXPECT_EQ(action->ends, 1);
  EXPECT_EQ(events.count, 1);
  EXPECT_EQ(events.outOfTheWorld, 0);
  EXPECT_EQ(Character()->actionControl.GetCurrentAction(), nullptr);
}

}  // namespace
