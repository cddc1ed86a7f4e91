// The attack move and the jump: the attack schedule of a state, states that
// last no time, time carried from take-off into the flight, the landing spot
// from a set destination or jump targeting, the hover speed, the fade at a
// requested stop, invulnerability given back on every way out, the
// resources' setters and stored forms; the jump's direction classes, its
// spot kept or cleared.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "game/Behaviors/Charges/AttackMoveBehavior.h"
#include "game/Behaviors/Charges/JumpBehavior.h"
#include "game/Behaviors/Core/tests/BehaviorResourceBytes.h"
#include "game/Behaviors/Core/tests/BehaviorWorldFixture.h"
#include "game/Characters/Movement/MoveRequests.h"
#include "game/Characters/Movement/tests/StarterFakes.h"
#include "kz/World/KZWorldClock.h"

namespace {

using behaviorworld::BehaviorWorldFixture;
using startertest::FakeResource;

// Drives the attack move and the jump on characters in a test world, with the action layer
// replaced by hooks that answer from the one global g and record into it. SetUp fills g afresh and
// installs the hooks, Begin starts the behaviour toward the target, and Tick moves the character's
// clock and the behaviour on together. The tests then compare the recorded phases, damage times,
// spheres and fades with the schedule worked out by hand. The resource tests need no world: they
// set properties by their editor names and compare archives byte for byte.
constexpr uint32_t kAttackMoveAR = 0x464495, kAttackMoveAE = 0x464494;

// What the stand-in action layer saw and answers.
struct Seen {
  // Indexed by phase, so slot 0 is filler. Slot 1 is the take-off and slot 3 the land, 1 s each in
  // microseconds; the flight takes its length from flightLength instead.
  int64_t phaseLength[4] = {0, 1000000, 0, 1000000};
  TAttackMoveStateInfo state;
  std::vector<int32_t> phases;
  // Counts up from 10 with each phase or flight begun, so an event carrying an earlier action's id
  // cannot match the one now running.
  int32_t nextId = 10;
  int64_t flightLength = 2000000;
  int32_t warps = 0;
  int32_t hovers = 0;
  // Stays at -1 until a hover begins, which keeps "no hover" apart from a hover of zero time.
  int64_t hoverTime = -1;
  TCJumpDestination spot;
  bool refuseFlight = false;
  // Area damages: the character's clock and the sphere.
  std::vector<int64_t> damageTimes;
  std::vector<TRESphere> spheres;
  // Deal reads this character's clock; while it is null the damage is noted at time -1.
  TCharacterE* character = nullptr;
  // Fades posted: duration (µs) and the friendly target.
  std::vector<std::pair<int64_t, float>> fades;
};
Seen g;

// Gives the same g.state for all three phases, so a fade set by a test applies to take-off, flight
// and land alike. A null action is refused, which is why SetUp must put a real one in the kind's
// list.
bool ReadState(TCActionR* action, int32_t phase, TAttackMoveStateInfo* out) {
  if (!action || phase < 1 || phase > 3) return false;
  *out = g.state;
  return true;
}
// The phase indexes a four-slot array unchecked, so a caller has to stay within 0 to 3. The list
// of phases also shows when nothing was started at all.
int32_t StartPhase(TCharacterE*, TCActionR*, int32_t phase, int64_t* length) {
  g.phases.push_back(phase);
  *length = g.phaseLength[phase];
  return g.nextId++;
}
int32_t StartWarp(TCharacterE*, const TCJumpDestination& spot, int64_t, int64_t* duration) {
  ++g.warps;
  // The earlier flight's spot is let go before the new one is copied in field by field.
  g.spot.Reset();
  g.spot.valid = spot.valid;
  g.spot.node = spot.node;
  g.spot.position = spot.position;
  g.spot.target = spot.target;
  *duration = g.flightLength;
  return g.refuseFlight ? -1 : g.nextId++;
}
int32_t StartHover(TCharacterE*, const TEVector3&, const TEVector3&, int64_t hoverTime, const TCJumpDestination&,
                   int64_t* duration) {
  ++g.hovers;
  g.hoverTime = hoverTime;
  *duration = g.flightLength;
  return g.nextId++;
}
// Notes the character's clock at the moment of the call, not the scheduled moment of the attack.
// The two agree only when a tick ends exactly on the schedule, so a test that compares times has
// to pick its tick length to fit.
int32_t Deal(TKZWorld*, const TRESphere* sphere, TDamageEvent*) {
  g.damageTimes.push_back(g.character ? g.character->localTime : -1);
  g.spheres.push_back(*sphere);
  return 0;
}
int32_t RecordPost(TKZEntity*, int32_t command, const void* data, int32_t size) {
  // The size is compared before the cast, so a record of another shape is never read as a fade.
  // Other commands are swallowed with the same answer of 0.
  if (command == TCharacterE::kCommandObserverFade && data && size == static_cast<int32_t>(sizeof(TObserverFadeRecord))) {
    const auto* record = static_cast<const TObserverFadeRecord*>(data);
    g.fades.emplace_back(record->duration, record->friendly);
  }
  return 0;
}

class AttackMoves : public BehaviorWorldFixture {
 protected:
  void SetUp() override {
    BehaviorWorldFixture::SetUp();
    // The fresh Seen also replaces the spot, so Init has to come after this assignment and not
    // before it.
    g = Seen{};
    g.spot.Init();
    // The hooks are shared by the whole process, so the present ones are kept before being
    // replaced and TearDown puts them back for the tests that follow.
    savedHooks = GetAttackMoveActionHooks();
    TAttackMoveActionHooks hooks;
    hooks.readState = &ReadState;
    hooks.startPhase = &StartPhase;
    hooks.startWarp = &StartWarp;
    hooks.startHover = &StartHover;
    SetAttackMoveActionHooks(hooks);
    TCharacterE::SetAreaDamageDealer(&Deal);
    TERef action;
    action.Adopt(new FakeResource<kAttackMoveAR, kAttackMoveAE>());
    // The kind is completed before anyone is placed: the action is added, the links are resolved
    // and the action is listed in the default set, and then two characters are made from it.
    kind.actionList.Add(action.Get());
    ASSERT_EQ(kind.ResolveLinks(), 0);
    behaviorworld::ListInDefaultSet(&kind, action.As<TCActionR>()->actionId);
    leaper = PlaceKind(&kind, 20, 20);
    target = PlaceKind(&kind, 24, 20);
    g.character = leaper;
    own.moveMode = TAttackMoveBR::kMoveWarp;
    // Just the take-off is given an attack here. The flight and the land keep their defaults, so
    // the damage counts in the tests belong to the take-off.
    own.takeOff.attackType = TAMBStateAttributes::kAttackAreaSphere;
    own.takeOff.sphereRadius = 2.0f;
    keptClock = GetWorldClockHooks();
    // Starts as a copy of the present hooks with a single entry swapped, so the rest of the world
    // clock goes on working as before.
    TKZWorldClockHooks recording = keptClock;
    recording.postEntityCommand = &RecordPost;
    SetWorldClockHooks(&recording);
    leaper->CreateView(leaper->view);
  }
  // The order matters: the recorded spot and the behaviour let go of the characters while the
  // world still stands, and the kind's links are released last because the characters were made
  // from that kind.
  void TearDown() override {
    SetWorldClockHooks(&keptClock);
    SetAttackMoveActionHooks(savedHooks);
    TCharacterE::SetAreaDamageDealer(nullptr);
    g.spot.Reset();
    behavior.Stop();
    BehaviorWorldFixture::TearDown();
    kind.ReleaseLinks();
  }
  void Begin() {
    behavior.resource = &own;
    behavior.Reset(leaper);
    // Set again after Reset, so Start finds this resource whatever Reset leaves in the field; the
    // assignment before it lets Reset read the resource too.
    behavior.resource = &own;
    behavior.SetDestinationEntity(target, 1.0f);
    // A failed ASSERT in a helper returns from the helper alone; the calling test would carry on
    // with a behaviour that has not started.
    ASSERT_EQ(behavior.Start(leaper), 0);
  }
  // The character's clock and the behaviour move on together.
  void Tick(int64_t elapsed) {
    // The clock moves first, so Update and any damage dealt inside it see the new time.
    leaper->localTime += elapsed;
    behavior.Update(leaper->localTime, elapsed);
  }

  TCharacterR kind;
  TCharacterE* leaper = nullptr;
  TCharacterE* target = nullptr;
  TAttackMoveBR own;
  TAttackMoveB behavior;
  TAttackMoveActionHooks savedHooks;
  TKZWorldClockHooks keptClock;
};

TEST_F(AttackMoves, AttacksFallAtTheirScheduledMomentsAndTheTakeOffHandsOnToTheFlight) {
  own.takeOff.attacksAmount = 3;
  // The take-off lasts 1 s, so 20 % and 80 % put the first attack at 0.2 s and the last at 0.8 s.
  // Three attacks leave two gaps of 0.3 s, which places the middle one at 0.5 s.
  own.takeOff.SetAttackStart(20.0f);
  own.takeOff.SetAttackEnd(80.0f);
  own.takeOff.sphereOffset = {0.0f, 1.0f, 0.0f};
  const int64_t t0 = leaper->localTime;
  Begin();
  EXPECT_EQ(behavior.state, TAttackMoveB::kTakeOff);
  EXPECT_EQ(leaper->lifeTracker.protectionCount, 1);
  // Nine ticks stop 0.1 s short of the take-off's end, past the last attack but before the flight.
  for (int i = 0; i < 9; ++i) Tick(100000);
  EXPECT_EQ(g.damageTimes, (std::vector<int64_t>{t0 + 200000, t0 + 500000, t0 + 800000}));
  ASSERT_FALSE(g.spheres.empty());
  const TEVector3 at = leaper->GetWorldTransform().position;
  EXPECT_FLOAT_EQ(g.spheres[0].centre.y, at.y + 1.0f) << "offset in world axes";
  EXPECT_EQ(g.spheres[0].radius, 2.0f);
  EXPECT_EQ(behavior.state, TAttackMoveB::kTakeOff);
  EXPECT_EQ(g.warps, 0);

  // 0.6 s more: take-off's last 0.1 s, then the flight in the same call.
  Tick(600000);
  EXPECT_EQ(behavior.state, TAttackMoveB::kFlight);
  EXPECT_EQ(g.warps, 1);
  EXPECT_EQ(g.spot.target.Get(), target) << "the set destination's node, the entity held";
  EXPECT_TRUE(g.spot.valid);
  EXPECT_EQ(leaper->lifeTracker.protectionCount, 1) << "given back at take-off's end, taken by the flight";

  // The flight ends by its action: the land (1 s), then done.
  behavior.HandleEvent({TCBehaviorEvent::kActionSucceeded, behavior.actionId, nullptr});
  // The success event ends the flight although just 0.5 s of its 2 s have passed; the id must be
  // the running action's.
  EXPECT_EQ(behavior.state, TAttackMoveB::kLand);
  for (int i = 0; i < 10; ++i) Tick(100000);
  EXPECT_EQ(behavior.state, TAttackMoveB::kDone);
  EXPECT_TRUE(behavior.flags & TCBehavior::kFlagFinished);
  EXPECT_EQ(leaper->lifeTracker.protectionCount, 0);
  // Emptied here so that a fade posted by Stop itself would be the sole entry.
  g.fades.clear();
  behavior.Stop();
  EXPECT_TRUE(g.fades.empty()) << "a behaviour that finished by itself makes no fade";
  EXPECT_EQ(leaper->lifeTracker.protectionCount, 0);
}

TEST_F(AttackMoves, OneAttackFallsAtTheStartAndAStateOfNoLengthFiresAndPassesOnAtOnce) {
  // One attack: at the start time, interval 0.
  Begin();
  // With a single attack there is no gap to divide, and an interval of 0 must not make that attack
  // repeat: after one microsecond exactly one has fallen.
  EXPECT_EQ(behavior.attackInterval, 0);
  Tick(1);
  EXPECT_EQ(g.damageTimes.size(), 1u);
  behavior.Stop();

  // Take-off of no length: its 4 attacks fire inside Start, and the flight
  // is entered in the same call.
  g.damageTimes.clear();
  g.phaseLength[1] = 0;
  own.takeOff.attacksAmount = 4;
  Begin();
  EXPECT_EQ(g.damageTimes.size(), 4u);
  EXPECT_EQ(behavior.state, TAttackMoveB::kFlight);

  // A pack's huge count in no time is bounded.
  behavior.Stop();
  g.damageTimes.clear();
  own.takeOff.attacksAmount = std::numeric_limits<int32_t>::max();
  Begin();
  // With an interval of 0 no passing of time ends the run of attacks, so without this bound a
  // single Start would deal 2,147,483,647 of them.
  EXPECT_EQ(static_cast<int32_t>(g.damageTimes.size()), TAttackMoveB::kMaxBurst);
}

TEST_F(AttackMoves, PercentagesThatAreNoNumberCountAsTheStateStartAndLongStatesFadeOverTheirWholeLength) {
  own.takeOff.attacksAmount = 2;
  // Written straight into the fields, past the property setters. Both percentages then count as 0,
  // so the first attack is due at the state's start and the interval is (0 - 0) / (2 - 1) = 0.
  own.takeOff.attackStart = std::numeric_limits<float>::quiet_NaN();
  own.takeOff.attackEnd = std::numeric_limits<float>::quiet_NaN();
  Begin();
  EXPECT_EQ(behavior.nextAttackTime, leaper->localTime);
  EXPECT_EQ(behavior.attackInterval, 0);
  behavior.Stop();

  // A state longer than 2^32 µs: the fade's moments use all of it.
  g.phaseLength[1] = 10000000000;
  g.state.fadeStart = 50.0f;
  g.state.fadeEnd = 100.0f;
  Begin();
  // Half of 10,000,000,000 µs is 5,000,000,000, which is already above 2^32 = 4,294,967,296; a
  // length cut to 32 bits would put both moments far too early.
  EXPECT_EQ(behavior.fadeStart, leaper->localTime + 5000000000);
  EXPECT_EQ(behavior.fadeEnd, leaper->localTime + 10000000000);
}

TEST_F(AttackMoves, AnInfiniteDestinationUsesJumpTargetingAndAFailedFlightHoldsTheBehaviourBack) {
  behavior.resource = &own;
  behavior.Reset(leaper);
  behavior.SetDestinationEntity(target, 1.0f);
  // An infinite y marks the destination as unset even though the entity was given, so
  // HasDestination has to look at the position and not at the entity.
  behavior.destination.y = std::numeric_limits<float>::infinity();
  EXPECT_FALSE(behavior.HasDestination());
  // Targeting that can choose nothing: every weight 0.
  own.targeting.avoidWeight = 0.0f;
  // A take-off of no length makes Start reach the flight, and its failure, within the one call.
  g.phaseLength[1] = 0;
  // Start still answers 0. The failure shows in the done state, the finished flag and the armed
  // delay, so a caller cannot learn of it from the return value.
  ASSERT_EQ(behavior.Start(leaper), 0);
  EXPECT_EQ(g.warps, 0) << "the set entity was not used";
  EXPECT_EQ(behavior.state, TAttackMoveB::kDone);
  EXPECT_TRUE(behavior.flags & TCBehavior::kFlagFinished);
  EXPECT_EQ(behavior.delay, TAttackMoveB::kFailureDelay);
  // The protection taken at take-off is given back even though no flight followed.
  EXPECT_EQ(leaper->lifeTracker.protectionCount, 0);
  // The manager's stop and repeat delay keep the two seconds armed.
  behavior.Stop();
  behavior.ArmRepeatDelay();
  behavior.ClearDelay();
  EXPECT_EQ(behavior.delay, TAttackMoveB::kFailureDelay);
  EXPECT_EQ(behavior.phase, TCBehavior::kPhaseDelayed);
}

TEST_F(AttackMoves, AStoredHoverSpeedTheEditorRefusesCountsAsOneMetreASecond) {
  own.moveMode = TAttackMoveBR::kMoveHover;
  // With no height the expected time depends on the ground distance alone, which is how metres is
  // worked out below from x and z.
  own.hoverHeight = 0.0f;
  g.phaseLength[1] = 0;
  const TEVector3 from = leaper->GetWorldTransform().position;
  for (const float speed : {0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN(), 2.0f}) {
    // Assigned directly, as a stored value would arrive, because the editor's setter would refuse
    // the first three speeds.
    own.hoverVelocity = speed;
    Begin();
    ASSERT_EQ(behavior.state, TAttackMoveB::kFlight);
    const TEVector3 to = behavior.landing.position;
    const double metres = std::sqrt((to.x - from.x) * (to.x - from.x) + (to.z - from.z) * (to.z - from.z));
    // The refused speeds count as 1 m/s and 2.0 is used as it is: a landing 2 m away takes
    // 2,000,000 µs at the first three and 1,000,000 µs at the last.
    const double expected = metres / (speed == 2.0f ? 2.0 : 1.0) * 1000000.0;
    EXPECT_NEAR(static_cast<double>(g.hoverTime), expected, 2.0) << speed;
    behavior.Stop();
  }
}

TEST_F(AttackMoves, ARequestedStopFadesToTheLandAlphaAndInvulnerabilityComesBackOnEveryPath) {
  g.state.fadeAlpha = 40.0f;
  // Stopped during the take-off after a request.
  Begin();
  EXPECT_EQ(leaper->lifeTracker.protectionCount, 1);
  // A stop request belongs to no action, hence the id of -1. It is what separates this stop, which
  // fades, from the stop of a behaviour that finished by itself.
  behavior.HandleEvent({TCBehaviorEvent::kStopRequest, -1, nullptr});
  g.fades.clear();
  behavior.Stop();
  ASSERT_EQ(g.fades.size(), 1u);
  EXPECT_EQ(g.fades[0].first, TAttackMoveB::kStopFade);
  // The state holds a percentage and the posted fade a fraction: 40 becomes 0.4.
  EXPECT_FLOAT_EQ(g.fades[0].second, 0.4f);
  EXPECT_EQ(leaper->lifeTracker.protectionCount, 0);

  // The flight's action dropped; the character dying in the land; a stop in
  // the flight.
  for (int path = 0; path < 3; ++path) {
    Begin();
    // Exactly the take-off's length, so the flight begins in this tick with no time left over.
    Tick(1000000);
    ASSERT_EQ(behavior.state, TAttackMoveB::kFlight) << path;
    if (path == 0) {
      behavior.HandleEvent({TCBehaviorEvent::kActionFailed, behavior.actionId, nullptr});
      EXPECT_EQ(behavior.state, TAttackMoveB::kDone);
    } else if (path == 1) {
      behavior.HandleEvent({TCBehaviorEvent::kActionSucceeded, behavior.actionId, nullptr});
      // Death comes with no event here; the next Update has to notice it and end the land. Both
      // marks are taken back below so that the next round starts with a living character.
      leaper->dead = 1;
      leaper->stateFlags |= TCharacterE::kStateDead;
      Tick(100000);
      EXPECT_EQ(behavior.state, TAttackMoveB::kDone);
      leaper->dead = 0;
      leaper->stateFlags &= ~TCharacterE::kStateDead;
    }
    behavior.Stop();
    // Paths 0 and 1 are done before Stop and path 2 is still in flight. A count of exactly 0 shows
    // that the protection is neither kept nor given back twice.
    EXPECT_EQ(leaper->lifeTracker.protectionCount, 0) << path;
  }
}

TEST_F(AttackMoves, ADequeuedBehaviourForgetsItsDestinationAndAnOffNodeCharacterDoesNothing) {
  behavior.resource = &own;
  behavior.Reset(leaper);
  behavior.SetDestinationEntity(target, -2.0f);
  // A negative radius is stored as 0.
  EXPECT_EQ(behavior.destinationRadius, 0.0f);
  // Leaving the queue because it was started must keep the destination, since the flight still
  // needs it; leaving because it expired drops both the position and the entity.
  behavior.OnDequeued(TCBehavior::kDequeuedStarted);
  EXPECT_TRUE(behavior.HasDestination());
  behavior.OnDequeued(TCBehavior::kDequeuedExpired);
  EXPECT_FALSE(behavior.HasDestination());
  EXPECT_EQ(behavior.destinationEntity.Get(), nullptr);

  leaper->snapState = 1;
  EXPECT_FALSE(behavior.IsApplicable());
  // Off a node Start answers 0 but enters no state and starts no phase; the following Update sets
  // the finished flag.
  ASSERT_EQ(behavior.Start(leaper), 0);
  EXPECT_EQ(behavior.state, TAttackMoveB::kNone);
  EXPECT_TRUE(g.phases.empty());
  Tick(1000);
  EXPECT_TRUE(behavior.flags & TCBehavior::kFlagFinished);
  leaper->snapState = 0;
}

TEST(AttackMoveResources, TheSettersFollowTheirRules) {
  struct Row {
    bool start;
    float value;
    float wantStart;
    float wantEnd;
  } const rows[] = {
      {true, 0.0f, 0.0f, 50.0f},   {true, 100.0f, 100.0f, 50.0f}, {true, -5.0f, 0.0f, 50.0f},
      {true, 120.0f, 100.0f, 50.0f}, {true, 70.0f, 70.0f, 70.0f}, {false, 10.0f, 10.0f, 10.0f},
      {false, 0.0f, 30.0f, 0.0f},  {false, 120.0f, 30.0f, 100.0f},
  };
  for (const Row& row : rows) {
    // Made anew for each row with 30 and 50, so no row sees what an earlier one changed.
    TAMBStateAttributes s;
    s.attackStart = 30.0f;
    s.attackEnd = 50.0f;
    uintptr_t word = PropertyWordFromFloat(row.value);
    ASSERT_TRUE(SetObjectProperty(&s, row.start ? "Attack Start Time (%)" : "Attack End Time (%)", word));
    if (row.start) {
      EXPECT_EQ(s.attackStart, row.wantStart) << row.value;
      // A start strictly between 0 and 100 pushes a smaller end along: 70 moves the end from 50 to
      // 70. A start of 120 is clamped to 100 and leaves the end at 50.
      EXPECT_EQ(s.attackEnd, row.value > 50.0f && row.value < 100.0f ? row.value : 50.0f);
    } else {
      EXPECT_EQ(s.attackEnd, row.wantEnd) << row.value;
      if (row.value > 0.0f && row.value < 100.0f) {
        // The end pulls the start down in the same way: an end of 10 takes the start from 30 to
        // 10.
        EXPECT_EQ(s.attackStart, row.wantStart);
      } else {
        EXPECT_EQ(s.attackStart, 30.0f) << "a clamped end moves nothing";
      }
    }
  }
  TAMBStateAttributes s;
  ASSERT_TRUE(SetObjectProperty(&s, "Attacks Amount (>= 0)", static_cast<uintptr_t>(-4)));
  EXPECT_EQ(s.attacksAmount, 0);
  TAttackMoveBR r;
  ASSERT_TRUE(SetObjectProperty(&r, "Hover: Move Velocity (>= 0.01) (m/s)", PropertyWordFromFloat(0.01f)));
  // The call succeeds although the value is refused, so the field itself has to be read. The warp
  // duration below follows another rule: -1 is clamped to 0 and not ignored.
  EXPECT_EQ(r.hoverVelocity, 1.0f) << "refused, the old value kept";
  ASSERT_TRUE(SetObjectProperty(&r, "Hover: Move Velocity (>= 0.01) (m/s)", PropertyWordFromFloat(3.0f)));
  EXPECT_EQ(r.hoverVelocity, 3.0f);
  ASSERT_TRUE(SetObjectProperty(&r, "Warp: Warp Duration (>= 0.0) (s)", PropertyWordFromFloat(-1.0f)));
  EXPECT_EQ(r.warpDuration, 0.0f);
  TEPropertyInfoList list;
  EnumerateObjectProperties(&r, &list);
  // Places are counted from this entry, so properties listed before it cannot upset the check.
  const int32_t mode = list.IndexOf("Move Mode");
  ASSERT_GE(mode, 0);
  EXPECT_EQ(list.IndexOf("Targeting"), mode + 1);
  EXPECT_EQ(list.IndexOf("Hover: Height (>= 0.0) (m)"), mode + 6);
  EXPECT_EQ(list.IndexOf("Landing State"), mode + 9);
  list.Clear();
}

TEST(AttackMoveResources, StoredFormsKeepTheirIdsAndDefaults) {
  TAttackMoveBR r;
  r.moveMode = TAttackMoveBR::kMoveHover;
  r.hoverVelocity = 2.5f;
  r.showVerticalAnticipation = 0;
  r.takeOff.attacksAmount = 3;
  const std::vector<uint8_t> bytes = testsupport::WriteArchive(r);
  TAttackMoveBR back;
  ASSERT_TRUE(testsupport::ReadArchive(back, bytes));
  EXPECT_EQ(back.moveMode, TAttackMoveBR::kMoveHover);
  EXPECT_EQ(back.hoverVelocity, 2.5f);
  EXPECT_EQ(back.showVerticalAnticipation, 0);
  EXPECT_EQ(back.takeOff.attacksAmount, 3);
  const auto top = testsupport::ArchiveEntriesBetween(bytes, 70, 79);
  std::vector<int32_t> ids;
  for (const auto& e : top) ids.push_back(e.first);
  // 75, 77 and 79 are missing because the horizontal anticipation, the warp duration and the hover
  // height were left alone; 70 to 73 are written in any case.
  EXPECT_EQ(ids, (std::vector<int32_t>{70, 71, 72, 73, 74, 76, 78})) << "defaults are not written";
  // Reads each shorter prefix, the empty one included. The result is ignored, as the reader just
  // has to come through data that stops at any byte.
  for (size_t keep = 0; keep < bytes.size(); ++keep) {
    TAttackMoveBR truncated;
    testsupport::ReadArchive(truncated, std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(keep)));
  }
}

// The whole stored form from the field tables: every value off its default,
// so that a wrong id, order, width or default shows; the embedded targeting
// and damage as they write themselves.
TEST(AttackMoveResources, StoredFormBytesFollowTheFieldTables) {
  // The embedded parts come from their own writers, so this test fixes their id and place, not
  // their content.
  const auto fix = [](const std::vector<uint8_t>& bytes) {
    return testsupport::ByteFixture().Bytes(bytes.data(), bytes.size());
  };
  TAttackMoveBR r;
  r.targeting.maxJumpDistance = 6.0f;
  r.takeOff.attackType = TAMBStateAttributes::kAttackAreaSphere;
  r.takeOff.damage.SetPhysical(2.0f);
  r.takeOff.attackStart = 20.0f;
  r.takeOff.attackEnd = 80.0f;
  r.takeOff.attacksAmount = 3;
  r.takeOff.sphereOffset = {0.5f, 1.0f, -0.5f};
  r.takeOff.sphereRadius = 4.0f;
  r.takeOff.invulnerable = 0;
  r.moveMode = TAttackMoveBR::kMoveWarp;
  r.showHorizontalAnticipation = 0;
  r.showVerticalAnticipation = 0;
  r.warpDuration = 0.5f;
  r.hoverVelocity = 2.5f;
  r.hoverHeight = 3.0f;
  testsupport::ArchiveChunk takeOff;
  takeOff.Int(20, TAMBStateAttributes::kAttackAreaSphere)
      .Raw(21, fix(testsupport::WriteArchive(r.takeOff.damage)))
      .Float(23, 20.0f)
      .Float(24, 80.0f)
      .Int(25, 3)
      .Vec3(26, 0.5f, 1.0f, -0.5f)
      .Float(27, 4.0f)
      .Byte(31, 0);
  // A state of defaults writes only its damage values.
  testsupport::ArchiveChunk plain;
  // One chunk serves for both the flight and the land, since neither was changed.
  plain.Raw(21, fix(testsupport::WriteArchive(r.flight.damage)));
  testsupport::ArchiveChunk expected = behaviorworld::BehaviorResourceBaseChunk(r);
  expected.Raw(70, fix(testsupport::WriteArchive(r.targeting)))
      .Chunk(71, takeOff)
      .Chunk(72, plain)
      .Chunk(73, plain)
      .Int(74, TAttackMoveBR::kMoveWarp)
      .Byte(75, 0)
      .Byte(76, 0)
      .Float(77, 0.5f)
      .Float(78, 2.5f)
      .Float(79, 3.0f);
  // Comparing bytes also fixes the order of the fields, which reading the archive back would not
  // show.
  EXPECT_EQ(testsupport::WriteArchive(r), expected.Bytes());
  TAttackMoveBR back;
  // Reads the hand-built bytes and not the writer's, so a mistake shared by writer and reader
  // cannot hide.
  ASSERT_TRUE(testsupport::ReadArchive(back, expected.Bytes()));
  EXPECT_EQ(back.takeOff.attacksAmount, 3);
  EXPECT_EQ(back.takeOff.sphereOffset.z, -0.5f);
  EXPECT_EQ(back.hoverHeight, 3.0f);

  TJumpBR jump;
  jump.showHorizontalAnticipation = 0;
  jump.showVerticalAnticipation = 0;
  testsupport::ArchiveChunk jumpExpected = behaviorworld::BehaviorResourceBaseChunk(jump);
  // The jump keeps its two anticipation switches at 71 and 72, where the attack move has them at
  // 75 and 76.
  jumpExpected.Raw(70, fix(testsupport::WriteArchive(jump.targeting))).Byte(71, 0).Byte(72, 0);
  EXPECT_EQ(testsupport::WriteArchive(jump), jumpExpected.Bytes());
}

// ---------------------------------------------------------------------------
// The jump.

TEST(JumpDirections, TheFortyFiveDegreeRuleAndItsSwitches) {
  const TEVector3 from = {0.0f, 0.0f, 0.0f};
  struct Row {
    TEVector3 to;
    int32_t direction;
  } const rows[] = {
      {{3.0f, 0.0f, 0.0f}, 1}, {{3.0f, 3.0f, 0.0f}, 1}, {{2.0f, -2.0f, 0.0f}, 1},
      {{1.0f, 1.01f, 0.0f}, 2}, {{0.0f, 5.0f, 0.0f}, 2}, {{0.0f, -5.0f, 0.0f}, 2},
  };
  for (const Row& row : rows) {
    // Exactly 45 degrees still counts as direction 1: (3, 3) gives 1, while (1, 1.01) is just
    // steeper and gives 2. Up and down are treated alike.
    EXPECT_EQ(ClassifyJumpDirection(row.to, from), row.direction) << row.to.x << "," << row.to.y;
    TCJumpDestination spot;
    spot.Init();
    spot.valid = 1;
    spot.position = row.to;
    TCMoveRequest request;
    InitAttachTarget(&request.attachTarget);
    // 7 and 9 are different on purpose, so that swapping the two anticipation values would show.
    FillLeapRequest(&request, spot, from, 7, 9);
    EXPECT_EQ(request.anticipate, row.direction == 1 ? 7 : 9);
    EXPECT_EQ(request.targetKind, kMoveTargetKindNode);
    EXPECT_EQ(request.jumpKind, row.direction);
    ResetMoveRequestTarget(&request.attachTarget);
  }
}

class Jumps : public BehaviorWorldFixture {
 protected:
  void SetUp() override {
    BehaviorWorldFixture::SetUp();
    // This kind is given no action, which the test below relies on to make Start fail.
    jumper = PlaceKind(&kind, 20, 20);
  }
  TCharacterR kind;
  TCharacterE* jumper = nullptr;
};

TEST_F(Jumps, NoSpotHoldsTheJumpBackTwoSecondsAndStopClearsTheSpot) {
  TJumpBR own;
  own.targeting.avoidWeight = 0.0f;  // nothing can be chosen
  TJumpB jump;
  jump.Reset(jumper);
  jump.resource = &own;
  // CanStart does the search itself: finding nothing, it arms the delay and leaves the spot
  // invalid.
  EXPECT_FALSE(jump.CanStart());
  EXPECT_EQ(jump.delay, TJumpB::kNoSpotDelay);
  EXPECT_FALSE(jump.landing.valid);

  // A spot kept from CanStart, but the kind has no jump action: Start
  // fails, Stop leaves the spot cleared.
  jump.landing.SetTarget(jumper, TKZNode{3, 4, 0}, {1.0f, 2.0f, 3.0f});
  ASSERT_TRUE(jump.landing.valid);
  EXPECT_EQ(jump.Start(jumper), -1);
  // Stop has to clear the spot even after a failed Start, or a later jump could find an old place
  // and a reference to its target.
  jump.Stop();
  EXPECT_FALSE(jump.landing.valid);
  EXPECT_EQ(jump.landing.node.x, TKZNode().x);
  EXPECT_EQ(jump.landing.target.Get(), nullptr);
  EXPECT_EQ(jump.actionId, -1);
}

}  // namespace
