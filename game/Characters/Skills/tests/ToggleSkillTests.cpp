// The player's toggle spells on a character: the shield's values reach its
// effect, evil presence asks the obelisk's state and claims the player's
// obelisk task once its effect runs, and the hold spell rates characters
// by how far ahead they stand.
#include <gtest/gtest.h>

#include <vector>

#include "game/Characters/Core/Character.h"
#include "game/Characters/Movement/tests/LocomotionFixture.h"
#include "game/Characters/Skills/ShieldEffects.h"
#include "game/Characters/Skills/SkillFamilies.h"
#include "game/Entity/Values/ObeliskQuery.h"

namespace toggletest {

// The hooks installed in SetUp capture nothing, so they reach the running test through these
// globals.
TEObject* g_obelisk = nullptr;
int32_t g_obeliskState = 0;
// Points at the fixture's own claims vector, so it is valid only between SetUp and TearDown.
std::vector<TCharacterE*>* g_claims = nullptr;

class ToggleSkills : public locomotiontest::LocomotionFixture {
 protected:
  void SetUp() override {
    LocomotionFixture::SetUp();
    g_claims = &claims;
    // Any entity other than g_obelisk answers -1, so a test picks its obelisk and that obelisk's
    // state by setting the two globals.
    SetPossessionObeliskStateQuery([](TEObject* entity) { return entity == g_obelisk ? g_obeliskState : -1; });
    SetEvilPresenceClaim([](TCharacterE* owner) { g_claims->push_back(owner); });
  }
  void TearDown() override {
    // The hooks go before the characters are released, so nothing the release sets off can push
    // through g_claims once it is null.
    SetPossessionObeliskStateQuery(nullptr);
    SetEvilPresenceClaim(nullptr);
    g_obelisk = nullptr;
    g_claims = nullptr;
    ReleaseCharacters();
    kind.skillList.SetCount(0);
    LocomotionFixture::TearDown();
  }
  // A character of the kind whose list holds only the resource; its skill.
  TCSkill* Holder(TCSkillResource* resource, float mana) {
    // The list must be filled before Place, because the character's skill manager is expected to
    // hold its skill as soon as the character is placed.
    kind.skillList.SetCount(0);
    kind.skillList.Add(resource);
    TCharacterE* c = Place(20, 20);
    c->mana = mana;
    // Anything but exactly one skill gives null. EXPECT_NE records the failure but does not stop
    // the test, so callers assert on the result before using it.
    TCSkill* skill = c->skillManager.list.GetCount() == 1 ? c->skillManager.list.GetSkill(0) : nullptr;
    EXPECT_NE(skill, nullptr);
    return skill;
  }

  std::vector<TCharacterE*> claims;
};

TEST_F(ToggleSkills, AShieldHandsItsResourceValuesToItsEffect) {
  // The reference keeps the resource alive for the whole test, while the skill and its effect use
  // it.
  TERef held;
  held.Adopt(new TOInfernalShieldSR);
  auto* shield = held.As<TOInfernalShieldSR>();
  shield->mana = 4;
  shield->radius = 3.5f;
  shield->manaPerMaxHealth = 0.25f;
  shield->tickStartDelay = 0.5f;
  shield->tickDuration = 2.0f;
  shield->antiProjectileCollider = true;
  // The float values here are exact in binary, so the checks below can compare them with
  // EXPECT_EQ.
  shield->damage.Set(kChannelPhysical, 7.0f);
  TCSkill* skill = Holder(shield, 50.0f);
  ASSERT_NE(skill, nullptr);
  TSkillTriggerRecord record;
  skill->OnTrigger(record);
  auto* made = static_cast<TCAbstractShieldEffect*>(skill->owner->effects.FindExact(TCInfernalShieldEffect::kClassId));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->radius, 3.5f);
  EXPECT_EQ(made->manaCost, 4);
  EXPECT_EQ(made->manaPerMaxHealth, 0.25f);
  EXPECT_EQ(made->damage.Amount(kChannelPhysical), 7.0f);
  EXPECT_EQ(made->blocksProjectiles, 1);
  // Addresses are compared: the effect must refer to the resource's own targetMedia, not to a copy
  // of it.
  EXPECT_EQ(made->targetMultimedia.Get(), &shield->targetMedia) << "played on the damaged";
  // The tickDuration of 2.0 seconds becomes 2.0 * 1000000 = 2000000.
  EXPECT_EQ(made->period, 2000000) << "microseconds";
}

// Only an obelisk prepared for possession (state 2) may be claimed; every
// other target is refused without a message, while a shortfall of mana
// says so.
TEST_F(ToggleSkills, EvilPresenceCastsOnlyOnAPreparedObelisk) {
  TERef held;
  held.Adopt(new TOEvilPresenceSR);
  held.As<TCSkillResource>()->mana = 10;
  TCSkill* skill = Holder(held.As<TCSkillResource>(), 50.0f);
  ASSERT_NE(skill, nullptr);
  TCharacterE* obelisk = Place(25, 20);  // stands in for the obelisk entity
  g_obelisk = obelisk;
  TSkillUseRequest request;
  InitSkillUseRequest(&request);
  request.target.entity = obelisk;
  const struct {
    int32_t state;
    int32_t answer;
  } cases[] = {{0, -1}, {1, -1}, {2, 0}, {3, -1}};
  for (const auto& c : cases) {
    g_obeliskState = c.state;
    // Reset on each pass, so that a message left by one state cannot be taken for the next one's.
    const char* message = nullptr;
    EXPECT_EQ(skill->CanUse(request, &message), c.answer) << c.state;
    EXPECT_EQ(message, nullptr) << c.state;
  }
  g_obeliskState = 2;
  // The state is still 2, but the owner is not g_obelisk, so the query answers -1 and the skill
  // must refuse.
  request.target.entity = skill->owner;
  EXPECT_EQ(skill->CanUse(request, nullptr), -1) << "no obelisk";
  request.target.entity = obelisk;
  // The target is valid again, which leaves mana as the only reason to refuse: 5 held against a
  // cost of 10.
  skill->owner->mana = 5.0f;
  const char* message = nullptr;
  EXPECT_EQ(skill->CanUse(request, &message), -1);
  EXPECT_STREQ(message, "Out of mana!");
  ClearSkillUseRequest(&request);
}

TEST_F(ToggleSkills, EvilPresenceClaimsThePlayersObeliskTaskOnceItsEffectRuns) {
  TERef held;
  held.Adopt(new TOEvilPresenceSR);
  TCSkill* skill = Holder(held.As<TCSkillResource>(), 50.0f);
  ASSERT_NE(skill, nullptr);
  TSkillTriggerRecord record;
  skill->OnTrigger(record);
  ASSERT_NE(skill->owner->effects.FindExact(TCEvilPresenceSourceEffect::kClassId), nullptr);
  // Asserted rather than expected, since the next line indexes the vector.
  ASSERT_EQ(claims.size(), 1u);
  EXPECT_EQ(claims[0], skill->owner);
  // Calling ApplyEffect directly with a null effect must fail before it reaches the claim hook, so
  // the count stays at the 1 made by OnTrigger.
  EXPECT_EQ(static_cast<TVorthaneToggleS*>(skill)->ApplyEffect(record, nullptr), -1);
  EXPECT_EQ(claims.size(), 1u) << "no effect, no claim";
}

TEST_F(ToggleSkills, TheHoldRatesCharactersAheadBestAndNothingElse) {
  TERef held;
  held.Adopt(new TOSlowSR);
  TCSkill* skill = Holder(held.As<TCSkillResource>(), 50.0f);
  ASSERT_NE(skill, nullptr);
  auto* hold = static_cast<TOAbstractHoldS*>(skill);
  // With the owner at z 20, z 26 lies ahead and z 16 behind. Lower ratings are better: ahead must
  // come out below zero and behind above it.
  TCharacterE* ahead = Place(20, 26);  // the owner faces +z
  TCharacterE* behind = Place(20, 16);
  TMoveTarget target;
  float aheadValue = 0.0f, behindValue = 0.0f;
  SetMoveTargetEntity(ahead, &target);
  ASSERT_EQ(hold->RateHoldTarget(skill->owner, target, &aheadValue), 0);
  SetMoveTargetEntity(behind, &target);
  ASSERT_EQ(hold->RateHoldTarget(skill->owner, target, &behindValue), 0);
  EXPECT_LT(aheadValue, 0.0f);
  EXPECT_GT(behindValue, 0.0f);
  EXPECT_EQ(hold->RateHoldTarget(nullptr, target, &behindValue), -1);
  // The entity target is cleared before the same object is reused for a plain position.
  ClearMoveTarget(&target);
  SetMoveTargetPosition({10.0f, 0.0f, 13.0f}, &target);
  EXPECT_EQ(hold->RateHoldTarget(skill->owner, target, &aheadValue), -1) << "a point is no character";
  ClearMoveTarget(&target);
}

}  // namespace toggletest
