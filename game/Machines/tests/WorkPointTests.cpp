// The points a work object lays for itself until its resource brings them:
// evenly around it at the radius, facing its centre, of the colour asked.
#include <gtest/gtest.h>

#include <cmath>

#include "game/Machines/WorkObjects.h"
#include "render/Models/REAttachPoint.h"

namespace workpointtests {

TEST(WorkPoints, PointsAreLaidAroundTheObjectFacingItAndBound) {
  TPushableOE pushable;
  pushable.SetWorldTransform({{10.0f, 2.0f, 20.0f}, {0.0f, 0.0f, 0.0f, 1.0f}}, true);
  ASSERT_EQ(LayWorkPoints(&pushable, &pushable.tracker, &pushable.ownPoints, 4, TPushableOE::kPusherColour, 1.5f), 0);
  ASSERT_EQ(pushable.tracker.GetPointCount(), 4);
  const float expected[4][2] = {{10.0f, 21.5f}, {11.5f, 20.0f}, {10.0f, 18.5f}, {8.5f, 20.0f}};
  for (int32_t i = 0; i < 4; ++i) {
    const TAttachPoint* point = pushable.tracker.points.GetPoint(i);
    EXPECT_NEAR(point->position.x, expected[i][0], 1e-4f) << i;
    EXPECT_NEAR(point->position.z, expected[i][1], 1e-4f) << i;
    EXPECT_EQ(point->position.y, 2.0f);
    // Facing the centre.
    EXPECT_NEAR(point->position.x + 1.5f * point->direction.x, 10.0f, 1e-4f) << i;
    EXPECT_NEAR(point->position.z + 1.5f * point->direction.z, 20.0f, 1e-4f) << i;
    EXPECT_EQ(pushable.tracker.resource->GetAttachPointProp(i)->type, 2);
  }
  EXPECT_TRUE(pushable.tracker.HasFreeAttachPoint(nullptr, 2, nullptr));
  EXPECT_FALSE(pushable.tracker.HasFreeAttachPoint(nullptr, 4, nullptr)) << "pushers' colour only";
  // Laid again, the old points go.
  ASSERT_EQ(LayWorkPoints(&pushable, &pushable.tracker, &pushable.ownPoints, 2, 2, 1.0f), 0);
  EXPECT_EQ(pushable.tracker.GetPointCount(), 2);
  EXPECT_EQ(LayWorkPoints(&pushable, &pushable.tracker, &pushable.ownPoints, 0, 2, 1.0f), -1);
  EXPECT_EQ(LayWorkPoints(nullptr, &pushable.tracker, &pushable.ownPoints, 2, 2, 1.0f), -1);
}

TEST(WorkPoints, TheWorkObjectsOfferTheirTasksWhileEnabled) {
  TPushableOE pushable;
  TWheelAxleOE axle;
  TEIntList offered;
  pushable.enabled = 0;
  ASSERT_EQ(pushable.ListInteractions(&offered), 0);
  EXPECT_EQ(offered.GetCount(), 0);
  pushable.enabled = 1;
  axle.enabled = 1;
  ASSERT_EQ(pushable.ListInteractions(&offered), 0);
  ASSERT_EQ(axle.ListInteractions(&offered), 0);
  ASSERT_EQ(offered.GetCount(), 2);
  EXPECT_EQ(offered.GetAt(0), 15);
  EXPECT_EQ(offered.GetAt(1), 25);
  EXPECT_EQ(pushable.ListInteractions(nullptr), -1);
  // The turners' completion counts from 0 turns; the action's full turn
  // needs a positive amount.
  EXPECT_TRUE(axle.IsTurnCompleted());
  EXPECT_FALSE(axle.IsFullyTurned());
}

}  // namespace workpointtests
