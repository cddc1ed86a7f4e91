// Phase actions and mount actions on a standing character with the action
// control ticking: the duration modes, the refused phases and their debug
// texts, the start info, the track handed between phases of one class,
// the red phases that nothing selected, the being-mounted loop and the
// park-mount states with their opacity fades.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/Actions/Creatures/MountActions.h"
#include "game/Actions/Creatures/PhaseActions.h"
#include "game/Actions/Postures/tests/BodyFixture.h"
#include "game/Behaviors/Tasks/ParkedMountBehavior.h"
#include "game/Characters/Resources/tests/PropertyHelpers.h"
#include "render/Models/REMixer.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/DebugCapture.h"

namespace {

// Both vectors grow by one in the same call, so kinds[i] and times[i] describe the same event. The
// time is the character's own clock when the event is delivered, which lets tests measure
// durations without a clock of their own.
class PhaseActionEvents : public TCActionListener {
 public:
  void OnActionEvent(TCharacterE* character, const TCActionEvent& event) override {
    kinds.push_back(event.kind);
    times.push_back(character->localTime);
  }
  std::vector<int32_t> kinds;
  std::vector<int64_t> times;
};

// The fade-out flag defaults to set, so a test about handing a track over has to clear it
// explicitly.
TCPhaseRequest Phase(int32_t phase, int32_t mode, int64_t duration = 0, uint8_t fadeOut = 1) {
  TCPhaseRequest request;
  request.phase = phase;
  request.durationMode = mode;
  request.duration = duration;
  request.fadeOut = fadeOut;
  return request;
}

class Phases : public bodytest::BodyWorld {
 protected:
  // Both animations must be registered before a test adds an action, because Add resolves links
  // straight away against these resources. The number after the backslash in a link is the id
  // given at registration.
  void SetUp() override {
    BodyWorld::SetUp();
    // "[SYSTEM]ZERO\\5" lasts nothing, "[SYSTEM]LONG\\6" 2 s.
    zero = mixertest::MakeTimedAnimation(0);
    longer = mixertest::MakeTimedAnimation(2000000);
    ASSERT_EQ(resources.RegisterResource(zero.As<TREAnimationResource>(), "[SYSTEM]ZERO\\5", 5), S_OK);
    ASSERT_EQ(resources.RegisterResource(longer.As<TREAnimationResource>(), "[SYSTEM]LONG\\6", 6), S_OK);
    c = Stand(20, 20);
    c->actionListener = &events;
  }
  // The fixture's own references go last, so both animations outlive the teardown of the world
  // whose actions link to them.
  void TearDown() override {
    BodyWorld::TearDown();
    zero.ReleaseRef();
    longer.ReleaseRef();
  }
  // The callback runs before ResolveLinks because links are plain names until then. A test that
  // changes a link afterwards has to call ResolveLinks again, as the being-mounted test does.
  template <class T>
  T* Add(uint32_t classId, void (*link)(T*)) {
    T* action = AddAction<T>(classId);
    link(action);
    action->ResolveLinks(kind(), &resources);
    return action;
  }
  // The local reference ends with this function. The entry in the actions list is what keeps the
  // returned raw pointer valid for the rest of the test.
  template <class T>
  T* Make(TCActionR* from) {
    TERef made;
    EXPECT_GE(from->CreateAction(made), 0);
    actions.push_back(made);
    return made.As<T>();
  }
  // Queued with the phase starters' pair (2, 0).
  void Queue(TActionEntity* action) { EXPECT_GE(c->actionControl.QueueAction(action, 2, 0), 0); }
  // Steps until an event arrives: the time from the first step on.
  int64_t RunToEvent(int32_t limit = 100) {
    // Events of earlier actions are dropped, so the first entry belongs to what runs from here on.
    events.kinds.clear();
    events.times.clear();
    // One microsecond is enough for the queued action to start. The clock is read after it, so the
    // result counts from the start of the action and not from its queueing.
    Step(1);
    const int64_t started = c->localTime;
    // Steps are 0.1 s, so the default limit covers 10 s and a result is only as fine as one step:
    // an action of 0.6 s is reported in the sixth step as 600000.
    for (int i = 0; i < limit && events.kinds.empty(); ++i) Step(100000);
    // -1 means that no event came within the limit, which is how tests assert that an action is
    // endless. Only the first event counts, even if one step delivers several.
    return events.kinds.empty() ? -1 : events.times[0] - started;
  }
  // Phases 0 and 1 get the one-second swing and phase 2 an animation of no length. Phases 3 to 5
  // stay without one on purpose, since the refusal test depends on that.
  TCBlueMinionResurrectAR* Blue() {
    return Add<TCBlueMinionResurrectAR>(TCBlueMinionResurrectAR::kClassId, [](TCBlueMinionResurrectAR* a) {
      Link(a->animations[0], "[SYSTEM]SWING\\1");
      Link(a->animations[1], "[SYSTEM]SWING\\1");
      Link(a->animations[2], "[SYSTEM]ZERO\\5");
    });
  }
  TCharacterE* c = nullptr;
  PhaseActionEvents events;
  TERef zero, longer;
};

TEST_F(Phases, DurationModesOfBothResurrectSidesAndTheStartInfo) {
  TCBlueMinionResurrectAR* blue = Blue();
  auto* patient = Add<TCMinionResurrectedAR>(TCMinionResurrectedAR::kClassId, [](TCMinionResurrectedAR* a) {
    Link(a->animations[1], "[SYSTEM]SWING\\1");
  });
  // A mode number does not mean the same on both sides. For the blue minion mode 3 rounds the
  // request up to whole loops, so 2500000 over a one-second swing gives 3 loops, 3000000, and a
  // request of 0 still gives one loop. The patient takes mode 3 literally (700000 stays 700000)
  // and rounds in mode 4 (1500000 becomes 2000000). A result of -1 stands for endless. Phase 2 has
  // an animation of length 0, where a loop count cannot be had by division, and yields 0.
  struct Case {
    bool patientSide;
    TCPhaseRequest request;
    int64_t duration;
  } const cases[] = {
      {false, Phase(0, 0), 1000000},           {false, Phase(0, 1), -1},
      {false, Phase(0, 2, 500000), 500000},    {false, Phase(0, 2, -5), 0},
      {false, Phase(0, 3, 2500000), 3000000},  {false, Phase(0, 3, 0), 1000000},
      {false, Phase(0, 3, 1000000), 1000000},  {false, Phase(2, 3, 2500000), 0},
      {false, Phase(0, 4, 2500000), 0},
      {false, Phase(0, 3, INT64_MAX), INT64_MAX / 1000000 * 1000000},  // held at the loops that fit        {true, Phase(1, 0), 1000000},
      {true, Phase(1, 1), -1},                 {true, Phase(1, 2), -1},
      {true, Phase(1, 3, 700000), 700000},     {true, Phase(1, 4, 1500000), 2000000},
      {true, Phase(1, 5, 1500000), 0},
  };
  // Each case gets a fresh action, so no duration left from an earlier case can make a later one
  // pass.
  for (const Case& k : cases) {
    const std::string label = std::to_string(k.patientSide) + " mode " + std::to_string(k.request.durationMode) +
                              " of " + std::to_string(k.request.duration);
    // The patient side is driven through Init alone. The blue side goes through FillRequest, which
    // also has to fill the start info with the same duration, the resource and the action.
    if (k.patientSide) {
      auto* action = Make<TCMinionResurrectedAE>(patient);
      ASSERT_EQ(action->Init(k.request), 0) << label;
      EXPECT_EQ(action->actionDuration, k.duration) << label;
      continue;
    }
    auto* action = Make<TCBlueMinionResurrectAE>(blue);
    TCActionStartInfo info;
    const TCPhaseFill fill{k.request, &info, c};
    ASSERT_EQ(action->FillRequest(MakeActionRequest(kActionRequestPhaseFill, fill)), 0) << label;
    EXPECT_EQ(action->actionDuration, k.duration) << label;
    EXPECT_EQ(info.duration, k.duration) << label;
    EXPECT_EQ(info.resource.Get(), blue) << label;
    EXPECT_EQ(info.action.Get(), action) << label;
  }
}

TEST_F(Phases, RefusedPhasesClearTheStartInfoAndLogTheirText) {
  TCBlueMinionResurrectAR* blue = Blue();
  auto* patient = Add<TCMinionResurrectedAR>(TCMinionResurrectedAR::kClassId, [](TCMinionResurrectedAR*) {});
  // Two kinds of refusal are told apart: a phase index out of range stays silent, while a valid
  // phase without an animation logs its name. Phases 3 and 5 log because Blue links only 0 to 2;
  // the patient here has no links at all.
  struct Case {
    bool patientSide;
    int32_t phase;
    const char* logged;  // null: nothing
  } const cases[] = {
      {false, -1, nullptr},
      {false, 6, nullptr},
      {false, 3, " Blue minion resurrectiont action is missing animation for: Throw Patient"},
      {false, 4, nullptr},  // the lead-in is refused in silence
      {false, 5, " Blue minion resurrectiont action is missing animation for: Resurrect Patient"},
      {true, 10, nullptr},
      {true, 7, " Blue minion resurrectiont action is missing animation for: Drop (feet-first)"},
  };
  for (const Case& k : cases) {
    // A new capture for each case keeps the message count to that case alone.
    testsupport::DebugCapture capture;
    TCActionStartInfo info;
    // The info starts with stale values, so the checks below prove that a refusal clears it and
    // does not merely leave it untouched.
    info.duration = 5;
    info.resource = blue;
    if (k.patientSide) {
      EXPECT_EQ(Make<TCMinionResurrectedAE>(patient)->Init(Phase(k.phase, 0)), -1) << k.phase;
    } else {
      auto* action = Make<TCBlueMinionResurrectAE>(blue);
      EXPECT_EQ(action->Init(Phase(k.phase, 0), &info), -1) << k.phase;
      EXPECT_EQ(info.duration, 0) << k.phase;
      EXPECT_FALSE(info.resource) << k.phase;
      EXPECT_FALSE(info.action) << k.phase;
    }
    const std::vector<std::string> messages = capture.Messages();
    if (k.logged) {
      ASSERT_EQ(messages.size(), 1u) << k.phase;
      // The 1 before the colon is the level that the capture is asked for further down. The text
      // begins with a space because the character's name would stand in front of it, and Init was
      // given no character.
      EXPECT_EQ(messages[0], std::string("1:") + k.logged) << "no character was named";
    } else {
      EXPECT_TRUE(messages.empty()) << k.phase;
    }
  }
  // Through the character's starter the fill names it, and nothing is
  // queued.
  testsupport::DebugCapture capture;
  // The third member names the character, so the same refusal now logs with a name in front. The
  // null info shows that a caller who wants no start info may leave it out.
  const TCPhaseFill fill{Phase(3, 0), nullptr, c};
  EXPECT_EQ(c->StartBlueMinionResurrectAction(MakeActionRequest(kActionRequestPhaseFill, fill)), -1);
  EXPECT_EQ(c->actionControl.GetQueueCount(), 0);
  TEString name;
  c->Describe(name);
  // Describe may leave the string without a buffer, and building a std::string from null is
  // undefined, hence the fallback to an empty text.
  EXPECT_TRUE(capture.Contains(1, (std::string(name.CStr() ? name.CStr() : "") +
                                   " Blue minion resurrectiont action is missing animation for: Throw Patient")
                                      .c_str()));
}

TEST_F(Phases, EndsByModeThroughTheStarters) {
  Blue();
  Add<TCMinionResurrectedAR>(TCMinionResurrectedAR::kClassId, [](TCMinionResurrectedAR* a) {
    for (TKZAnimationLink& link : a->animations) Link(link, "[SYSTEM]LAND\\2");  // 0.6 s
  });
  // The log is cleared before each start, so an event left from the previous phase cannot be taken
  // for the end of this one.
  const auto start = [&](bool patientSide, const TCPhaseRequest& request) {
    events.kinds.clear();
    events.times.clear();
    const TCActionRequest passed = MakeActionRequest(kActionRequestPhase, request);
    return patientSide ? c->StartMinionResurrectedAction(passed) : c->StartBlueMinionResurrectAction(passed);
  };
  ASSERT_GE(start(false, Phase(0, 2, -1)), 0);
  // An action takes one step to start and can end at the next at the earliest. Even a duration
  // already over at the start, such as -1 clamped to 0, therefore needs the second step.
  Step(1);
  EXPECT_TRUE(events.kinds.empty()) << "started";
  Step(1);
  ASSERT_EQ(events.kinds.size(), 1u) << "a negative requested duration ends at the first update";
  EXPECT_EQ(events.kinds[0], TCActionEvent::kSucceeded);
  ASSERT_GE(start(true, Phase(4, 0)), 0);
  EXPECT_EQ(RunToEvent(), 600000) << "mode 0 lasts the animation";
  // On the patient side modes 1 and 2 are both endless, unlike mode 2 of the blue minion, which
  // ended at once above. Forty steps make 4 s, well past the 0.6 s animation.
  for (int32_t mode : {1, 2}) {
    ASSERT_GE(start(true, Phase(4, mode)), 0);
    EXPECT_EQ(RunToEvent(40), -1) << "mode " << mode << " never ends by itself";
    // An endless phase would still be running when the next one is queued, and its end would show
    // up in that one's log.
    c->actionControl.Reset();
  }
  ASSERT_GE(start(false, Phase(1, 1)), 0);
  EXPECT_EQ(RunToEvent(40), -1);
  // An endless phase ends by being replaced, and that is reported as success. Entry 0 is the
  // phase's own event because nothing had been logged before the interrupt.
  EXPECT_EQ(c->QueueInterruptAction() >= 0, true);
  Step(1);
  ASSERT_FALSE(events.kinds.empty()) << "replaced by the next action";
  EXPECT_EQ(events.kinds[0], TCActionEvent::kSucceeded);
}

TEST_F(Phases, TheTrackPassesBetweenPhasesOfOneClassAndFadesForAnyOther) {
  TCBlueMinionResurrectAR* blue = Blue();
  // Mode 1 keeps each phase running until the next action replaces it. A phase that ended by
  // itself would leave no moment at which a track is handed over.
  const auto queuePhase = [&](uint8_t fadeOut) {
    auto* action = Make<TCBlueMinionResurrectAE>(blue);
    EXPECT_EQ(action->Init(Phase(1, 1, 0, fadeOut), nullptr), 0);
    Queue(action);
    return action;
  };
  queuePhase(0);
  Step(1);
  // The reference keeps the track alive, so its weight keys can still be read after the mixer has
  // moved on to another action.
  TERef track = c->GetMixer()->GetTrack(TCActionE::kActionTrack);
  ASSERT_TRUE(track);
  auto* held = track.As<TRETrackAM>();
  // The number of keys before the second phase is the baseline: a fade would add keys, so an equal
  // count proves that the weight was left alone.
  const size_t keys = held->GetWeightKeys().size();
  queuePhase(0);
  Step(1);
  EXPECT_EQ(c->GetMixer()->GetTrack(TCActionE::kActionTrack), held) << "the second phase plays on";
  EXPECT_EQ(held->GetWeightKeys().size(), keys) << "no fade between two phases with the flag clear";
  // The interrupt is an action of another class. The track fades although the phase was queued
  // with its fade-out flag clear, so the flag only matters between phases of one class.
  ASSERT_GE(c->QueueInterruptAction(), 0);
  Step(1);
  ASSERT_FALSE(held->GetWeightKeys().empty());
  EXPECT_EQ(held->GetWeightKeys().back().weight, 0.0f) << "another action makes the track fade";
  // The last key lies 200000 after the track's present weight time, which makes the fade 0.2 s
  // long.
  EXPECT_EQ(held->GetWeightKeys().back().time - held->GetWeightTime(), 200000);
}

// Nothing selects the red phases: a start without a phase fails and the
// control ends the action; a selected one plays its phase.
TEST_F(Phases, RedPhasesStartOnlyWithASelectedPhase) {
  auto* champion = Add<TCRedChampionAttackAR>(TCRedChampionAttackAR::kClassId, [](TCRedChampionAttackAR* a) {
    for (TKZAnimationLink& link : a->animations) Link(link, "[SYSTEM]SWING\\1");
  });
  auto* guard = Add<TCRedGuardAssistAR>(TCRedGuardAssistAR::kClassId, [](TCRedGuardAssistAR* a) {
    Link(a->animations[2], "[SYSTEM]LAND\\2");
  });
  // The action is queued without Init, so no phase is selected. The control then reports kEnded
  // where a finished phase reports kSucceeded, and leaves no current action behind.
  Queue(Make<TCRedChampionAttackAE>(champion));
  Step(1);
  ASSERT_EQ(events.kinds.size(), 1u);
  EXPECT_EQ(events.kinds[0], TCActionEvent::kEnded);
  EXPECT_EQ(c->actionControl.GetCurrentAction(), nullptr);

  // Only index 2 of the guard has an animation, so Init turns down both of these phases.
  auto* refused = Make<TCRedGuardAssistAE>(guard);
  EXPECT_EQ(refused->Init(Phase(1, 0)), -1) << "no charge-up animation";
  EXPECT_EQ(refused->Init(Phase(4, 0)), -1);
  events.kinds.clear();
  auto* sustain = Make<TCRedGuardAssistAE>(guard);
  // FillRequest with a plain phase request selects the phase just as Init does; no start info or
  // character is needed on this way.
  ASSERT_EQ(sustain->FillRequest(MakeActionRequest(kActionRequestPhase, Phase(2, 0))), 0);
  Queue(sustain);
  EXPECT_EQ(RunToEvent(), 600000);
  EXPECT_EQ(events.kinds[0], TCActionEvent::kSucceeded);
}

TEST_F(Phases, BeingMountedLoopsUntilReplacedWithOrWithoutItsAnimation) {
  auto* mounted = Add<TCBeingMountedAR>(TCBeingMountedAR::kClassId, [](TCBeingMountedAR*) {});
  // One capture spans both runs. The count of one at the end therefore also proves that the second
  // run, with its animation linked, logs nothing new.
  testsupport::DebugCapture capture;
  ASSERT_GE(c->StartBeingMountedAction(), 0);
  // Thirty steps make 3 s. The missing animation does not stop the action from starting or running
  // on, and the warning is not repeated with each update.
  EXPECT_EQ(RunToEvent(30), -1) << "still runs";
  std::vector<std::string> messages = capture.Messages();
  ASSERT_EQ(messages.size(), 1u) << "logged once";
  EXPECT_NE(messages[0].find(" Being mounted action is missing animation for: Main animation"), std::string::npos);
  c->actionControl.Reset();
  Link(mounted->animation, "[SYSTEM]SWING\\1");
  // Setting the link alone changes only its name; resolving it again makes the animation available
  // to the next start.
  mounted->ResolveLinks(kind(), &resources);
  ASSERT_GE(c->StartBeingMountedAction(), 0);
  EXPECT_EQ(RunToEvent(30), -1);
  EXPECT_NE(c->GetMixer()->GetTrack(TCActionE::kActionTrack), nullptr);
  EXPECT_EQ(capture.Messages().size(), 1u);
}

// The states are used in order: 0 parks, 1 stays parked, 2 unparks. A state lasts as long as the
// longer of its animation and its minimum, and the fade start is a percentage of that length, not
// of the animation.
TEST_F(Phases, ParkMountStatesFadeTheOpacityAndLastAtLeastTheirMinimum) {
  auto* park = Add<TCParkMountAR>(TCParkMountAR::kClassId, [](TCParkMountAR* a) {
    Link(a->states[0].animation, "[SYSTEM]LONG\\6");
    Link(a->states[2].animation, "[SYSTEM]LAND\\2");  // 0.6 s, shorter than its minimum
  });
  // The starter looks the action up by query instead of being handed the resource, so it needs an
  // id of its own and a place in the default set.
  park->actionId = NextFreeActionId(&kind()->actionList);
  InDefaultSet(park);  // the starter finds it by query
  park->states[1].minimumDuration = 0.5f;
  park->states[2].minimumDuration = 1.0f;
  park->fadeInStart = 20.0f;
  const auto start = [&](const TCPhaseRequest& request) {
    events.kinds.clear();
    events.times.clear();
    EXPECT_GE(c->StartParkMount(MakeActionRequest(kActionRequestPhase, request), nullptr), 0);
    // The step turns the queued action into the current one; before it GetCurrentAction would not
    // return the new state. The returned pointer is good only while that action runs.
    Step(1);
    return static_cast<TCParkMountAE*>(c->actionControl.GetCurrentAction());
  };

  TCParkMountAE* parking = start(Phase(0, 0));
  ASSERT_NE(parking, nullptr);
  const int64_t began = c->localTime;
  // At 0.9 s of 2 s the state is at 45 %, short of the fade start. A target of -1 means that no
  // fade has been asked for yet.
  Step(900000);
  EXPECT_EQ(parking->fadeTarget, -1.0f) << "not before 50 % of 2 s";
  // This step reaches 1.0 s, exactly 50 %. The target is opacity, so a transparency of 100 % gives
  // 0, and the fade is stretched over what is left: 2 s - 1 s = 1 s.
  Step(100000);
  EXPECT_EQ(parking->fadeTarget, 0.0f) << "transparency 100 %";
  EXPECT_FLOAT_EQ(parking->fadeSeconds, 1.0f) << "over the remaining second";
  for (int i = 0; i < 20 && events.kinds.empty(); ++i) Step(100000);
  EXPECT_EQ(events.times.at(0) - began, 2000000);

  start(Phase(1, 0));
  const int64_t bare = c->localTime;
  for (int i = 0; i < 20 && events.kinds.empty(); ++i) Step(100000);
  ASSERT_EQ(events.times.size(), 1u);
  EXPECT_EQ(events.times[0] - bare, 500000) << "a state without an animation lasts its minimum";

  // Mode 2 takes the requested duration in place of the state's minimum, so the 0.5 s set for
  // state 1 does not hold the action here.
  TCParkMountAE* parked = start(Phase(1, 2, -1));
  Step(1);
  EXPECT_EQ(events.kinds.size(), 1u) << "a negative duration of mode 2 ends at once";
  parked = start(Phase(1, 1));
  // Three seconds are six times the minimum of this state, so mode 1 really is endless and not
  // just held for its minimum.
  for (int i = 0; i < 30; ++i) Step(100000);
  EXPECT_TRUE(events.kinds.empty()) << "being parked never ends by itself";
  EXPECT_EQ(parked->fadeTarget, -1.0f) << "and changes no opacity";
  // The endless state has to be cleared away before unparking is started and timed.
  c->actionControl.Reset();

  TCParkMountAE* unparking = start(Phase(2, 0));
  const int64_t unparked = c->localTime;
  // The length is the larger of 0.6 s from the animation and 1.0 s from the minimum.
  EXPECT_EQ(unparking->baseLength, 1000000) << "the minimum outlasts the animation";
  // fadeInStart is 20 %, so with a length of 1.0 s the fade begins at 0.2 s and takes the
  // remaining 0.8 s. Taken from the animation's 0.6 s it would have begun at 0.12 s.
  Step(200000);
  EXPECT_EQ(unparking->fadeTarget, 1.0f);
  EXPECT_FLOAT_EQ(unparking->fadeSeconds, 0.8f);
  for (int i = 0; i < 20 && events.kinds.empty(); ++i) Step(100000);
  EXPECT_EQ(events.times.at(0) - unparked, 1000000) << "ended at its minimum";

  events.kinds.clear();
  // A refused mode and a refused phase index both fail at the starter itself and leave the queue
  // empty, so the caller learns of it from the result and gets no event.
  EXPECT_EQ(c->StartParkMount(MakeActionRequest(kActionRequestPhase, Phase(0, 4)), nullptr), -1)
      << "mode 4 is refused";
  EXPECT_EQ(c->StartParkMount(MakeActionRequest(kActionRequestPhase, Phase(3, 0)), nullptr), -1);
  EXPECT_EQ(c->actionControl.GetQueueCount(), 0);
}

TEST(PhaseResources, SettersAndStoredFields) {
  TCBlueMinionResurrectAR blue;
  EXPECT_EQ(blue.significance, 2);
  // Each row sets a property by its display name and then reads the stored field directly, which
  // ties the name to the member as well as checking the clamp.
  struct Clamp {
    TEObject* object;
    const char* name;
    float set;
    float* field;
    float stored;
  };
  TCParkMountAR park;
  TCParkMountAStateR& state = park.states[0];
  const Clamp clamps[] = {
      {&blue, "Pick-up Animation Attach Moment (%)", 150.0f, &blue.attachMoment, 100.0f},
      {&blue, "Pick-up Animation Attach Moment (%)", -3.0f, &blue.attachMoment, 0.0f},
      {&blue, "Pick-up Animation Attach Duration (s)", -1.0f, &blue.attachDuration, 0.0f},
      {&blue, "Drop Velocity (> 0.0) (m/s)", 0.0f, &blue.dropVelocity, 0.01f},
      {&blue, "Drop Offset (m)", -2.0f, &blue.dropOffset, -2.0f},
      {&park, "Parked Transparency (%)", 120.0f, &park.parkedTransparency, 100.0f},
      {&park, "Become Unparked Fade-in Start (%)", -1.0f, &park.fadeInStart, 0.0f},
      {&state, "Min. Duration Time (>= 0.0) (s)", -1.0f, &state.minimumDuration, 0.0f},
  };
  for (const Clamp& k : clamps) {
    // Setting succeeds even when the value is out of range: it is pulled to the nearest bound, not
    // rejected. The drop velocity stops at 0.01 because it has to stay above zero, while the drop
    // offset may be negative and is stored as given.
    ASSERT_TRUE(props::SetFloat(k.object, k.name, k.set)) << k.name;
    EXPECT_EQ(*k.field, k.stored) << k.name;
  }
  // The timing values as laid down from the field table: floats as
  // little-endian words, flags as bytes.
  TCBlueMinionResurrectAR timed;
  timed.attachMoment = 10.0f;
  timed.attachDuration = 1.0f;
  timed.dropOffset = -1.0f;
  timed.dropVelocity = 2.0f;
  timed.rotateByHead = true;
  timed.rotateByFeet = true;
  // Both bounds are included, so 32 to 37 yields six entries. As an example, 10.0f is the word
  // 0x41200000 and is stored as 00 00 20 41.
  const testsupport::ArchiveEntryList timing =
      testsupport::ArchiveEntriesBetween(testsupport::WriteArchive(timed), 32, 37);
  const testsupport::ArchiveEntryList expected = {{32, {0x00, 0x00, 0x20, 0x41}}, {33, {0x00, 0x00, 0x80, 0x3f}},
                                                  {34, {0x00, 0x00, 0x80, 0xbf}}, {35, {0x00, 0x00, 0x00, 0x40}},
                                                  {36, {0x01}},                   {37, {0x01}}};
  EXPECT_EQ(timing, expected);
  TCParkMountAR percentages;
  percentages.parkedTransparency = 10.0f;
  percentages.fadeOutStart = 1.0f;
  percentages.fadeInStart = 2.0f;
  const testsupport::ArchiveEntryList parkTiming =
      testsupport::ArchiveEntriesBetween(testsupport::WriteArchive(percentages), 30, 32);
  const testsupport::ArchiveEntryList parkExpected = {
      {30, {0x00, 0x00, 0x20, 0x41}}, {31, {0x00, 0x00, 0x80, 0x3f}}, {32, {0x00, 0x00, 0x00, 0x40}}};
  EXPECT_EQ(parkTiming, parkExpected);

  // Ranges reaching beyond the last expected id also catch an extra field. The blue action's range
  // stops at 31 because its timing values, checked above, begin at 32.
  struct Stored {
    TEObject* object;
    int32_t low, high;
    std::vector<int32_t> ids;
  };
  TCMinionResurrectedAR patient;
  TCRedGuardAssistAR guard;
  TCBeingMountedAR mounted;
  Stored stored[] = {
      {&timed, 20, 31, {20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31}},
      {&patient, 20, 40, {20, 21, 22, 23, 24, 25, 26, 27, 28, 29}},
      {&guard, 20, 40, {20, 21, 22, 23, 24, 25, 26, 27}},
      {&mounted, 20, 40, {20}},
      {&percentages, 33, 40, {33, 34, 35}},
  };
  for (Stored& s : stored) {
    std::vector<int32_t> ids;
    const std::vector<uint8_t> bytes = testsupport::WriteArchive(*s.object);
    for (const auto& e : testsupport::ArchiveEntriesBetween(bytes, s.low, s.high)) ids.push_back(e.first);
    EXPECT_EQ(ids, s.ids) << s.object->GetClassId();
  }
  // Truncated archives read without harm.
  const std::vector<uint8_t> bytes = testsupport::WriteArchive(timed);
  // Prefix lengths go from 0 upward in sevens, so cuts fall at different offsets within the
  // fields. The result is ignored on purpose; the loop asks only that reading a cut archive
  // returns.
  for (size_t cut = 0; cut < bytes.size(); cut += 7) {
    TCBlueMinionResurrectAR truncated;
    testsupport::ReadArchive(truncated, bytes.data(), cut);
  }
}

// The parked mount plays the park action's phases in turn: parking, the
// parked loop, unparking. Its action ends are handed over as the character
// hands them.
class ParkedMounts : public Phases {
 protected:
  // The rider stands two nodes from the mount, so each has ground of its own. The in-play bit is
  // added to the mount's flags without touching the others.
  void SetUp() override {
    Phases::SetUp();
    rider = Stand(22, 20);
    c->stateFlags |= TCharacterE::kStateInPlay;
  }
  // This is separate from SetUp because a mount without a park action is a case of its own: there
  // parking fails and the mount dies.
  void AddParkAction() {
    auto* park = Add<TCParkMountAR>(TCParkMountAR::kClassId, [](TCParkMountAR* a) {
      for (TCParkMountAStateR& state : a->states) Link(state.animation, "[SYSTEM]LONG\\6");
    });
    park->actionId = NextFreeActionId(&kind()->actionList);
    InDefaultSet(park);
  }
  // The behaviour parked by the rider for the time and started on the mount.
  TParkedMountB* Park(int64_t time) {
    // The order matters: Reset ties the behaviour to the mount, SetParking stores rider and time
    // and takes the parked count, and only then can Start ask for the parking phase. The parked
    // reference owns the behaviour, so the returned pointer lasts as long as it does.
    parked.Adopt(new TParkedMountB);
    auto* b = parked.As<TParkedMountB>();
    b->Reset(c);
    EXPECT_EQ(b->SetParking(rider, time), 0);
    EXPECT_EQ(b->Start(c), 0);
    return b;
  }
  // The event carries the behaviour's present actionId, so it counts as the end of the phase it is
  // waiting for. No action has to play out, which lets a test walk through the states without
  // stepping the world.
  void Done(TParkedMountB* b) { b->HandleEvent({TCBehaviorEvent::kActionSucceeded, b->actionId, nullptr}); }
  TCharacterE* rider = nullptr;
  TERef parked;
};

TEST_F(ParkedMounts, AParkTimeOfZeroUnparksOnTheFirstTickAndStopGivesTheFootprintBack) {
  AddParkAction();
  TParkedMountB* b = Park(0);
  EXPECT_EQ(b->parkState, TParkedMountB::kStartParking);
  EXPECT_EQ(rider->parkedMount.Get(), c);
  EXPECT_EQ(c->parkedCount, 1);
  EXPECT_FALSE(c->stateFlags & TCharacterE::kStateActive) << "parked: no footprint";
  // The 33333 that pass exceed a park time of 0, so the behaviour goes from parking to unparking
  // without the parked state in between.
  b->Update(c->localTime, 33333);
  EXPECT_EQ(b->parkState, TParkedMountB::kUnparking);
  EXPECT_EQ(b->unparkRequested, 1);
  Done(b);
  EXPECT_EQ(b->parkState, TParkedMountB::kEnded) << "unpark asked: ends at once";
  EXPECT_TRUE(b->flags & TCBehavior::kFlagFinished);
  // A second holder keeps the mount parked until it lets go too.
  c->RaiseParkedCount();
  // A second, unrelated entry in the forced list shows that Stop empties the list and does not
  // just remove itself.
  TERef forced;
  forced.Adopt(new TParkedMountB);
  c->behaviorManager.forced.Add(forced.Get());
  b->Stop();
  EXPECT_EQ(c->behaviorManager.forced.GetCount(), 0) << "the whole forced list";
  EXPECT_FALSE(rider->parkedMount);
  EXPECT_EQ(c->parkedCount, 1);
  EXPECT_FALSE(c->stateFlags & TCharacterE::kStateActive);
  // Stop can be followed by another Stop or by the dequeue notice. Each would lower the count, so
  // the behaviour has to remember that its share is already returned; otherwise the other holder
  // would lose its own.
  b->Stop();
  b->OnDequeued(TCBehavior::kDequeuedFlushed);
  EXPECT_EQ(c->parkedCount, 1) << "given back once";
  c->LowerParkedCount();
  EXPECT_TRUE(c->stateFlags & TCharacterE::kStateActive);
}

TEST_F(ParkedMounts, AnEarlyUnparkWaitsInStateThreeForTheStopRequest) {
  AddParkAction();
  TParkedMountB* b = Park(10000000);
  Done(b);
  EXPECT_EQ(b->parkState, TParkedMountB::kParked);
  b->RequestStop(nullptr);
  EXPECT_FALSE(b->flags & TCBehavior::kFlagStopRequested) << "parked: ignored";
  // Unparking before the 10 s are over leads to kUnparked when the action ends. The time running
  // out leads to kEnded instead, as the test with a park time of 0 shows.
  b->RequestUnpark();
  EXPECT_EQ(b->parkState, TParkedMountB::kUnparking);
  Done(b);
  EXPECT_EQ(b->parkState, TParkedMountB::kUnparked);
  EXPECT_FALSE(b->flags & TCBehavior::kFlagFinished);
  // Twenty seconds outrun the park time of 10 s. That marks the unpark as requested but does not
  // leave kUnparked; only the stop request does.
  b->Update(c->localTime, 20000000);
  EXPECT_EQ(b->unparkRequested, 1);
  EXPECT_EQ(b->parkState, TParkedMountB::kUnparked) << "the time running out still waits";
  b->RequestStop(nullptr);
  EXPECT_EQ(b->parkState, TParkedMountB::kEnded);
  EXPECT_TRUE(b->flags & TCBehavior::kFlagFinished);
  // An orderly end leaves the mount alive, in contrast to a parking that fails.
  EXPECT_FALSE(c->IsDead());
  b->Stop();
}

TEST_F(ParkedMounts, AFailedOrMissingStartParkingKillsTheMountAndRefusalsChangeNothing) {
  parked.Adopt(new TParkedMountB);
  auto* b = parked.As<TParkedMountB>();
  b->Reset(c);
  // A null rider and a negative time are refused, and neither takes the parked count. A time of 0
  // is valid.
  EXPECT_EQ(b->SetParking(nullptr, 5), -1);
  EXPECT_EQ(b->SetParking(rider, -1), -1);
  // The mount's way in refuses anything that is no parked mount.
  TParkedMountBR notParked;
  EXPECT_EQ(SetParkedMount(&notParked, rider, 5), -1);
  EXPECT_EQ(c->parkedCount, 0) << "a refused park holds nothing";
  EXPECT_TRUE(c->stateFlags & TCharacterE::kStateActive);
  // No park action: the mount is killed.
  EXPECT_EQ(b->SetParking(rider, 1000000), 0);
  // Start returns 0 although parking failed. The failure shows in failed, in the state and in the
  // mount's death, so the return value alone does not tell whether the mount was parked.
  EXPECT_EQ(b->Start(c), 0);
  EXPECT_EQ(b->failed, 1);
  EXPECT_EQ(b->parkState, TParkedMountB::kEnded);
  EXPECT_TRUE(c->IsDead());
  // Stop gives the count back after a failure as well and resets the behaviour's fields, so they
  // can only be checked before it.
  b->Stop();
  EXPECT_EQ(c->parkedCount, 0);
  EXPECT_EQ(b->failed, 0) << "stopped, as made";
  EXPECT_EQ(b->parkState, -1);
}

// The mount's own step runs the forced park: a start that cannot park kills
// the mount inside that step, and the parked count and the forced list are
// given back once however the stop is reached.
TEST_F(ParkedMounts, AnAbortInsideTheManagersStepGivesTheParkedCountBackOnce) {
  TERef mode;
  mode.Adopt(new TCBehaviorMode);
  ASSERT_EQ(c->behaviorManager.SetMode(mode.As<TCBehaviorMode>()), 0);
  TERef made;
  made.Adopt(new TParkedMountB);
  auto* b = made.As<TParkedMountB>();
  b->Reset(c);
  ASSERT_EQ(b->SetParking(rider, 1000000), 0);
  c->behaviorManager.ClearForced();
  c->behaviorManager.ForceBehavior(b);
  // From here the forced list may hold the last reference. The behaviour can be destroyed during
  // the updates, so b must not be used after this point.
  made.ReleaseRef();  // the forced list holds it, as the mount leaves it
  ASSERT_EQ(c->parkedCount, 1);
  // Time moves on by one tick of 33333 per update. Several updates leave room for the start, its
  // failure and the clean-up to fall in different steps.
  for (int32_t i = 1; i <= 4; ++i) c->behaviorManager.Update(c->localTime + i * 33333, 33333);
  EXPECT_TRUE(c->IsDead());
  EXPECT_EQ(c->parkedCount, 0);
  EXPECT_TRUE(c->stateFlags & TCharacterE::kStateActive) << "the footprint is back";
  EXPECT_FALSE(rider->parkedMount);
  // The list need not be empty, as the mount's death may put something else there; it just must
  // not hold a parked mount any more.
  for (int32_t i = 0; i < c->behaviorManager.forced.GetCount(); ++i)
    EXPECT_FALSE(c->behaviorManager.forced.GetItem(i)->IsKindOf(TParkedMountB::kClassId));
  // Raising the count to 1 first makes a second give-back visible, since it would bring the count
  // down to 0 when the manager is cleared.
  c->RaiseParkedCount();
  c->behaviorManager.Clear();
  EXPECT_EQ(c->parkedCount, 1) << "not lowered a second time";
}

}  // namespace
