// Activation steps that need the walk grid: placement on a valid node of a
// flagged character, and the game world's footprint session controller
// opened for a character and closed again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "game/Characters/Movement/FootprintSessionController.h"
#include "game/Characters/Movement/Locomotion.h"
#include "game/Characters/Movement/tests/LocomotionFixture.h"
#include "render/Geometry/REGeometry.h"
#include "testsupport/DebugCapture.h"

using namespace locomotiontest;

namespace {

class CharacterActivation : public LocomotionFixture {};

}  // namespace

TEST_F(CharacterActivation, AFlaggedCharacterOnATakenNodeIsPlacedOnTheFirstNodeItMayStandOn) {
  kind.moveNodeRadius = 0;
  Place<Blocker>(30, 30);
  TCharacterE* character = Place(30, 30);
  // As read from a map: not yet active (an active one would clear its own
  // way out of the taken node).
  character->stateFlags &= ~TCharacterE::kStateActive;
  character->stateFlags |= TCharacterE::kStatePlaceOnValidNode;
  testsupport::DebugCapture capture;
  character->Activate(&world);
  const TKZNode node = character->GetNode();
  EXPECT_EQ(std::abs(node.x - 30) + std::abs(node.z - 30), 1) << "a neighbour within the four steps";
  EXPECT_EQ(character->stateFlags & TCharacterE::kStatePlaceOnValidNode, 0u);
  for (const std::string& line : capture.Messages()) EXPECT_EQ(line.find("Invalid character found:"), std::string::npos);
  ExpectSessionClosed();
  character->Deactivate();

  // A free node keeps the character where it is.
  TCharacterE* free = Place(10, 10);
  free->stateFlags |= TCharacterE::kStatePlaceOnValidNode;
  free->Activate(&world);
  EXPECT_EQ(free->GetNode(), (TKZNode{10, 10, kTerrain}));
  EXPECT_EQ(free->stateFlags & TCharacterE::kStatePlaceOnValidNode, 0u);
  free->Deactivate();

  // Walled in beyond four steps: reported, still flagged, and active.
  TCharacterE* walled = Place(50, 50);
  for (int32_t x = 45; x <= 55; ++x)
    for (int32_t z = 45; z <= 55; ++z)
      if (x != 50 || z != 50) Wall(x, z);
  Place<Blocker>(50, 50);
  walled->stateFlags &= ~TCharacterE::kStateActive;
  walled->stateFlags |= TCharacterE::kStatePlaceOnValidNode;
  testsupport::DebugCapture walledIn;
  walled->Activate(&world);
  bool reported = false;
  for (const std::string& line : walledIn.Messages()) reported |= line.rfind("4:Invalid character found:", 0) == 0;
  EXPECT_TRUE(reported);
  EXPECT_NE(walled->stateFlags & TCharacterE::kStatePlaceOnValidNode, 0u);
  EXPECT_NE(walled->stateFlags & TCharacterE::kStateActive, 0u);
  walled->Deactivate();
}

TEST_F(CharacterActivation, TheSessionControllerOpensOnlyOverASphereAndClosesItsMarks) {
  kind.moveNodeRadius = 0;
  TCharacterE* mover = Place(20, 20);
  Place<Blocker>(22, 20);
  const TKZNode blocked = {22, 20, kTerrain};
  {
    TCFootPrintSessionControler controller;
    controller.Init(&world, &MoveSystem());
    controller.entity = mover;
    EXPECT_EQ(controller.Open(nullptr), -1);
    EXPECT_FALSE(controller.IsOpen());
    EXPECT_EQ(controller.touched.GetCount(), 0);
    EXPECT_EQ(controller.sessionCount, 0) << "no session ran";

    const TRESphere sphere{mover->worldTransform.position, 4.0f};
    EXPECT_EQ(controller.Open(&sphere), 0);
    EXPECT_TRUE(controller.IsOpen());
    EXPECT_EQ(controller.sessionCount, 1);
    EXPECT_FALSE(mover->CanOccupyNode(&Nodes(), blocked)) << "the blocker's node is marked while open";
    EXPECT_TRUE(mover->CanOccupyNode(&Nodes(), {20, 20, kTerrain})) << "the mover does not block itself";
    EXPECT_EQ(controller.Close(), 0);
    EXPECT_FALSE(controller.IsOpen());
    EXPECT_EQ(controller.touched.GetCount(), 0);
    EXPECT_TRUE(mover->CanOccupyNode(&Nodes(), blocked));
    EXPECT_EQ(controller.Close(), 0) << "closing twice is harmless";

    EXPECT_EQ(controller.Open(&sphere), 0);
    EXPECT_FALSE(mover->CanOccupyNode(&Nodes(), blocked));
  }
  EXPECT_TRUE(mover->CanOccupyNode(&Nodes(), blocked)) << "a controller that goes leaves no marks";
}
