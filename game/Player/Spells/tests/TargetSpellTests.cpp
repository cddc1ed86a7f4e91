// The target spell in a world with scripts: a held button starts it on what
// lies in front, its targets go subdued, worn down and captured, a captured
// target is killed when its time runs out or let go unharmed, targets leave
// when they go out of range, and the capture's protection is given back
// once, whatever became of the character.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "base/System/EBaseLibrary.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Characters/Skills/DamageEffects.h"
#include "game/Commands/ClientCommands.h"
#include "game/Objects/Objects.h"
#include "game/Player/Player.h"
#include "game/Player/Spells/PlayerSpells.h"
#include "game/Player/Spells/SpellManager.h"
#include "game/Player/Spells/TargetSpell.h"
#include "kz/Entity/KZEOctree.h"
#include "kz/World/KZWorld.h"
#include "game/Player/Spells/tests/SpellWorld.h"
#include "kz/World/tests/WorldTestDoubles.h"

namespace {

constexpr int64_t kTargetTick = 33333;

// A damageable object that notes the events it is told.
class NotedObject : public TDamageOE {
 public:
  int32_t RaiseScriptEvent(int32_t event, TKZEntity* other) override {
    events.push_back(event);
    others.push_back(other);
    return 0;
  }
  std::vector<int32_t> events;
  std::vector<TKZEntity*> others;
};

class TargetSpellTest : public spellworld::SpellWorldTest {
 protected:
  void SetUp() override {
    StartWorld();
    kind.globalOnEventScript.name = "global";
    ASSERT_TRUE(kind.globalOnEventScript.SetChunk("return true", 11));
    SetDefense("SubduePoints", 0.5f);  // the spell's own subdue completes at once
    SetDefense("Target Spell Slowdown", 0.4f);
    world.Scripts()->onRun = [this](const std::string&) { events.push_back(world.Scripts()->GetEvent()); };

    PlaceAvatar(&avatarKind, 0);
    settings = static_cast<TTargetSpellSettings*>(
        library.GetLevelSettings(TPlayerSpellSettingsLibrary::kTargetSpell, 2, 1));
    ASSERT_NE(settings, nullptr);
    settings->stageThreeDuration = 10.0f;
  }
  void TearDown() override {
    world.Scripts()->onRun = nullptr;
    for (TERef& ref : placed) Octree().RemoveEntity(ref.As<TKZLocalEntity>());
    StopWorld();
  }
  void SetDefense(const char* name, float value) {
    kind.effectDefenses.values[TCEffectDefenses::IndexOf(name)] = value;
  }
  TKZEOctree& Octree() { return world.GetEntityManager().GetEntityOctree(); }
  TTargetSpell* spell() {
    TPlayerSpell* running = manager().GetSpell();
    return running && running->IsKindOf(TTargetSpell::kClassId) ? static_cast<TTargetSpell*>(running) : nullptr;
  }
  // A living character of the test's kind in the world at (x, 1, z).
  TCharacterE* Place(float x, float z) {
    placed.emplace_back();
    placed.back().Adopt(new TCharacterE);
    auto* c = placed.back().As<TCharacterE>();
    EXPECT_EQ(c->BindResource(&kind), 0);
    EXPECT_EQ(world.GetEntityManager().GetRoot().AddEntity(c), 0);
    c->lifeTracker.life = c->lifeTracker.maximumLife = 50.0f;
    Move(c, x, z);
    return c;
  }
  void Move(TCharacterE* c, float x, float z) {
    Octree().RemoveEntity(c);
    c->boundingSphere = {{x, 1.0f, z}, 0.5f};
    c->worldTransform.position = {x, 1.0f, z};
    Octree().InsertEntity(c);
  }
  // The button held past the hold threshold: the spell starts on what
  // lies in front.
  void Hold() {
    manager().PressButton();
    manager().Update(0, 250000);
  }
  void Ticks(int32_t n) {
    for (int32_t i = 0; i < n; ++i) manager().Update(0, kTargetTick);
  }
  int32_t Count(int32_t event) const {
    int32_t n = 0;
    for (int32_t e : events) n += e == event;
    return n;
  }

  TTargetSpellSettings* settings = nullptr;
  std::vector<int32_t> events;
};

// A held button starts the spell on the nearer of two characters; subdued,
// worn down below the threshold and captured, the display follows.
// With "Max Targets" 1, "Stage Three Retargetting" lets the spell take one
// more beside a captured target; clear, it does not.
TEST_F(TargetSpellTest, RetargettingLeavesCapturedTargetsOutOfTheCount) {
  for (const uint8_t retarget : {uint8_t{0}, uint8_t{1}}) {
    SCOPED_TRACE(static_cast<int>(retarget));
    settings->stageThreeRetargeting = retarget;
    TCharacterE* near = Place(0.0f, 2.0f);
    TCharacterE* far = Place(0.5f, 3.0f);
    events.clear();
    Hold();
    ASSERT_NE(spell(), nullptr);
    EXPECT_EQ(manager().GetChargeState(), TPlayerStagedSpell::kStageDominationCharge) << "worn down at once";
    ASSERT_EQ(spell()->targets.size(), 1u);
    EXPECT_EQ(spell()->targets[0].entity.Get(), near) << "the ranked nearer one";
    EXPECT_EQ(Count(TTargetSpell::kEventTargeted), 1);
    EXPECT_EQ(near->targetState, TTargetSpell::kTargetWornDown);
    Ticks(1);
    EXPECT_EQ(near->targetState, TTargetSpell::kTargetCaptured);
    EXPECT_EQ(near->lifeTracker.protectionCount, 1);
    EXPECT_EQ(manager().GetChargeState(), TPlayerStagedSpell::kStageFlatline);
    Ticks(2);
    ASSERT_EQ(spell()->targets.size(), retarget ? 2u : 1u);
    EXPECT_EQ(far->targetState, retarget ? TTargetSpell::kTargetCaptured : 0);
    std::vector<TKZEntity*> shown;
    manager().GetTargets(&shown);
    EXPECT_EQ(shown.size(), spell()->targets.size());
    EXPECT_EQ(shown[0], near) << "insertion order";
    manager().Cancel();
    for (TCharacterE* c : {near, far}) {
      EXPECT_EQ(c->targetState, 0);
      EXPECT_EQ(c->lifeTracker.protectionCount, 0) << "the capture released once";
      EXPECT_FALSE(c->IsDead()) << "released unharmed";
    }
    EXPECT_EQ(Count(TTargetSpell::kEventReleased), retarget ? 2 : 1);
    for (TCharacterE* c : {near, far}) c->flags &= ~TKZEntity::kFlagActive;
  }
}

// A character whose kind has a subdue value of 0 or less gets no subdue
// effect and stays in stage two; a positive one is subdued by the spell.
TEST_F(TargetSpellTest, ASubdueValueOfZeroOrLessStaysInStageTwo) {
  const struct {
    float slowdown;
    int32_t state;
  } cases[] = {{0.4f, TTargetSpell::kTargetCaptured}, {0.0f, TTargetSpell::kTargetSubdued},
               {-0.5f, TTargetSpell::kTargetSubdued}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.slowdown);
    SetDefense("Target Spell Slowdown", c.slowdown);
    TCharacterE* target = Place(0.0f, 2.0f);
    Hold();
    Ticks(5);
    EXPECT_EQ(target->targetState, c.state);
    EXPECT_EQ(target->effects.FindExact(TCSubdueDE::kClassId) != nullptr, c.slowdown > 0.0f);
    manager().Cancel();
    target->flags &= ~TKZEntity::kFlagActive;
  }
}

// A target that leaves the disconnect range is let go (event 76, state 0,
// the capture's protection returned) and takes no more damage.
TEST_F(TargetSpellTest, ATargetLeavingTheDisconnectRangeIsReleased) {
  SetDefense("Target Spell Slowdown", 0.0f);  // held in stage two, worn by "S1 Damage"
  settings->stageOneDamage.channels[0] = 30.0f;
  TCharacterE* target = Place(0.0f, 2.0f);
  Hold();
  Ticks(2);
  ASSERT_NE(spell(), nullptr);
  const float worn = target->lifeTracker.life;
  EXPECT_LT(worn, 50.0f) << "damaged while targeted";
  Move(target, 0.0f, 5.5f);  // beyond 5 m, outside the 4 m pyramid
  events.clear();
  Ticks(1);
  EXPECT_EQ(events, (std::vector<int32_t>{TTargetSpell::kEventReleased}));
  EXPECT_EQ(target->targetState, 0);
  EXPECT_EQ(manager().GetSpell(), nullptr) << "no target left: the spell stops";
  Ticks(3);
  EXPECT_FLOAT_EQ(target->lifeTracker.life, worn);
}

// A captured character killed by something else and brought back is not
// left protected: the record gives back the protection it raised.
TEST_F(TargetSpellTest, ACapturedCharacterKilledOtherwiseAndResurrectedTakesDamageAgain) {
  TCharacterE* target = Place(0.0f, 2.0f);
  Hold();
  Ticks(1);
  ASSERT_EQ(target->lifeTracker.protectionCount, 1);
  target->lifeTracker.life = 0.0f;  // killed otherwise
  Ticks(1);
  EXPECT_EQ(manager().GetSpell(), nullptr);
  EXPECT_EQ(target->lifeTracker.protectionCount, 0);
  EXPECT_EQ(target->targetState, 0);
  target->lifeTracker.life = 50.0f;  // brought back
  EXPECT_TRUE(target->lifeTracker.ApplyDamageAmount(avatar(), 5.0f, 1));
  EXPECT_FLOAT_EQ(target->lifeTracker.life, 45.0f);
}

// A captured character is killed once "Stage Three Duration" has passed
// while the button is held, and the kill is counted; released first, it is
// let go unharmed. The duration is taken as microseconds: no number or
// negative kills at the first captured tick, a huge one saturates.
TEST_F(TargetSpellTest, TheCaptureEndsInAKillOrAnUnharmedRelease) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float duration;
    bool release;
    int32_t ticks;  // after the capture
    bool dead;
  } cases[] = {{0.1f, false, 3, false}, {0.1f, false, 4, true}, {0.1f, true, 4, false},
               {nan, false, 1, true},   {-1.0f, false, 1, true}, {1e30f, false, 10, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.duration << " " << c.release << " " << c.ticks);
    settings->stageThreeDuration = c.duration;
    TCharacterE* target = Place(0.0f, 2.0f);
    const int32_t kills = player.GetTower().tower.achievement10Count;
    Hold();
    Ticks(1);
    ASSERT_EQ(target->targetState, TTargetSpell::kTargetCaptured);
    if (c.release) manager().ReleaseButton();
    Ticks(c.ticks);
    EXPECT_EQ(target->IsDead(), c.dead);
    EXPECT_EQ(player.GetTower().tower.achievement10Count, kills + (c.dead ? 1 : 0));
    if (c.release) {
      EXPECT_EQ(manager().GetSpell(), nullptr) << "no destruction animation runs";
    }
    manager().Cancel();
    EXPECT_EQ(target->lifeTracker.protectionCount, 0);
    EXPECT_EQ(target->targetState, 0);
    target->flags &= ~TKZEntity::kFlagActive;
  }
}

// An aimed target is the only one: the spell never adds another, and a new
// aim replaces the old target.
TEST_F(TargetSpellTest, WithAnAimedTargetTheSpellAcquiresNoOther) {
  settings->maxTargets = 3;
  TCharacterE* aimed = Place(0.0f, 3.0f);
  TCharacterE* other = Place(0.0f, 2.0f);
  control().focusTarget = aimed;
  control().focusLocked = 1;
  Hold();
  ASSERT_NE(spell(), nullptr);
  Ticks(3);
  ASSERT_EQ(spell()->targets.size(), 1u);
  EXPECT_EQ(spell()->targets[0].entity.Get(), aimed);
  control().focusTarget = other;
  Ticks(1);
  ASSERT_EQ(spell()->targets.size(), 1u);
  EXPECT_EQ(spell()->targets[0].entity.Get(), other);
  EXPECT_EQ(aimed->targetState, 0);
  EXPECT_EQ(aimed->lifeTracker.protectionCount, 0);
  control().focusTarget.ReleaseRef();
  control().focusLocked = 0;
}

// An object is a target of its own kind: told 75 and 76 through its own
// events, worn by "Inanimate Damage", its progress its share of life left;
// the spell shows stage 0 while it holds only objects.
TEST_F(TargetSpellTest, AnObjectIsToldAndWornByTheInanimateDamage) {
  settings->inanimateDamage.channels[0] = 30.0f;
  placed.emplace_back();
  placed.back().Adopt(new NotedObject);
  auto* object = placed.back().As<NotedObject>();
  ASSERT_EQ(world.GetEntityManager().GetRoot().AddEntity(object), 0);
  object->lifeTracker.life = object->lifeTracker.maximumLife = 40.0f;
  object->boundingSphere = {{0.0f, 1.0f, 2.0f}, 0.5f};
  object->worldTransform.position = {0.0f, 1.0f, 2.0f};
  Octree().RemoveEntity(object);
  Octree().InsertEntity(object);
  Hold();
  ASSERT_NE(spell(), nullptr);
  Ticks(2);
  EXPECT_EQ(object->events, (std::vector<int32_t>{TTargetSpell::kEventTargeted}));
  EXPECT_EQ(object->others[0], avatar());
  EXPECT_LT(object->lifeTracker.life, 40.0f);
  EXPECT_EQ(manager().GetChargeState(), 0);
  EXPECT_NEAR(static_cast<double>(spell()->elapsed), 1000000.0 * object->lifeTracker.life / 40.0, 1.0);
  manager().Cancel();
  EXPECT_EQ(object->events, (std::vector<int32_t>{TTargetSpell::kEventTargeted, TTargetSpell::kEventReleased}));
}

}  // namespace
