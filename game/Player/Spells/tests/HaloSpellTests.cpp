// The halo spell over the player's horde: the charge marks every current
// minion and its end clears them, Domination leaves its effects on them,
// and the Destruction shockwave grows over its duration, keeps the stage
// going until it is full and hurts each character once.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/System/EBaseLibrary.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Characters/Skills/BonusEffects.h"
#include "game/Characters/States/MarkerEffects.h"
#include "game/Commands/ClientCommands.h"
#include "game/Entity/Core/LifeTracker.h"
#include "game/Player/Player.h"
#include "game/Player/Spells/HaloSpell.h"
#include "game/Player/Spells/PlayerSpells.h"
#include "game/Player/Spells/SpellManager.h"
#include "game/Settings/System/ResourceManager.h"
#include "kz/World/KZWorld.h"
#include "game/Player/Spells/tests/SpellWorld.h"
#include "kz/World/tests/WorldTestDoubles.h"
#include "render/Models/REAnimation.h"

namespace {

constexpr int64_t kHaloTick = 50000;

// The world's area damage as the test sees it: every candidate inside the
// sphere that the event's filter does not spare is hit.
std::vector<TCharacterE*> g_haloCandidates;
std::vector<TKZEntity*> g_haloHits;
int32_t DealToCandidates(TKZWorld*, const TRESphere* sphere, TDamageEvent* event) {
  int32_t n = 0;
  for (TCharacterE* c : g_haloCandidates) {
    const TEVector3& at = c->worldTransform.position;
    const float dx = at.x - sphere->centre.x, dz = at.z - sphere->centre.z;
    if (std::sqrt(dx * dx + dz * dz) > sphere->radius) continue;
    if (event->victimFilter && event->victimFilter(c, event->filterData) != 0) continue;
    c->lifeTracker.ApplyDamage(event->source.As<TKZEntity>(), &event->damage, 3, true);
    g_haloHits.push_back(c);
    ++n;
  }
  return n;
}

class HaloSpellTest : public spellworld::SpellWorldTest {
 protected:
  void SetUp() override {
    StartWorld();
    PlaceAvatar(&kind, 1);
    settings = static_cast<THaloSpellSettings*>(library.GetLevelSettings(TPlayerSpellSettingsLibrary::kHaloSpell, 2, 1));
    ASSERT_NE(settings, nullptr);
    settings->stageOneDuration = 0.1f;
    settings->stageTwoDuration = 0.2f;
    settings->dominationManaCost = 0.0f;
    settings->destructionManaCost = 0.0f;
    library.haloGlobal.flatlineTime = 0.05f;
    TCharacterE::SetAreaDamageDealer(&DealToCandidates);
  }
  void TearDown() override {
    TCharacterE::SetAreaDamageDealer(nullptr);
    g_haloCandidates.clear();
    g_haloHits.clear();
    for (TERef& ref : placed)
      if (auto* c = ref.As<TCharacterE>()) c->group.ReleaseRef();
    StopWorld();
  }
  THaloSpell* spell() {
    TPlayerSpell* running = manager().GetSpell();
    return running && running->IsKindOf(THaloSpell::kClassId) ? static_cast<THaloSpell*>(running) : nullptr;
  }
  template <class T>
  T* Add(float x, float z) {
    placed.emplace_back();
    placed.back().Adopt(new T);
    auto* c = placed.back().template As<T>();
    EXPECT_EQ(c->BindResource(&kind), 0);
    EXPECT_EQ(world.GetEntityManager().GetRoot().AddEntity(c), 0);
    c->lifeTracker.life = c->lifeTracker.maximumLife = 50.0f;
    c->worldTransform.position = {x, 0.0f, z};
    return c;
  }
  TMinionE* Join() {
    auto* minion = Add<TMinionE>(-2.0f, -2.0f);
    minion->group = &player;
    player.AddMember(minion);
    return minion;
  }
  // The spell button held and the halo command.
  void StartHalo() {
    manager().PressButton();
    ASSERT_EQ(manager().StartHalo(), 0);
    ASSERT_NE(spell(), nullptr);
  }
  static const TCEffect* Effect(TCharacterE* c, uint32_t classId) { return c->effects.FindExact(classId); }
  static bool Running(TCharacterE* c, uint32_t classId) {
    const TCEffect* e = Effect(c, classId);
    return e && !e->ended;
  }

  THaloSpellSettings* settings = nullptr;
};

// The charge marks the minions of the moment; the Domination charge marks
// every minion then; ending the charge ends the marks of every current
// minion, and a minion that joined late was never marked by the first.
TEST_F(HaloSpellTest, TheChargeMarksEveryCurrentMinionAndItsEndClearsThem) {
  TMinionE* first = Join();
  TMinionE* second = Join();
  TCharacterE* stranger = Add<TCharacterE>(1.0f, 1.0f);
  StartHalo();
  EXPECT_EQ(spell()->GetSpellType(), 4);
  EXPECT_TRUE(Running(first, TCHaloStartingEffect::kClassId));
  EXPECT_TRUE(Running(second, TCHaloStartingEffect::kClassId));
  EXPECT_EQ(Effect(stranger, TCHaloStartingEffect::kClassId), nullptr) << "not the player's";
  EXPECT_EQ(Effect(avatar(), TCHaloStartingEffect::kClassId), nullptr) << "the avatar is no minion";
  TMinionE* late = Join();
  EXPECT_EQ(Effect(late, TCHaloStartingEffect::kClassId), nullptr);
  manager().Update(0, 100000);
  ASSERT_EQ(spell()->stage, TPlayerStagedSpell::kStageDominationCharge);
  for (TMinionE* m : {first, second, late}) EXPECT_TRUE(Running(m, TCHaloChargingEffect::kClassId));
  spell()->Interrupt();  // as a cut-off charge: EndCharge
  for (TMinionE* m : {first, second, late}) {
    EXPECT_FALSE(Running(m, TCHaloChargingEffect::kClassId));
    EXPECT_FALSE(Running(m, TCHaloStartingEffect::kClassId));
  }
}

// Released in stage two, Domination puts the level's effects on every
// minion and clears their marks, the halo bonus included.
TEST_F(HaloSpellTest, DominationLeavesItsEffectsOnTheHorde) {
  TERef bonus;
  TECreateObject<TCHaloSpellBonusEffectR>(bonus);
  settings->dominationEffects.Add(bonus.Get());
  TMinionE* minion = Join();
  StartHalo();
  manager().Update(0, 100000);
  ASSERT_EQ(spell()->stage, TPlayerStagedSpell::kStageDominationCharge);
  manager().ReleaseButton();  // no cast animation: fires at once
  EXPECT_EQ(spell()->stage, TPlayerStagedSpell::kStageDominationCast);
  EXPECT_TRUE(spell()->fired);
  EXPECT_FALSE(Running(minion, TCHaloChargingEffect::kClassId));
  EXPECT_TRUE(Running(minion, TCHaloSpellBonusEffect::kClassId));
  settings->dominationEffects.SetCount(0);
}

// The Destruction stage lasts at least until the shockwave has grown to
// its full radius after the key frame; the wave grows with the time since
// it fired and hurts each character once, however long it stands inside.
TEST_F(HaloSpellTest, TheShockwaveProlongsDestructionAndHurtsEachCharacterOnce) {
  TERef resources, destroy;
  resources.Adopt(new TResourceManager);
  destroy.Adopt(new TREAnimationResource);
  destroy.As<TREAnimationResource>()->duration = 900000;
  ASSERT_EQ(resources.As<TResourceManager>()->RegisterResource(destroy.As<TREAnimationResource>(), "DESTROY", 802),
            S_OK);
  TKZAnimationLink& link = library.haloGlobal.destructionAnimation;
  link.animation.SetCaching(true);
  link.AttachAnimation(&library.haloGlobal, resources.As<TResourceManager>());
  link.animation.SetTargetByName("DESTROY");
  ASSERT_EQ(link.GetPlayDuration(), 900000);
  library.haloGlobal.destructionKeyFrame = 0.5f;  // 450,000 us
  settings->shockwaveRadius = 10.0f;
  settings->shockwaveDamage.channels[0] = 5.0f;
  const struct {
    float duration;  // "DamageDuration (s)"
    int64_t stageLength;
  } cases[] = {{2.0f, 2450000}, {0.2f, 900000}, {-1.0f, 900000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.duration);
    settings->shockwaveDuration = c.duration;
    g_haloCandidates = {Add<TCharacterE>(0.0f, 2.0f), Add<TCharacterE>(6.0f, 0.0f), Add<TCharacterE>(0.0f, 12.0f)};
    g_haloHits.clear();
    StartHalo();
    manager().Update(0, 100000);  // stage two
    manager().Update(0, 150000);  // the flatline
    manager().Update(0, 50000);   // Destruction
    ASSERT_EQ(spell()->stage, TPlayerStagedSpell::kStageDestructionCast);
    EXPECT_EQ(spell()->stageLength, c.stageLength);
    while (spell()->elapsed < 450000) manager().Update(0, kHaloTick);
    TPlayerSpellManager::OnKeyFrameCall(reinterpret_cast<intptr_t>(&manager()), 0);  // the track's key frame
    ASSERT_TRUE(spell()->fired);
    EXPECT_FLOAT_EQ(spell()->GetShockwaveRadius(), c.duration > 0.0f ? 0.0f : 10.0f);
    if (c.duration == 2.0f) {
      for (int i = 0; i < 20; ++i) manager().Update(0, kHaloTick);  // 1 s after the key frame
      EXPECT_NEAR(spell()->GetShockwaveRadius(), 5.0f, 1e-4f) << "half grown";
      EXPECT_EQ(g_haloHits, (std::vector<TKZEntity*>{g_haloCandidates[0]})) << "the near one, once";
    }
    int32_t updates = 0;
    while (manager().GetSpell() && updates < 200) {
      manager().Update(0, kHaloTick);
      ++updates;
    }
    EXPECT_EQ(manager().GetSpell(), nullptr);
    EXPECT_EQ(g_haloHits, (std::vector<TKZEntity*>{g_haloCandidates[0], g_haloCandidates[1]})) << "each once, in reach order";
    EXPECT_FLOAT_EQ(g_haloCandidates[0]->lifeTracker.life, 45.0f);
    EXPECT_FLOAT_EQ(g_haloCandidates[2]->lifeTracker.life, 50.0f) << "beyond the full radius";
    manager().Cancel();
  }
}

}  // namespace
