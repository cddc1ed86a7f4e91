// Subdued stages and stumbles: the phases' lengths and endings, the
// stored form, and stumbles played over a share of their animation and
// turned to the push.
#include <gtest/gtest.h>

#include <limits>

#include <cmath>
#include <vector>

#include "game/Actions/Postures/SubduedActions.h"
#include "game/Actions/Core/tests/ActionWorldFixture.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

namespace {

TEST(SubduedResource, StagesStoredInFieldOrder) {
  TCSubduedAR subdued;
  EXPECT_EQ(subdued.significance, 1);
  const std::vector<uint8_t> bytes = testsupport::WriteArchive(subdued);
  std::vector<int32_t> ids;
  for (const auto& e : testsupport::ArchiveEntriesBetween(bytes, 20, 40)) ids.push_back(e.first);
  std::vector<int32_t> expected;
  // The sixteen ids from 20 to 35 must be written in ascending order without a gap.
  for (int32_t id = 20; id <= 35; ++id) expected.push_back(id);
  EXPECT_EQ(ids, expected);
  for (size_t cut = 0; cut < bytes.size(); cut += 7) {
    TCSubduedAR truncated;
    testsupport::ReadArchive(truncated, bytes.data(), cut);
  }
}

// Both lists grow together, so one index gives an event's kind and its local time. An empty kinds
// list means the action has not ended.
class SubduedActionEvents : public TCActionListener {
 public:
  void OnActionEvent(TCharacterE* character, const TCActionEvent& event) override {
    kinds.push_back(event.kind);
    times.push_back(character->localTime);
  }
  std::vector<int32_t> kinds;
  std::vector<int64_t> times;
};

class Subdued : public actiontest::ActionWorld {
 protected:
  void SetUp() override {
    ActionWorld::SetUp();
    subdued = AddAction<TCSubduedAR>(TCSubduedAR::kClassId);
    for (TKZAnimationLink& link : subdued->animations)
      link.GetAnimationResourceLink()->SetTargetByName("[SYSTEM]SWING\\1");
    stumble = AddAction<TCStumbleBackCR>(TCStumbleBackCR::kClassId);
    stumble->animation.GetAnimationResourceLink()->SetTargetByName("[SYSTEM]SWING\\1");
    // At speed 2 the one-second swing lasts 0.5 s, the full length the stumble durations are
    // measured against.
    stumble->animation.SetSpeed(2.0f);
  }
  void TearDown() override {
    // The control lets go of its actions while the character is still held, before the base class
    // tears the world down.
    if (characterHeld) Character()->actionControl.Reset();
    ActionWorld::TearDown();
  }
  // Moves the clock itself and updates just the action control, not the whole character. Recorded
  // times therefore fall on multiples of the step, 0.1 s by default.
  void Step(int64_t elapsed = 100000) {
    TCharacterE* c = Character();
    c->localTime += elapsed;
    c->actionControl.Update(&c->localTime, &elapsed);
  }
  // Made from the resource and filled; the fill's answer.
  template <class T, class R>
  int32_t Begin(TCActionR* from, int32_t kind, const R& request, T** out) {
    Character()->actionListener = &events;
    TERef made;
    EXPECT_GE(from->CreateAction(made), 0);
    auto* action = made.As<T>();
    *out = action;
    // Stored before the fill, so the pointer handed out stays valid even when the request is
    // refused and the action is never queued.
    actions.push_back(made);
    const int32_t filled = action->FillRequest(MakeActionRequest(kind, request));
    if (filled < 0) return filled;
    return Character()->actionControl.QueueAction(action, 1, 0x09);
  }
  TCSubduedAR* subdued = nullptr;
  TCStumbleBackCR* stumble = nullptr;
  SubduedActionEvents events;
};

TEST_F(Subdued, PhasesEndByTheirKind) {
  TCSubduedAE* action = nullptr;
  EXPECT_LT(Begin(subdued, kActionRequestSubduedPhase, TCSubduedPhase{0}, &action), 0) << "phase 0 is never queued";
  EXPECT_EQ(Character()->actionControl.GetQueueCount(), 0);
  struct Case {
    int32_t phase;
    int32_t kind;       // the end event
    int64_t lastsFor;   // from start to the end event; -1 runs on
  };
  // Phase 1 plays the one-second swing to its end. Phases 4, 5 and 8 succeed one 0.1 s step after
  // starting, and phase 2 runs on, so its kind of 0 is not read. Phase 9 fails within its starting
  // step, which makes the difference 0.
  const Case cases[] = {
      {1, TCActionEvent::kSucceeded, 1000000}, {4, TCActionEvent::kSucceeded, 100000},
      {5, TCActionEvent::kSucceeded, 100000},  {8, TCActionEvent::kSucceeded, 100000},
      {2, 0, -1},                              {9, TCActionEvent::kEnded, 0},
  };
  for (const Case& c : cases) {
    events.kinds.clear();
    events.times.clear();
    ASSERT_GE(Begin(subdued, kActionRequestSubduedPhase, TCSubduedPhase{c.phase}, &action), 0) << c.phase;
    Step();
    const int64_t started = Character()->localTime;
    // Twenty steps are two seconds, twice the swing's length, so a phase that is still running has
    // gone past one full play.
    for (int32_t i = 0; i < 20 && events.kinds.empty(); ++i) Step();
    if (c.lastsFor < 0) {
      EXPECT_TRUE(events.kinds.empty()) << c.phase << " loops until replaced";
      // The looping phase is still current and would otherwise be there when the next case is
      // queued.
      Character()->actionControl.Reset();
      continue;
    }
    ASSERT_EQ(events.kinds.size(), 1u) << c.phase;
    EXPECT_EQ(events.kinds[0], c.kind) << c.phase;
    EXPECT_EQ(events.times[0] - started, c.lastsFor) << c.phase;
  }
}

TEST_F(Subdued, AnInterruptedStageIsNotAchieved) {
  TCSubduedAE* action = nullptr;
  ASSERT_GE(Begin(subdued, kActionRequestSubduedPhase, TCSubduedPhase{3}, &action), 0);
  Step();
  ASSERT_GE(Character()->QueueInterruptAction(), 0);
  Step();
  Step();
  ASSERT_FALSE(events.kinds.empty());
  // The first event belongs to the interrupted stage. It must be kEnded, since kSucceeded would
  // count the stage as reached.
  EXPECT_EQ(events.kinds[0], TCActionEvent::kEnded);
}

TEST_F(Subdued, StumblesPlayTheShareOfTheirDistanceFacingByDirection) {
  struct Case {
    float distance;
    int32_t direction;
    int64_t duration;  // the animation lasts 0.5 s at speed 2
    TEVector3 facing;
  };
  // The share played is distance / 2, at most all of it: 1 m gives half of 0.5 s, while 2 m and 5
  // m give the whole. With the push along +x, direction 0 faces along it, 2 against it and 1 a
  // quarter turn aside, toward +z.
  const Case cases[] = {
      {1.0f, 0, 250000, {1.0f, 0.0f, 0.0f}},
      {5.0f, 0, 500000, {1.0f, 0.0f, 0.0f}},
      {2.0f, 2, 500000, {-1.0f, 0.0f, 0.0f}},
      {2.0f, 1, 500000, {0.0f, 0.0f, 1.0f}},
  };
  for (const Case& c : cases) {
    // The direction belongs to the shared resource and not to the request, so it has to be set
    // before the action starts.
    stumble->direction = c.direction;
    TCStumbleBackCE* action = nullptr;
    TCStumbleDescription push;
    push.push = {1.0f, 0.0f, 0.0f};
    push.distance = c.distance;
    ASSERT_GE(Begin(stumble, kActionRequestStumble, push, &action), 0);
    Step();
    EXPECT_EQ(action->duration, c.duration) << c.distance;
    TEVector3 forward;
    // Turning the local forward axis +z by the body's rotation gives the way it faces in the
    // world.
    QuaternionRotateVector(Character()->GetLayerTransform().rotation, {0.0f, 0.0f, 1.0f}, &forward);
    EXPECT_NEAR(forward.x, c.facing.x, 1e-4f) << c.direction;
    EXPECT_NEAR(forward.z, c.facing.z, 1e-4f) << c.direction;
    Character()->actionControl.Reset();
  }
  // A pack's fades and a speed far too small saturate the share played.
  stumble->animation.SetSpeed(1e-30f);
  // One second at speed 1e-30 is 1e36 microseconds, as is a fade of 1e30 s, far beyond the 9.2e18
  // a 64-bit integer holds. The NaN fade is a separate case because ordered comparisons with NaN
  // are false, so a plain range check can let it through.
  stumble->animation.SetFadeIn(1e30f);
  stumble->animation.SetFadeOut(std::numeric_limits<float>::quiet_NaN());
  TCStumbleBackCE* hostile = nullptr;
  TCStumbleDescription push;
  push.push = {1.0f, 0.0f, 0.0f};
  push.distance = 1.0f;
  ASSERT_GE(Begin(stumble, kActionRequestStumble, push, &hostile), 0);
  Step();
  // The stumble must still be running after its first step, neither refused nor ended at once by a
  // wrapped duration.
  EXPECT_EQ(Character()->actionControl.GetCurrentAction(), hostile);
  Character()->actionControl.Reset();
  TCActionQuery query;
  InitActionQuery(&query);
  query.classId = TCStumbleBackCR::kClassId;
  stumble->direction = 2;
  // A query direction of 4 matches whatever the resource has, here 2. Other values have to be
  // equal, so 1 is turned down below.
  query.direction = 4;
  EXPECT_TRUE(stumble->MatchesQuery(query)) << "any";
  query.direction = 1;
  EXPECT_FALSE(stumble->MatchesQuery(query));
}

}  // namespace
