// The minion behaviours that fight from where they stand and the ones no
// order starts, on the small behaviour world: the red guard's choice, the
// defence reach, the red bearer's farthest target, drowning's damage ticks
// and float-up, the script's reset, the gate's jump out and the search.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "game/Behaviors/Core/BehaviorWorldServices.h"
#include "game/Behaviors/Core/tests/BehaviorWorldFixture.h"
#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Skills/RangedSkills.h"
#include "game/Machines/MinionGate.h"
#include "game/Minions/MinionBehaviorResources.h"
#include "game/Minions/MinionCommandBehaviors.h"
#include "game/Minions/tests/OneSlotSurround.h"
#include "game/Settings/Records/TargetPriorities.h"
#include "game/Settings/System/MinionSettings.h"
#include "kz/Grid/KZMoveSystem.h"

namespace {

using behaviorworld::BehaviorWorldFixture;

// A player's side of the defence: its list in the order given.
class DefendingGroup : public TGroupE {
 public:
  void GetDefendList(std::vector<TKZEntity*>* out) override {
    for (TKZEntity* entity : attackers) out->push_back(entity);
  }
  bool IsInDefendList(const TKZEntity* entity) override {
    for (TKZEntity* one : attackers)
      if (one == entity) return true;
    return false;
  }
  bool IsPlayerGroup() const override { return true; }
  bool GetPlayerNode(TKZNode* node, TEVector3* position) override {
    *node = TKZNode{2, 2, locomotiontest::kTerrain};
    *position = {1.0f, 0.0f, 1.0f};
    return true;
  }
  std::vector<TKZEntity*> attackers;
};


class MinionCommandBehaviors : public BehaviorWorldFixture {
 protected:
  void SetUp() override {
    BehaviorWorldFixture::SetUp();
    savedSurround = GetMinionSurroundCalls();
    group.Adopt(new DefendingGroup);
    minionKind.minionColour = TMinionE::kBrown;
    redKind.minionColour = TMinionE::kRed;
    redKind.strikeRange = 1.5f;
    otherKind.minionColour = TMinionE::kBrown;
  }
  void TearDown() override {
    SetMinionSurroundCalls(savedSurround);
    for (TERef& b : behaviors) b = nullptr;
    for (TERef& ref : held) {
      auto* c = ref.As<TCharacterE>();
      c->skillManager.list.SetCount(0);
      c->interactionManager.partners.clear();
      c->behaviorManager.queue.clear();
    }
    ReleaseCharacters();
    group = nullptr;
    BehaviorWorldFixture::TearDown();
  }
  DefendingGroup* Group() { return group.As<DefendingGroup>(); }
  TMinionE* Minion(TCharacterR* kind, int32_t x, int32_t z) {
    TMinionE* minion = PlaceKind<TMinionE>(kind, x, z);
    minion->flags |= TKZEntity::kFlagActive;
    minion->group = group;
    Group()->members.members.Add(minion);
    return minion;
  }
  // A bolt skill of level 0 reaching from `minimum` to `maximum` metres.
  static void GiveBolt(TCharacterE* minion, float minimum, float maximum) {
    TERef skill;
    skill.Adopt(new TCBoltS);
    auto* bolt = skill.As<TCBoltS>();
    bolt->minimumRange = minimum;
    bolt->maximumRange = maximum;
    bolt->SetOwner(minion);
    minion->skillManager.list.Add(bolt);
  }
  static void Perceive(TCharacterE* minion, std::initializer_list<TCharacterE*> partners) {
    for (TCharacterE* one : partners) minion->interactionManager.partners.push_back({TERef(one), 0});
  }
  template <class B>
  B* Make(TCharacterE* on, TCBehaviorResource* own = nullptr) {
    behaviors.emplace_back();
    behaviors.back().Adopt(new B);
    auto* made = behaviors.back().As<B>();
    made->resource = own;
    made->Reset(on);
    return made;
  }

  TCharacterR minionKind, redKind, otherKind;
  TERef group;
  std::vector<TERef> behaviors;
  TMinionSurroundCalls savedSurround;
};

// A candidate in strike range is taken before any candidate in the bolt
// band, even one whose priority weight scores it fifty times higher; among
// bolt candidates the higher score wins.
TEST_F(MinionCommandBehaviors, TheRedGuardStrikesInStrikeRangeWhateverTheBoltScores) {
  TMinionE* guard = Minion(&redKind, 20, 20);
  GiveBolt(guard, 0.0f, 10.0f);
  TTargetPrioritySet set;
  set.colourPriorities[0] = 1;   // brown
  set.colourPriorities[1] = 50;  // red
  TRedGuardMBR resource;
  resource.targetPriorities.target = &set;
  auto* behavior = Make<TRedGuardMB>(guard, &resource);
  TMinionE* nearBrown = PlaceKind<TMinionE>(&otherKind, 22, 20);  // 1 m: in strike range
  TMinionE* farRed = PlaceKind<TMinionE>(&redKind, 28, 20);       // 4 m: in the bolt band
  TMinionE* fartherRed = PlaceKind<TMinionE>(&redKind, 34, 20);   // 7 m
  float score = 0.0f;
  ASSERT_EQ(behavior->ScoreWatchCandidate(nearBrown, &score), TRedGuardMB::kPickMelee);
  EXPECT_NEAR(score, 0.999f, 1e-3f);
  ASSERT_EQ(behavior->ScoreWatchCandidate(farRed, &score), TRedGuardMB::kPickBolt);
  EXPECT_NEAR(score, 50.0f * 0.6f, 0.5f) << "(10 - 4) / 10, weighted";
  struct Case {
    std::vector<TCharacterE*> partners;
    TCharacterE* wanted;
    int32_t kind;
  };
  for (const Case& c : {Case{{farRed, nearBrown, fartherRed}, nearBrown, TRedGuardMB::kPickMelee},
                        Case{{fartherRed, farRed}, farRed, TRedGuardMB::kPickBolt}}) {
    guard->interactionManager.partners.clear();
    for (TCharacterE* one : c.partners) Perceive(guard, {one});
    TMoveTarget found;
    EXPECT_EQ(behavior->ChooseWatchTarget(&found, &score), c.kind);
    EXPECT_EQ(found.entity.Get(), c.wanted);
  }
  resource.targetPriorities.target = nullptr;
}

// The defence reaches 10 m: an attacker at 9.5 m is attacked (in melee by a
// brown minion, by bolt by a red one), one at 10.5 m is not; without
// attackers the defence does not apply, and when every attacker fails the
// start fails with them on the failure list.
TEST_F(MinionCommandBehaviors, TheDefenceReachesTenMetresAndNeedsAnAttacker) {
  TMinionE* minion = Minion(&minionKind, 20, 20);
  auto* defend = Make<TDefendMB>(minion);
  EXPECT_FALSE(defend->IsApplicable()) << "no attackers";
  TCharacterE* near = PlaceKind(&otherKind, 39, 20);    // 9.5 m
  TCharacterE* beyond = PlaceKind(&otherKind, 41, 20);  // 10.5 m
  Group()->attackers = {beyond, near};
  EXPECT_TRUE(defend->IsApplicable());
  EXPECT_TRUE(defend->IsDefendTarget(near));
  EXPECT_FALSE(defend->IsDefendTarget(beyond));
  // Without a surround record every melee is refused: both entries fail.
  EXPECT_EQ(defend->Start(minion), -1);
  EXPECT_GE(FindFailure(&minion->behaviorManager.failures, near), 0);
  EXPECT_LT(FindFailure(&minion->behaviorManager.failures, beyond), 0) << "never tried";
  minion->behaviorManager.failures.SetCount(0);
  SetMinionSurroundCalls(minionslots::OneSlotCalls());
  ASSERT_EQ(defend->Start(minion), 0);
  EXPECT_EQ(defend->target.entity.Get(), near) << "the first valid entry in the list's order";
  EXPECT_EQ(defend->melee.engaged, 1);
  EXPECT_EQ(defend->boltMode, 0) << "a brown minion strikes";
  defend->Stop();
  // A red minion bolts a character it could strike as well.
  TMinionE* red = Minion(&redKind, 20, 22);
  GiveBolt(red, 0.0f, 12.0f);
  auto* redDefend = Make<TDefendMB>(red);
  ASSERT_EQ(redDefend->Start(red), 0);
  EXPECT_EQ(redDefend->boltMode, 1);
  EXPECT_EQ(redDefend->target.entity.Get(), near);
  EXPECT_EQ(redDefend->melee.engaged, 0);
  redDefend->Stop();
  // Its only attacker failing now, the defence stops itself.
  RecordEntityFailure(near, &minion->behaviorManager.failures);
  defend->melee.state = TMeleeMBC::kIdle;
  defend->Update(0, 0);
  EXPECT_TRUE(defend->flags & TCBehavior::kFlagFinished);
}

// A red bearer bolts the partner farthest away within its bolt band.
TEST_F(MinionCommandBehaviors, ARedBearerTakesTheFarthestCandidateWithinBoltReach) {
  TMinionE* bearer = Minion(&redKind, 20, 20);
  GiveBolt(bearer, 1.0f, 10.0f);
  auto* behavior = Make<TRedFlagMB>(bearer);
  TCharacterE* close = PlaceKind(&otherKind, 21, 20);   // 0.5 m: inside the minimum
  TCharacterE* two = PlaceKind(&otherKind, 24, 20);     // 2 m
  TCharacterE* eight = PlaceKind(&otherKind, 36, 20);   // 8 m
  TCharacterE* eleven = PlaceKind(&otherKind, 42, 20);  // 11 m: beyond the maximum
  Perceive(bearer, {two, eleven, eight, close});
  TMoveTarget found;
  ASSERT_EQ(behavior->FindBoltTarget(&found), 0);
  EXPECT_EQ(found.entity.Get(), eight);
  RecordEntityFailure(eight, &bearer->behaviorManager.failures);
  ASSERT_EQ(behavior->FindBoltTarget(&found), 0);
  EXPECT_EQ(found.entity.Get(), two) << "a failed one is skipped";
  EXPECT_FALSE(behavior->MayEngageFromFlag() && behavior->GetFlagAttackRadius() > 0.0f) << "never in melee";
}

// Settings spans: below a microsecond every update, not finite or huge
// never; the drowning minion with the defaults loses 20 % every 0.5 s, and
// every interval ends its damage loop.
TEST_F(MinionCommandBehaviors, DrowningDamagesByIntervalAndEveryIntervalTerminates) {
  struct SpanCase {
    float seconds;
    int32_t kind;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (const SpanCase& c : {SpanCase{0.5f, TSettingSpan::kSpan}, SpanCase{0.0f, TSettingSpan::kEveryUpdate},
                            SpanCase{1e-7f, TSettingSpan::kEveryUpdate}, SpanCase{-2.0f, TSettingSpan::kEveryUpdate},
                            SpanCase{nan, TSettingSpan::kNever}, SpanCase{inf, TSettingSpan::kNever},
                            SpanCase{1e30f, TSettingSpan::kNever}})
    EXPECT_EQ(SettingSpanFromSeconds(c.seconds).kind, c.kind) << c.seconds;
  EXPECT_EQ(SettingSpanFromSeconds(0.5f).microseconds, 500000);

  TMinionE* minion = Minion(&minionKind, 20, 20);
  TKZCellAttributes deep;
  deep.deepWater = 1;
  MoveSystem().SetCellAttributes(minion->GetNode(), kCellAttrDeep, deep);
  ASSERT_NE(MoveSystem().GetCellBits(minion->GetNode()) & TDrownMB::kDeepWaterBits, 0u);
  minion->lifeTracker.maximumLife = 100.0f;
  minion->lifeTracker.life = 100.0f;
  TMinionDrownRS settings;
  ASSERT_FLOAT_EQ(settings.damageFraction, 0.2f);
  ASSERT_FLOAT_EQ(settings.damageInterval, 0.5f);
  auto* drown = Make<TDrownMB>(minion);
  drown->settings = &settings;
  EXPECT_TRUE(drown->IsApplicable());
  EXPECT_EQ(drown->GetIdlePriority(), 97);
  minion->localTime = 0;
  ASSERT_EQ(drown->Start(minion), 0);
  EXPECT_TRUE(minion->stateFlags & TDrownMB::kStateDrowning);
  struct Tick {
    int64_t time;
    float life;
  };
  for (const Tick& t : {Tick{0, 80.0f}, Tick{250000, 80.0f}, Tick{500000, 60.0f}, Tick{999999, 60.0f}, Tick{1000000, 40.0f}}) {
    minion->localTime = t.time;
    drown->Update(t.time, 0);
    EXPECT_FLOAT_EQ(minion->lifeTracker.life, t.life) << "at " << t.time;
  }
  EXPECT_FALSE(drown->flags & TCBehavior::kFlagFinished) << "still in deep water";
  // Each interval: three updates at the same time, then how many ticks.
  struct IntervalCase {
    float seconds;
    int32_t ticks;
  };
  for (const IntervalCase& c : {IntervalCase{0.0f, 3}, IntervalCase{nan, 0}, IntervalCase{1e30f, 0}, IntervalCase{-1.0f, 3}}) {
    settings.damageInterval = c.seconds;
    drown->nextDamageTime = 0;
    int32_t ticks = 0;
    for (int32_t i = 0; i < 3; ++i) ticks += drown->TakeDueDamageTicks(5000000);
    EXPECT_EQ(ticks, c.ticks) << c.seconds;
  }
  settings.damageInterval = 0.5f;
  drown->nextDamageTime = std::numeric_limits<int64_t>::min() + 1;
  EXPECT_LE(drown->TakeDueDamageTicks(std::numeric_limits<int64_t>::max()), 1000) << "a stall ends";
  // The float-up covers the whole way in 0.2 s.
  EXPECT_FLOAT_EQ(TDrownMB::FloatUpHeight(0.0f, 10.0f, 200000), 9.2f);
  EXPECT_FLOAT_EQ(TDrownMB::FloatUpHeight(0.0f, 10.0f, 1000000), 9.2f);
  EXPECT_NEAR(TDrownMB::FloatUpHeight(0.0f, 10.0f, 100000), 4.6f, 1e-5f);
  // Out of deep water it finishes.
  MoveSystem().SetCellAttributes(minion->GetNode(), kCellAttrDeep, TKZCellAttributes{});
  drown->Update(2000000, 0);
  EXPECT_TRUE(drown->flags & TCBehavior::kFlagFinished);
  drown->Stop();
  EXPECT_FALSE(minion->stateFlags & TDrownMB::kStateDrowning);
  EXPECT_EQ(minion->taskHolds, 0);
}

// A minion that starts drowning stops the world's line only when the line
// is its own.
TCharacterE* g_speaker = nullptr;
std::vector<TCharacterE*> g_silenced;
TEST_F(MinionCommandBehaviors, DrowningStopsTheMinionsOwnLine) {
  const TBehaviorWorldServices saved = GetBehaviorWorldServices();
  TBehaviorWorldServices services;
  services.isSpeaking = [](TCharacterE* c) { return c == g_speaker; };
  services.stopSpeechOf = [](TCharacterE* c) { g_silenced.push_back(c); };
  SetBehaviorWorldServices(services);
  TMinionE* minion = Minion(&minionKind, 20, 20);
  TCharacterE* other = PlaceKind(&otherKind, 30, 20);
  TKZCellAttributes deep;
  deep.deepWater = 1;
  MoveSystem().SetCellAttributes(minion->GetNode(), kCellAttrDeep, deep);
  for (TCharacterE* speaker : {other, static_cast<TCharacterE*>(minion)}) {
    g_speaker = speaker;
    g_silenced.clear();
    auto* drown = Make<TDrownMB>(minion);
    ASSERT_EQ(drown->Start(minion), 0);
    EXPECT_EQ(g_silenced, speaker == minion ? std::vector<TCharacterE*>{minion} : std::vector<TCharacterE*>{});
    drown->Stop();
  }
  g_speaker = nullptr;
  SetBehaviorWorldServices(saved);
}

// "ResetMinions" queues a reset for each live minion; of the formation
// kinds a wedge places the minion beside the marker, kind 2 leaves every
// minion where it stands.
TEST_F(MinionCommandBehaviors, ResetMinionsWithKindTwoMovesNobody) {
  TMinionE* first = Minion(&minionKind, 10, 10);
  TMinionE* second = Minion(&minionKind, 12, 10);
  second->formationSlot = 1;  // the player side numbers its minions' slots
  TCharacterE* marker = PlaceKind(&otherKind, 40, 40);
  marker->stateFlags &= ~TCharacterE::kStateActive;  // a place, standing in no one's way
  for (const int32_t kind : {2, 0}) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(ResetMinions(Group(), marker, kind), 2);
    for (TMinionE* minion : {first, second}) {
      ASSERT_EQ(minion->behaviorManager.queue.size(), 1u);
      auto* reset = minion->behaviorManager.queue.front().behavior.As<TResetMB>();
      ASSERT_NE(reset, nullptr);
      EXPECT_EQ(reset->formationKind, kind);
      EXPECT_FLOAT_EQ(reset->position.x, marker->GetWorldTransform().position.x);
      const TEVector3 before = minion->GetWorldTransform().position;
      const int32_t started = reset->Start(minion);
      EXPECT_TRUE(reset->flags & TCBehavior::kFlagFinished) << "done at once";
      const TEVector3 after = minion->GetWorldTransform().position;
      if (kind == 2) {
        EXPECT_EQ(started, -1);
        EXPECT_EQ(after.x, before.x);
        EXPECT_EQ(after.z, before.z);
      } else {
        EXPECT_EQ(started, 0);
        EXPECT_LT(std::hypot(after.x - marker->GetWorldTransform().position.x,
                             after.z - marker->GetWorldTransform().position.z), 3.0f);
      }
      minion->behaviorManager.queue.clear();
    }
  }
  EXPECT_EQ(ResetMinions(nullptr, marker, 0), -1);
}

// The gate's jump out: no walk node within 3.0-7.5 m of the exit point
// fails the start; a retry whose landing search finds none finishes.
TEST_F(MinionCommandBehaviors, AGateExitWithoutALandingSpotFailsOrFinishes) {
  TMinionE* minion = Minion(&minionKind, 20, 20);
  TMinionGateExit exit;
  exit.exitDrop = 0.5f;
  TGateExitJump jump = MakeGateExitJump(exit, TEVector3{200.0f, 1.0f, 200.0f});  // far off the floor
  EXPECT_FLOAT_EQ(jump.exitPoint.y, 0.5f);
  EXPECT_FLOAT_EQ(jump.minimumRadius, 3.0f);
  EXPECT_FLOAT_EQ(jump.maximumRadius, 7.5f);
  auto* leave = Make<TTeleportFromTowerMB>(minion);
  leave->SetUp(jump);
  EXPECT_EQ(leave->GetIdlePriority(), 96);
  EXPECT_LT(leave->Start(minion), 0);
  // On the floor, nodes of the band are found, none nearer than 3 m.
  leave->exitPoint = minion->GetWorldTransform().position;
  TKZNode node;
  TEVector3 at;
  ASSERT_EQ(leave->FindLandingSpot(&node, &at), 0);
  const float d = std::hypot(at.x - leave->exitPoint.x, at.z - leave->exitPoint.z);
  EXPECT_GE(d, 3.0f - 1e-3f);
  EXPECT_LE(d, 7.5f + 1e-3f);
  // The jump failed and the retry finds nothing: finished, not stuck.
  leave->exitPoint = {200.0f, 0.0f, 200.0f};
  leave->step = TTeleportFromTowerMB::kRetry;
  leave->flags &= static_cast<uint8_t>(~TCBehavior::kFlagFinished);
  leave->Update(0, 0);
  EXPECT_TRUE(leave->flags & TCBehavior::kFlagFinished);
}

// The search keeps priority 16 in every command state the system enters
// and never applies.
TEST_F(MinionCommandBehaviors, TheSearchNeverApplies) {
  TMinionE* minion = Minion(&minionKind, 20, 20);
  TSearchMBR resource;
  EXPECT_EQ(resource.GetCandidateKind(), 2);
  TERef made;
  resource.CreateBehavior(made);
  auto* search = made.As<TSearchMB>();
  ASSERT_NE(search, nullptr);
  search->Reset(minion);
  for (int32_t state : {0, 1, 3, 4, 5}) {
    minion->commandState = state;
    search->UpdatePriority(0, 0);
    EXPECT_EQ(search->GetIdlePriority(), 16) << state;
    EXPECT_FALSE(search->IsApplicable()) << state;
  }
}

}  // namespace
