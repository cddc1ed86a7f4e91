// The Vorthane gate's regeneration sphere: the player's character walking
// in gains the gate regeneration, walking out loses it.
#include <gtest/gtest.h>

#include "game/Blocks/VorthaneGate.h"
#include "game/Characters/Movement/tests/LocomotionFixture.h"
#include "game/Characters/Skills/HealingEffects.h"
#include "kz/Network/KZNetworkThread.h"

namespace {

class VorthaneGates : public locomotiontest::LocomotionFixture {
 protected:
  void SetUp() override {
    LocomotionFixture::SetUp();
    RegisterBlockClassTable();
    RegisterCharacterClasses();
    kind.lifeValues.maximumLife = 100.0f;
    kind.lifeValues.destroyOnDeath = 0;
    gateRef.Adopt(new TVorthaneGateBE);
    gate = gateRef.As<TVorthaneGateBE>();
    gate->regenRadius = 3.0f;
    TKZTransform at;
    ASSERT_GE(Nodes().GetNodePosition({20, 20, locomotiontest::kTerrain}, &at.position), 0);
    at.rotation = {0.0f, 0.0f, 0.0f, 1.0f};
    gate->SetWorldTransform(at, true);
    ASSERT_EQ(world.GetEntityManager().GetRoot().AddEntity(gate), 0);
  }
  void TearDown() override {
    ReleaseCharacters();
    if (gate->manager) world.GetEntityManager().GetRoot().RemoveEntity(gate);
    gateRef.ReleaseRef();
    SetNetworkGameFlags(false, false);
    LocomotionFixture::TearDown();
  }
  template <class T>
  T* Walker(int32_t x, int32_t z) {
    T* character = Place<T>(x, z);
    character->lifeTracker.maximumLife = 100.0f;
    character->lifeTracker.life = 50.0f;
    Walk(character, x, z);
    return character;
  }
  // To the node, through the region pass of the next tick.
  void Walk(TCharacterE* character, int32_t x, int32_t z) {
    const TRESphere from = character->boundingSphere;
    MoveTo(character, x, z);
    const TRESphere to = character->boundingSphere;
    character->boundingSphere = from;
    character->SetBoundingSphere(to);
    world.GetEntityManager().TickManager(++tick);
  }
  static TCGateRegenEffect* Regen(TCharacterE* character) {
    auto* effect = static_cast<TCGateRegenEffect*>(character->effects.FindExact(TCGateRegenEffect::kClassId));
    return effect && !effect->ended ? effect : nullptr;
  }

  TERef gateRef;
  TVorthaneGateBE* gate = nullptr;
  int64_t tick = 0;
};

// Walking in gives the avatar one endless regeneration without a source;
// walking out ends it. Another character inside gains nothing.
TEST_F(VorthaneGates, TheAvatarRegeneratesInsideTheSphereOnly) {
  EXPECT_EQ(gate->regenRegion.owner, &world.GetEntityManager().GetRegionManager());
  auto* avatar = Walker<TAvatarE>(30, 30);
  auto* minion = Walker<TCharacterE>(30, 31);
  EXPECT_EQ(Regen(avatar), nullptr);
  Walk(avatar, 21, 20);
  Walk(minion, 20, 21);
  TCGateRegenEffect* regen = Regen(avatar);
  ASSERT_NE(regen, nullptr);
  EXPECT_LT(regen->remainingCount, 0) << "endless";
  EXPECT_EQ(regen->source.Get(), nullptr);
  EXPECT_EQ(Regen(minion), nullptr) << "only the player's character";
  Walk(avatar, 20, 20);
  int32_t regens = 0;
  for (const TERef& ref : avatar->effects.effects) regens += ref.As<TCGateRegenEffect>() ? 1 : 0;
  EXPECT_EQ(regens, 1) << "moving inside adds no second one";
  Walk(avatar, 30, 30);
  EXPECT_EQ(Regen(avatar), nullptr) << "ended on leaving";

  // A networked match has no gate regeneration.
  SetNetworkGameFlags(true, false);
  Walk(avatar, 20, 20);
  EXPECT_EQ(Regen(avatar), nullptr);
}

// The sphere leaves the world's regions with the gate.
TEST_F(VorthaneGates, TheSphereGoesWithTheGate) {
  world.GetEntityManager().GetRoot().RemoveEntity(gate);
  EXPECT_EQ(gate->regenRegion.owner, nullptr);
  auto* avatar = Walker<TAvatarE>(20, 20);
  EXPECT_EQ(Regen(avatar), nullptr);
}

}  // namespace
