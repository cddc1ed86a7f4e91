// The skill behaviour base: the skill of the character's level or of the
// resource's fixed level, no skill and short mana, the target among the
// perceived entities, the turn and the use.
#include <gtest/gtest.h>

#include <vector>

#include "base/Object/EProperty.h"
#include "game/Behaviors/Core/SkillBehavior.h"
#include "game/Behaviors/Core/tests/BehaviorWorldFixture.h"
#include "game/Characters/Items/Mounting.h"
#include "game/Characters/Resources/Appearance.h"
#include "game/Skills/Skill.h"

namespace skilltest {

// A skill whose use queues nothing but counts and answers 0.
template <class Base>
class CountingSkill : public Base {
 public:
  int32_t Use(const TSkillUseRequest&, const char**) override { return ++uses > 0 ? 0 : -1; }
  int32_t uses = 0;
};

}  // namespace skilltest

namespace skilltest {

using behaviorworld::BehaviorWorldFixture;

// A skill resource asking a level.
class LevelledSR : public TCSkillResource {
 public:
  int32_t GetLevel() const override { return level; }
  int32_t level = 0;
};

// Uses plain skills; scores every perceived character 1.
class UsesSkills : public TSkillB {
 public:
  uint32_t GetSkillClassId() override { return TCSkill::kClassId; }
  float ScoreSkillTarget(TKZEntity*) override { return 1.0f; }
};

class SkillBehaviors : public BehaviorWorldFixture {
 protected:
  void SetUp() override {
    BehaviorWorldFixture::SetUp();
    for (int32_t level = 1; level <= 2; ++level) {
      TERef look;
      TCharacterR::CreateAppearance(look);
      look.As<TCAppearance>()->id = level;
      look.As<TCAppearance>()->minionLevel = static_cast<uint8_t>(level);
      casterKind.appearances.list.Add(look.Get());
    }
    caster = PlaceKind<TMinionE>(&casterKind, 20, 20);
    caster->appearanceId = 1;
    for (int32_t level = 0; level <= 2; ++level) {
      resources[level].Adopt(new LevelledSR);
      resources[level].As<LevelledSR>()->level = level;
      TERef skill;
      skill.Adopt(new CountingSkill<TCSkill>);
      skill.As<TCSkill>()->resource = resources[level];
      skill.As<TCSkill>()->SetOwner(caster);
      caster->skillManager.list.Add(TERef(skill).Get());
    }
  }
  void TearDown() override {
    for (TERef& b : behaviors) b = nullptr;
    caster->skillManager.list.SetCount(0);
    caster->actionControl.Reset();
    BehaviorWorldFixture::TearDown();
  }
  UsesSkills* Make(TSkillBR* own) {
    behaviors.emplace_back();
    behaviors.back().Adopt(new UsesSkills);
    auto* made = behaviors.back().As<UsesSkills>();
    made->resource = own;
    made->Reset(caster);
    return made;
  }
  TCSkill* Skill(int32_t level) { return TERef(caster->skillManager.list.GetItem(level)).As<TCSkill>(); }

  TCharacterR casterKind, otherKind;
  TMinionE* caster = nullptr;
  TERef resources[3];
  std::vector<TERef> behaviors;
};

TEST(ScriptSkillConstruction, AMadeScriptSkillStartsWithoutActionSkillOrTarget) {
  TERef made;
  TECreateObject<TScriptSkillB>(made);
  ASSERT_EQ(made->GetClassId(), 0x4640dcu);
  EXPECT_EQ(made->GetBaseClassId(), TCBehavior::kClassId);
  EXPECT_EQ(made->GetRefCount(), 1);
  auto* b = static_cast<TScriptSkillB*>(made.Get());
  EXPECT_EQ(b->skillActionId, -1);
  EXPECT_FALSE(b->skill);
  // Binding asks for a script-skill behaviour and a skill; anything else is
  // left alone.
  BindScriptSkill(nullptr, made.Get());
  TERef other;
  TECreateObject<TSkillB>(other);
  BindScriptSkill(other.Get(), nullptr);
  BindScriptSkill(made.Get(), other.Get());
  EXPECT_FALSE(b->skill) << "a behaviour is no skill";
}

TEST_F(SkillBehaviors, TheSkillFollowsTheCharactersLevelUnlessTheResourceFixesOne) {
  TSkillBR byLevel, fixed;
  ASSERT_TRUE(SetObjectProperty(&fixed, "Skill Level", 2));
  UsesSkills* follows = Make(&byLevel);
  EXPECT_EQ(follows->skill.Get(), Skill(0)) << "the first of the class";
  ASSERT_EQ(follows->Start(caster), 0);
  EXPECT_EQ(follows->skill.Get(), Skill(0)) << "a level-less skill stays";
  follows->skill = Skill(1);
  caster->appearanceId = 2;  // the level rises
  ASSERT_EQ(follows->Start(caster), 0);
  EXPECT_EQ(follows->skill.Get(), Skill(2));
  UsesSkills* pinned = Make(&fixed);
  EXPECT_EQ(pinned->skill.Get(), Skill(2));
  caster->appearanceId = 1;
  ASSERT_EQ(pinned->Start(caster), 0);
  EXPECT_EQ(pinned->skill.Get(), Skill(2));
  EXPECT_EQ(FindSkillOfClass(caster->skillManager.list, TCSkill::kClassId, 7), Skill(0)) << "the one for every level";
}

TEST_F(SkillBehaviors, NoSkillParksItAndShortManaWaits) {
  TSkillBR own;
  caster->skillManager.list.SetCount(0);
  UsesSkills* none = Make(&own);
  EXPECT_FALSE(none->IsApplicable());
  EXPECT_EQ(none->delay, 1000000000);
  EXPECT_EQ(none->phase, TSkillB::kPhaseNoSkill);
  EXPECT_EQ(none->Start(caster), -1);
  TERef skill;
  skill.Adopt(new CountingSkill<TCSkill>);
  skill.As<TCSkill>()->resource = resources[0];
  resources[0].As<LevelledSR>()->mana = 10;
  caster->mana = 9.0f;
  caster->skillManager.list.Add(TERef(skill).Get());
  UsesSkills* poor = Make(&own);
  EXPECT_FALSE(poor->IsApplicable());
  EXPECT_EQ(poor->delay, 100000);
  caster->mana = 10.0f;
  EXPECT_TRUE(poor->IsApplicable());
}

TEST_F(SkillBehaviors, ATargetIsTurnedToAndTheSkillUsed) {
  TSkillBR own;
  UsesSkills* behavior = Make(&own);
  EXPECT_FALSE(behavior->CanStart()) << "nothing perceived";
  EXPECT_EQ(behavior->delay, 100000);
  auto* near = PlaceKind(&otherKind, 20, 20);  // on the caster's own spot
  auto* far = PlaceKind(&otherKind, 26, 20);
  caster->interactionManager.partners.push_back({TERef(near), 0});
  caster->interactionManager.partners.push_back({TERef(far), 0});
  ASSERT_TRUE(behavior->CanStart());
  EXPECT_EQ(behavior->target.entity.Get(), near) << "the first of equal scores";
  ASSERT_EQ(behavior->Start(caster), 0);
  behavior->Update(0, 33333);
  // Standing on the target: no turn, the skill at once.
  EXPECT_EQ(static_cast<CountingSkill<TCSkill>*>(Skill(0))->uses, 1);
  EXPECT_EQ(behavior->phase, TSkillB::kPhaseUsing);
  behavior->Update(0, 33333);
  EXPECT_EQ(behavior->phase, TCBehavior::kPhaseFailed) << "no action of it held";
  caster->interactionManager.partners.clear();
  ClearMoveTarget(&behavior->target);
}

}  // namespace skilltest

namespace skilltest {

// The character's script skill request: every skill whose resource's
// script name (any case) and script index match gets a script skill
// behaviour, queued at 88 for half a second, bound to the skill its id names
// (the later of two with one id), which uses it at its start and ends with
// its action.
TEST_F(SkillBehaviors, AScriptSkillRequestQueuesEveryMatchAndUsesItAtOnce) {
  caster->skillManager.list.SetCount(0);
  std::vector<TERef> kinds;
  auto add = [&](const char* scriptName, int32_t index, int32_t id) {
    TERef kind;
    kind.Adopt(new TCSkillResource);
    kind.As<TCSkillResource>()->scriptName = scriptName;
    kind.As<TCSkillResource>()->scriptIndex = index;
    kinds.push_back(kind);
    TERef held;
    held.Adopt(new CountingSkill<TCSkill>());
    auto* skill = held.As<TCSkill>();
    skill->resource = kind;
    skill->skillId = id;
    skill->SetOwner(caster);
    caster->skillManager.list.Add(TERef(held).Get());
  };
  add("FireBall", 2, 1);
  add("fireball", 2, 2);
  add("fireball", 3, 3);
  add("Other", 2, 4);
  add("Later", 9, 2);  // shares the second's id
  caster->StartScriptSkill("FIREBALL", 2);
  ASSERT_EQ(caster->behaviorManager.GetQueueCount(), 2);
  const int32_t boundTo[2] = {0, 4};
  for (int32_t i = 0; i < 2; ++i) {
    const TCBehaviorQueueEntry& entry = caster->behaviorManager.GetQueueEntry(i);
    EXPECT_EQ(entry.priority, 88);
    EXPECT_EQ(entry.timeToLive, 500000);
    auto* behavior = entry.behavior.As<TScriptSkillB>();
    ASSERT_NE(behavior, nullptr);
    EXPECT_EQ(behavior->skill.Get(), TERef(caster->skillManager.list.GetItem(boundTo[i])).Get());
  }
  auto* first = caster->behaviorManager.GetQueueEntry(0).behavior.As<TScriptSkillB>();
  ASSERT_EQ(first->Start(caster), 0);
  EXPECT_EQ(static_cast<CountingSkill<TCSkill>*>(first->skill.Get())->uses, 1);
  TCBehaviorEvent ended;
  ended.kind = TCBehaviorEvent::kActionSucceeded;
  ended.actionId = first->skillActionId;
  first->HandleEvent(ended);
  EXPECT_NE(first->flags & TCBehavior::kFlagFinished, 0u);
  // A dead character queues nothing.
  caster->behaviorManager.FlushQueue();
  caster->lifeTracker.life = 0.0f;
  caster->StartScriptSkill("FIREBALL", 2);
  EXPECT_EQ(caster->behaviorManager.GetQueueCount(), 0);
  caster->lifeTracker.life = 10.0f;
  caster->skillManager.list.SetCount(0);
}

// Using a skill by name: every skill whose resource's "Name" (any case) and
// script index match gets its behaviour at 88 for half a second.
TEST_F(SkillBehaviors, UsingASkillByNameQueuesEverySkillOfThatNameAndKey) {
  caster->skillManager.list.SetCount(0);
  auto add = [&](const char* name, int32_t index, int32_t id) {
    TERef kind;
    kind.Adopt(new TCSkillResource);
    kind.As<TCSkillResource>()->name = name;
    kind.As<TCSkillResource>()->scriptName = "HEAL";
    kind.As<TCSkillResource>()->scriptIndex = index;
    TERef held;
    held.Adopt(new CountingSkill<TCSkill>());
    auto* skill = held.As<TCSkill>();
    skill->resource = kind;
    skill->skillId = id;
    skill->SetOwner(caster);
    caster->skillManager.list.Add(TERef(held).Get());
  };
  add("Heal", 1, 1);
  add("Heal", 2, 2);
  add("Shield", 1, 3);
  add("Heal", 1, 4);
  caster->UseSkillByName("hEAL", 1);
  ASSERT_EQ(caster->behaviorManager.GetQueueCount(), 2);
  for (int32_t i = 0; i < 2; ++i) {
    const TCBehaviorQueueEntry& entry = caster->behaviorManager.GetQueueEntry(i);
    EXPECT_EQ(entry.priority, 88);
    EXPECT_EQ(entry.timeToLive, 500000);
    auto* behavior = entry.behavior.As<TScriptSkillB>();
    ASSERT_NE(behavior, nullptr);
    EXPECT_EQ(behavior->skill.Get(), TERef(caster->skillManager.list.GetItem(i == 0 ? 0 : 3)).Get());
  }
  caster->behaviorManager.FlushQueue();
  caster->UseSkillByName("Shield", 2);
  EXPECT_EQ(caster->behaviorManager.GetQueueCount(), 0) << "no skill of that name has that index";
  caster->skillManager.list.SetCount(0);
}

}  // namespace skilltest
