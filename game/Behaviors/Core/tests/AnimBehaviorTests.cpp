// The animation behaviours on a character in a world whose script manager
// records the events raised and the trigger scripts run: the drawn play
// time, once, until interrupted, the boosted priorities, events 25 and 26,
// and the trigger moment on the character's animation track.
#include <gtest/gtest.h>

#include <vector>

#include "base/Math/ERandom.h"
#include "base/Object/EProperty.h"
#include "game/Behaviors/Core/AnimBehavior.h"
#include "game/Behaviors/Catalogue/BehaviorClasses.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterMixer.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "kz/World/tests/WorldTestDoubles.h"
#include "render/Models/REMixer.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

namespace animtest {

// The character events raised (through the resource's event script) and the
// script lists run.
class EventRecorder : public worldtest::RecordingScriptManager {
 public:
  // Both overrides note the call and then hand it to the recording base, whose result they return,
  // so recording changes nothing in what a behaviour gets back.
  int32_t ExecuteScript(TKZEntity* entity, TKZScriptData* script, uint8_t* result, TKZEntity* other,
                        const TKZScriptOrigin* origin) override {
    // A negative number is left out, so the list holds event numbers only and can be compared
    // whole, as with {25, 26}.
    if (GetEvent() >= 0) events.push_back(GetEvent());
    return RecordingScriptManager::ExecuteScript(entity, script, result, other, origin);
  }
  int32_t ExecuteScriptList(TKZResourceScriptTrigger* trigger, TKZEntity* entity, TKZEntity* other, uint8_t* result,
                            const TKZScriptOrigin* origin) override {
    // The trigger is kept by address, which lets a test tell that the list run was its own
    // resource's.
    lists.push_back(trigger);
    return RecordingScriptManager::ExecuteScriptList(trigger, entity, other, result, origin);
  }
  std::vector<int32_t> events;
  std::vector<TKZResourceScriptTrigger*> lists;
};

// Gives the world an EventRecorder as its script manager. The fixture's Scripts() casts to that
// type unchecked, so the two must change together.
class EventWorld : public worldtest::TestWorld {
 public:
  HRESULT CreateScriptManager(TERef& out) override {
    TECreateObject<EventRecorder>(out);
    return S_OK;
  }
};

// Puts one active character with a bound resource on a registered map of an event-recording world.
// Behaviours are made by hand through Make and driven directly, without the character's behaviour
// manager choosing them.
class AnimBehaviors : public ::testing::Test {
 protected:
  void SetUp() override {
    worldtest::RegisterWorldTestClasses();
    RegisterCharacterClasses();
    RegisterBehaviorClassTable(nullptr);
    if (GetRandomSlotIndex() < 0) AllocRandomSlot();  // seeds count
    map.Create(64, 64);
    map.GetTerrainData().Fill(0, 0);
    TKZWorldAttachRecord record;
    record.map = &map;
    ASSERT_EQ(0, world.AttachMap(record));
    map.SetMapWorld(&world);
    ASSERT_EQ(0, map.Register(nullptr, nullptr, 1));
    ASSERT_EQ(0, map.Activate());
    // The event script needs a body for raised events to reach the recorder; 11 is the length of
    // the text without its terminator.
    ASSERT_TRUE(kind.globalOnEventScript.SetChunk("return true", 11));
    characterHeld.Adopt(new TCharacterE);
    character = characterHeld.As<TCharacterE>();
    ASSERT_EQ(character->BindResource(&kind), 0);
    character->lifeTracker.Bind(&kind.lifeValues);
    ASSERT_EQ(world.GetEntityManager().GetRoot().AddEntity(character), 0);
    character->flags |= TKZEntity::kFlagActive;
  }
  void TearDown() override {
    // The behaviours go first, while the character that Reset gave them still exists; the fixture
    // drops its own reference to the character last.
    for (TERef& b : behaviors) b = nullptr;
    character->GetMixer()->tracks[TAnimationTriggerB::kActionTrackSlot] = nullptr;
    map.Deactivate();
    characterHeld.ReleaseRef();
  }
  EventRecorder& Scripts() { return *static_cast<EventRecorder*>(world.GetScriptManager()); }
  // Makes a behaviour through its resource's own factory and binds it to the fixture's character.
  // B must be the class that the resource creates.
  template <class B>
  B* Make(TAnimBehaviorR* own) {
    // The vector may move its references as it grows, but the behaviours themselves stay where
    // they are, so pointers returned earlier remain good.
    behaviors.emplace_back();
    own->CreateBehavior(behaviors.back());
    auto* made = behaviors.back().As<B>();
    // The resource is set before Reset, and stays a pointer to the test's local object, so later
    // changes to that object are seen by the behaviour.
    made->resource = own;
    made->Reset(character);
    return made;
  }
  static TCBehaviorEvent Ended(int32_t kind, int32_t id) {
    TCBehaviorEvent event;
    event.kind = kind;
    event.actionId = id;
    return event;
  }

  EventWorld world;
  TKZMap map;
  TCharacterR kind;
  TERef characterHeld;
  TCharacterE* character = nullptr;
  std::vector<TERef> behaviors;
};

TEST_F(AnimBehaviors, ThePlayTimeIsDrawnOnceUntilInterruptedOrWithinItsSpread) {
  TAnimBehaviorR own;
  struct Case {
    float time, spread;
    int64_t low, high;
  };
  // Times are seconds, draws microseconds: 2.0 with spread 0.5 gives 1500000 to 2499999, the upper
  // end excluded. Negative and zero times come back as -1 and 0 with the spread ignored. For other
  // times the result is held to at least 1, so 0.1 with spread 5.0 cannot turn into the special 0
  // or -1.
  const Case cases[] = {{-1.0f, 0.0f, -1, -1}, {0.0f, 3.0f, 0, 0}, {2.0f, 0.5f, 1500000, 2499999},
                        {0.1f, 5.0f, 1, 5099999}, {__builtin_nanf(""), 0.0f, 1, 1}, {1e30f, 1e30f, 1, INT64_MAX},
                        // A spread of NaN is none; a time beyond the range plays as long as can be.
                        {2.0f, __builtin_nanf(""), 2000000, 2000000}, {1e13f, 0.0f, INT64_MAX, INT64_MAX}};
  SeedRandom(7);
  for (const Case& c : cases)
    for (int32_t draw = 0; draw < 50; ++draw) {
      own.animTime = c.time;
      own.animTimeSpread = c.spread;
      const int64_t drawn = Make<TAnimBehavior>(&own)->DrawDuration();
      EXPECT_GE(drawn, c.low) << c.time << " " << c.spread;
      EXPECT_LE(drawn, c.high) << c.time << " " << c.spread;
    }
  // Drawn from the simulation's generator: the same seed, the same times.
  own.animTime = 2.0f;
  own.animTimeSpread = 0.5f;
  std::vector<int64_t> times[2];
  for (std::vector<int64_t>& drawn : times) {
    SeedRandom(3);
    // Each draw uses a new behaviour, so equal sequences can only come from the seed and not from
    // state kept in a behaviour.
    for (int32_t i = 0; i < 5; ++i) drawn.push_back(Make<TAnimBehavior>(&own)->DrawDuration());
  }
  EXPECT_EQ(times[0], times[1]);
  EXPECT_NE(times[0].front(), times[0].back());
}

TEST_F(AnimBehaviors, TheBehaviourEndsWithItsTimeOrItsAction) {
  TAnimBehaviorR own;
  own.animTime = 2.0f;
  own.animTimeSpread = 0.5f;
  TAnimBehavior* timed = Make<TAnimBehavior>(&own);
  timed->Start(character);
  const int64_t drawn = timed->remaining;
  ASSERT_GE(drawn, 1500000);
  // One microsecond is left after this update, which must not end the behaviour; the next update
  // uses up exactly that one. The end by time is reported as the failed phase.
  timed->Update(0, drawn - 1);
  EXPECT_NE(timed->phase, TCBehavior::kPhaseFailed);
  timed->Update(0, 1);
  EXPECT_EQ(timed->phase, TCBehavior::kPhaseFailed);

  own.animTime = -1.0f;
  TAnimBehavior* looping = Make<TAnimBehavior>(&own);
  looping->Start(character);
  // The action id is set by hand after Start, so that the ended events below have something to
  // match without a real animation playing.
  looping->animActionId = 41;
  looping->Update(0, 1000000000);
  EXPECT_NE(looping->phase, TCBehavior::kPhaseFailed) << "only its action or a stop ends it";
  looping->HandleEvent(Ended(TCBehaviorEvent::kActionSucceeded, 42));
  EXPECT_NE(looping->phase, TCBehavior::kPhaseFailed) << "another action";
  // A failed action ends the behaviour just as a succeeded one does; what counts is that the id
  // matches.
  looping->HandleEvent(Ended(TCBehaviorEvent::kActionFailed, 41));
  EXPECT_EQ(looping->phase, TCBehavior::kPhaseFailed);

  own.animTime = 0.0f;
  TAnimBehavior* once = Make<TAnimBehavior>(&own);
  once->Start(character);
  EXPECT_EQ(once->remaining, 0);
  once->animActionId = 7;
  once->HandleEvent(Ended(TCBehaviorEvent::kActionSucceeded, 7));
  EXPECT_EQ(once->phase, TCBehavior::kPhaseFailed);
  // The request carries no action id, so it takes effect without matching the 7 above.
  once->HandleEvent(Ended(TCBehaviorEvent::kStopRequest, -1));
  EXPECT_NE(once->flags & TCBehavior::kFlagFinished, 0u) << "a stop request ends it at once";
}

TEST(AnimBehaviorResource, TimeSpreadAndBoostAreFields32To34) {
  RegisterBehaviorClassTable(nullptr);
  TAnimBehaviorR read;
  // The base's fields sit in their own chunk 16, left empty here; the three fields of this class
  // follow beside it.
  ASSERT_TRUE(testsupport::ReadArchive(read, testsupport::ArchiveChunk()
                                                 .Chunk(16, testsupport::ArchiveChunk())
                                                 .Float(32, 2.0f)
                                                 .Float(33, 0.5f)
                                                 .Byte(34, 1)
                                                 .Bytes()));
  EXPECT_EQ(read.animTime, 2.0f);
  EXPECT_EQ(read.animTimeSpread, 0.5f);
  EXPECT_EQ(read.boostPriority, 1);
}

TEST_F(AnimBehaviors, StartRaises25AndStopRaises26Once) {
  TAnimBehaviorR own;
  TAnimBehavior* behavior = Make<TAnimBehavior>(&own);
  // The start fails for want of an animation, yet event 25 has been raised by then, and the first
  // of the two stops still raises 26.
  EXPECT_LT(behavior->Start(character), 0) << "nothing to play";
  behavior->Stop();
  behavior->Stop();
  EXPECT_EQ(Scripts().events, (std::vector<int32_t>{25, 26}));
}

TEST_F(AnimBehaviors, BoostPriorityRaisesBoth) {
  TAnimBehaviorR own;
  TAnimBehavior* behavior = Make<TAnimBehavior>(&own);
  EXPECT_EQ(behavior->GetIdlePriority(), 32);
  EXPECT_EQ(behavior->GetRunningPriority(), 48);
  // The property is written to the resource after the behaviour was made, and both priorities
  // change: they are read from the resource at each call.
  ASSERT_TRUE(SetObjectProperty(&own, "Boost Priority", 1));
  EXPECT_EQ(behavior->GetIdlePriority(), 87);
  EXPECT_EQ(behavior->GetRunningPriority(), 87);
}

TEST_F(AnimBehaviors, TheTriggerRunsItsScriptsOnceHalfwayThroughTheAnimation) {
  TAnimationTriggerBR own;
  own.triggerMoment = 0.5f;
  TERef track;
  track.Adopt(new TRETrackAM);
  track.As<TRETrackAM>()->SetDuration(2000000);
  character->GetMixer()->tracks[TAnimationTriggerB::kActionTrackSlot] = track;
  auto* behavior = Make<TAnimationTriggerB>(&own);
  behavior->Start(character);
  // The moment is a fraction of the track's duration: 0.5 of 2000000 is 1000000.
  EXPECT_EQ(behavior->triggerTime, 1000000);
  // The first two times lie before the moment, the third exactly on it, and that one fires.
  // Passing it and then jumping back to it must not fire again.
  for (const int64_t at : {0, 999999, 1000000, 1500000, 1000000}) {
    track.As<TRETrackAM>()->SetLocalTime(at);
    // The elapsed times add up to only 166665, far short of 1000000, so the trigger must be
    // following the track's local time and not the updates.
    behavior->Update(0, 33333);
  }
  ASSERT_EQ(Scripts().lists.size(), 1u);
  EXPECT_EQ(Scripts().lists[0], &own.triggerScripts.trigger);
  // Each start arms it again.
  behavior->Stop();
  behavior->Start(character);
  // The track still stands at 1000000 from the loop, so the first update after the new start fires
  // at once.
  behavior->Update(0, 33333);
  EXPECT_EQ(Scripts().lists.size(), 2u);
}

}  // namespace animtest
