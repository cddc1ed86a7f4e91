// Two hostile groups fight on a generated map through the world's ticks:
// each living character targets the nearest character it may target, attacks
// it when in strike reach, and its strikes hurt through the victim's life
// tracker; the losers die, their bodies fade and leave the world, and a
// resurrected corpse stands up again. The test plays the part of the death
// behaviour: it starts the fade of a queued death and the fade-out after it.
#include <gtest/gtest.h>

#include "game/Characters/Combat/tests/BehaviorDoubles.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Combat/tests/CombatTestActions.h"
#include "game/Characters/Movement/tests/LocomotionFixture.h"
#include "game/Settings/Maps/Sides.h"
#include "kz/Core/KZSimulation.h"

namespace {

class Battle : public locomotiontest::LocomotionFixture {
 protected:
  // The knock-back and death behaviours of the right classes.
  behaviordoubles::BehaviorDoublesScope behaviorDoubles;
  void SetUp() override {
    LocomotionFixture::SetUp();
    RegisterSideClasses();
    RegisterCombatTestActions();
    savedNoise = GetCombatSettings().damageNoisePercent;
    GetCombatSettings().damageNoisePercent = 0.0f;
    for (TCharacterR* k : {&redKind, &blueKind}) {
      k->lifeValues.maximumLife = 100.0f;
      k->lifeValues.destroyOnDeath = 0;
      k->deadFadeDuration = 0.5f;
      strikes.emplace_back();
      strikes.back().Adopt(new TCStrikeAR);
      k->actionList.Add(strikes.back().Get());
    }
    redKind.baseDamage.channels[kChannelPhysical] = 25.0f;
    blueKind.baseDamage.channels[kChannelPhysical] = 5.0f;
    for (int32_t i = 0; i < 2; ++i) {
      sides[i].Adopt(new TSideE);
      sides[i].As<TSideE>()->id = i + 1;
      groups[i].Adopt(new TGroupE);
      groups[i].As<TGroupE>()->side = sides[i];
    }
  }
  void TearDown() override {
    for (TERef& ref : held) {
      auto* c = ref.As<TCharacterE>();
      c->actionControl.Reset();
      c->currentTarget.ReleaseRef();
      c->deadSetup.ReleaseRef();
      c->behaviorManager.queue.clear();
      c->group.ReleaseRef();
    }
    for (TERef& g : groups) g.As<TGroupE>()->side.ReleaseRef();
    GetCombatSettings().damageNoisePercent = savedNoise;
    LocomotionFixture::TearDown();
  }
  // A fighter of the side's kind placed on node (x, z) as the fixture places
  // characters.
  TCharacterE* Fighter(int32_t side, int32_t x, int32_t z) {
    TCharacterR* own = side == 0 ? &redKind : &blueKind;
    auto* c = new TCharacterE;
    held.emplace_back(c);
    c->Release();
    EXPECT_EQ(c->BindResource(own), 0);
    EXPECT_EQ(world.GetEntityManager().GetRoot().AddEntity(c), 0);
    // After the world's entry, which binds the entity's own life values.
    c->lifeTracker.Bind(&own->lifeValues);
    MoveTo(c, x, z);
    c->stateFlags |= TCharacterE::kStateActive;
    TKZEOctree& octree = world.GetEntityManager().GetEntityOctree();
    if (c->octreeNode)
      octree.MoveEntity(c);
    else
      octree.InsertEntity(c);
    c->group = groups[side];
    return c;
  }
  int32_t Tick() {
    TERef data;
    TECreateObject<TKZSimulationData>(data);
    data.As<TKZSimulationData>()->tickDuration = 33333;
    return world.RunWorldTick(data.As<TKZSimulationData>());
  }
  // What the attack behaviours do each tick: an idle living fighter picks
  // the nearest character it may target and attacks it within reach.
  void Think(TCharacterE* c) {
    if (!c->IsInWorld() || c->IsDead() || c->actionControl.GetCurrentAction() ||
        c->actionControl.GetQueueCount())
      return;
    TKZEntityList found;
    const uint8_t hostileOnly[2] = {0, 0};
    TCharacterE::CollectTargetableCharacters(c->worldTransform.position, c, 10.0f, &found, hostileOnly);
    TCharacterE* best = nullptr;
    float bestDistance = 0.0f;
    for (int32_t i = 0; i < found.GetCount(); ++i) {
      auto* other = static_cast<TCharacterE*>(found.GetEntity(i));
      const float d = Distance3(c->worldTransform.position, other->worldTransform.position);
      if (!best || d < bestDistance) best = other, bestDistance = d;
    }
    c->currentTarget = best;
    if (!best) return;
    TMoveTarget target;
    SetMoveTargetEntity(best, &target);
    const float toward[2] = {0.0f, 0.0f};
    if (c->IsInStrikeRange(target, nullptr, 0.0f)) {
      EXPECT_GE(c->AttackTarget(target, toward, nullptr, 0), 0);
    }
    ClearMoveTarget(&target);
  }
  static void EndWhenAsked(TCharacterE* c) {
    TCBehavior* running = c->behaviorManager.GetRunning();
    if (running && (running->flags & TCBehavior::kFlagStopRequested)) running->flags |= TCBehavior::kFlagFinished;
  }
  // The death behaviour's part: the fade after a death, the fade-out after
  // the fade.
  void Mourn(TCharacterE* c) {
    if (!c->IsInWorld() || !c->IsDead() || !c->HasBehavior(behaviordoubles::DeadDouble::kClassId)) return;
    if (!(c->stateFlags & TCharacterE::kStateDeathFade)) {
      auto* setup = c->deadSetup.As<TDeadBSetupInfo>();
      fadedKinds.push_back(setup ? setup->deathKind : -1);
      c->StartDeathFade(500000);
    } else if (c->GetDeathFadeProgress() >= 1.0f && c->removalTime <= 0) {
      c->StartFadeOut(0.0f, 0.1f);
    }
  }

  TCharacterR redKind;
  TCharacterR blueKind;
  std::vector<TERef> strikes;
  TERef sides[2];
  TERef groups[2];
  float savedNoise = 0.0f;
  std::vector<int32_t> fadedKinds;  // the death kind of every body that began to fade
};

TEST_F(Battle, TwoHostileGroupsFightUntilTheLosersAreGone) {
  TCharacterE* red[] = {Fighter(0, 10, 10), Fighter(0, 10, 12), Fighter(0, 10, 14)};
  TCharacterE* blue[] = {Fighter(1, 11, 11), Fighter(1, 11, 13)};
  for (TCharacterE* c : red) ASSERT_TRUE(c->IsInWorld());
  ASSERT_EQ(red[0]->GetHostility(blue[0]), TCharacterE::kHostile);

  bool resurrected = false;
  bool stood = false;
  int32_t ticks = 0;
  const auto bothGone = [&] { return !blue[0]->IsInWorld() && !blue[1]->IsInWorld(); };
  for (; ticks < 2000 && !bothGone(); ++ticks) {
    for (TCharacterE* c : red) Think(c);
    for (TCharacterE* c : blue) Think(c);
    ASSERT_EQ(Tick(), 0);
    // The first loser is raised once, before its body fades.
    if (!resurrected && blue[0]->IsDead()) {
      ASSERT_TRUE(blue[0]->IsUsableCorpse());
      ASSERT_EQ(blue[0]->Resurrect(red[0], blue[0]->GetNode(), 1.0f), 0);
      blue[0]->ResetBehaviors();  // the death behaviour ends with the resurrection
      resurrected = true;
      stood = !blue[0]->IsDead() && blue[0]->lifeTracker.life == 100.0f;
    }
    for (TCharacterE* c : blue) Mourn(c);
    // The reactions' own steps come with their families: here a running
    // behaviour ends once it is asked to.
    for (TCharacterE* c : red) EndWhenAsked(c);
    for (TCharacterE* c : blue) EndWhenAsked(c);
  }
  EXPECT_TRUE(resurrected);
  EXPECT_TRUE(stood) << "the resurrected corpse stands";
  EXPECT_TRUE(bothGone()) << "after " << ticks << " ticks";
  for (TCharacterE* c : blue) {
    EXPECT_TRUE(c->IsDead());
    EXPECT_TRUE(c->stateFlags & TCharacterE::kStateDeathFade);
    EXPECT_EQ(c->deadSetup.Get(), nullptr) << "leaving the world lets go of the death set-up";
  }
  EXPECT_EQ(fadedKinds, (std::vector<int32_t>{kDeathNormal, kDeathNormal}));
  int32_t hurt = 0;
  for (TCharacterE* c : red) {
    EXPECT_FALSE(c->IsDead());
    hurt += c->lifeTracker.life < 100.0f;
  }
  EXPECT_GT(hurt, 0) << "the losers struck back";
}

}  // namespace
