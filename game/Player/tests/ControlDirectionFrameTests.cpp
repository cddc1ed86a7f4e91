// The control direction frame: its control and transition angles, the two
// projections and where it switches between them, and ground coordinates on
// the terrain and on a moving walk plane, with entities placed in a world.
#include <gtest/gtest.h>

#include <cmath>

#include "game/Player/ControlDirectionFrame.h"
#include "game/Player/PlayerControl.h"
#include "game/Settings/System/ControlSettings.h"
#include "kz/Entity/KZLocalEntity.h"
#include "kz/Grid/KZWalkPlane.h"
#include "kz/World/tests/WorldTestDoubles.h"

namespace {

// Radians in one degree, so 82 degrees comes to about 1.431.
constexpr float kDegree = 0.017453292f;

// A camera whose forward vector makes `degrees` with the vertical, looking
// down towards +z; its up vector is perpendicular to it in the same plane.
void AimCamera(TPlayerControl* control, float degrees) {
  // At 60 degrees forward is (0, -0.5, 0.866) and up is (0, 0.866, 0.5); 0 degrees looks straight
  // down and 90 is level.
  const float c = std::cos(degrees * kDegree), s = std::sin(degrees * kDegree);
  control->camera.valid = true;
  control->camera.forward = {0.0f, -c, s};
  control->camera.up = {0.0f, s, c};
}

// Gives each test a control with default settings and a world to stand in. Tests that need the
// ground call Start themselves.
class ControlDirection : public worldtest::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    controlRef.Adopt(new TPlayerControl);
    control = controlRef.As<TPlayerControl>();
    control->controlSettings = &settings;
  }
  void TearDown() override {
    // The entities leave the world before the base fixture takes it down, while the references in
    // the list still keep them alive.
    for (TKZLocalEntity* entity : placed) world.GetEntityManager().GetRoot().RemoveEntity(entity);
    WorldFixture::TearDown();
  }

  // A local entity placed on the node.
  TKZLocalEntity* Place(const TEVector3& position, const TKZNode& node) {
    // The reference list owns the entity; the plain pointer kept below serves only to take it out
    // of the world again.
    entities.emplace_back();
    TECreateObject<TKZLocalEntity>(entities.back());
    auto* entity = entities.back().As<TKZLocalEntity>();
    TKZPlacement placement;
    placement.position = position;
    placement.node = node;
    EXPECT_EQ(world.GetEntityManager().PlaceAndAddEntity(&world.GetEntityManager().GetRoot(), entity, placement), 0);
    placed.push_back(entity);
    return entity;
  }

  TControlRS settings;
  TERef controlRef;
  TPlayerControl* control = nullptr;
  std::vector<TERef> entities;
  std::vector<TKZLocalEntity*> placed;
};

TEST_F(ControlDirection, ControlGivesTheTransitionAngles) {
  ControlDirectionFrame frame;
  EXPECT_EQ(frame.SetControl(nullptr), -1);
  EXPECT_EQ(frame.GetState().mode, ControlDirectionFrame::kNone);

  // This control has no settings. The call fails but the control is kept, and both angles fall
  // back to a right angle, pi / 2.
  TERef bareRef;
  bareRef.Adopt(new TPlayerControl);
  EXPECT_EQ(frame.SetControl(bareRef.As<TPlayerControl>()), -1);
  EXPECT_EQ(frame.GetControl(), bareRef.Get()) << "kept";
  EXPECT_FLOAT_EQ(frame.GetState().minAngle, 1.5707964f);
  EXPECT_FLOAT_EQ(frame.GetState().maxAngle, 1.5707964f);

  ASSERT_EQ(frame.SetControl(control), 0);
  // The default settings give a transition band from 82 to 85 degrees, held in radians.
  EXPECT_FLOAT_EQ(frame.GetState().minAngle, 82.0f * kDegree);
  EXPECT_FLOAT_EQ(frame.GetState().maxAngle, 85.0f * kDegree);
  frame.Reset();
  EXPECT_EQ(frame.GetControl(), nullptr);
}

TEST_F(ControlDirection, MissingPiecesAnswerMinusOneAndAZeroStickZero) {
  Start();
  AimCamera(control, 60.0f);
  ControlDirectionFrame frame;
  ASSERT_EQ(frame.SetControl(control), 0);
  const TEVector2 up = {0.0f, 1.0f};
  EXPECT_EQ(frame.Update(&up), -1) << "no ground entity: the normal is zero";

  // From here the ground is present, so the next two failures can only come from the missing stick
  // and the invalid camera.
  frame.SetGroundEntity(Place({40.0f, 0.0f, 40.0f}, {80, 80, 127}));
  EXPECT_EQ(frame.Update(nullptr), -1);
  control->camera.valid = false;
  EXPECT_EQ(frame.Update(&up), -1);
  control->camera.valid = true;

  const TEVector2 zero = {0.0f, 0.0f};
  // A centred stick is a success with zero outputs, not an error.
  ASSERT_EQ(frame.Update(&zero), 0);
  // A reference into the frame, so the checks after the next update read the new values through
  // it.
  const ControlDirectionFrame::Outputs& out = frame.GetOutputs();
  for (const TEVector3* v : {&out.moveDirection, &out.axisA, &out.axisB, &out.axisCross})
    EXPECT_EQ(v->x * v->x + v->y * v->y + v->z * v->z, 0.0f);
  EXPECT_EQ(out.groundMove.x, 0.0f);
  EXPECT_EQ(out.groundMove.y, 0.0f);

  // A half push: the move keeps the stick's length, on the ground.
  const TEVector2 half = {0.0f, 0.5f};
  // The camera looks towards +z, yet a stick y of 0.5 gives a move of z -0.5. The length stays 0.5
  // although the camera is tilted 60 degrees, and the second ground coordinate carries z.
  ASSERT_EQ(frame.Update(&half), 0);
  EXPECT_NEAR(out.moveDirection.z, -0.5f, 1e-5f);
  EXPECT_NEAR(out.moveDirection.y, 0.0f, 1e-5f);
  EXPECT_NEAR(out.groundMove.y, -0.5f, 1e-5f) << "terrain: world x and z";
}

TEST_F(ControlDirection, TheProjectionSwitchesBetweenTheTransitionAngles) {
  Start();
  ControlDirectionFrame frame;
  ASSERT_EQ(frame.SetControl(control), 0);
  frame.SetGroundEntity(Place({40.0f, 0.0f, 40.0f}, {80, 80, 127}));
  const TEVector2 right = {1.0f, 0.0f};
  // The rows share one frame and run in order. The change falls between 83 and 84, inside the band
  // from 82 to 85 whose middle is 83.5, and the last row shows that the frame goes back to the up
  // projection.
  struct Case {
    float degrees;
    ControlDirectionFrame::Mode mode;
  } cases[] = {{10.0f, ControlDirectionFrame::kUpProjection},
               {82.0f, ControlDirectionFrame::kUpProjection},
               {83.0f, ControlDirectionFrame::kUpProjection},
               {84.0f, ControlDirectionFrame::kForwardProjection},
               {88.0f, ControlDirectionFrame::kForwardProjection},
               {0.0f, ControlDirectionFrame::kUpProjection}};  // straight down
  for (const Case& c : cases) {
    AimCamera(control, c.degrees);
    ASSERT_EQ(frame.Update(&right), 0) << c.degrees;
    EXPECT_EQ(frame.GetState().mode, c.mode) << c.degrees;
    // Both projections steer the same way for this camera.
    const ControlDirectionFrame::Outputs& out = frame.GetOutputs();
    // A full push to the right gives x -1 in either mode, so crossing the band does not make the
    // character turn.
    EXPECT_NEAR(out.moveDirection.x, -1.0f, 1e-5f) << c.degrees;
    EXPECT_NEAR(out.axisA.z, 1.0f, 1e-5f) << c.degrees;
    EXPECT_NEAR(out.axisCross.y, -1.0f, 1e-5f) << c.degrees;
  }
  // A camera up vector parallel to the ground normal in the up projection
  // gives no axis: the outputs stay zero.
  control->camera.forward = {0.0f, -1.0f, 0.0f};
  // Looking straight down selects the up projection, and its up vector now coincides with the
  // terrain's normal.
  control->camera.up = {0.0f, 1.0f, 0.0f};
  EXPECT_EQ(frame.Update(&right), -1);
  EXPECT_EQ(frame.GetOutputs().moveDirection.x, 0.0f);
}

TEST_F(ControlDirection, OnAMovingWalkPlaneTheGroundCoordinatesAreThePlanes) {
  Start();
  TERef planeRef;
  TECreateObject<TKZDynamicWalkPlane>(planeRef);
  auto* plane = planeRef.As<TKZDynamicWalkPlane>();
  const float h = std::sqrt(0.5f);
  // For a turn of 90 degrees the quaternion holds the sine and cosine of 45 degrees, both the
  // square root of 0.5.
  plane->SetPlacement({50.0f, 10.0f, 50.0f}, {0.0f, h, 0.0f, h});  // a quarter turn about y
  // The layer matches the third value of the entity's node below, which ties the entity to this
  // plane.
  plane->layerId = 200;
  ASSERT_EQ(world.GetDynamicWalkPlanes().AddPlane(plane), 0);

  AimCamera(control, 60.0f);
  ControlDirectionFrame frame;
  ASSERT_EQ(frame.SetControl(control), 0);
  frame.SetGroundEntity(Place({50.0f, 10.0f, 50.0f}, {260, 260, 200}));
  const TEVector2 right = {1.0f, 0.0f};
  ASSERT_EQ(frame.Update(&right), 0);
  // The plane lies level at height 10, so its equation y + d = 0 gives d = -10.
  EXPECT_NEAR(frame.GetState().ground.d, -10.0f, 1e-4f);
  const ControlDirectionFrame::Outputs& out = frame.GetOutputs();
  TEVector3 local;
  // The expected coordinates come from the plane's own rotation, so the test does not depend on
  // which way the turn goes.
  plane->RotateToLocal(out.moveDirection, &local);
  EXPECT_NEAR(out.groundMove.x, local.x, 1e-5f);
  EXPECT_NEAR(out.groundMove.y, local.z, 1e-5f);
  // The quarter turn moves the world's x onto the plane's z: a move of x -1 has a plane x near 0,
  // a difference of about 1.
  EXPECT_GT(std::fabs(out.groundMove.x - out.moveDirection.x), 0.5f) << "not the world's x";

  float x = 0.0f, z = 0.0f;
  world.GetDynamicWalkPlanes().RemovePlane(plane);
  // The frame still has its ground entity but must notice that the plane under it has left the
  // world.
  EXPECT_FALSE(frame.GetGroundPlaneCoordinates(out.moveDirection, &x, &z)) << "the plane is gone";
}

}  // namespace
