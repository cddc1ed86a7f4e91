// Flight on walkable ground: the panic's formation notice and silence, the
// avoid behaviours' flee nodes and threats, the pee's drunkenness and wait,
// the priority modes and the resources' stored forms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "base/Math/ERandom.h"
#include "game/Behaviors/Core/BehaviorWorldServices.h"
#include "game/Behaviors/Reactions/FleeBehaviors.h"
#include "game/Behaviors/Core/tests/BehaviorWorldFixture.h"
#include "game/Characters/Core/InteractionManager.h"
#include "game/Characters/Resources/CharacterActions.h"
#include "game/Characters/States/MarkerEffects.h"
#include "game/Items/Explosives.h"
#include "game/Machines/WorkObjects.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

namespace fleetest {

using behaviorworld::BehaviorWorldFixture;
using locomotiontest::kTerrain;

using behaviorworld::HeldAction;

// A character whose hostility toward anyone is the test's.
class Enemy : public TCharacterE {
 public:
  // The same answer for whichever entity asks; the threat tests treat 2 as hostile and 1 as not.
  uint8_t GetHostility(TKZEntity*) override { return hostility; }
  uint8_t hostility = 2;
};

// What the fakes of the world's and the formations' services saw.
struct Seen {
  // While this is null the player count service answers 0, so clearing it takes the player out of
  // the world.
  TCharacterE* avatar = nullptr;
  TCharacterE* speaker = nullptr;
  int32_t panics = 0;
  int32_t stops = 0;
};
// Global because the service lambdas capture nothing and can reach the test's state only this way;
// SetUp puts it back to defaults for each test.
Seen g_seen;

// Counts grid steps along x and z and leaves the layer out.
int Manhattan(const TKZNode& a, const TKZNode& b) { return std::abs(a.x - b.x) + std::abs(a.z - b.z); }

class Flight : public BehaviorWorldFixture {
 protected:
  static constexpr uint32_t kMoveActionClass = 0x464408;

  void SetUp() override {
    BehaviorWorldFixture::SetUp();
    g_seen = Seen{};
    TBehaviorWorldServices services;
    services.playerCount = [](TKZWorld*) { return g_seen.avatar ? 1 : 0; };
    services.playerAvatar = [](TKZWorld*, int32_t) { return g_seen.avatar; };
    services.isSpeaking = [](TCharacterE* c) { return c == g_seen.speaker; };
    services.stopSpeechOf = [](TCharacterE*) { ++g_seen.stops; };
    SetBehaviorWorldServices(services);
    TBehaviorFormationServices formation;
    formation.addMemberPanic = [](TGroupE*, TCharacterE*) { ++g_seen.panics; };
    SetBehaviorFormationServices(formation);
    // Registers HeldAction as the factory for this class id, so an action created under it is the
    // one the test support controls.
    RegisterObjectClass(kMoveActionClass, TActionEntity::kClassId, &TECreateObject<HeldAction>);
    walk.Adopt(new TCMoveAR);
    walk.As<TCMoveAR>()->mode = 1;
    // With all bits set the mask shuts out no weapon.
    walk.As<TCMoveAR>()->weaponMask = 0xffffffffu;
    walk.As<TCMoveAR>()->actionId = 1;
    ASSERT_EQ(runnerKind.ResolveLinks(), 0);
    runnerKind.actionList.Add(walk.Get());
    // The id listed must match the actionId given to the walk above.
    behaviorworld::ListInDefaultSet(&runnerKind, 1);
    runner = PlaceKind(&runnerKind, 30, 30);
  }
  // The behaviour goes first and the perceived partners next, as the partner list holds references
  // to entities. The services end at their defaults, so a later test cannot call these lambdas.
  void TearDown() override {
    made = nullptr;
    runner->interactionManager.partners.clear();
    ReleaseCharacters();
    runner->actionControl.Reset();
    runnerKind.actionList.SetCount(0);
    SetBehaviorWorldServices(TBehaviorWorldServices{});
    SetBehaviorFormationServices(TBehaviorFormationServices{});
    BehaviorWorldFixture::TearDown();
  }
  template <class B>
  B* Make(TCBehaviorResource* own) {
    // The resource makes its own kind of behaviour, so a wrong pairing of B and resource shows as
    // null. The reference keeps just the latest one; do not use a pointer from an earlier Make
    // after calling it again.
    own->CreateBehavior(made);
    auto* b = made.As<B>();
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this
    // function has to return one.
    EXPECT_NE(b, nullptr);
    b->resource = own;
    b->Reset(runner);
    return b;
  }
  // Puts the entity straight into the partner list, so no perception update has to run before a
  // flee is planned.
  void Perceive(TKZEntity* entity) { runner->interactionManager.partners.push_back({TERef(entity), 0}); }
  // The avatar shares the runner's kind, and setting it also makes the player count 1.
  TCharacterE* Avatar(int32_t x, int32_t z) {
    g_seen.avatar = PlaceKind(&runnerKind, x, z);
    return g_seen.avatar;
  }

  TCharacterR runnerKind;
  TERef walk;
  TCharacterE* runner = nullptr;
  TERef made;
};

TEST(FlightPriorities, PriorityModeTable) {
  // Modes 0 to 5 each have a priority; 6 and -1 lie just outside the table on either side and both
  // fall to 16.
  const struct {
    int32_t mode, priority;
  } rows[] = {{0, 32}, {1, 64}, {2, 80}, {3, 81}, {4, 87}, {5, 88}, {6, 16}, {-1, 16}};
  for (const auto& row : rows) {
    TAvoidEnemyBR own;
    own.priorityMode = row.mode;
    TAvoidEnemyB b;
    b.resource = &own;
    EXPECT_EQ(b.GetIdlePriority(), row.priority) << row.mode;
    EXPECT_EQ(b.GetRunningPriority(), row.priority) << row.mode;
  }
  // Without a resource the priority is 80, as for mode 2, while a fresh resource carries mode 3
  // and so gives 81.
  TAvoidBombB bare;
  EXPECT_EQ(bare.GetIdlePriority(), 80) << "without a resource";
  EXPECT_EQ(TAvoidBR().priorityMode, 3);
  TPanicB panic;
  EXPECT_EQ(panic.GetIdlePriority(), 87);
  EXPECT_EQ(panic.GetDestinationRadius(), 1.0f);
}

TEST(FlightNodes, ProductsSaturateAndAddSaturates) {
  // Converting a NaN or an out-of-range float to an integer is undefined in C++, so FleeCells
  // settles these cases itself: NaN gives 0 and 3.0e9, above 2147483647, gives the maximum. Values
  // in range are cut toward zero, so -2.7 becomes -2.
  EXPECT_EQ(FleeCells(std::nanf("")), 0);
  EXPECT_EQ(FleeCells(3.0e9f), INT32_MAX);
  EXPECT_EQ(FleeCells(-3.0e9f), INT32_MIN);
  EXPECT_EQ(FleeCells(-2.7f), -2);
  // The plain sum would overflow a signed integer, which is undefined too; the result stays at the
  // limit it would have crossed.
  EXPECT_EQ(AddCells(INT32_MAX - 1, 5), INT32_MAX);
  EXPECT_EQ(AddCells(INT32_MIN + 1, -5), INT32_MIN);
  EXPECT_EQ(AddCells(30, -7), 23);
}

// Absent fields read their defaults; present ones their values; written
// and read back they keep them.
TEST(FlightResources, StoredForms) {
  using testsupport::ArchiveChunk;
  TAvoidBR avoid;
  ASSERT_TRUE(testsupport::ReadArchive(avoid, ArchiveChunk().Chunk(16, ArchiveChunk()).Float(130, 4.5f).Bytes()));
  EXPECT_EQ(avoid.avoidRange, 4.5f);
  EXPECT_EQ(avoid.priorityMode, 3) << "131 absent";
  // Reads into the same object on purpose: the range was 4.5 from the read before and goes back to
  // 10, so an absent field is set to its default, not left as it was.
  ASSERT_TRUE(testsupport::ReadArchive(avoid, ArchiveChunk().Chunk(16, ArchiveChunk()).Int(131, 5).Bytes()));
  EXPECT_EQ(avoid.priorityMode, 5);
  EXPECT_EQ(avoid.avoidRange, 10.0f) << "130 absent";

  TAvoidVorthaneBR vorthane;
  ASSERT_TRUE(testsupport::ReadArchive(vorthane, ArchiveChunk().Chunk(16, ArchiveChunk()).Float(30, 2.0f).Bytes()));
  EXPECT_EQ(vorthane.scared, 1) << "180 absent";
  EXPECT_EQ(vorthane.walkDistance, 2.0f);
  // A stored 7 is reduced to 1, so the flag holds just 0 or 1 after a read.
  ASSERT_TRUE(testsupport::ReadArchive(vorthane, ArchiveChunk().Chunk(16, ArchiveChunk()).Byte(180, 7).Bytes()));
  EXPECT_EQ(vorthane.scared, 1) << "any non-zero byte";
  ASSERT_TRUE(testsupport::ReadArchive(vorthane, ArchiveChunk().Chunk(16, ArchiveChunk()).Byte(180, 0).Int(131, 1).Bytes()));
  EXPECT_EQ(vorthane.scared, 0);
  EXPECT_EQ(vorthane.priorityMode, 1);
  TAvoidVorthaneBR back;
  // Both values differ from their defaults of 1 and 3, so a field lost in writing would show.
  ASSERT_TRUE(testsupport::ReadArchive(back, testsupport::WriteArchive(vorthane)));
  EXPECT_EQ(back.scared, 0);
  EXPECT_EQ(back.priorityMode, 1);

  TPeeBR pee;
  ASSERT_TRUE(testsupport::ReadArchive(pee, ArchiveChunk().Chunk(16, ArchiveChunk()).Float(40, 3.0f).Float(41, 1.0f).Bytes()));
  EXPECT_EQ(pee.peeDelay, 3.0f);
  EXPECT_EQ(pee.peeDelaySpread, 1.0f);
  TPeeBR peeBack;
  ASSERT_TRUE(testsupport::ReadArchive(peeBack, testsupport::WriteArchive(pee)));
  EXPECT_EQ(peeBack.peeDelay, 3.0f);
  EXPECT_EQ(peeBack.peeDelaySpread, 1.0f);
  TPeeBR empty;
  ASSERT_TRUE(testsupport::ReadArchive(empty, ArchiveChunk().Chunk(16, ArchiveChunk()).Bytes()));
  EXPECT_EQ(empty.peeDelay, 0.0f);
  EXPECT_EQ(empty.peeDelaySpread, 0.0f);
}

// Two panics 0.1 s apart tell the formation once; a third after more than
// 0.2 s tells it again. A start silences the character's own speech only.
TEST_F(Flight, PanicTellsTheFormationAtMostOncePerFifthOfASecond) {
  TPanicBR own;
  own.walkDistance = 6.0f;
  own.walkDistanceSpread = 1.0f;
  // The notice goes to a formation, so the runner needs a group, and the group has to be in the
  // world before it takes the member.
  TERef group;
  group.Adopt(new TGroupE);
  ASSERT_EQ(world.GetEntityManager().GetRoot().AddEntity(group.As<TGroupE>()), 0);
  group.As<TGroupE>()->AddMember(runner);
  ASSERT_EQ(runner->GetGroup(), group.As<TGroupE>());
  auto* panic = Make<TPanicB>(&own);
  // In microseconds. The second start comes 100000 after the first, inside the 200000 window, so
  // the count stays 1; the third comes 400000 after the first and raises it to 2.
  const int64_t starts[] = {1000000, 1100000, 1400000};
  const int32_t expected[] = {1, 1, 2};
  for (int32_t i = 0; i < 3; ++i) {
    runner->localTime = starts[i];
    // Seeding before CanStart, which draws the destination, makes each round repeatable.
    SeedRandom(7 + i);
    ASSERT_TRUE(panic->CanStart());
    // Drawn among the nodes 5 to 7 steps from the character.
    const int32_t steps = Manhattan(panic->destination, runner->GetNode());
    EXPECT_GE(steps, 4);
    EXPECT_LE(steps, 7);
    ASSERT_EQ(panic->Start(runner), 0);
    EXPECT_EQ(g_seen.panics, expected[i]) << i;
    panic->Stop();
  }
  EXPECT_EQ(g_seen.stops, 0) << "someone else's speech goes on";
  // The service compares the character asked about with this one, so the runner now counts as
  // speaking and its start stops one speech.
  g_seen.speaker = runner;
  ASSERT_TRUE(panic->CanStart());
  ASSERT_EQ(panic->Start(runner), 0);
  EXPECT_EQ(g_seen.stops, 1);
  panic->Stop();
  // Undoes the membership before the group's local reference ends.
  group.As<TGroupE>()->RemoveMember(runner);
}

// "Scared" off: the destination lies within one step of the flee node; on,
// within three (and some draw goes beyond one). Beyond "AvoidRange (m)"
// there is nothing to flee.
TEST_F(Flight, AvoidVorthaneLandsNearTheFleeNode) {
  // Six cells from the runner at 30, which is 3 m, as a cell is half a metre wide.
  Avatar(24, 30);
  TAvoidVorthaneBR own;
  own.walkDistance = 3.0f;
  // Without a spread the flee length is fixed, so what varies between seeds is the landing around
  // the flee node.
  own.walkDistanceSpread = 0.0f;
  // The avatar is on the low x side, so the flight adds 3 m, or 6 cells, to the runner's x: 30 + 6
  // = 36.
  const TKZNode flee{36, 30, kTerrain};  // 2 x 3 m away from the avatar
  for (const uint8_t scared : {uint8_t{0}, uint8_t{1}}) {
    own.scared = scared;
    auto* avoid = Make<TAvoidVorthaneB>(&own);
    int32_t farthest = 0;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
      SeedRandom(seed);
      TKZNode d;
      ASSERT_TRUE(avoid->PlanMove(&d)) << seed;
      farthest = std::max(farthest, Manhattan(d, flee));
    }
    EXPECT_LE(farthest, scared ? 3 : 1);
    if (scared) {
      EXPECT_GT(farthest, 1);
    }
  }
  own.avoidRange = 2.5f;  // the avatar is 3 m away
  TKZNode d;
  EXPECT_FALSE(Make<TAvoidVorthaneB>(&own)->PlanMove(&d));
}

// A failed flee goes the other way next time; a completed one away again.
// A lured enemy is no threat to a character carrying a poison warning.
TEST_F(Flight, AvoidEnemyReversesAfterAFailureAndSkipsLuredEnemies) {
  auto* enemy = PlaceKind<Enemy>(&runnerKind, 24, 30);
  Perceive(enemy);
  TAvoidEnemyBR own;
  own.walkDistance = 5.0f;
  own.walkDistanceSpread = 0.0f;
  auto* avoid = Make<TAvoidEnemyB>(&own);
  // Averages the x offset from the runner over twenty seeds, so the sign gives the direction of
  // flight even though single destinations scatter. A positive mean points away from the enemy at
  // 24.
  auto meanX = [&] {
    int32_t sum = 0;
    for (uint32_t seed = 1; seed <= 20; ++seed) {
      SeedRandom(seed);
      TKZNode d;
      EXPECT_TRUE(avoid->PlanMove(&d));
      sum += d.x - 30;
    }
    return sum / 20.0;
  };
  EXPECT_GT(meanX(), 3.0) << "away from the enemy";
  TCBehaviorEvent failed;
  failed.kind = TCBehaviorEvent::kActionFailed;
  avoid->moveActionId = 3;
  // Each failure flips the direction, and the later planning reads it. The second failure below
  // arrives with no walk id left and still flips it back.
  avoid->OnMoveActionFailed(failed);
  EXPECT_EQ(avoid->phase, TCBehavior::kPhaseFailed);
  EXPECT_EQ(avoid->moveActionId, -1) << "the failed walk is forgotten";
  EXPECT_LT(meanX(), -3.0) << "the other way";
  avoid->OnMoveActionFailed(failed);
  EXPECT_GT(meanX(), 3.0) << "inverted again";
  // Set by hand to the reversed state, so that the completed walk has something to restore.
  avoid->fleeAway = 0;
  TCBehaviorEvent ended;
  ended.kind = TCBehaviorEvent::kActionSucceeded;
  avoid->OnMoveActionCompleted(ended);
  EXPECT_EQ(avoid->fleeAway, 1);

  // Threat scores: the range + 1 - the distance (3 m), 0 beyond the range.
  EXPECT_FLOAT_EQ(avoid->GetThreatScore(enemy), 8.0f);
  own.avoidRange = 2.0f;
  EXPECT_EQ(avoid->GetThreatScore(enemy), 0.0f);
  TKZNode d;
  EXPECT_FALSE(avoid->PlanMove(&d)) << "out of range";
  // Back to the default, so that the refusals below come from the lure and not from the distance.
  own.avoidRange = 10.0f;

  TCBehaviorMode lured;
  lured.name.Assign("LURED");
  // The mode alone changes nothing: the enemy stops being a threat when it is lured and the runner
  // also carries the warning.
  enemy->behaviorManager.mode = &lured;
  EXPECT_TRUE(avoid->IsThreat(enemy)) << "lured, but no poison warning";
  TERef warning;
  TECreateObject<TCPoisonWarningEffect>(warning);
  TCEffectSetup setup;
  setup.count = 10;
  warning.As<TCPoisonWarningEffect>()->Setup(setup);
  runner->effects.AddEffect(warning.As<TCPoisonWarningEffect>());
  EXPECT_FALSE(avoid->IsThreat(enemy));
  EXPECT_FALSE(avoid->PlanMove(&d));
  // Also lets go of the mode, which is a local of this test, before it goes out of scope.
  enemy->behaviorManager.mode = nullptr;
  EXPECT_TRUE(avoid->IsThreat(enemy)) << "not lured";
  enemy->hostility = 1;
  EXPECT_FALSE(avoid->IsThreat(enemy)) << "not hostile";
  // Hostile again, so that death is the one reason left for the last refusal.
  enemy->hostility = 2;
  enemy->lifeTracker.life = 0.0f;
  enemy->stateFlags |= TCharacterE::kStateDead;
  EXPECT_FALSE(avoid->IsThreat(enemy)) << "dead";
}

// An unlit bomb is never fled; a lit one by at least its damage radius
// plus the touch range. A still pushable or one that cannot crush is no
// threat.
TEST_F(Flight, BombsAndPushables) {
  TExplosiveIR bombKind;
  bombKind.damageRadius = 3.0f;
  TERef bombRef;
  bombRef.Adopt(new TExplosiveIE);
  auto* bomb = bombRef.As<TExplosiveIE>();
  bomb->resource = &bombKind;
  TEVector3 p;
  // The bomb is not placed through PlaceKind, so its position and node are filled in by hand and
  // must agree. It stands 4 cells, or 2 m, from the runner.
  ASSERT_GE(Nodes().GetNodePosition({26, 30, kTerrain}, &p), 0);
  bomb->worldTransform.position = p;
  bomb->nodeX = 26;
  bomb->nodeZ = 30;
  bomb->nodeLayer = kTerrain;
  Perceive(bomb);
  TAvoidBombBR own;
  own.walkDistance = 2.0f;
  own.walkDistanceSpread = 0.0f;
  auto* avoid = Make<TAvoidBombB>(&own);
  TKZNode d;
  EXPECT_FALSE(avoid->IsThreat(bomb));
  EXPECT_FALSE(avoid->PlanMove(&d)) << "unlit";
  bomb->lit = 1;
  const float touch = runner->GetTouchRange();
  // A lit bomb is scored against touch range, damage radius and walk distance together, not the
  // default avoid range. With a touch range t the reach is t + 5, and at 2 m the score is t + 5 +
  // 1 - 2 = t + 4.
  const float reach = touch + 3.0f + 2.0f;
  EXPECT_FLOAT_EQ(avoid->GetThreatScore(bomb), reach + 1.0f - 2.0f);
  EXPECT_FLOAT_EQ(avoid->GetFleeLength(bomb), 3.0f + touch + 2.0f + 1.0f);
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    SeedRandom(seed);
    ASSERT_TRUE(avoid->PlanMove(&d)) << seed;
    TEVector3 at;
    ASSERT_GE(Nodes().GetNodePosition(d, &at), 0);
    // Measured from the bomb in metres on the ground plane, since the promise concerns the
    // distance from the blast and not the length of the walk.
    const float away = std::sqrt((at.x - p.x) * (at.x - p.x) + (at.z - p.z) * (at.z - p.z));
    EXPECT_GE(away, 3.0f + touch) << seed;
  }
  bombKind.damageRadius = 40.0f;  // reach beyond the map: no node
  EXPECT_FALSE(avoid->PlanMove(&d));
  // The list refers to the bomb, whose kind is a local of this test, so the entry goes before both
  // leave scope.
  runner->interactionManager.partners.clear();

  TPushableOE pushable;
  TAvoidPushableB push;
  push.Reset(runner);
  EXPECT_FALSE(push.IsThreat(&pushable));
  // Moving alone is not enough; the threat needs speed and crush damage together, and each is
  // taken away in turn.
  pushable.velocity = {0.0f, 0.0f, 1.0f};
  EXPECT_FALSE(push.IsThreat(&pushable)) << "cannot crush";
  pushable.maximumCrushDamage = 5.0f;
  EXPECT_TRUE(push.IsThreat(&pushable));
  pushable.velocity = {0.0f, 0.0f, 0.0f};
  EXPECT_FALSE(push.IsThreat(&pushable)) << "still";
}

// A sober character never moves; a drunk one steps half of about
// WalkDistance in cells away from the first player's avatar.
TEST_F(Flight, PeeOnlyWhenDrunkAwayFromTheAvatar) {
  Avatar(24, 30);
  TPeeBR own;
  own.walkDistance = 8.0f;
  own.walkDistanceSpread = 0.0f;
  auto* pee = Make<TPeeB>(&own);
  TKZNode d;
  EXPECT_FALSE(pee->PlanMove(&d));
  EXPECT_FALSE(pee->CanStart());
  TERef drunk;
  TECreateObject<TCDrunkEffect>(drunk);
  TCEffectSetup setup;
  setup.count = 10;
  drunk.As<TCDrunkEffect>()->Setup(setup);
  runner->effects.AddEffect(drunk.As<TCDrunkEffect>());
  // Half of 8 cells is 4, and away from the avatar at 24 that leads from 30 to 34.
  const TKZNode target{34, 30, kTerrain};
  for (uint32_t seed = 1; seed <= 10; ++seed) {
    SeedRandom(seed);
    ASSERT_TRUE(pee->PlanMove(&d));
    EXPECT_LE(Manhattan(d, target), 1) << seed;
  }
  // The runner is still drunk here, so the refusal comes from the missing avatar.
  g_seen.avatar = nullptr;
  EXPECT_FALSE(pee->PlanMove(&d)) << "no avatar";
}

// PeeDelay 3 +- 1: the first start comes 2 to 4 s after it could; after a
// stop the wait starts over. With both 0 it starts at once.
TEST_F(Flight, PeeWaitsItsDelayOnceItCould) {
  Avatar(24, 30);
  TERef drunk;
  TECreateObject<TCDrunkEffect>(drunk);
  TCEffectSetup setup;
  setup.count = -1;
  drunk.As<TCDrunkEffect>()->Setup(setup);
  runner->effects.AddEffect(drunk.As<TCDrunkEffect>());
  TPeeBR own;
  own.walkDistance = 8.0f;
  own.walkDistanceSpread = 0.0f;
  own.peeDelay = 3.0f;
  own.peeDelaySpread = 1.0f;
  auto* pee = Make<TPeeB>(&own);
  int64_t shortest = INT64_MAX, longest = 0;
  // Seeded once before the loop, since seeding in each round would draw the same delay thirty
  // times.
  SeedRandom(1);
  for (int32_t draw = 0; draw < 30; ++draw) {
    // The first call that could start arms the wait and draws its length, but answers false.
    // Setting the delay to 0 acts as the wait running out, the next call answers true, and Stop
    // disarms it so the following round draws anew.
    EXPECT_FALSE(pee->CanStart());
    EXPECT_EQ(pee->peeDelayArmed, 1);
    shortest = std::min(shortest, pee->delay);
    longest = std::max(longest, pee->delay);
    pee->delay = 0;
    EXPECT_TRUE(pee->CanStart()) << "armed";
    pee->Stop();
    EXPECT_EQ(pee->peeDelayArmed, 0);
  }
  // Delays are in microseconds: 3 s less 1 s is 2000000, and 3 s plus 1 s is the open upper end at
  // 4000000.
  EXPECT_GE(shortest, 2000000);
  EXPECT_LT(longest, 4000000);
  EXPECT_GT(longest - shortest, 1000000) << "spread over the window";
  own.peeDelay = 0.0f;
  own.peeDelaySpread = 0.0f;
  // The last Stop left the wait disarmed, yet one call is enough: a delay of 0 adds no round of
  // waiting.
  EXPECT_TRUE(pee->CanStart());
  own.peeDelay = std::nanf("");
  own.peeDelaySpread = 0.0f;
  EXPECT_TRUE(pee->CanStart()) << "NaN counts 0";
}

}  // namespace fleetest
