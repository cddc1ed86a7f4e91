// The charge move and its roll and impale variants on the fixture grid:
// the startup, steering against the bail-out angle and across the angle
// wrap, the tolerated first short track, the sticked slow-down, field 41's
// default, the roll's upright stop and shake, and the impale's reach and
// shake-off.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/Actions/Classes/ActionClasses.h"
#include "game/Actions/Core/ActionRegistry.h"
#include "game/Actions/Charges/ChargeMoves.h"
#include "game/Characters/Movement/CharacterStartersMore.h"
#include "game/Actions/Charges/tests/ChargeTestSupport.h"
#include "game/Characters/Movement/CharacterStarters.h"
#include "game/Characters/Movement/tests/LocomotionFixture.h"
#include "game/Entity/Core/AttachTracker.h"
#include "render/Models/REMixer.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

using namespace locomotiontest;
using testsupport::ArchiveChunk;

namespace {

// Runs charge, roll and impale actions on placed characters and checks the state each one reaches.
// A typical case configures a resource, places a charger and a victim, and lets Run resolve links,
// queue the action and give it a tiny first tick. From there the test either advances time with
// Tick or calls a step such as Steer, EnterSlowDown or StartShakeOff directly. Script events, end
// notices and released attach points are collected by recorders that the fixture or the character
// owns. The stop arithmetic and the stored form are checked without the fixture.
constexpr float kPiF = 3.14159265f;

// A charger whose attach tracker has three points; the test takes them and
// the tracker records what it releases.
class RecordingTracker : public TAttachTrackerParentE {
 public:
  // Freeing the state here matters because the test reads points back through states. The index is
  // used unchecked, so states must be sized before a shake-off, and a null info is recorded as
  // reason -1.
  bool Detach(int32_t index, TLocalEntity*, int32_t, const TAttachDetachInfo* info) override {
    released.push_back(index);
    reasons.push_back(info ? info->reason : -1);
    states[static_cast<size_t>(index)].state = kStateFree;
    return true;
  }
  std::vector<int32_t> released, reasons;
};
class TrackedCharger : public TCharacterE {
 public:
  TEObject* GetAttachTrackerParent() override { return &tracker; }
  RecordingTracker tracker;
};

class ChargeMoves : public LocomotionFixture {
 protected:
  void SetUp() override {
    LocomotionFixture::SetUp();
    RegisterActionClasses();
    kind.moveNodeRadius = 0;
  }
  // The order matters: the recorder keeps raw control pointers, so it lets go while the characters
  // still exist, and the actions are reset while their resources and clips are still held. Each
  // entry of held is cast to a character without a check, so nothing else may be put there.
  void TearDown() override {
    recorder.Detach();
    for (TERef& ref : held) ref.As<TCharacterE>()->actionControl.Reset();
    for (TERef& ref : resourcesHeld) ref.As<TCActionR>()->ReleaseLinks();
    LocomotionFixture::TearDown();
  }
  template <class R>
  R* Resource() {
    // The fixture keeps the reference, so the returned raw pointer stays usable for the whole test
    // even when the vector grows.
    resourcesHeld.emplace_back();
    resourcesHeld.back().Adopt(new R);
    return resourcesHeld.back().As<R>();
  }
  template <class C = TCharacterE>
  C* Charger(int32_t x, int32_t z) {
    C* c = Place<C>(x, z);
    c->SetWorldTransform({c->worldTransform.position, {0.0f, 0.0f, 0.0f, 1.0f}}, true);  // facing +z
    // The facing is brought in line with the rotation just set, so the charge starts out towards
    // +z, where most victims are placed. Listening begins after this, so events raised during
    // placement are not recorded.
    UpdateFacingFromRotation(c->GetLayerTransform().rotation, c);
    recorder.Listen(c);
    return c;
  }
  // Made from the resource, filled as the starter fills it and queued with
  // (1, 9); started by a first tick of 1 microsecond.
  template <class A = TCChargeMoveAE>
  A* Run(TCChargeMoveAR* resource, TCharacterE* c, TKZEntity* victim) {
    // Animation links are resolved here, so a clip has to be added to the resource before Run is
    // called. Plain values such as shakeSpeed can still be changed afterwards.
    resource->ResolveLinks(&kind, &clips.resources);
    actions.emplace_back();
    resource->CreateAction(actions.back());
    auto* action = actions.back().As<A>();
    TCChargeMoveRequest request;
    request.target.entity = victim;
    request.resource = resource;
    EXPECT_EQ(action->FillRequest(MakeActionRequest(kActionRequestChargeMove, request)), 0);
    // One listener serves every character of a test, so the end notices of several chargers would
    // land in the same list.
    c->actionListener = &ended;
    EXPECT_GE(c->actionControl.QueueAction(action, 1, 0x09), 0);
    Tick(c, 1);
    return action;
  }
  // Motion is updated first, then the clock, then the action, so the action sees the character
  // already moved and the time already advanced. Times are in microseconds; the default is about a
  // thirtieth of a second.
  void Tick(TCharacterE* c, int64_t elapsed = 33333) {
    UpdateCharacterMotion(c, elapsed);
    c->localTime += elapsed;
    c->actionControl.Update(&c->localTime, &elapsed);
  }
  struct Ended : TCActionListener {
    void OnActionEvent(TCharacterE*, const TCActionEvent& event) override { kinds.push_back(event.kind); }
    std::vector<int32_t> kinds;
  } ended;
  chargetest::EventRecorder recorder;
  chargetest::Clips clips;
  std::vector<TERef> actions, resourcesHeld;
};

TEST_F(ChargeMoves, WithoutAStartupAnimationStartEntersTheChargeAndWithOneItIsTimed) {
  auto* plain = Resource<TCChargeMoveAR>();
  TCharacterE* c = Charger(10, 10);
  TCharacterE* victim = Place(10, 40);
  TCChargeMoveAE* action = Run(plain, c, victim);
  EXPECT_EQ(action->state, TCChargeMoveAE::kCharging);
  EXPECT_EQ(recorder.events, (std::vector<int32_t>{5}));

  auto* timed = Resource<TCChargeMoveAR>();
  clips.Add(&timed->startupAnimation, "[SYSTEM]WINDUP\\1", 300000);
  TCharacterE* other = Charger(30, 10);
  TCChargeMoveAE* waiting = Run(timed, other, victim);
  EXPECT_EQ(waiting->state, TCChargeMoveAE::kStartup);
  EXPECT_EQ(waiting->stateTotal, 300000);
  // The clip lasts 300000. After this tick 200000 have passed, which is too short, and the next
  // tick brings the sum to 300000, whether or not the 1 microsecond of the starting tick is
  // counted.
  Tick(other, 200000);
  EXPECT_EQ(waiting->state, TCChargeMoveAE::kStartup);
  Tick(other, 100000);
  EXPECT_EQ(waiting->state, TCChargeMoveAE::kCharging) << "the startup time ran out";
}

TEST_F(ChargeMoves, SteeringAgainstTheBailOutAngleAndAcrossTheWrap) {
  auto* charge = Resource<TCChargeMoveAR>();
  charge->maxTurnSpeed = 1.0f;          // 0.1 rad in 0.1 s
  charge->minimumChargeEndDistance = 2.0f;
  TCharacterE* c = Charger(20, 20);
  TCharacterE* victim = Place(20, 40);
  TCChargeMoveAE* action = Run(charge, c, victim);
  const TEVector3 here = c->GetWorldTransform().position;
  struct Case {
    const char* what;
    float facing;       // movement direction angle (x, z plane, from +x)
    float targetAngle;  // where the target lies
    float distance;
    bool goesOn;
    float expected;  // the resulting direction angle
  };
  // With 0.1 rad allowed per call, a target 0.5 rad away moves the direction from 1.0 to 1.1 only.
  // In the downward wrap case the plain difference is about 5.93 rad but the short way is -0.35,
  // so 0.05 becomes -0.05. Distances 1.5 and 1.0 lie under the end distance of 2, where a target
  // beyond the angle no longer makes the charge fail.
  const Case cases[] = {
      {"inside the angle, within the turn", 1.0f, 1.05f, 5.0f, true, 1.05f},
      {"inside the angle, turned by the limit", 1.0f, 1.5f, 5.0f, true, 1.1f},
      {"outside the angle and far: the charge fails", 0.0f, 2.0f, 5.0f, false, 0.0f},
      {"outside the angle but close: straight on", 0.0f, 2.0f, 1.5f, true, 0.0f},
      {"behind within the end distance: straight on", 0.5f, 0.5f + kPiF, 1.0f, true, 0.5f},
      {"across the wrap, downward", 0.05f, 2.0f * kPiF - 0.3f, 5.0f, true, 0.05f - 0.1f},
      {"across the wrap, upward", 2.0f * kPiF - 0.05f, 0.3f, 5.0f, true, 2.0f * kPiF + 0.05f},
  };
  for (const Case& k : cases) {
    // Direction and target are written straight into the objects, so each case is independent of
    // the one before and no update has to run.
    c->moveDirection = {std::cos(k.facing), 0.0f, std::sin(k.facing)};
    victim->worldTransform.position = {here.x + k.distance * std::cos(k.targetAngle), here.y,
                                       here.z + k.distance * std::sin(k.targetAngle)};
    TEVector2 direction = {0.0f, 0.0f};
    float speed = 0.0f;
    ASSERT_EQ(action->Steer(0.1f, &direction, &speed), k.goesOn) << k.what;
    if (!k.goesOn) continue;
    // Comparing cosine and sine makes whole turns irrelevant, so an expected angle above two pi or
    // below zero needs no normalizing. The y of the two-dimensional direction holds the world z.
    EXPECT_NEAR(direction.x, std::cos(k.expected), 1e-4f) << k.what;
    EXPECT_NEAR(direction.y, std::sin(k.expected), 1e-4f) << k.what;
    EXPECT_EQ(speed, 4.0f);
  }
}

TEST_F(ChargeMoves, AFirstShortTrackIsToleratedTheSecondCollides) {
  auto* charge = Resource<TCChargeMoveAR>();
  for (int32_t x = 16; x <= 24; ++x) Wall(x, 22);  // 1 m ahead of the charger's node
  // The connections are rebuilt after the walls are set and before the charge starts, so that its
  // tracks are planned against the blocked nodes.
  MoveSystem().RebuildAllConnections();
  TCharacterE* c = Charger(20, 20);
  TCharacterE* victim = Place(20, 40);
  TCChargeMoveAE* action = Run(charge, c, victim);
  ASSERT_EQ(action->state, TCChargeMoveAE::kCharging);
  Tick(c);
  EXPECT_EQ(action->state, TCChargeMoveAE::kCharging) << "the first short track is tolerated";
  EXPECT_EQ(action->shortTrack, 1);
  Tick(c);
  EXPECT_EQ(action->state, TCChargeMoveAE::kDone) << "the second collides (no collision animation)";
  EXPECT_EQ(recorder.events, (std::vector<int32_t>{5, 0}));
  // The end notice is checked one update after kDone is reached. Running into a wall still counts
  // as kSucceeded.
  Tick(c);
  EXPECT_EQ(ended.kinds, (std::vector<int32_t>{TCActionEvent::kSucceeded}));
}

TEST_F(ChargeMoves, ASlowDownTrackThatCannotBePlannedCollides) {
  auto* charge = Resource<TCChargeMoveAR>();
  clips.Add(&charge->collisionAnimation, "[SYSTEM]BUMP\\1", 500000);
  TCharacterE* c = Charger(20, 20);
  TCharacterE* victim = Place(20, 40);
  TCChargeMoveAE* action = Run(charge, c, victim);
  c->nodeLayer = -1;  // no node: nothing can be planned
  // Starting from -1 shows that the time is really written as 0 when planning fails, rather than
  // left alone. With a collision clip the action stays in kColliding for that clip's 500000, while
  // the case above, which has none, goes straight to kDone.
  float time = -1.0f;
  action->EnterSlowDown({0.0f, 0.0f, 1.0f}, &time);
  EXPECT_EQ(time, 0.0f);
  EXPECT_EQ(action->state, TCChargeMoveAE::kColliding);
  EXPECT_EQ(action->stateTotal, 500000);
}

TEST_F(ChargeMoves, TheStickedSlowDownSpansTheStoppingTime) {
  struct Case {
    float speed;
    float rate;
  };
  // A one-second animation; deceleration 2: 4 m/s stops in 2 s (rate 0.5),
  // a standing character in 0 s (rate 1.0).
  const Case cases[] = {{4.0f, 0.5f}, {0.0f, 1.0f}};
  int32_t x = 10;
  for (const Case& k : cases) {
    auto* charge = Resource<TCChargeMoveAR>();
    charge->playSlowdownSticked = true;
    charge->deacceleration = 2.0f;
    clips.Add(&charge->slowDownAnimation, k.speed > 0.0f ? "[SYSTEM]SKID\\1" : "[SYSTEM]SKID\\2", 1000000);
    TCharacterE* c = Charger(x, 10);
    x += 10;
    TCChargeMoveAE* action = Run(charge, c, Place(x, 40));
    // The speed is set after Run, because the slow-down works from the speed the character has
    // when it is entered.
    c->motion.currentSpeed = k.speed;
    float time = -1.0f;
    action->EnterSlowDown({0.0f, 0.0f, 1.0f}, &time);
    EXPECT_FLOAT_EQ(time, k.speed / 2.0f);
    TRETrackAM* track = c->GetMixer()->GetTrack(TCActionE::kActionTrack);
    ASSERT_NE(track, nullptr) << k.speed;
    EXPECT_FLOAT_EQ(track->GetSpeed(), k.rate) << k.speed;
  }
}

// A new resource and a stored one without field 41 disagree on purpose of the format: the first is
// false, the second reads as true. So false has to be written out, and true is the value that may
// be omitted.
TEST(ChargeMoveResource, Field41IsStickedWhenAbsentAndANewResourceIsNot) {
  TCChargeMoveAR fresh;
  EXPECT_FALSE(fresh.playSlowdownSticked);
  // The plain values (not the links, damage and lists): a new resource
  // writes only the false flag; floats at their defaults are left out.
  auto plain = [](const std::vector<uint8_t>& bytes) {
    testsupport::ArchiveEntryList out;
    for (auto& entry : testsupport::ArchiveEntriesBetween(bytes, 30, 48))
      if (entry.first <= 33 || entry.first == 35 || (entry.first >= 40 && entry.first <= 43) || entry.first == 48)
        out.push_back(entry);
    return out;
  };
  EXPECT_EQ(plain(testsupport::WriteArchive(fresh)), testsupport::ArchiveEntries(ArchiveChunk().Byte(41, 0).Bytes()));
  TCChargeMoveAR changed;
  changed.chargeSpeed = 6.0f;
  changed.slowDownDistance = 2.5f;
  changed.playSlowdownSticked = true;
  EXPECT_EQ(plain(testsupport::WriteArchive(changed)),
            testsupport::ArchiveEntries(ArchiveChunk().Float(30, 6.0f).Float(48, 2.5f).Bytes()));
  TCChargeMoveAR sticked;
  sticked.playSlowdownSticked = true;
  const std::vector<uint8_t> without = testsupport::WriteArchive(sticked);
  EXPECT_TRUE(testsupport::ArchiveEntriesBetween(without, 41, 41).empty());
  // This resource starts with the flag false, so finding it true after reading shows that the
  // reader sets it for an absent field.
  TCChargeMoveAR read;
  ASSERT_TRUE(testsupport::ReadArchive(read, without));
  EXPECT_TRUE(read.playSlowdownSticked) << "absent: sticked";
  EXPECT_EQ(read.chargeSpeed, 4.0f);
  EXPECT_EQ(read.slowDownDistance, 3.0f);
}

// ---------------------------------------------------------------------------
// Roll.

TEST(RollStop, HalfATurnPlansArcPlusWholeTurnsAndAShortTrackStopsHarder) {
  // The circumference is about 3.14 m. Of the 9 m natural stop, 1.57 m are the arc; the remaining
  // 7.43 m are 2.36 turns, rounded to 2, so the planned length is about 7.85 m.
  const float r = 0.5f, c = 2.0f * kPiF * r;
  // 6 m/s, 2 m/s2: 3 s, 9 m of natural stop.
  TCRollStop stop = PlanRollStop(6.0f, 2.0f, kPiF, r);
  EXPECT_FLOAT_EQ(stop.time, 3.0f);
  EXPECT_NEAR(stop.arc, 0.5f * c, 1e-5f) << "half a turn left to upright";
  EXPECT_EQ(stop.turns, std::floor((9.0f - 0.5f * c) / c + 0.5f));
  EXPECT_NEAR(stop.length, stop.arc + stop.turns * c, 1e-5f);
  // The small amount added before flooring keeps a length of nearly a whole number of turns from
  // being counted as one turn fewer.
  const float fraction = (stop.length / c) - std::floor(stop.length / c + 1e-4f);
  EXPECT_NEAR(fraction, 0.5f, 1e-3f) << "the stop lands on the upright angle";
  // The planned length stops exactly there in time t; a track cut short
  // stops harder in the same time.
  const float planned = RollStopDeceleration(6.0f, stop.time, stop.length, 2.0f);
  EXPECT_NEAR(6.0f * 3.0f - 0.5f * planned * 9.0f, stop.length, 1e-3f);
  EXPECT_GT(RollStopDeceleration(6.0f, stop.time, stop.length - 2.0f, 2.0f), planned);
  // Standing upright already: a whole turn of arc; too slow for it: no turns.
  stop = PlanRollStop(0.5f, 2.0f, 0.0f, r);
  EXPECT_NEAR(stop.arc, c, 1e-5f);
  EXPECT_EQ(stop.turns, 0.0f);
  EXPECT_EQ(RollStopDeceleration(1.0f, 0.0f, 1.0f, 2.0f), 2.0f) << "no time: the resource's";
}

TEST_F(ChargeMoves, AStandingRollShakesNextAndAnUprightShakeRollsOutAtOnce) {
  auto* roll = Resource<TCRollChargeMoveAR>();
  TCharacterE* c = Charger(20, 20);
  auto* action = Run<TCRollChargeMoveAE>(roll, c, Place(20, 40));
  ASSERT_EQ(action->state, TCChargeMoveAE::kCharging) << "no startup: straight to the charge, no roll in";
  // Both the movement and the speed are cleared, so the slow-down finds a standing character. The
  // null time shows that a caller who does not need the stopping time may leave it out.
  StopMoving(c, true);
  c->motion.currentSpeed = 0.0f;
  action->EnterSlowDown({0.0f, 0.0f, 1.0f}, nullptr);
  EXPECT_EQ(action->state, TCChargeMoveAE::kSlowingDown);
  // Tilted by 1 rad at 1 rad/s: the shake takes about half a second (the
  // angle measure is the half angle).
  QuaternionFromAxisAngle(&c->GetMixer()->rootRotation, TEVector3{1.0f, 0.0f, 0.0f}, 1.0f);
  roll->shakeSpeed = 1.0f;
  Tick(c, 100000);
  EXPECT_EQ(action->state, TCChargeMoveAE::kVariantC) << "a standing roll shakes";
  EXPECT_LT(QuaternionAngle(c->GetMixer()->rootRotation, {0.0f, 0.0f, 0.0f, 1.0f}), 0.5f);
  // The angle measure starts at 0.5 and falls by about 0.1 per tick. After four ticks some tilt is
  // left; after seven it has had more than enough time to reach upright.
  for (int i = 0; i < 3; ++i) Tick(c, 100000);
  EXPECT_EQ(action->state, TCChargeMoveAE::kVariantC);
  for (int i = 0; i < 3; ++i) Tick(c, 100000);
  EXPECT_EQ(action->state, TCChargeMoveAE::kVariantB) << "upright: rolled out";
  // Exact equality is intended: the shake ends on the upright rotation itself, not merely near it.
  EXPECT_EQ(QuaternionAngle(c->GetMixer()->rootRotation, {0.0f, 0.0f, 0.0f, 1.0f}), 0.0f);

  // Already upright in the shake: out at the next update.
  auto* upright = Run<TCRollChargeMoveAE>(roll, Charger(40, 20), Place(40, 40));
  upright->EnterShake(false);
  Tick(upright->character, 1000);
  EXPECT_EQ(upright->state, TCChargeMoveAE::kVariantB);
}

// ---------------------------------------------------------------------------
// Impale.

TEST_F(ChargeMoves, OnlyANonAvatarWithinHalfAMetreOnTheGroundIsTriedForImpaling) {
  struct Case {
    const char* what;
    bool avatar;
    float ahead;
    float height;
    bool tried;
  };
  // The limit is exclusive, since 0.4 m is tried and 0.5 m is not. Height does not count: the
  // victim 3 m up is over 3 m away in space but 0.4 m away on the ground.
  const Case cases[] = {{"0.4 m ahead", false, 0.4f, 0.0f, true},
                        {"0.4 m ahead, 3 m up", false, 0.4f, 3.0f, true},
                        {"0.5 m ahead", false, 0.5f, 0.0f, false},
                        {"the avatar, touching", true, 0.1f, 0.0f, false}};
  int32_t x = 10;
  for (const Case& k : cases) {
    auto* impale = Resource<TCImpaleChargeMoveAR>();
    TCharacterE* c = Charger(x, 10);
    TCharacterE* victim = k.avatar ? static_cast<TCharacterE*>(Place<TAvatarE>(x, 40)) : Place(x, 40);
    x += 10;
    auto* action = Run<TCImpaleChargeMoveAE>(impale, c, victim);
    ASSERT_EQ(action->state, TCChargeMoveAE::kCharging) << k.what;
    victim->KnockBackInDirection(TCKnockBackImpulse{});  // does not qualify: a try slows the charge down
    const TEVector3 here = c->GetWorldTransform().position;
    // The victim is moved close only after Run, so the starting tick still sees it far away and
    // the single tick below is the one that decides.
    victim->worldTransform.position = {here.x, here.y + k.height, here.z + k.ahead};
    Tick(c, 1000);
    EXPECT_EQ(action->state == TCChargeMoveAE::kSlowingDown, k.tried) << k.what;
  }
}

TEST_F(ChargeMoves, ShakeOffReleasesEveryTakenPointItTimedEvenAboveAFreeOne) {
  auto* impale = Resource<TCImpaleChargeMoveAR>();
  clips.Add(&impale->shakeOffAnimation, "[SYSTEM]SHAKE\\1", 1000000);
  // Equal limits of 0 leave no spread in the release times, so both points are due at the next
  // update.
  impale->minimumShakeOff = impale->maximumShakeOff = 0.0f;
  auto* c = Charger<TrackedCharger>(20, 20);
  c->tracker.states.resize(4);
  c->tracker.states[1].state = TAttachTrackerParentE::kStateAttached;
  c->tracker.states[3].state = TAttachTrackerParentE::kStateAttached;  // point 0 and 2 free
  auto* action = Run<TCImpaleChargeMoveAE>(impale, c, Place(20, 40));
  action->StartShakeOff();
  ASSERT_EQ(action->state, TCChargeMoveAE::kVariantB);
  ASSERT_EQ(action->shakeOffs.size(), 2u);
  // Points 0 and 2 are free and get no entry, and the free point 2 must not end the search before
  // 3. Each entry therefore keeps its point number, which differs from its place in the list.
  EXPECT_EQ(action->shakeOffs[0].point, 1);
  EXPECT_EQ(action->shakeOffs[1].point, 3);
  // One microsecond is enough because the delays are 0. The state moves on once the last point is
  // released, without waiting for the one-second clip to finish.
  Tick(c, 1);
  EXPECT_EQ(c->tracker.released, (std::vector<int32_t>{1, 3}));
  EXPECT_EQ(c->tracker.reasons, (std::vector<int32_t>{1, 1})) << "shaken off";
  EXPECT_EQ(action->state, TCChargeMoveAE::kSlowingDown) << "all fired: the slow-down";

  // Nothing attached: the slow-down at once; no shake-off animation: the
  // state stays.
  auto* bare = Charger<TrackedCharger>(30, 20);
  bare->tracker.states.resize(2);
  auto* empty = Run<TCImpaleChargeMoveAE>(impale, bare, Place(30, 40));
  empty->StartShakeOff();
  EXPECT_EQ(empty->state, TCChargeMoveAE::kSlowingDown);
  // This resource has no shake-off clip, so StartShakeOff leaves the charge running instead of
  // entering the slow-down as the empty tracker did.
  auto* silent = Resource<TCImpaleChargeMoveAR>();
  auto* still = Run<TCImpaleChargeMoveAE>(silent, Charger(40, 20), Place(40, 40));
  still->StartShakeOff();
  EXPECT_EQ(still->state, TCChargeMoveAE::kCharging);
}

}  // namespace
