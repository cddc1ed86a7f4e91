// The transportable object: which stages count as carried, the grip its
// carriers' hands find, and attach points that follow the object.
#include <gtest/gtest.h>

#include <cmath>

#include "game/Objects/Transportables.h"

namespace {

// Every receiver is told once, in registration order; registering one again
// changes nothing.
TEST(Transportable, ReceiversAreRegisteredOnceEachAndAllTold) {
  struct Counting : TTransportableOEEventReceiver {
    void OnDelivered() override { ++told; }
    int32_t told = 0;
  };
  TTransportableOE object;
  TERef first, second;
  first.Adopt(new Counting);
  second.Adopt(new Counting);
  object.RegisterEventReceiver(first.As<Counting>());
  object.RegisterEventReceiver(second.As<Counting>());
  // The repeated registration must neither raise the count above 2 nor make the first receiver
  // hear of the delivery twice.
  object.RegisterEventReceiver(first.As<Counting>());
  EXPECT_EQ(object.GetEventReceiverCount(), 2);
  object.Deliver();
  EXPECT_EQ(first.As<Counting>()->told, 1);
  EXPECT_EQ(second.As<Counting>()->told, 1);
  // The object was declared before the references and outlives them, so the receivers are taken
  // off before they are released.
  object.UnregisterEventReceiver(first.As<Counting>());
  object.UnregisterEventReceiver(second.As<Counting>());
}

TEST(Transportable, CarriedStagesAndGripPoint) {
  TTransportableOE object;
  // Only stages 2, 3 and 4 count as carried.
  const bool notCarried[] = {true, true, false, false, false, true, true, true};
  for (int32_t stage = 0; stage < 8; ++stage) {
    object.stage = stage;
    EXPECT_EQ(object.IsNotCarried(), notCarried[stage]) << "stage " << stage;
  }
  object.SetWorldTransform({{1.0f, 2.0f, 3.0f}, {0.0f, 0.0f, 0.0f, 1.0f}}, true);
  object.gripHeight = 0.5f;
  TEVector3 grip;
  // A scale of 0 counts as 1: the height is 2 + 0.5 = 2.5. With a scale of 2 below it is 2 + 0.5 x
  // 2 = 3. x and z come from the hand, whose own height does not enter the result.
  object.GetGripPoint({4.0f, 0.0f, 5.0f}, &grip, 0.0f);
  EXPECT_EQ(grip.x, 4.0f);
  EXPECT_EQ(grip.y, 2.5f) << "the object's height plus the grip height";
  EXPECT_EQ(grip.z, 5.0f);
  object.GetGripPoint({4.0f, 0.0f, 5.0f}, &grip, 2.0f);
  EXPECT_EQ(grip.y, 3.0f) << "scaled by the carrier's size";
  // The hand's height is still checked: NaN there yields an infinite grip point.
  object.GetGripPoint({4.0f, __builtin_nanf(""), 5.0f}, &grip, 1.0f);
  EXPECT_TRUE(std::isinf(grip.y)) << "no grip for hands nowhere";
  // A negative grip height means there is no grip, whatever the hand's position.
  object.gripHeight = -1.0f;
  object.GetGripPoint({4.0f, 0.0f, 5.0f}, &grip, 1.0f);
  EXPECT_TRUE(std::isinf(grip.x)) << "no grip plane";
}

TEST(Transportable, AttachPointsFollowTheObject) {
  TAttachTrackerR points;
  auto* point = new TAttachPoint;
  point->position = {0.0f, 0.0f, -1.0f};
  point->direction = {0.0f, 0.0f, 1.0f};
  points.points.Add(point);
  point->Release();
  TTransportableOE object;
  object.SetWorldTransform({{10.0f, 0.0f, 10.0f}, {0.0f, 0.0f, 0.0f, 1.0f}}, true);
  ASSERT_EQ(object.BindAttachPoints(&points), 0);
  ASSERT_EQ(object.tracker.GetPointCount(), 1);
  // The point is already placed in the world when bound: 10 - 1 = 9.
  EXPECT_EQ(object.tracker.points.GetPoint(0)->position.z, 9.0f);
  // Moving the object updates the bound points without binding again. The offset of -1 on z still
  // holds, and the direction is not shifted by the move.
  object.MoveTo({12.0f, 1.0f, 10.0f});
  const TAttachPoint* placed = object.tracker.points.GetPoint(0);
  EXPECT_EQ(placed->position.x, 12.0f);
  EXPECT_EQ(placed->position.y, 1.0f);
  EXPECT_EQ(placed->position.z, 9.0f);
  EXPECT_EQ(placed->direction.z, 1.0f);
  EXPECT_EQ(object.GetAttachTrackerParent(), &object.tracker);
}

}  // namespace
