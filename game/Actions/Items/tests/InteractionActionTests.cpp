// Interactions, bullies and formation collisions: state durations by mode,
// playing once or looping, ending at the end time, the fade between states
// and to other actions, the resource chosen by interaction type, the bully's
// turn before its animation and the collision's single play.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "game/Actions/Core/ActionHelpers.h"
#include "game/Actions/Items/InteractionActions.h"
#include "game/Actions/Postures/tests/BodyFixture.h"
#include "game/Characters/Movement/CharacterStartersMore.h"
#include "render/Models/REMixer.h"
#include "testsupport/AnimationLinks.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

namespace {

using testsupport::ArchiveChunk;

// Runs interaction, bully and formation collision actions on a standing character and judges them
// by the events they report. A listener on the character notes the kind and local time of an
// event, and tests step time until one arrives, then compares its time with the length of the
// animation. Some tests go through the character's starters, which pick a resource from the
// default set; others make an action by hand to set up a state or to queue it at a chosen
// priority. Step(1) begins a queued action with almost no time passing. The event lists keep
// growing, so they are cleared before a further action is judged.
class InteractionActionEvents : public TCActionListener {
 public:
  void OnActionEvent(TCharacterE* character, const TCActionEvent& event) override {
    kinds.push_back(event.kind);
    // Entry i of both lists belongs to the same event, so they have to be cleared together.
    times.push_back(character->localTime);
  }
  std::vector<int32_t> kinds;
  std::vector<int64_t> times;
};

TEST(InteractionResource, StoredStatesTypeAndMotionBone) {
  TCInteractionAR fresh;
  EXPECT_EQ(fresh.significance, 2);
  EXPECT_EQ(fresh.motionBone, 1);
  // The nesting follows the resource: chunk 31 is the loop state, chunk 30 in it the animation and
  // field 21 its speed. Chunk 33 holds the interaction type with its id in field 20, and byte 34
  // is the motion bone.
  const ArchiveChunk form = ArchiveChunk()
                                .Chunk(31, ArchiveChunk().Chunk(30, ArchiveChunk().Float(21, 2.0f)))
                                .Chunk(33, ArchiveChunk().Int(20, 5))
                                .Byte(34, 0);
  TCInteractionAR read;
  ASSERT_TRUE(testsupport::ReadArchive(read, form.Bytes()));
  EXPECT_EQ(read.loop.animation.GetSpeed(), 2.0f);
  EXPECT_EQ(read.interactionType.id, 5);
  // The stored 0 replaces the default of 1, so a stored zero is not taken for a missing field.
  EXPECT_EQ(read.motionBone, 0);
  // The id 5 was read, but the type counts as -1 until it has been resolved against a type list.
  EXPECT_EQ(read.GetInteractionTypeId(), -1) << "not resolved";
  const auto written = testsupport::ArchiveEntries(testsupport::WriteArchive(read));
  for (const auto& entry : testsupport::ArchiveEntries(form.Bytes())) {
    bool found = false;
    // Only field numbers are compared here, not contents; the motion bone, field 34, is the one
    // whose value has to match as well.
    for (const auto& mine : written) found = found || mine.first == entry.first;
    EXPECT_TRUE(found) << "field " << entry.first;
    if (entry.first == 34)
      for (const auto& mine : written)
        if (mine.first == 34) {
          EXPECT_EQ(mine.second, entry.second);
        }
  }
  const std::vector<uint8_t> bytes = form.Bytes();
  // Cuts the form at lengths from 0 to one byte short; the outcome is free, but the read has to
  // return.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    TCInteractionAR cutInteraction;
    testsupport::ReadArchive(cutInteraction, bytes.data(), cut);
  }
  TEStringList phases;
  read.GetPhaseNames(&phases);
  ASSERT_EQ(phases.GetCount(), 3);
  EXPECT_STREQ(phases.GetItem(0)->CStr(), "Lead-In");
}

// Gives a test one standing character with the event listener attached, and helpers that add
// interaction resources and make actions from them.
class Interactions : public bodytest::BodyWorld {
 protected:
  void SetUp() override {
    BodyWorld::SetUp();
    c = Stand(20, 20);
    c->actionListener = &events;
  }
  // The loop state lasts 1 s; the lead-in has no animation.
  TCInteractionAR* AddInteraction(int32_t typeId) {
    auto* interaction = AddAction<TCInteractionAR>(TCInteractionAR::kClassId);
    // SWING\1 plays for 1,000,000 and LAND\2 for 600,000; the expected durations and times of the
    // tests rest on these lengths.
    Link(interaction->loop.animation, "[SYSTEM]SWING\\1");
    Link(interaction->leadOut.animation, "[SYSTEM]LAND\\2");
    interaction->actionId = kind()->actionList.GetCount() + 10;
    // Comes after the links have been named, since it turns them into animations for this
    // character's resource.
    interaction->ResolveLinks(kind(), &resources);
    TERef type;
    type.Adopt(new TInteractionType());
    types.AddItem(type.As<TESettings>());  // numbered 1, 2, ... in order
    // The type has to be in the list before the resource resolves it. The first call adds number 1
    // and the second number 2, so a test calls this with 1, then 2.
    interaction->interactionType.id = typeId;
    interaction->interactionType.Resolve(&types);
    return interaction;
  }
  // The action is also kept in `held`, so the plain pointer stays valid to the end of the test.
  TCInteractionAE* Make(TCInteractionAR* from) {
    TERef made;
    EXPECT_GE(from->CreateAction(made), 0);
    held.push_back(made);
    return made.As<TCInteractionAE>();
  }
  TCharacterE* c = nullptr;
  InteractionActionEvents events;
  TInteractionTypeList types;
  std::vector<TERef> held;
};

TEST_F(Interactions, StateDurationsByMode) {
  TCInteractionAR* interaction = AddInteraction(1);
  // The request's state, mode, time and loop count, then the result and the duration SetupState
  // has to give.
  struct Case {
    int32_t state, mode;
    int64_t duration;
    int32_t loops;
    int32_t result;
    int64_t expected;
  };
  // States 0, 1 and 2 are lead-in, loop and lead-out. Mode 0 multiplies the loop count by the
  // animation's length, mode 1 is open-ended (-1), mode 2 takes the time as given but not below 0,
  // and mode 3 turns the time into whole loops, at least one. The lead-out row in mode 2 gives
  // 700,000 although its animation lasts 600,000, so that mode does not look at the animation.
  const Case cases[] = {
      {1, 3, 2500000, 1, 0, 3000000},  // 2.5 loops: 3 loops
      {1, 3, 400000, 1, 0, 1000000},   // under one loop: one
      {1, 3, 0, 1, 0, 1000000},        // at least one loop
      {0, 3, 2500000, 1, 0, 0},        // no animation: 0
      {1, 0, 0, 3, 0, 3000000},        // three loops
      {1, 1, 0, 1, 0, -1},             // open-ended
      {1, 2, -5, 1, 0, 0},             // a negative time is 0
      {2, 2, 700000, 1, 0, 700000},
      {3, 0, 0, 1, -1, 0},             // no such state
      {1, 4, 0, 1, -1, 0},             // no such mode
  };
  const auto check = [&](const Case& t) {
    TCInteractionAE* action = Make(interaction);
    TCInteractionRequest request;
    request.state = t.state;
    request.durationMode = t.mode;
    request.duration = t.duration;
    request.loopCount = t.loops;
    TCInteractionOutput output;
    // A value that no case expects, so a call that left the output alone would show, also where it
    // fails and has to give 0.
    output.stateDuration = 99;
    EXPECT_EQ(action->SetupState(request, &output), t.result) << t.state << " " << t.mode;
    EXPECT_EQ(output.stateDuration, t.expected) << t.state << " " << t.mode << " " << t.duration;
    EXPECT_EQ(output.resource, t.result == 0 ? interaction : nullptr);
  };
  // Runs before the speeds are changed below, because the cases share this one resource.
  for (const auto& t : cases) check(t);
  // Loops of a one-second animation at a speed far too small (a length near
  // the end of the 64-bit range), counted by a script: the product saturates.
  for (TKZAnimationLink* link : testsupport::AnimationLinksOf(*interaction)) link->SetSpeed(2.5e-13f);
  // At speed 2.5e-13 one loop lasts 1,000,000 / 2.5e-13 = 4e18, which still fits in 64 bits. Three
  // loops would be 1.2e19, beyond the limit of about 9.2e18, so the result stops at INT64_MAX, and
  // at INT64_MIN for -3 loops.
  const Case hostile[] = {{1, 0, 0, 3, 0, INT64_MAX}, {1, 0, 0, -3, 0, INT64_MIN}};
  for (const auto& t : hostile) check(t);
}

TEST_F(Interactions, ChosenByTypeThroughTheStarterAndPlayedOnceOrLooped) {
  TCInteractionAR* first = AddInteraction(1);
  TCInteractionAR* second = AddInteraction(2);
  // Both are put where the starter looks, the type 1 resource first, so getting the second shows a
  // choice by type and not by position.
  InDefaultSet(first);
  InDefaultSet(second);
  TCInteractionRequest request;
  request.interactionType = 2;
  request.state = 1;
  request.durationMode = 0;
  request.loopCount = 1;
  const TCActionRequest filled = MakeActionRequest(kActionRequestInteraction, request);
  ASSERT_GE(c->StartInteraction(nullptr, nullptr, 2, filled), 0);
  EXPECT_EQ(c->actionControl.GetQueuedAction(0)->resource, second) << "only the matching type";
  // Drops the action queued above, which has not run yet, so the later start is the only one in
  // the queue.
  c->actionControl.Reset();
  // The record still says type 2; the type passed as the argument decides, and a failed start
  // gives a negative result.
  EXPECT_LT(c->StartInteraction(nullptr, nullptr, 3, filled), 0) << "no resource of another type";

  // Played once: the duration is the animation's; looped: open.
  ASSERT_GE(c->StartInteraction(nullptr, nullptr, 2, filled), 0);
  Step(1);
  const int64_t started = c->localTime;
  auto* once = static_cast<TCInteractionAE*>(c->actionControl.GetCurrentAction());
  ASSERT_NE(once, nullptr);
  EXPECT_EQ(once->duration, 1000000);
  // At most 40 steps of 50,000, twice the animation's length, so an action that never ends fails
  // the count below and does not hang the test.
  for (int i = 0; i < 40 && events.kinds.empty(); ++i) Step(50000);
  ASSERT_EQ(events.kinds.size(), 1u);
  EXPECT_EQ(events.kinds[0], TCActionEvent::kSucceeded);
  // The end is noticed at a step, so it may come up to one step of 50,000 late; the 1 covers
  // rounding.
  EXPECT_NEAR(static_cast<double>(events.times[0] - started), 1000000.0, 50001.0);

  request.loopCount = 2;
  const TCActionRequest twice = MakeActionRequest(kActionRequestInteraction, request);
  ASSERT_GE(c->StartInteraction(nullptr, nullptr, 2, twice), 0);
  Step(1);
  // One loop gave a duration of 1,000,000; with two the field is -1, though the length could be
  // worked out.
  EXPECT_EQ(c->actionControl.GetCurrentAction()->duration, -1) << "looped";

  // A state of length 0 ends at its first update.
  c->actionControl.Reset();
  // Cleared after the reset, so an event reported for the dropped action is not counted.
  events.kinds.clear();
  events.times.clear();
  request.state = 0;
  request.durationMode = 3;
  // The time does not matter: the lead-in has no animation, so mode 3 makes its length 0.
  request.duration = 5000000;
  const TCActionRequest empty = MakeActionRequest(kActionRequestInteraction, request);
  ASSERT_GE(c->StartInteraction(nullptr, nullptr, 2, empty), 0);
  Step(1);
  // The first step starts the action, the second is its first update and ends it.
  Step(33333);
  ASSERT_EQ(events.kinds.size(), 1u);
  EXPECT_EQ(events.kinds[0], TCActionEvent::kSucceeded);
}

TEST_F(Interactions, NoFadeBetweenInteractionStatesAFadeToAnythingElse) {
  TCInteractionAR* interaction = AddInteraction(1);
  // A state queued over the running one (a higher priority makes the
  // control ask the running state to give way).
  const auto queueState = [&](int32_t state, int32_t priority) {
    // Queues directly and not through the starter, so the test can choose the priority. Mode 1 is
    // open-ended, which keeps the state running until something replaces it.
    TCInteractionAE* action = Make(interaction);
    TCInteractionRequest request;
    request.state = state;
    request.durationMode = 1;
    request.fadeOut = 0;
    EXPECT_EQ(action->FillRequest(MakeActionRequest(kActionRequestInteraction, request)), 0);
    return c->actionControl.QueueAction(action, priority, 0);
  };
  const auto fading = [&] {
    // Asks the action that is current now, which after a switch is the new one. The lead-in has no
    // animation of its own, so the track seen through it is the one the loop left playing. Having
    // no track at all also counts as not fading.
    const TRETrackAM* track = static_cast<TCActionE*>(c->actionControl.GetCurrentAction())->GetPlayingActionTrack();
    int64_t remaining = 0;
    return track && track->GetFadeOutRemaining(&remaining) == 0;
  };
  ASSERT_GE(queueState(1, 2), 0);
  Step(1);
  Step(100000);
  // The loop on its own is not fading, so a fade seen later comes from the switch.
  ASSERT_FALSE(fading());
  // The lead-in state has no animation: the loop's track stays as it is.
  ASSERT_GE(queueState(0, 3), 0);
  Step(33333);
  ASSERT_NE(c->actionControl.GetCurrentAction(), nullptr);
  // Priority 3 shows that the lead-in has taken over; otherwise the check below would still be
  // looking at the loop.
  EXPECT_EQ(c->actionControl.GetCurrentAction()->priority, 3);
  EXPECT_FALSE(fading()) << "interaction to interaction";

  // Starts again from the same running loop, so that the kind of the next action is the only
  // difference.
  c->actionControl.Reset();
  ASSERT_GE(queueState(1, 2), 0);
  Step(1);
  TERef plain;
  MakeAction<TCCustomAE>(plain);
  ASSERT_GE(c->actionControl.QueueAction(plain.As<TActionEntity>(), 3, 0), 0);
  Step(33333);
  ASSERT_EQ(c->actionControl.GetCurrentAction(), plain.Get());
  EXPECT_TRUE(fading()) << "interaction to another action";
}

TEST_F(Interactions, TheBullyTurnsFirstAndTheCollisionPlaysOnce) {
  auto* bully = AddAction<TCBullyAR>(TCBullyAR::kClassId);
  bully->actionId = 76;
  Link(bully->animation, "[SYSTEM]LAND\\2");
  bully->ResolveLinks(kind(), &resources);
  InDefaultSet(bully);
  const TEVector3 at = c->GetWorldTransform().position;
  TCLocation victim;
  // The victim stands 5 away along negative x, so the bully has to turn before it may play its
  // animation.
  victim.position = {at.x - 5.0f, at.y, at.z};  // to the side
  ASSERT_GE(c->StartBully(nullptr, victim), 0);
  Step(1);
  auto* running = static_cast<TCBullyAE*>(c->actionControl.GetCurrentAction());
  ASSERT_NE(running, nullptr);
  EXPECT_EQ(running->turning, 1);
  int steps = 0;
  // Ends when the turn is done, or after 100 steps, in which case the assertion below fails.
  for (; steps < 100 && running->turning; ++steps) Step(33333);
  ASSERT_EQ(running->turning, 0);
  EXPECT_GT(steps, 1) << "the turn takes its time";
  // The character faces along its z axis, so turned toward negative x that axis has an x close to
  // -1.
  const TEVector3 facing = QuaternionAxisZ(c->GetLayerTransform().rotation);
  EXPECT_NEAR(facing.x, -1.0f, 0.02f) << "faces the victim";
  // Taken once the turn is over: the 600,000 of LAND\2 count from here and not from the start of
  // the action.
  const int64_t animated = c->localTime;
  for (int i = 0; i < 40 && events.kinds.empty(); ++i) Step(50000);
  ASSERT_EQ(events.kinds.size(), 1u);
  EXPECT_EQ(events.kinds[0], TCActionEvent::kSucceeded);
  EXPECT_NEAR(static_cast<double>(events.times[0] - animated), 600000.0, 50001.0);

  // A location with nothing set. The starter still accepts and queues it; the failure comes at the
  // first step, as an end without success.
  TCLocation nowhere;
  events.kinds.clear();
  events.times.clear();
  ASSERT_GE(c->StartBully(nullptr, nowhere), 0);
  Step(1);
  ASSERT_EQ(events.kinds.size(), 1u) << "a target that does not resolve fails the start";
  EXPECT_EQ(events.kinds[0], TCActionEvent::kEnded);

  auto* collision = AddAction<TCFormationCollisionAR>(TCFormationCollisionAR::kClassId);
  collision->actionId = 77;
  Link(collision->animation, "[SYSTEM]SWING\\1");
  collision->ResolveLinks(kind(), &resources);
  InDefaultSet(collision);
  events.kinds.clear();
  events.times.clear();
  ASSERT_GE(c->StartFormationCollision(nullptr), 0);
  Step(1);
  const int64_t began = c->localTime;
  for (int i = 0; i < 40 && events.kinds.empty(); ++i) Step(50000);
  ASSERT_EQ(events.kinds.size(), 1u);
  EXPECT_EQ(events.kinds[0], TCActionEvent::kEnded) << "a reaction: nothing achieved";
  // One play of SWING\1 is 1,000,000, again with one step of tolerance.
  EXPECT_NEAR(static_cast<double>(events.times[0] - began), 1000000.0, 50001.0) << "played once";

  // Takes the animation away from the resource that has just worked. Starting still succeeds, and
  // the one event arrives within the first step.
  collision->animation.DetachAnimation();
  events.kinds.clear();
  events.times.clear();
  ASSERT_GE(c->StartFormationCollision(nullptr), 0);
  Step(1);
  ASSERT_EQ(events.kinds.size(), 1u) << "without an animation it fails at once";
}

}  // namespace
