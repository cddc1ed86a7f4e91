// Push, turn-wheel, transform and change-outfit: the resources' stored
// forms, the walk animation matched to the pushable's movement, the outfit
// change without a room, and the transform that happens even when stopped
// early, or not at all for a kind no resource carries.
#include <gtest/gtest.h>

#include <vector>

#include "game/Actions/Items/PushActions.h"
#include "game/Actions/Core/tests/ActionWorldFixture.h"
#include "game/Characters/Movement/CharacterStartersMore.h"
#include "game/Characters/Items/Mounting.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Resources/Appearance.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Machines/WorkObjects.h"
#include "game/Settings/System/ResourceManager.h"
#include "kz/Entity/KZResourceChangeRequest.h"
#include "render/Models/REAttachPoint.h"
#include "render/Models/REMixer.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/DebugCapture.h"

namespace {

using testsupport::ArchiveChunk;

// Checks the work actions a minion does with objects around it, from stored fields up to whole
// runs in a world. WorkInAWorld replaces the base fixture's character with a minion that can hold
// attach points, and places a pushable whose attach point the tests move by hand. The tests queue
// an action, tick, and read the outcome from the animation track's speed, the outfit key or the
// minion's resource. TransformInAWorld adds a second resource manager with a kind to change into,
// and small counting subclasses show how often a change, stop or end took place.
TEST(PushResources, StoredFieldsQueriesAndTheWheelSpeedRule) {
  TCPushAR push;
  EXPECT_EQ(push.significance, 1);
  ASSERT_TRUE(testsupport::ReadArchive(push, ArchiveChunk().Bytes()));
  EXPECT_TRUE(push.randomize);
  EXPECT_EQ(push.context, 1);
  // Randomize and context are stored as 0 here although an empty archive gives true and 1. The
  // checks below therefore show that a stored zero wins over the default for an absent field.
  const ArchiveChunk form = ArchiveChunk()
                                .Float(50, 2.0f)
                                .Int(51, 3)
                                .Int(52, 2)
                                .Byte(53, 1)
                                .Byte(54, 1)
                                .Byte(55, 0)
                                .Float(56, 0.5f)
                                .Int(57, 0);
  ASSERT_TRUE(testsupport::ReadArchive(push, form.Bytes()));
  EXPECT_EQ(push.speed, 2.0f);
  EXPECT_EQ(push.animationType, 3);
  EXPECT_EQ(push.handOrientation, 2);
  EXPECT_TRUE(push.inverseBackwards && push.fixedSpeed);
  EXPECT_FALSE(push.randomize);
  EXPECT_EQ(push.attachOffset, 0.5f);
  EXPECT_EQ(push.context, 0);
  const auto written = testsupport::ArchiveEntries(testsupport::WriteArchive(push));
  // Only the entries of the stored form are looked for in the written archive. Extra entries from
  // the writer are accepted.
  for (const auto& entry : testsupport::ArchiveEntries(form.Bytes())) {
    bool found = false;
    for (const auto& mine : written) found = found || mine == entry;
    EXPECT_TRUE(found) << "field " << entry.first;
  }
  const std::vector<uint8_t> bytes = form.Bytes();
  // Each cut length gets a fresh resource and its result is ignored; the reads only have to
  // return.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    TCPushAR truncated;
    testsupport::ReadArchive(truncated, bytes.data(), cut);
  }

  // Animation type, hand orientation and context.
  TCActionQuery query;
  InitActionQuery(&query);
  query.classId = TCPushAR::kClassId;
  // The mode is compared with the animation type and the direction with the hand orientation, 3
  // and 2 after the read above.
  query.mode = 3;
  query.direction = 2;
  EXPECT_TRUE(push.MatchesQuery(query));
  query.direction = 1;
  EXPECT_FALSE(push.MatchesQuery(query));
  query.direction = 2;
  push.context = 4;
  // The context is a plain number carried in a pointer field. It is only compared, so the made-up
  // address 5 is never followed.
  query.context = reinterpret_cast<TEObject*>(static_cast<intptr_t>(5));
  EXPECT_FALSE(push.MatchesQuery(query)) << "another context";
  query.context = nullptr;
  EXPECT_TRUE(push.MatchesQuery(query)) << "a query of context 0";

  TCTurnWheelActionR wheel;
  // The property setter turns zero and negative speeds into 0. The archive read after the loop
  // stores its positive value unchanged.
  for (float value : {-1.0f, 0.0f}) {
    ASSERT_TRUE(SetObjectProperty(&wheel, "Speed (m/period)", PropertyWordFromFloat(value)));
    EXPECT_EQ(wheel.speed, 0.0f);
  }
  ASSERT_TRUE(testsupport::ReadArchive(wheel, ArchiveChunk().Float(50, 0.75f).Float(51, 0.25f).Bytes()));
  EXPECT_EQ(wheel.speed, 0.75f);
  EXPECT_EQ(wheel.attachOffset, 0.25f);
}

TEST(PushSpeed, TheAnimationFollowsTheDistanceCarried) {
  struct Case {
    float distance;
    int64_t elapsed;
    float speed, factor;
  };
  // The factor is the speed of travel divided by the animation's own speed: 1 m in 500000 is 2
  // m/s, and at 2 m a period that gives 1. An animation speed of 0 or no elapsed time would divide
  // by zero, and both must give 0 instead.
  for (const Case c : {Case{0.0f, 33333, 1.0f, 0.0f}, Case{1.0f, 500000, 2.0f, 1.0f}, Case{1.0f, 500000, 0.0f, 0.0f},
                       Case{1.0f, 0, 1.0f, 0.0f}})
    EXPECT_FLOAT_EQ(MatchedAnimationSpeed(c.distance, c.elapsed, c.speed), c.factor)
        << c.distance << " m in " << c.elapsed << " at " << c.speed;
}

// A pushable with one attach point the test moves.
class Pushable : public TPushableOE {
 public:
  // The local reference ends with the constructor, and from then on the attach point is reached
  // through the tracker's list, where Point() finds it as entry 0.
  Pushable() {
    TERef point;
    point.Adopt(new TAttachPoint);
    point.As<TAttachPoint>()->direction = {0.0f, 0.0f, 1.0f};
    tracker.points.Add(point.Get());
  }
  TEObject* GetAttachTrackerParent() override { return &tracker; }
  TAttachPoint* Point() { return tracker.points.GetPoint(0); }
  TAttachTrackerParentE tracker;
};

// A minion with a child tracker, so that it can hold attach points.
class AttachableMinion : public TMinionE {
 public:
  TEObject* GetAttachTrackerChild() override { return &child; }
  // Counts each call before passing it on, including calls a test makes itself and calls that
  // fail. A test that wants an exact count has to clear the counter first.
  HRESULT ChangeResource(const TKZResourceChangeRequest* request, TKZWorld* world,
                         TKZEntityResource* newResource) override {
    ++changes;
    return TMinionE::ChangeResource(request, world, newResource);
  }
  TAttachTrackerChildE child;
  int32_t changes = 0;
};

const TKZResourceChangeRequest& MountlessRequest() {
  // The request is static, so its address stays valid for the callers that pass it on as a
  // pointer.
  static TKZResourceChangeRequest request;
  request.name = "Test";
  return request;
}

class WorkInAWorld : public actiontest::ActionWorld {
 protected:
  void SetUp() override {
    ActionWorld::SetUp();
    push = AddAction<TCPushAR>(TCPushAR::kClassId);
    push->animation.GetAnimationResourceLink()->SetTargetByName("[SYSTEM]SWING\\1");
    outfit = AddAction<TCChangeOutfitAR>(TCChangeOutfitAR::kClassId);
    outfit->animation.GetAnimationResourceLink()->SetTargetByName("[SYSTEM]SWING\\1");
    transform = AddAction<TCTransformAR>(TCTransformAR::kClassId);
    ASSERT_EQ(resources.RegisterResource(kind(), "[SYSTEM]HERO\\3", 3), S_OK);
    ASSERT_EQ(kind()->ResolveLinks(), 0);
    // The minion goes into the base fixture's own character reference, so helpers such as Queue
    // and RunOut act on it without further setup.
    characterHeld.Adopt(new AttachableMinion());
    minion = characterHeld.As<AttachableMinion>();
    ASSERT_EQ(minion->BindResource(kind()), 0);
    minion->lifeTracker.Bind(&kind()->lifeValues);
    ASSERT_EQ(world.GetEntityManager().GetRoot().AddEntity(minion), 0);
    minion->SetWorldTransform({{100.0f, 0.0f, 100.0f}, {0.0f, 0.0f, 0.0f, 1.0f}}, true);
    Tick();
    // The minion stands at z 100, the attach point at 101 and the pushable at 102. A minion found
    // at 101 later can only have been put there by the push.
    pushable = Place<Pushable>({100.0f, 0.0f, 102.0f}, 1.0f);
    pushable->Point()->position = {100.0f, 0.0f, 101.0f};
    // The number 7 identifies this attachment. Push() sends the same value in its request, and
    // removing request 7 is what makes a push let go.
    minion->child.AddRequest(pushable, 7, 0);
  }
  TCPushAE* Push() {
    TERef made;
    push->CreateAction(made);
    TCTargetValueRequest record;
    record.target.entity = pushable;
    record.value = 7;
    EXPECT_EQ(made.As<TActionEntity>()->FillRequest(MakeActionRequest(kActionRequestTargetValue, record)), 0);
    return static_cast<TCPushAE*>(Queue(made, kQueueReplacesEqual));
  }
  float ActionTrackSpeed() { return minion->GetMixer()->GetTrack(3)->GetSpeed(); }
  TCPushAR* push = nullptr;
  TCChangeOutfitAR* outfit = nullptr;
  TCTransformAR* transform = nullptr;
  AttachableMinion* minion = nullptr;
  Pushable* pushable = nullptr;
};

TEST_F(WorkInAWorld, APushHoldsTheMinionAtTheAttachPointAndMatchesTheWalkToThePushable) {
  auto* action = Push();
  Tick();
  ASSERT_EQ(minion->actionControl.GetCurrentAction(), action);
  Tick();
  Tick();
  // The test never moves the minion from z 100 itself, so this position comes from the action
  // holding it at the point.
  EXPECT_FLOAT_EQ(minion->GetWorldTransform().position.z, 101.0f) << "at the attach point";
  EXPECT_FLOAT_EQ(ActionTrackSpeed(), 0.0f) << "a still pushable";
  // Carried 0.1 m a tick (3 m/s) at 1 m a period: three times the speed.
  for (int i = 1; i <= 3; ++i) {
    // The point moves 0.1 m in 33333, about 3 m/s. The speed is measured between ticks, so the
    // point must move before each Tick.
    pushable->Point()->position.z = 101.0f + 0.1f * static_cast<float>(i);
    Tick();
  }
  EXPECT_NEAR(ActionTrackSpeed(), 3.0f, 0.01f);
  // The point still moves in this step, so the frozen track comes from the zero speed and not from
  // a pushable at rest.
  push->speed = 0.0f;
  pushable->Point()->position.z += 0.1f;
  Tick();
  EXPECT_FLOAT_EQ(ActionTrackSpeed(), 0.0f) << "no distance a period: frozen";
  push->speed = 1.0f;
  push->fixedSpeed = true;
  Tick();
  EXPECT_FLOAT_EQ(ActionTrackSpeed(), 1.0f) << "fixed, though still";
  pushable->reachedEnd = 1;
  Tick();
  EXPECT_NE(minion->actionControl.GetCurrentAction(), action);
  EXPECT_TRUE(action->runningFlags & kActionSucceeded);

  // Without the minion's attachment record the push lets go, without success.
  pushable->reachedEnd = 0;
  auto* loose = Push();
  Tick();
  ASSERT_EQ(minion->actionControl.GetCurrentAction(), loose);
  minion->child.RemoveRequest(7);
  Tick();
  EXPECT_NE(minion->actionControl.GetCurrentAction(), loose);
  EXPECT_FALSE(loose->runningFlags & kActionSucceeded);
}

TEST_F(WorkInAWorld, AnOutfitChangeWithoutARoomRemovesTheOutfitAfterTheDuration) {
  for (const int32_t key : {5, 3}) {  // the kind's outfits
    TERef look;
    look.Adopt(new TCAppearance);
    // The ids are 55 and 53 while the outfit types are 5 and 3, so a lookup that mixed up the two
    // fields would not find the outfit.
    look.As<TCAppearance>()->id = 50 + key;
    look.As<TCAppearance>()->outfitType = key;
    kind()->appearances.list.Add(look.Get());
  }
  ASSERT_EQ(minion->SetOutfit(5), 0);
  TERef made;
  outfit->CreateAction(made);
  auto* action = static_cast<TCChangeOutfitAE*>(Queue(made, kQueueReplacesEqual));
  Tick();
  ASSERT_EQ(minion->actionControl.GetCurrentAction(), action);
  const int64_t start = action->startTime;
  while (minion->actionControl.GetCurrentAction() == action) {
    // The outfit is checked only up to one tick before the full second, because the change may
    // happen in the last tick. After the loop the key must be 0, which means no outfit.
    if (minion->localTime < start + 1000000 - 33333) {
      EXPECT_EQ(minion->outfitKey, 5);
    }
    Tick();
  }
  EXPECT_EQ(minion->outfitKey, 0);
  EXPECT_GE(minion->localTime, start + 1000000);
  EXPECT_TRUE(action->runningFlags & kActionSucceeded);

  // In a changing room: its outfit, the room remembered, the occupant count
  // back where it was.
  TMinionChangingRoomOE* room = Place<TMinionChangingRoomOE>({100.0f, 0.0f, 100.0f}, 1.0f);
  // The room's outfit type decides what the minion wears, so the key becomes 3 without being named
  // in the request.
  room->outfitType = 3;
  TERef inRoom;
  outfit->CreateAction(inRoom);
  TCTargetValueRequest record;
  record.target.entity = room;
  inRoom.As<TActionEntity>()->FillRequest(MakeActionRequest(kActionRequestTargetValue, record));
  auto* dressed = Queue(inRoom, kQueueReplacesEqual);
  Tick();
  // The count is raised while the minion is changing and has to be lowered again when the action
  // ends, so both values are checked.
  EXPECT_EQ(room->occupantCount, 1);
  RunOut(dressed);
  EXPECT_EQ(minion->outfitKey, 3);
  EXPECT_EQ(minion->outfitRoom.Get(), room);
  EXPECT_EQ(room->occupantCount, 0);

  // The minion's own start: the kind's change-outfit action with the key.
  ASSERT_GE(minion->StartChangeOutfitAction(TCLocation{}, 5), 0);
  Tick();
  auto* byKey = minion->actionControl.GetCurrentAction();
  ASSERT_NE(byKey, nullptr);
  EXPECT_TRUE(byKey->IsKindOf(TCChangeOutfitAE::kClassId));
  RunOut(byKey);
  EXPECT_EQ(minion->outfitKey, 5);
  EXPECT_FALSE(minion->outfitRoom) << "no room this time";
}

// The game's resource manager beside the world's, holding a green minion
// kind, which a transform looks up by its second name; the minion's own
// kind lives in it too, so the transform finds the manager.
class TransformInAWorld : public WorkInAWorld {
 protected:
  void SetUp() override {
    WorkInAWorld::SetUp();
    gameLibrary.Adopt(new TELibrary);
    // The library is attached to the manager first, so that the green kind and the minion's own
    // kind can reach this manager through it.
    ASSERT_EQ(gameLibrary.As<TELibrary>()->AttachToManager(&gameResources), S_OK);
    green.Adopt(new TCharacterR);
    green.As<TCharacterR>()->SetSecondName("Green Minion");
    green.As<TCharacterR>()->SetLibrary(gameLibrary.As<TELibrary>());
    ASSERT_EQ(gameResources.RegisterResource(green.As<TCharacterR>(), "[SYSTEM]GREEN\\4", 4), S_OK);
    ASSERT_EQ(green.As<TCharacterR>()->ResolveLinks(), 0);
    kind()->SetLibrary(gameLibrary.As<TELibrary>());
  }
  void TearDown() override {
    // The base goes first because the minion may still be using the green kind after a transform.
    // Then the kind gives up its links and library, and the library leaves the manager last.
    WorkInAWorld::TearDown();
    green.As<TCharacterR>()->ReleaseLinks();
    green.As<TCharacterR>()->SetLibrary(nullptr);
    green.ReleaseRef();
    gameLibrary.As<TELibrary>()->DetachFromManager();
  }
  TResourceManager gameResources;
  TERef gameLibrary, green;
};

// The real transform, counting what the action control does with it.
class CountedTransformAE : public TCTransformAE {
 public:
  // Both overrides count and then run the real method, so the transform behaves as usual while a
  // repeated or skipped call shows up.
  void Stop(const int64_t* now) override {
    ++stops;
    TCTransformAE::Stop(now);
  }
  void End() override {
    ++ends;
    TCTransformAE::End();
  }
  int32_t stops = 0;
  int32_t ends = 0;
};

struct TransformEvents {
  int32_t sequence = -1;
  int32_t count = 0;
};

TEST_F(TransformInAWorld, ATransformChangesTheMinionOnceWhetherItCompletesOrIsStoppedEarly) {
  TMinionConverterOE* converter = Place<TMinionConverterOE>({100.0f, 0.0f, 100.0f}, 1.0f);
  for (const bool interrupted : {false, true}) {
    SCOPED_TRACE(interrupted ? "stopped early" : "complete");
    // The first pass leaves the minion green, so each pass puts it back to its own kind. That call
    // is counted as well, which is why the counter is cleared right after it.
    ASSERT_EQ(minion->ChangeResource(&MountlessRequest(), &world, kind()), 0);
    minion->changes = 0;
    converter->occupants = 1;
    TERef made;
    made.Adopt(new CountedTransformAE);
    auto* action = made.As<CountedTransformAE>();
    action->resource = transform;
    // Five ticks take about 0.17 s. With a duration of 5 s the transform is certainly still
    // running when it is interrupted, while 0.2 s lets the other one finish by itself in RunOut.
    action->SetConversion(converter, 4, interrupted ? 5.0f : 0.2f);
    Queue(made, kQueueReplacesEqual);
    TransformEvents events;
    // The sequence number is read after Queue, when the action has one. The callback uses it to
    // ignore events of other actions, such as the interrupting one.
    events.sequence = action->sequenceNumber;
    auto count = [](void* context, TCharacterE*, const TCActionEvent& event) {
      auto* seen = static_cast<TransformEvents*>(context);
      if (event.sequenceNumber == seen->sequence) ++seen->count;
    };
    minion->AddActionCallback(count, &events);
    for (int i = 0; i < 5; ++i) Tick();
    if (interrupted) {
      ASSERT_EQ(minion->actionControl.GetCurrentAction(), action);
      EXPECT_EQ(minion->changes, 0);
      TERef next;
      next.Adopt(new TCInterruptAE);
      Queue(next, kQueueReplacesEqual);
    }
    RunOut(action);
    // The callback holds a pointer to the local events, so it must be removed before this pass
    // ends.
    minion->RemoveActionCallback(count, &events);
    EXPECT_EQ(minion->GetCharacterResource(), green.Get());
    // An interrupted transform reaches the same kind as a complete one, and the count of 1 shows
    // that stopping and ending do not both apply the change.
    EXPECT_EQ(minion->changes, 1);
    EXPECT_TRUE(action->done);
    EXPECT_EQ(action->stops, 1);
    EXPECT_EQ(action->ends, 1);
    // The resource change resets the action control: a completed transform
    // ends there without an event; a stopped one gets the event its stop owes.
    EXPECT_EQ(events.count, interrupted ? 1 : 0);
    EXPECT_EQ(converter->occupants, interrupted ? 1 : 0) << "only a complete conversion tells the converter";
  }
}

TEST_F(WorkInAWorld, AKindNoResourceCarriesKeepsTheMinionAndEndsWithoutSuccess) {
  // This fixture has no green kind and no second manager. Each number goes through the whole
  // action with no converter, and the log is new for each pass, so every kind has to write its own
  // message.
  for (int32_t kind3 : {3, 0, 16, 2}) {
    testsupport::DebugCapture log;
    TERef made;
    transform->CreateAction(made);
    auto* action = made.As<TCTransformAE>();
    action->SetConversion(nullptr, kind3, 0.1f);
    Queue(made, kQueueReplacesEqual);
    RunOut(action);
    EXPECT_EQ(minion->GetCharacterResource(), kind()) << "kind " << kind3;
    EXPECT_FALSE(action->runningFlags & kActionSucceeded) << "kind " << kind3;
    // The action counts as done although nothing changed, so the attempt is used up; the missing
    // success flag is what tells it from a real change.
    EXPECT_TRUE(action->done);
    EXPECT_TRUE(log.Contains(2, "the minion stays as it is")) << "kind " << kind3;
  }
}

}  // namespace
