// The dynamic walk-plane component: the hook-up's clamped angles and matrix,
// the component resource's stored form, and the live component registering
// its plane with the world and keeping it on the entity's transform.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/Object/EList.h"
#include "base/Object/EProperty.h"
#include "kz/Entity/KZLocalEntity.h"
#include "kz/Grid/KZWalkPlaneComponent.h"
#include "kz/Grid/KZWalkPlaneManager.h"
#include "kz/World/KZWorld.h"
#include "kz/World/tests/WorldTestDoubles.h"
#include "render/Device/REDebugRenderer.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/DebugCapture.h"

namespace {

using testsupport::ArchiveChunk;

// The hook-up is exercised by itself, then inside the component's resource, and last through a
// live component on an entity in a started world. In that last part the control path runs from the
// entity to its component, from there to the world's plane manager, and on to the node manager
// that answers for the plane's nodes. A move of the entity reaches a registered plane only once
// ApplyPendingPlacements has run, so the tests call it before they look at a moved position. The
// string below is a property key and has to match the registered name character for character.
constexpr const char* kRotationX = "Rotation X ([-360.0 .. +360.0] (deg)";

TEST(WalkPlaneHookUp, RotationsAreClampedAndTheMatrixTurnsXThenYThenZ) {
  TKZDynamicWalkPlaneCHookUpR hook;
  TEMatrix4x4 m;
  // The return value tells whether there is anything to apply. The matrix is written in both
  // cases, so a caller may use it after a false result.
  EXPECT_FALSE(hook.BuildHookUpMatrix(&m)) << "all zero: the identity";
  EXPECT_EQ(0, std::memcmp(&m, &IdentityMatrix(), sizeof(m)));

  const struct {
    float set;
    float stored;
  } cases[] = {{500.0f, 360.0f}, {-720.0f, -360.0f}, {45.0f, 45.0f}, {360.0f, 360.0f}};
  // Out of range angles are clamped, not wrapped: 500 is stored as 360, where wrapping would give
  // 140, and -720 as -360, where wrapping would give 0.
  for (const auto& c : cases) {
    ASSERT_TRUE(SetObjectProperty(&hook, kRotationX, PropertyWordFromFloat(c.set)));
    EXPECT_EQ(c.stored, hook.rotationX) << c.set;
    // Setting through the property also refreshes the identity state; no UpdateHookUp call is made
    // here.
    EXPECT_FALSE(hook.IsIdentity());
  }
  hook.SetRotationY(1e9f);
  EXPECT_EQ(360.0f, hook.rotationY);

  // (0, 1, 0) turned 90 degrees about x goes to (0, 0, 1), then 90 degrees
  // about y to (1, 0, 0); the other order would leave it at (0, 0, 1).
  TKZDynamicWalkPlaneCHookUpR turn;
  turn.SetRotationX(90.0f);
  turn.SetRotationY(90.0f);
  turn.offset = {5.0f, 0.0f, 0.0f};
  // offset is a plain field, so writing it recomputes nothing. UpdateHookUp brings the derived
  // state up to date before the matrix is built.
  turn.UpdateHookUp();
  ASSERT_TRUE(turn.BuildHookUpMatrix(&m));
  TEVector3 p;
  TransformPoint(m, {0.0f, 1.0f, 0.0f}, &p);
  // The turned point is (1, 0, 0) and the offset is added after the turn: 1 + 5 = 6. Had the
  // offset been applied first, it would have been turned as well.
  EXPECT_NEAR(6.0f, p.x, 1e-5f);
  EXPECT_NEAR(0.0f, p.y, 1e-5f);
  EXPECT_NEAR(0.0f, p.z, 1e-5f);
  EXPECT_NEAR(1.5707964f, turn.GetRadians().x, 1e-6f);

  TKZDynamicWalkPlaneCHookUpR offsetOnly;
  // The offset is tiny on purpose: one millimetre must already count as a hook-up that is not the
  // identity.
  offsetOnly.offset = {0.0f, 0.0f, 0.001f};
  offsetOnly.UpdateHookUp();
  EXPECT_TRUE(offsetOnly.BuildHookUpMatrix(&m)) << "an offset alone takes the matrix path";
}

TEST(WalkPlaneHookUp, StoredFormAndReadClamping) {
  TKZDynamicWalkPlaneCHookUpR hook;
  hook.offset = {1.0f, 2.0f, 3.0f};
  hook.SetRotationZ(-30.0f);
  ArchiveChunk expected;
  // Only the offset (id 30) and the z angle (id 33) are expected; the x and y angles are zero and
  // are left out of the stored form.
  expected.Vec3(30, 1.0f, 2.0f, 3.0f).Float(33, -30.0f);
  EXPECT_EQ(expected.Bytes(), testsupport::WriteArchive(hook));

  // Damaged data: an angle out of range and a truncated chunk.
  TKZDynamicWalkPlaneCHookUpR back;
  // Reading takes the same clamp as the setters: id 31 is the x angle, and 1000 comes back as 360.
  ASSERT_TRUE(testsupport::ReadArchive(back, ArchiveChunk().Float(31, 1000.0f).Bytes()));
  EXPECT_EQ(360.0f, back.rotationX);
  EXPECT_FALSE(back.IsIdentity());
  auto bytes = expected.Bytes();
  bytes.resize(bytes.size() - 3);
  TKZDynamicWalkPlaneCHookUpR cut;
  // The result of the read is deliberately left open. What counts is that a hook-up read from a
  // cut chunk still yields a finite matrix.
  testsupport::ReadArchive(cut, bytes);
  TEMatrix4x4 m;
  cut.BuildHookUpMatrix(&m);
  EXPECT_TRUE(std::isfinite(m.m[3][0]));
}

TEST(WalkPlaneComponentResource, ReadsItsFieldsByTheirIds) {
  RegisterWalkPlaneComponentClasses();
  ArchiveChunk chunk;
  // Ids count within their own chunk: 32 is the plane's centre inside chunk 40 but the y angle
  // inside chunk 42. The 400 degrees given there check that the clamp also holds for a nested
  // hook-up.
  chunk.Int(20, 4)
      .Chunk(40, ArchiveChunk().Vec3(32, 1.0f, 2.0f, 3.0f).Float(33, 9.0f))
      .Int(41, 6)
      .Chunk(42, ArchiveChunk().Vec3(30, 0.0f, 1.5f, 0.0f).Float(32, 400.0f))
      .Int(43, 99)
      .Int(44, 2);
  TKZDynamicWalkPlaneCR resource;
  ASSERT_TRUE(testsupport::ReadArchive(resource, chunk.Bytes()));
  EXPECT_EQ(4, resource.index);
  EXPECT_EQ(9.0f, resource.walkPlane.radius);
  EXPECT_EQ(2.0f, resource.walkPlane.centre.y);
  EXPECT_EQ(6, resource.footstepType);
  EXPECT_EQ(1.5f, resource.hookUp.offset.y);
  EXPECT_EQ(360.0f, resource.hookUp.rotationY);
  EXPECT_FALSE(resource.hookUp.IsIdentity()) << "recomputed after reading";
  EXPECT_EQ(2, resource.surfaceType);
  // The chunk has no entry meant to switch the component on or off, and the resource must come out
  // enabled.
  EXPECT_EQ(1, resource.enabled);

  TERef live;
  // The resource acts as a factory: it is a CR object and what it creates is the matching live CE
  // object.
  ASSERT_EQ(0, resource.CreateComponent(live));
  EXPECT_TRUE(live->IsKindOf(TKZDynamicWalkPlaneCE::kClassId));
}

// The debug drawing goes through the hook-up, then the placement: the
// plane's sphere (its only drawing here) moves with the hook-up's offset.
TEST(WalkPlaneComponentResource, DebugDrawingGoesThroughTheHookUp) {
  struct SpherePoints : TREDebugRenderer {
    HRESULT DrawLine(const TEVector3& a, const TEVector3&, uint32_t colour, uint8_t) override {
      // Keeps only the start point of each line in this one colour, so lines drawn in other
      // colours don't shift the average taken below.
      if (colour == 0x00FF00u) points.push_back(a);
      return 0;
    }
    std::vector<TEVector3> points;
  };
  TKZDynamicWalkPlaneCR resource;
  // The centre is given in the plane's node space, whose origin lies 130 m before the plane's own.
  // Thus x is 131 - 130 = 1, and the placement's 10 makes 11; z is 133 - 130 = 3.
  resource.walkPlane.centre = {131.0f, 2.0f, 133.0f};
  resource.walkPlane.radius = 1.0f;
  TEMatrix4x4 placement;
  MatrixFromTranslation(&placement, {10.0f, 0.0f, 0.0f});
  auto centreOf = [&](const std::vector<TEVector3>& points) {
    TEVector3 sum = {0.0f, 0.0f, 0.0f};
    for (const TEVector3& p : points) sum = {sum.x + p.x, sum.y + p.y, sum.z + p.z};
    const float n = static_cast<float>(points.size());
    return TEVector3{sum.x / n, sum.y / n, sum.z / n};
  };
  SpherePoints plain;
  resource.RenderDebug(placement, &plain);
  // Guards centreOf, which divides by the number of points. The size comparison further down
  // covers the second drawing in the same way.
  ASSERT_FALSE(plain.points.empty());
  resource.hookUp.offset = {0.0f, 1.5f, 0.0f};
  resource.hookUp.UpdateHookUp();
  SpherePoints hooked;
  resource.RenderDebug(placement, &hooked);
  ASSERT_EQ(plain.points.size(), hooked.points.size());
  const TEVector3 a = centreOf(plain.points), b = centreOf(hooked.points);
  EXPECT_NEAR(11.0f, a.x, 0.05f);
  EXPECT_NEAR(3.0f, a.z, 0.05f);
  // Comparing the two drawings leaves just the hook-up's share, 1.5 m in y, whatever error the
  // average of the points has.
  EXPECT_NEAR(1.5f, b.y - a.y, 1e-3f);
  EXPECT_NEAR(a.x, b.x, 1e-3f);
}

// An entity on a bare world's grid.
class PlaneEntity : public TKZLocalEntity {
 public:
  // Counts the registration message and then passes every message on, so the entity's normal
  // handling still takes place.
  void Notify(TENotifyMessage* message) override {
    if (message->code == TKZDynamicWalkPlaneCE::kPlaneRegisteredCode) ++registered;
    TKZLocalEntity::Notify(message);
  }
  int32_t registered = 0;
};

// A started 512 m world with the entity carrying the component.
class WalkPlaneComponent : public worldtest::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    RegisterWalkPlaneComponentClasses();
    Start();
    entity_.Adopt(new PlaneEntity);
    // The entity is made by hand, so its manager is set by hand too; TearDown clears it again.
    Entity()->manager = &world.GetEntityManager();
    Entity()->worldTransform = {{40.0f, 5.0f, 60.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
    // One field of present cells at 0 m under the plane's origin.
    auto* field = new TKZDynamicWalkPlaneField;
    // A field is 8 x 8 nodes of half a metre. Column 32 starts at node 256, which is 128 - 130 =
    // -2 m, so the field spans -2 to 2 m around the plane's origin.
    field->column = field->row = 32;
    // A cell takes eight bytes, and the byte at offset 4 marks it as present. The heights are not
    // written.
    for (int32_t cell = 0; cell < 64; ++cell) field->cells[8 * cell + 4] = 0x03;
    // The field's own sphere comes first, since the resource's sphere is computed afterwards from
    // the fields added to it.
    ComputeBoundingSphere(field);
    resource_.walkPlane.fields.Add(field);
    // Gives up the reference from new; the list keeps the field alive from here on.
    field->Release();
    resource_.walkPlane.ComputeResourceSphere();
    ASSERT_EQ(0, resource_.CreateComponent(component_));
    // The resource is bound before the component joins the entity, so that its fields and hook-up
    // are there when the entity enters the grid.
    Component()->BindResource(&resource_);
    Entity()->AddComponent(Component());
  }
  void TearDown() override {
    // The entity leaves the grid while the world still stands. Some tests have already removed it,
    // so this call may be a repeat.
    Entity()->RemoveFromGrid();
    Entity()->manager = nullptr;
    map.Deactivate();
    WorldFixture::TearDown();
  }
  TKZWorld& World() { return world; }
  PlaneEntity* Entity() { return entity_.As<PlaneEntity>(); }
  TKZDynamicWalkPlaneCE* Component() { return component_.As<TKZDynamicWalkPlaneCE>(); }

  // The resource outlives the component and the entity.
  TKZDynamicWalkPlaneCR resource_;
  // Members are destroyed in reverse order, so both references below are dropped before resource_
  // goes. Keep them declared after it.
  TERef entity_;
  TERef component_;
};

TEST_F(WalkPlaneComponent, EnteringTheGridRegistersThePlaneOnTheEntity) {
  ASSERT_EQ(&World(), Entity()->GetEntityWorld());
  Entity()->AddToGrid(&World().GetNodeManagerObject());
  ASSERT_TRUE(Component()->IsRegistered());
  TKZDynamicWalkPlane& plane = Component()->GetPlane();
  EXPECT_EQ(128, plane.layerId);
  EXPECT_EQ(&plane, World().GetDynamicWalkPlanes().FindPlane(128));
  EXPECT_EQ(Entity(), plane.ownerEntity);
  EXPECT_EQ(1, Entity()->registered);
  EXPECT_EQ(40.0f, plane.GetPosition().x);
  EXPECT_EQ(5.0f, plane.GetPosition().y);
  // Node 260 lies in field 260 / 8 = 32, the one field that SetUp fills.
  EXPECT_TRUE(World().GetNodeManagerObject().IsValidNode({260, 260, 128})) << "the fields reach the node manager";

  TEIntList ids;
  Component()->CollectWalkPlaneIds(&ids);
  ASSERT_EQ(1, ids.GetCount());
  EXPECT_EQ(128, ids.GetAt(0));

  // A zero hook-up: the plane follows the entity exactly.
  const TKZTransform moved = {{41.5f, 6.0f, 60.25f}, {0.0f, 0.38268343f, 0.0f, 0.9238795f}};
  Entity()->SetWorldTransform(moved, true);
  // SetWorldTransform leaves a registered plane with a pending placement; this call makes it the
  // current one.
  World().GetDynamicWalkPlanes().ApplyPendingPlacements();
  // The comparison is bit for bit: without a hook-up the transform must be handed over as it is,
  // with no rounding from a trip through a matrix.
  EXPECT_EQ(0, std::memcmp(&moved.position, &plane.GetPosition(), sizeof(TEVector3)));
  EXPECT_EQ(0, std::memcmp(&moved.rotation, &plane.GetRotation(), sizeof(TEQuaternion)));

  Entity()->RemoveFromGrid();
  EXPECT_FALSE(Component()->IsRegistered());
  EXPECT_EQ(0, World().GetDynamicWalkPlanes().GetPlaneCount());
  EXPECT_FALSE(World().GetNodeManagerObject().IsValidNode({260, 260, 128}));
}

TEST_F(WalkPlaneComponent, AHookUpPlacesThePlaneRelativeToTheEntity) {
  resource_.hookUp.offset = {0.0f, 2.0f, 0.0f};
  resource_.hookUp.SetRotationY(90.0f);
  Entity()->AddToGrid(&World().GetNodeManagerObject());
  TKZDynamicWalkPlane& plane = Component()->GetPlane();
  // With the hook-up's offset the height would be 5 + 2 = 7. The hook-up comes in with the next
  // change of the entity's transform.
  EXPECT_EQ(5.0f, plane.GetPosition().y) << "entering takes the entity's transform alone";
  // The entity turned a quarter about y and moved: the offset is turned with it.
  TKZTransform turned = {{10.0f, 0.0f, 20.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
  QuaternionRotateY(&turned.rotation, 1.5707964f);
  Entity()->SetWorldTransform(turned, true);
  World().GetDynamicWalkPlanes().ApplyPendingPlacements();
  EXPECT_NEAR(10.0f, plane.GetPosition().x, 1e-5f);
  // The offset lies along the axis of the turn, so it keeps its direction: 0 + 2 = 2, while x and
  // z stay those of the entity.
  EXPECT_NEAR(2.0f, plane.GetPosition().y, 1e-5f);
  EXPECT_NEAR(20.0f, plane.GetPosition().z, 1e-5f);
  // Two quarter turns about y: the plane's x axis points along -x.
  TEVector3 axis;
  QuaternionRotateVector(plane.GetRotation(), {1.0f, 0.0f, 0.0f}, &axis);
  EXPECT_NEAR(-1.0f, axis.x, 1e-5f);
  // The combined rotation has to stay a unit quaternion, or rotating vectors with it would also
  // scale them.
  EXPECT_NEAR(1.0f, std::sqrt(plane.GetRotation().x * plane.GetRotation().x +
                              plane.GetRotation().y * plane.GetRotation().y +
                              plane.GetRotation().z * plane.GetRotation().z +
                              plane.GetRotation().w * plane.GetRotation().w),
              1e-5f);
}

TEST_F(WalkPlaneComponent, TheSavedLayerIdGivesARestoredPlaneItsOldId) {
  // Set by hand before the plane is registered, in place of an id from an earlier session.
  Component()->GetPlane().layerId = 140;
  Component()->componentId = 4;
  const auto bytes = testsupport::WriteArchive(*Component());
  EXPECT_EQ(ArchiveChunk().Int(20, 4).Int(30, 140).Bytes(), bytes);
  TERef restored;
  ASSERT_EQ(0, resource_.CreateComponent(restored));
  auto* again = restored.As<TKZDynamicWalkPlaneCE>();
  ASSERT_TRUE(testsupport::ReadArchive(*again, bytes));
  again->BindResource(&resource_);
  // The old component goes before the entity enters the grid, so just the restored one registers a
  // plane.
  Entity()->RemoveComponent(Component());
  Entity()->AddComponent(again);
  Entity()->AddToGrid(&World().GetNodeManagerObject());
  // 140 is free and not below 128, so registering keeps it instead of handing out 128.
  EXPECT_EQ(140, again->GetPlane().layerId);
  EXPECT_EQ(&again->GetPlane(), World().GetDynamicWalkPlanes().FindPlane(140));
}

// A saved layer id that leaves no room above it is refused at the read with
// a log line; the component is restored with a fresh id. The last id loads.
TEST_F(WalkPlaneComponent, ASavedLayerIdWithoutRoomIsRefused) {
  for (const auto& [saved, loads] : {std::pair{INT_MAX - 1, true}, std::pair{INT_MAX, false}}) {
    // A new capture for each case keeps the refused id's log line from counting for the other.
    testsupport::DebugCapture log;
    TERef restored;
    ASSERT_EQ(0, resource_.CreateComponent(restored));
    auto* again = restored.As<TKZDynamicWalkPlaneCE>();
    EXPECT_EQ(loads, testsupport::ReadArchive(*again, ArchiveChunk().Int(20, 4).Int(30, saved).Bytes())) << saved;
    // After a refusal the id is still -1, which registering treats as having no id.
    EXPECT_EQ(loads ? saved : -1, again->GetPlane().layerId);
    EXPECT_EQ(!loads, log.Contains(kDebugError, "leaves no room")) << saved;
  }
}

}  // namespace
