// The minion magnet's walk on a character in the world: to the guarding
// minion its search found, again when the minion moved a metre, a stop when
// it died, and an unreachable minion on the failure list for 2.5 s with the
// next check at once.
#include <gtest/gtest.h>

#include "game/Behaviors/Core/tests/BehaviorWorldFixture.h"
#include "game/Characters/Core/InteractionManager.h"
#include "game/Characters/Core/MovementController.h"

namespace magnettest {

using behaviorworld::BehaviorWorldFixture;

TCharacterE* g_guarding = nullptr;

class MinionMagnet : public BehaviorWorldFixture {
 protected:
  void SetUp() override {
    BehaviorWorldFixture::SetUp();
    saved = GetInteractionServices();
    TCInteractionServices services = saved;
    services.guardingMinion = [](TCharacterE*) -> TKZEntity* { return g_guarding; };
    SetInteractionServices(services);
    drawn = PlaceKind(&kind, 10, 10);
    g_guarding = PlaceKind(&kind, 20, 10);
  }
  void TearDown() override {
    magnet.Stop();
    g_guarding = nullptr;
    SetInteractionServices(saved);
    BehaviorWorldFixture::TearDown();
  }
  TCInteractionServices saved;
  TCharacterR kind;
  TCharacterE* drawn = nullptr;
  TMinionMagnetB magnet;
};

TEST_F(MinionMagnet, WalksToTheMinionAgainWhenItMovesAndStopsWhenItDies) {
  magnet.Reset(drawn);
  ASSERT_EQ(magnet.Start(drawn), 0);
  EXPECT_EQ(magnet.target.Get(), g_guarding);
  EXPECT_EQ(magnet.hostilityLink.target.Get(), g_guarding);
  const TEVector3 first = magnet.targetPosition;
  MoveTo(g_guarding, 24, 10);
  magnet.Update(0, 33333);
  EXPECT_NE(magnet.targetPosition.x, first.x) << "moved a metre or more: walked to again";
  g_guarding->lifeTracker.life = 0.0f;
  g_guarding->stateFlags |= TCharacterE::kStateDead;
  magnet.Update(0, 33333);
  EXPECT_TRUE(magnet.flags & TCBehavior::kFlagFinished) << "a dead minion ends the walk";
  magnet.Stop();
  EXPECT_FALSE(magnet.target);
  g_guarding = nullptr;
  EXPECT_EQ(magnet.Start(drawn), -1) << "nothing found";
}

TEST_F(MinionMagnet, AnUnreachableMinionIsSkippedForTwoAndAHalfSeconds) {
  magnet.Reset(drawn);
  ASSERT_EQ(magnet.Start(drawn), 0);
  ResetMovementToIdle(drawn->movementController.get());
  drawn->movementController->arrived = 0;
  magnet.Update(0, 33333);
  ASSERT_EQ(drawn->behaviorManager.failures.GetCount(), 1);
  EXPECT_EQ(static_cast<TBEntityFailure*>(drawn->behaviorManager.failures.GetItem(0))->timeLeft, 2500000);
  EXPECT_EQ(magnet.checkTimer, -1) << "searched again at the next check";
}

}  // namespace magnettest
