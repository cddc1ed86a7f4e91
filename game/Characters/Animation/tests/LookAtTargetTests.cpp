// The look-at target choice: scores by distance, individual settings, the
// offer and withdrawal through the perception manager, re-evaluation with
// its Concentration, the group quota, the memory and the pointing.
#include <gtest/gtest.h>

#include <limits>

#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Animation/LookAtTargets.h"
#include "game/Characters/Animation/tests/CharacterMixerFixture.h"

using namespace mixertest;

namespace {

// A perception at a fixed place with a fixed significance.
class FixedPerception : public TPerception {
 public:
  explicit FixedPerception(float value) : intensity(value) {}
  void UpdatePosition() override {}
  void GetIntensity(float* out) override { *out = intensity; }
  float intensity;
};

class LookAtTargets : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RegisterEntityClasses();
    RegisterCharacterClasses();
  }
  void SetUp() override {
    lookAt = rig.AddConfiguration<TLookAtConfiguration>(1.0f, {{kHead, 1.0f}});
    lookAt->inconsistency = 0.0f;
    lookAt->variation = 1.0f;
    ASSERT_EQ(rig.Bind(), 0);
    held.Adopt(new TLookAtDeformation);
    look = held.As<TLookAtDeformation>();
    look->SetConfiguration(lookAt);
    rig.character.mixer.AddDeformation(look);
    look->ActivateWith(&rig.character, &manager);
    look->GetEyePosition(&eye);
  }
  void TearDown() override {
    look->Deactivate();
    rig.character.mixer.RemoveDeformation(look);
    manager.Clear();
  }
  // A perception straight ahead of the eye at the distance, posted with the
  // range (offered to the look-at when it reaches it).
  TPerception* Post(float intensity, float distance, float range, bool deliver = true) {
    TERef made;
    made.Adopt(new FixedPerception(intensity));
    auto* p = made.As<TPerception>();
    p->position = {eye.x, eye.y, eye.z + distance};
    if (deliver) return manager.Post(p, nullptr, range);
    p->radius = range;
    manager.perceptions.Add(p);
    return p;
  }

  Rig rig;
  TPerceptionManager manager;
  TLookAtConfiguration* lookAt = nullptr;
  TERef held;
  TLookAtDeformation* look = nullptr;
  TEVector3 eye;
};

TEST_F(LookAtTargets, ScoresFallWithDistanceUpToTheRange) {
  look->individual[TLookAtDeformation::kAwareness] = 2.0f;
  struct Case {
    float distance, range, score;
  } cases[] = {
      {1.0f, 10.0f, 0.8f},   // within the awareness: unchanged
      {6.0f, 10.0f, 0.4f},   // halfway between awareness and range
      {10.0f, 10.0f, 0.0f},  // at the range: 0
      {50.0f, -1.0f, 0.8f},  // a negative range ignores the distance
  };
  for (const Case& c : cases) {
    TPerception* p = Post(0.8f, c.distance, c.range, false);
    EXPECT_NEAR(look->ScorePerception(p), c.score, 1e-5f) << c.distance << " " << c.range;
  }
  // The character's own presence scores nothing.
  TERef own;
  own.Adopt(new TEntityPerception);
  own.As<TPerception>()->source = &rig.character;
  EXPECT_EQ(look->ScorePerception(own.As<TPerception>()), 0.0f);
}

TEST_F(LookAtTargets, VariationBoundsTheIndividualSettings) {
  TLookAtDeformation other;
  other.SetConfiguration(lookAt);
  EXPECT_EQ(other.individual[TLookAtDeformation::kReaction], lookAt->reaction) << "variation 1 keeps values";
  EXPECT_EQ(other.individual[TLookAtDeformation::kMemory], lookAt->memory);
  lookAt->variation = 2.0f;
  for (int i = 0; i < 20; ++i) {
    other.SetConfiguration(lookAt);
    const float v = other.individual[TLookAtDeformation::kAwareness];
    EXPECT_GE(v, lookAt->awareness / 2.0f - 1e-5f);
    EXPECT_LE(v, lookAt->awareness * 2.0f + 1e-5f);
  }
}

TEST_F(LookAtTargets, OffersChooseAndWithdrawalSearchesAtOnce) {
  EXPECT_GE(look->decisionCountdown, 0);
  EXPECT_LE(look->decisionCountdown, 500000) << "first decision within one period";
  TPerception* weak = Post(0.5f, 1.0f, 20.0f);
  EXPECT_EQ(look->GetLookTarget(), weak) << "offered on posting";
  TPerception* behind = Post(0.9f, -3.0f, 20.0f);
  EXPECT_EQ(look->GetLookTarget(), weak) << "out of view";
  TPerception* strong = Post(0.9f, 2.0f, 20.0f);
  EXPECT_EQ(look->GetLookTarget(), strong);
  EXPECT_TRUE(look->IsRemembered(weak)) << "the abandoned target is remembered";
  (void)behind;

  // Withdrawn: dropped, forgotten in the memory, the search picks the best
  // of the rest that is not remembered.
  manager.Withdraw(strong);
  EXPECT_EQ(look->GetLookTarget(), nullptr) << "the only other in view is remembered";
  manager.Withdraw(weak);
  EXPECT_FALSE(look->IsRemembered(weak));
}

// A decision period outside the range saturates: the first decision waits
// no time (below 0, no number) or all the time there is, and later
// reevaluations count down without wrapping.
TEST_F(LookAtTargets, AHostileDecisionPeriodSaturates) {
  for (const float period : {-1e30f, std::numeric_limits<float>::quiet_NaN(), 1e30f}) {
    look->Deactivate();
    look->decisionPeriod = period;
    look->ActivateWith(&rig.character, &manager);
    EXPECT_GE(look->decisionCountdown, 0) << period;
    for (int i = 0; i < 3; ++i) look->Reevaluate(10000000);
    EXPECT_GE(look->decisionCountdown, 0) << period;
  }
}

TEST_F(LookAtTargets, MemorySkipsATargetUntilItIsOlderThanMemory) {
  look->individual[TLookAtDeformation::kMemory] = 1.0f;
  TPerception* first = Post(0.6f, 1.0f, 20.0f);
  ASSERT_EQ(look->GetLookTarget(), first);
  look->currentTime = 100;
  look->ChooseTarget(nullptr, 0.0f);
  ASSERT_TRUE(look->IsRemembered(first));
  look->currentTime = 100 + 1000000;
  look->SearchTarget();
  EXPECT_EQ(look->GetLookTarget(), nullptr) << "not older than Memory yet";
  look->currentTime = 100 + 1000001;
  look->SearchTarget();
  EXPECT_EQ(look->GetLookTarget(), first);

  look->individual[TLookAtDeformation::kMemory] = 0.0f;
  look->ChooseTarget(nullptr, 0.0f);
  EXPECT_FALSE(look->IsRemembered(first)) << "a Memory of 0 remembers nothing";
}

TEST_F(LookAtTargets, ConcentrationZeroHoldsTheTargetWithoutSearching) {
  look->individual[TLookAtDeformation::kConcentration] = 0.0f;
  TPerception* first = Post(0.6f, 1.0f, 20.0f);
  ASSERT_EQ(look->GetLookTarget(), first);
  EXPECT_EQ(look->searchCountdown, std::numeric_limits<int64_t>::max());
  // A better perception that is not offered: only a search finds it.
  Post(0.95f, 2.0f, 20.0f, false);
  look->decisionCountdown = 0;
  look->Reevaluate(10000000);
  EXPECT_EQ(look->GetLookTarget(), first) << "no search while the target holds";

  // A finite Concentration: the countdown runs out and the search switches.
  look->individual[TLookAtDeformation::kConcentration] = 0.1f;
  look->ChooseTarget(nullptr, 0.0f);
  look->ChooseTarget(first, 0.6f);
  EXPECT_NEAR(static_cast<double>(look->searchCountdown), 5000000.0, 2.0);
  look->decisionCountdown = 0;
  look->Reevaluate(5000001);
  EXPECT_NE(look->GetLookTarget(), first);
}

TEST_F(LookAtTargets, ReevaluationDropsABoringTarget) {
  TPerception* first = Post(0.6f, 1.0f, 20.0f);
  ASSERT_EQ(look->GetLookTarget(), first);
  look->searchCountdown = 1000000000;
  look->decisionCountdown = 0;
  look->timeOnTarget = 1000000;  // decays 0.6 by 10 %: 0.54, above Cool 0.1
  look->Reevaluate(100);
  EXPECT_EQ(look->GetLookTarget(), first);
  EXPECT_NEAR(look->lookScore, 0.54f, 1e-5f);
  EXPECT_EQ(look->decisionCountdown, 500000 - 100) << "rest of the period plus a period";
  look->decisionCountdown = 0;
  look->timeOnTarget = 9500000;  // decays by 95 %: below Cool
  look->Reevaluate(0);
  EXPECT_EQ(look->GetLookTarget(), nullptr);
  EXPECT_EQ(look->searchCountdown, 3000000);
}

TEST_F(LookAtTargets, GroupQuotaLimitsTheMembersLooking) {
  EXPECT_TRUE(look->GroupQuotaAllows()) << "no group";
  TERef groupHeld;
  groupHeld.Adopt(new TGroupE);
  auto* group = groupHeld.As<TGroupE>();
  rig.character.group = group;
  group->AddMember(&rig.character);
  std::vector<TERef> members, looks;
  TERef perception;
  perception.Adopt(new FixedPerception(0.5f));
  for (int i = 0; i < 8; ++i) {
    members.emplace_back();
    members.back().Adopt(new TCharacterE);
    auto* member = members.back().As<TCharacterE>();
    group->AddMember(member);
    looks.emplace_back();
    looks.back().Adopt(new TLookAtDeformation);
    looks.back().As<TLookAtDeformation>()->SetConfiguration(lookAt);
    member->mixer.AddDeformation(looks.back().As<TDeformation>());
  }
  lookAt->groupQuota = 1.0f;  // 9 members: quota 3
  looks[0].As<TLookAtDeformation>()->lookTarget = perception.Get();
  looks[5].As<TLookAtDeformation>()->lookTarget = perception.Get();
  EXPECT_TRUE(look->GroupQuotaAllows()) << "two others looking";
  looks[7].As<TLookAtDeformation>()->lookTarget = perception.Get();
  EXPECT_FALSE(look->GroupQuotaAllows()) << "three others looking";
  rig.character.stateFlags |= 0x80u;
  EXPECT_TRUE(look->GroupQuotaAllows()) << "the player's own character";
  rig.character.stateFlags &= ~0x80u;
  lookAt->groupQuota = 0.0f;  // quota 9
  EXPECT_TRUE(look->GroupQuotaAllows());

  for (TERef& m : members) {
    auto* member = m.As<TCharacterE>();
    member->mixer.deformations.SetCount(0);
    group->RemoveMember(member);
  }
  group->RemoveMember(&rig.character);
  rig.character.group = nullptr;
}

TEST_F(LookAtTargets, PointingWaitsForReactionUnlessForced) {
  look->individual[TLookAtDeformation::kReaction] = 0.5f;
  TPerception* first = Post(0.6f, 1.0f, 20.0f);
  ASSERT_EQ(look->GetLookTarget(), first);
  look->Point();
  EXPECT_EQ(look->targetMode, TDeformation::kTargetNone) << "before the reaction time";
  look->timeOnTarget = 500000;
  look->Point();
  EXPECT_EQ(look->targetMode, TDeformation::kTargetPoint);
  EXPECT_EQ(look->targetPoint.z, first->position.z);

  // The character's own target takes over at once when Forced Target allows.
  TERef enemyHeld;
  enemyHeld.Adopt(new TCharacterE);
  auto* enemy = enemyHeld.As<TCharacterE>();
  enemy->flags |= TKZEntity::kFlagActive;
  enemy->worldTransform.position = {4.0f, 0.0f, 4.0f};
  rig.character.currentTarget = enemy;
  lookAt->forcedTarget = 0.5f;  // below the score 0.6: not forced
  look->Point();
  EXPECT_EQ(look->followingForced, 0);
  lookAt->forcedTarget = 1.0f;
  look->Point();
  EXPECT_EQ(look->followingForced, 1);
  EXPECT_EQ(look->targetPoint.x, 4.0f);
  rig.character.currentTarget = nullptr;
  enemy->flags &= ~TKZEntity::kFlagActive;
}

}  // namespace
