// Turn actions: the old-style turn resource's stored form and clamps, the
// turn resource's angle from its animation's "MOTION" track, the
// special turn's animation choice and its rotation between the moments, and
// how turns give way to other actions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "base/Object/EProperty.h"
#include "base/Resource/EResourceManager.h"
#include "game/Actions/Classes/ActionClasses.h"
#include "game/Actions/Core/ActionRegistry.h"
#include "game/Actions/Movement/TurnActions.h"
#include "game/Characters/Animation/tests/CharacterMixerFixture.h"
#include "render/Models/REAnimation.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

using testsupport::ArchiveChunk;

namespace {

// Packs a float's bits into the word that SetObjectProperty takes. The word starts at zero, so the
// bytes the float does not fill are defined. A plain cast would convert the number instead of
// keeping its bits.
uintptr_t TurnActionFloatWord(float value) {
  uintptr_t word = 0;
  std::memcpy(&word, &value, sizeof value);
  return word;
}

TEST(TurnResource, SettersClampSpeedAndKeepTheMomentsInOrder) {
  struct Case {
    const char* name;
    float set;
    float speed, start, end;
  };
  // Each row sets one property on a fresh resource and checks all three fields, so the untouched
  // ones show the defaults: speed 0.25, start 0 and end 1. Speed is held to 0.01 through 9, hence
  // 12 becomes 9, and the moments stay within 0 to 1.
  const Case cases[] = {
      {"Speed (rad/sec)", -1.0f, 0.01f, 0.0f, 1.0f}, {"Speed (rad/sec)", 12.0f, 9.0f, 0.0f, 1.0f},
      {"Speed (rad/sec)", 3.0f, 3.0f, 0.0f, 1.0f},   {"Start Moment[0..1]", 0.3f, 0.25f, 0.3f, 1.0f},
      {"End Moment[0..1]", 1.5f, 0.25f, 0.0f, 1.0f}, {"Start Moment[0..1]", -0.5f, 0.25f, 0.0f, 1.0f},
  };
  for (const Case& c : cases) {
    TCTurnOldAR turn;
    EXPECT_TRUE(SetObjectProperty(&turn, c.name, TurnActionFloatWord(c.set))) << c.name;
    EXPECT_EQ(turn.speed, c.speed) << c.name << " " << c.set;
    EXPECT_EQ(turn.startMoment, c.start) << c.name << " " << c.set;
    EXPECT_EQ(turn.endMoment, c.end) << c.name << " " << c.set;
  }
  TCTurnOldAR turn;
  // The end moment cannot fall below the start: with the start at 0.6, setting 0.2 stores 0.6. The
  // call still returns true.
  turn.SetStartMoment(0.6f);
  EXPECT_TRUE(SetObjectProperty(&turn, "End Moment[0..1]", TurnActionFloatWord(0.2f)));
  EXPECT_EQ(turn.endMoment, 0.6f) << "below the start: the start";
  EXPECT_TRUE(SetObjectProperty(&turn, "Type", 2));
  EXPECT_EQ(turn.turnType, 2);
}

// An animation with one track of the name turning about the vertical axis:
// no turn at its start, `half` radians at half its second, `end` at its end.
TERef TurningAnimation(const char* name, float half, float end) {
  TERef held;
  held.Adopt(new TREAnimationResource);
  auto* animation = held.As<TREAnimationResource>();
  TERef track;
  track.Adopt(new TREAnimation);
  auto* t = track.As<TREAnimation>();
  t->SetName(name);
  t->duration = 1000000;
  // Quaternion for a turn of a radians about the y axis, built from the half angle as quaternions
  // require.
  auto yaw = [](float a) { return TEQuaternion{0.0f, std::sin(a * 0.5f), 0.0f, std::cos(a * 0.5f)}; };
  t->rotation.AddKey(0, yaw(0.0f));
  // The half-way key is what lets a test give the track a direction at mid-time that differs from
  // the one at its end.
  t->rotation.AddKey(500000, yaw(half));
  t->rotation.AddKey(1000000, yaw(end));
  animation->animations.Add(t);
  return held;
}

TEST(TurnResource, TurnAngleFromTheMotionTrack) {
  struct Case {
    const char* track;
    float half, end, angle;
  };
  // The size comes from the end of the track and the sign from its middle: half -0.5 with end 1.5
  // gives -1.5. The last row has no track of the exact name, case included, so the 0.25 passed in
  // comes back.
  const Case cases[] = {
      {"MOTION", 0.5f, 1.5f, 1.5f},   {"MOTION", -0.5f, -1.5f, -1.5f},
      {"MOTION", -0.5f, 1.5f, -1.5f},  // the sign from half way
      {"MOTION", 0.5f, -1.5f, 1.5f},   {"Motion", 0.5f, 1.5f, 0.25f},  // no "MOTION": as it was
  };
  for (const Case& c : cases) {
    const TERef animation = TurningAnimation(c.track, c.half, c.end);
    EXPECT_NEAR(ComputeTurnAngle(animation.As<TREAnimationResource>(), 0.25f), c.angle, 1e-4f)
        << c.track << " " << c.half << " " << c.end;
  }
  EXPECT_EQ(ComputeTurnAngle(nullptr, 0.25f), 0.25f) << "no animation";

  // Resolving the resource's links computes it.
  TEResourceManager resources;
  const TERef animation = TurningAnimation("MOTION", -0.5f, -1.0f);
  // Registered under the name before the links are resolved, since the turn refers to its
  // animation by name alone.
  ASSERT_EQ(resources.RegisterResource(animation.As<TREAnimationResource>(), "[SYSTEM]TURN\\1", 1), S_OK);
  TCTurnAR turn;
  turn.animation.GetAnimationResourceLink()->SetTargetByName("[SYSTEM]TURN\\1");
  turn.ResolveLinks(nullptr, &resources);
  EXPECT_NEAR(turn.turnAngle, -1.0f, 1e-4f);
  // Lets go of the animation while the manager that supplied it still exists.
  turn.ReleaseLinks();
}

TEST(TurnResource, StoredFieldsAndTypeOneReadsBackZero) {
  RegisterActionClasses();
  TCTurnOldAR written;
  written.speed = 2.0f;
  written.turnType = 2;
  written.startMoment = 0.2f;
  written.endMoment = 0.8f;
  const std::vector<uint8_t> bytes = testsupport::WriteArchive(written);
  // The ids of the entries the turn itself writes, in stored order. The window from 19 to 40
  // leaves out whatever lies outside it, and 24 must not appear.
  std::vector<int32_t> ids;
  for (const auto& e : testsupport::ArchiveEntriesBetween(bytes, 19, 40)) ids.push_back(e.first);
  EXPECT_EQ(ids, (std::vector<int32_t>{22, 23, 25, 26, 27, 28}));
  // Collects 22 to 25, then 28, so that the values can be compared with a hand-built chunk.
  // Entries 26 and 27 are checked by their ids only.
  auto scalars = testsupport::ArchiveEntriesBetween(bytes, 22, 25);
  for (const auto& e : testsupport::ArchiveEntriesBetween(bytes, 28, 28)) scalars.push_back(e);
  EXPECT_EQ(scalars, testsupport::ArchiveEntries(
                         ArchiveChunk().Float(22, 2.0f).UInt(23, 2).Float(25, 0.2f).Float(28, 0.8f).Bytes()));

  // A hand-laid chunk of type 1 and no end moment (its stored default is 0).
  TCTurnOldAR read;
  // Type 1 is read back as 0, while the type 2 written above is stored as 2. The missing end
  // moment becomes 0, not the 1 that a new resource starts with, so loading does not keep the
  // constructor's value.
  ASSERT_TRUE(testsupport::ReadArchive(read, ArchiveChunk().Float(22, 0.5f).UInt(23, 1).Bytes()));
  EXPECT_EQ(read.turnType, 0);
  EXPECT_EQ(read.speed, 0.5f);
  EXPECT_EQ(read.endMoment, 0.0f);
  // Reads every third prefix length, starting with no bytes at all, each into a new object. The
  // result is not checked, since a cut may or may not leave something readable.
  for (size_t cut = 0; cut < bytes.size(); cut += 3) {
    TCTurnOldAR truncated;
    testsupport::ReadArchive(truncated, bytes.data(), cut);  // never crashes
  }
}

// Fixture for the special turn, with one animation for turning left and one for turning right,
// bound to a character that faces +z. Left lasts 1 s and right 2 s, so an action's duration tells
// which one it chose.
class SpecialTurn : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterActionClasses();
    left = mixertest::MakeAnimation({{"Root", 0.0f, {}}}, 1000000);
    right = mixertest::MakeAnimation({{"Root", 0.0f, {}}}, 2000000);
    left.As<TREAnimationResource>()->duration = 1000000;
    right.As<TREAnimationResource>()->duration = 2000000;
    // Both animations are registered before ResolveLinks, because the turn's links name them and
    // are looked up in this manager.
    ASSERT_EQ(rig.manager.RegisterResource(left.As<TREAnimationResource>(), "[SYSTEM]TL\\7", 7), S_OK);
    ASSERT_EQ(rig.manager.RegisterResource(right.As<TREAnimationResource>(), "[SYSTEM]TR\\8", 8), S_OK);
    turn.turnLeft.GetAnimationResourceLink()->SetTargetByName("[SYSTEM]TL\\7");
    turn.turnRight.GetAnimationResourceLink()->SetTargetByName("[SYSTEM]TR\\8");
    turn.ResolveLinks(&rig.resource, &rig.manager);
    ASSERT_EQ(rig.Bind(), 0);
    // A known facing: FacingAngle reads 0 here, and the expected angles in the tests are counted
    // from it.
    FaceWorldDirection(&rig.character, {0.0f, 0.0f, 1.0f});
  }
  void TearDown() override {
    rig.character.actionControl.Reset();
    turn.ReleaseLinks();
  }
  // A special turn toward the direction, started at time 0.
  TCSpecialTurnAE* Begin(float x, float z) {
    // Drives the action by hand instead of queueing it: Setup takes the request, the action is
    // bound to the character and then started. held has room for one action, so a returned pointer
    // should be used only until the next Begin.
    held.Adopt(new TCSpecialTurnAE);
    auto* action = held.As<TCSpecialTurnAE>();
    TCTurnRequest request;
    InitTurnRequest(&request);
    request.directionX = x;
    request.directionZ = z;
    request.turnResource = &turn;
    EXPECT_EQ(action->Setup(request, &rig.character), 0);
    action->BindToCharacter(&rig.character);
    const int64_t zero = 0;
    EXPECT_EQ(action->Start(&zero), 0);
    return action;
  }
  // Yaw of the facing in radians, counted from +z toward +x: facing (0, 1) gives 0 and (1, 0)
  // gives pi/2. The arguments are x first, then z, to get that zero.
  float FacingAngle() {
    float x = 0.0f, z = 0.0f;
    GetWorldFacing2D(&rig.character, &x, &z);
    return std::atan2(x, z);
  }
  mixertest::Rig rig;
  TERef left, right, held;
  TCTurnOldAR turn;
};

TEST_F(SpecialTurn, AboveHalfATurnPlaysLeftExactlyHalfPlaysRight) {
  // From the facing (0, 0, 1): the directed angle from the target to the
  // facing decides; the durations tell the animations apart.
  const float side = std::sqrt(0.5f);
  struct Case {
    float x, z;
    int64_t duration;
  };
  // Straight behind is exactly pi, which is not above it, so right plays. The second target is 45
  // degrees off and gives an angle below pi, also right. The third mirrors it, and its directed
  // angle is 315 degrees, so left plays.
  const Case cases[] = {{0.0f, -1.0f, 2000000}, {side, side, 2000000}, {-side, side, 1000000}};
  for (const Case& c : cases) {
    TCSpecialTurnAE* action = Begin(c.x, c.z);
    const float a = SignedAngle2D(TEVector2{c.x, c.z}, TEVector2{0.0f, 1.0f});
    // Checked twice: here against the rule as computed by SignedAngle2D, and below against the
    // fixed duration of the row, so an error in the angle helper cannot hide one in the choice.
    EXPECT_EQ(action->duration, a > 3.14159265f ? 1000000 : 2000000) << a;
    EXPECT_EQ(action->duration, c.duration) << c.x << " " << c.z;
  }
}

TEST_F(SpecialTurn, RotatesOnlyBetweenTheMoments) {
  turn.startMoment = 0.2f;
  turn.endMoment = 0.8f;
  TCSpecialTurnAE* action = Begin(1.0f, 0.0f);  // a quarter turn
  const int64_t length = action->duration;
  ASSERT_GT(length, 0);
  const float quarter = 1.57079633f;
  struct Case {
    double fraction;
    float angle;
  };
  // The angle grows evenly between the moments: at 0.5 it is (0.5 - 0.2) / (0.8 - 0.2), half of
  // the quarter turn. Before 0.2 nothing turns, and after 0.8 the full angle is held.
  const Case cases[] = {{0.1, 0.0f}, {0.2, 0.0f}, {0.5, quarter * 0.5f}, {0.8, quarter}, {0.95, quarter}};
  for (const Case& c : cases) {
    const int64_t now = static_cast<int64_t>(c.fraction * static_cast<double>(length));
    // The elapsed time stays at 1000 while now jumps by much larger steps, so the expected angles
    // can only come from the position in the animation, not from summed elapsed time.
    const int64_t elapsed = 1000;
    action->Update(&now, &elapsed);
    EXPECT_NEAR(FacingAngle(), c.angle, 1e-3f) << c.fraction;
  }
}

// ---------------------------------------------------------------------------

class TurnActionEvents : public TCActionListener {
 public:
  void OnActionEvent(TCharacterE*, const TCActionEvent& event) override { kinds.push_back(event.kind); }
  std::vector<int32_t> kinds;
};

// Fixture with a bare character, no world around it, whose action control is ticked directly. The
// listener collects events from all its actions, so their order shows which one gave way.
class TurnGivesWay : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterActionClasses();
    character.Adopt(new TCharacterE());
    c()->actionListener = &events;
  }
  // Clears the actions while the listener is alive. events is declared after character and is
  // therefore destroyed first, though the character still points to it.
  void TearDown() override { c()->actionControl.Reset(); }
  TCharacterE* c() { return character.As<TCharacterE>(); }
  void Tick() {
    now += 33333;
    const int64_t elapsed = 33333;
    c()->actionControl.Update(&now, &elapsed);
  }
  // Queues a turn toward +x. It starts at the next Tick, so the tests tick once before they look
  // at the current action.
  int32_t QueueOldTurn() {
    TCTurnRequest request;
    request.directionX = 1.0f;
    request.directionZ = 0.0f;
    return QueueTurnAction(c(), request);
  }
  TERef character;
  TurnActionEvents events;
  int64_t now = 0;
};

TEST_F(TurnGivesWay, AMoveAtOnceAnythingElseAtItsNextUpdate) {
  ASSERT_GE(QueueOldTurn(), 0);
  Tick();
  ASSERT_TRUE(c()->actionControl.GetCurrentAction()->IsKindOf(TCTurnOldAE::kClassId));
  TERef move;
  move.Adopt(new TCMoveAE);
  c()->QueueActionDefault(move.As<TCMoveAE>(), 0x09);
  Tick();
  // The turn, never asked to stop, reports success; the move then finds no
  // world to plan in.
  EXPECT_EQ(events.kinds, (std::vector<int32_t>{TCActionEvent::kSucceeded, TCActionEvent::kEnded}))
      << "replaced at once";

  // The list is cleared after the reset, not before, so an event the reset itself reports cannot
  // leak into the second half.
  c()->actionControl.Reset();
  events.kinds.clear();
  ASSERT_GE(QueueOldTurn(), 0);
  Tick();
  TERef other;
  // A custom action has to wait, where the move did not: the first tick only asks the turn to
  // stop, and the second ends it and lets the custom action in.
  other.Adopt(new TCCustomAE);
  c()->QueueActionDefault(other.As<TCCustomAE>(), 0x09);
  Tick();
  EXPECT_TRUE(events.kinds.empty()) << "asked to stop, still current";
  Tick();
  EXPECT_EQ(events.kinds, (std::vector<int32_t>{TCActionEvent::kEnded})) << "ended without success";
  EXPECT_EQ(c()->actionControl.GetCurrentAction(), other.Get());
}

// What the scripted move waits for: the character turns while the old turn
// holds its turn direction, and no longer once it faces that way.
TEST_F(TurnGivesWay, TheCharacterIsTurningUntilItFacesTheTurnsDirection) {
  EXPECT_FALSE(c()->IsTurning());
  ASSERT_GE(QueueOldTurn(), 0);
  Tick();
  ASSERT_TRUE(c()->actionControl.GetCurrentAction()->IsKindOf(TCTurnOldAE::kClassId));
  EXPECT_TRUE(c()->IsTurning());
  c()->motion.turnSpeed = 10.0f;  // a quarter turn in 0.16 s
  // A quarter turn is 1.571 radians, so at speed 10 it takes about 0.157 s, or five ticks. The cap
  // of 30 only bounds a turn that never finishes, and the null check after the loop tells the two
  // exits apart.
  for (int32_t i = 0; i < 30 && c()->actionControl.GetCurrentAction(); ++i) Tick();
  EXPECT_EQ(c()->actionControl.GetCurrentAction(), nullptr);
  EXPECT_FALSE(c()->IsTurning());
  // Reads the first event, the turn's own. It is a success, since the turn reached its direction
  // without being asked to stop.
  EXPECT_EQ(events.kinds.front(), TCActionEvent::kSucceeded);
}

TEST_F(TurnGivesWay, ATurnWithNothingToFaceIsNotQueued) {
  TCTurnRequest request;
  InitTurnRequest(&request);
  // The way to the point has no length, so it gives no direction either. The request is refused
  // with -1 before anything enters the queue.
  request.point = c()->worldTransform.position;  // no direction, the point is where it stands
  EXPECT_EQ(QueueTurnAction(c(), request), -1);
  EXPECT_EQ(c()->actionControl.GetQueueCount(), 0);
}

TEST_F(TurnGivesWay, TheTurnResourcesActionNeverStarts) {
  TERef made;
  TCTurnAR resource;
  // The resource does make an action, and it can be queued. It ends without success on the first
  // tick and leaves nothing current.
  resource.CreateAction(made);
  ASSERT_NE(made.As<TCTurnAE>(), nullptr);
  c()->QueueActionDefault(made.As<TCTurnAE>(), 0x09);
  Tick();
  EXPECT_EQ(events.kinds, (std::vector<int32_t>{TCActionEvent::kEnded}));
  EXPECT_EQ(c()->actionControl.GetCurrentAction(), nullptr);
}

}  // namespace
