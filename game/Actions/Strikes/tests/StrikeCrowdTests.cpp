// A character strikes into a crowd on the fixture's generated ground through
// its own attack starter and the world's ticks: every member the arc
// reaches is hit once per blow through its own life tracker, nobody behind,
// beside or beyond the reach is touched, and the second blow continues the
// combo.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/Actions/Strikes/StrikeActions.h"
#include "game/Actions/Postures/tests/BodyFixture.h"
#include "game/Entity/Core/LifeTracker.h"
#include "kz/Grid/KZMoveTarget.h"

namespace {

// A crowd member: counts the blows it gets and takes them through its own
// tracker; its models are its bounding sphere.
class RecordingVictim : public TCharacterE {
 public:
  void Notify(TENotifyMessage* message) override {
    if (message->code == TLifeTrackerE::kMessageDirectDamage) ++hits;
    TCharacterE::Notify(message);
  }
  bool ModelsIntersectSphere(const TRESphere&) override { return true; }
  bool ModelsIntersectOrientedBox(const TREOrientedBox&) override { return true; }
  int32_t hits = 0;
  bool reachable = false;
};

class StrikeCrowd : public bodytest::BodyWorld {
 protected:
  TCStrikeActionR* AddStrike(int32_t strikeKind) {
    auto* strike = AddAction<TCStrikeActionR>(TCStrikeAR::kClassId);
    strike->kind = strikeKind;
    strike->weapons = 1;  // no weapon
    strike->startAngle = -0.8f;
    strike->endAngle = 0.8f;
    strike->heightMin = -1.0f;
    strike->heightMax = 2.0f;
    strike->optimizedComputed = true;
    strike->animation.GetAnimationResourceLink()->SetTargetByName("[SYSTEM]SWING\\1");
    return strike;
  }
  // Runs the world until the striker has nothing to do.
  void RunOutStriker() {
    for (int i = 0; i < 120 && (Character()->actionControl.GetCurrentAction() ||
                                Character()->actionControl.GetQueueCount() > 0);
         ++i)
      Tick();
  }
};

TEST_F(StrikeCrowd, ACharacterStrikesIntoACrowdOfRecordingVictims) {
  kind()->strikeRange = 2.0f;
  kind()->baseDamage.channels[kChannelPhysical] = 10.0f;
  TCStrikeActionR* first = AddStrike(2);
  TCStrikeActionR* second = AddStrike(3);
  TCharacterE* striker = Stand(20, 20);
  for (TCStrikeActionR* strike : {first, second}) strike->ResolveLinks(kind(), &resources);
  const TEVector3 at = At(20, 20);

  // The crowd on every node around the striker, leaving out those near
  // the edge of the arc or of the reach and those close beside or behind
  // it (the sweep's boxes start at its centre); the 1.6 rad arc and the
  // 2 m reach (+ a member's 0.4 m) decide who is reachable.
  std::vector<RecordingVictim*> crowd;
  RecordingVictim* target = nullptr;
  for (int32_t x = 12; x <= 28; ++x)
    for (int32_t z = 12; z <= 28; ++z) {
      if (x == 20 && z == 20) continue;
      const TEVector3 p = At(x, z);
      const float dx = p.x - at.x, dz = p.z - at.z;
      const float distance = std::sqrt(dx * dx + dz * dz);
      const float angle = std::fabs(std::atan2(dx, dz));
      const bool inside = distance <= 1.6f && angle <= 0.5f;
      const bool outside = distance >= 2.9f || (angle >= 1.45f && distance >= 1.2f);
      if (!inside && !outside) continue;
      auto* member = Place<RecordingVictim>(p, 0.4f);
      EXPECT_EQ(member->BindResource(kind()), 0);
      member->lifeTracker.Bind(&kind()->lifeValues);
      member->lifeTracker.maximumLife = 100.0f;
      member->lifeTracker.life = 100.0f;
      member->reachable = inside;
      crowd.push_back(member);
      if (x == 20 && z == 22) target = member;
    }
  ASSERT_NE(target, nullptr);
  int32_t reachable = 0;
  for (RecordingVictim* member : crowd) reachable += member->reachable ? 1 : 0;
  ASSERT_GE(reachable, 5);
  ASSERT_GE(crowd.size(), 200u);

  TMoveTarget aim;
  SetMoveTargetEntity(target, &aim);
  const float none[2] = {0.0f, 0.0f};
  for (int32_t blow = 1; blow <= 2; ++blow) {
    SCOPED_TRACE(blow);
    ASSERT_GE(striker->AttackTarget(aim, none, nullptr, 0), 0);
    Tick();
    auto* strike = static_cast<TCStrikeAE*>(striker->actionControl.GetCurrentAction());
    ASSERT_NE(strike, nullptr);
    ASSERT_TRUE(strike->IsKindOf(TCStrikeAE::kClassId));
    EXPECT_EQ(strike->GetStrike(), blow == 1 ? first : second) << "the second blow continues the combo";
    RunOutStriker();
    for (RecordingVictim* member : crowd) {
      const TEVector3& p = member->GetWorldTransform().position;
      EXPECT_EQ(member->hits, member->reachable ? blow : 0) << p.x - at.x << ", " << p.z - at.z;
      if (member->reachable) EXPECT_LT(member->lifeTracker.life, 100.0f);
      else EXPECT_EQ(member->lifeTracker.life, 100.0f);
    }
  }
  EXPECT_EQ(striker->strikeSequence.comboStep, 2);
}

}  // namespace
