#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/Physics/Physics.h"
#include "platform/Physics/PhysicsRecording.h"

namespace plat::physics {
namespace {

struct CountingAllocator : Allocator {
  void* Allocate(size_t size) override {
    ++allocations;
    return std::malloc(size);
  }
  void* Reallocate(void* block, size_t size) override { return std::realloc(block, size); }
  void Free(void* block) override {
    if (block) ++frees;
    std::free(block);
  }
  int allocations = 0, frees = 0;
};

struct Collected : Reports {
  void OnContact(Body* a, Body* b, uint32_t events, const ContactPoint* p, uint32_t count) override {
    contacts.push_back({a, b, events});
    points.push_back(std::vector<ContactPoint>(p, p + count));
  }
  void OnTrigger(Body* t, Body* o, uint32_t events) override { triggers.push_back({t, o, events}); }
  bool OnJointBreak(Joint*, float impulse) override {
    ++breaks;
    lastImpulse = impulse;
    return false;
  }
  struct Event {
    Body* a;
    Body* b;
    uint32_t events;
  };
  std::vector<Event> contacts, triggers;
  std::vector<std::vector<ContactPoint>> points;  // per contact
  int breaks = 0;
  float lastImpulse = 0.0f;
};

// A flat field of `rows` x `columns` samples at `height` (12-bit steps).
HeightField* FlatField(Sdk* sdk, uint32_t rows, uint32_t columns, int16_t height) {
  HeightFieldDesc desc;
  desc.rows = rows;
  desc.columns = columns;
  desc.samples.assign(static_cast<size_t>(rows) * columns, static_cast<uint16_t>(height) | 0x00810000u);
  return sdk->CreateHeightField(desc);
}

ShapeDesc Box(float hx, float hy, float hz) {
  ShapeDesc shape;
  shape.type = ShapeType::kBox;
  shape.size[0] = hx;
  shape.size[1] = hy;
  shape.size[2] = hz;
  return shape;
}

ShapeDesc Sphere(float radius) {
  ShapeDesc shape;
  shape.type = ShapeType::kSphere;
  shape.size[0] = radius;
  return shape;
}

class BulletScene : public ::testing::Test {
 protected:
  void SetUp() override {
    sdk = CreateSdk(Backend::kBullet, &allocator);
    ASSERT_NE(sdk, nullptr);
    SceneDesc desc;
    desc.gravity = {0.0f, -9.8f, 0.0f};
    desc.reports = &reports;
    scene = sdk->CreateScene(desc);
    ASSERT_NE(scene, nullptr);
  }
  void TearDown() override { sdk.reset(); }

  Body* Ground(float heightUnits) {
    // 64 x 64 samples, 1 m apart, heights scaled as the terrain's.
    ShapeDesc shape;
    shape.type = ShapeType::kHeightField;
    shape.heightField = FlatField(sdk.get(), 64, 64, static_cast<int16_t>(std::lround(heightUnits * 4095.0f / 128.0f)));
    shape.heightScale = 128.0f / 4095.0f;
    BodyDesc desc;
    desc.shapes.push_back(shape);
    return scene->CreateActor(desc);
  }
  Body* Dynamic(const ShapeDesc& shape, Vec3 at, float density = 1.0f) {
    BodyDesc desc;
    desc.dynamic = true;
    desc.density = density;
    desc.pose.position = at;
    desc.shapes.push_back(shape);
    return scene->CreateActor(desc);
  }
  void Steps(int count) {
    for (int i = 0; i < count; ++i) {
      scene->Simulate(1.0f / 60.0f);
      scene->FetchResults();
    }
  }

  CountingAllocator allocator;
  Collected reports;
  std::unique_ptr<Sdk> sdk;
  Scene* scene = nullptr;
};

TEST_F(BulletScene, BoxDroppedOnFlatHeightFieldRestsAtItsHalfHeight) {
  ASSERT_NE(Ground(10.0f), nullptr);
  Body* box = Dynamic(Box(0.5f, 0.5f, 0.5f), {20.0f, 11.0f, 20.0f}, 2.0f);
  ASSERT_NE(box, nullptr);
  EXPECT_NEAR(box->GetMass(), 2.0f, 1e-4f);  // 1 m cube at density 2
  Steps(120);
  const float ground = static_cast<float>(std::lround(10.0f * 4095.0f / 128.0f)) * 128.0f / 4095.0f;
  EXPECT_NEAR(box->GetGlobalPose().position.y, ground + 0.5f, 0.01f);
  EXPECT_NEAR(box->GetGlobalPose().position.x, 20.0f, 0.1f);
}

TEST_F(BulletScene, KinematicBodyMovedByPosePushesARestingSphere) {
  ASSERT_NE(Ground(0.0f), nullptr);
  Body* ball = Dynamic(Sphere(0.5f), {10.0f, 0.5f, 10.0f});
  BodyDesc pusherDesc;
  pusherDesc.dynamic = true;
  pusherDesc.density = 1.0f;
  pusherDesc.bodyFlags = kBodyKinematic;
  pusherDesc.pose.position = {8.0f, 0.5f, 10.0f};
  pusherDesc.shapes.push_back(Box(0.5f, 0.5f, 0.5f));
  Body* pusher = scene->CreateActor(pusherDesc);
  ASSERT_NE(pusher, nullptr);
  Steps(30);
  const float before = ball->GetGlobalPose().position.x;
  EXPECT_NEAR(before, 10.0f, 0.01f);
  for (int i = 1; i <= 60; ++i) {
    pusher->MoveGlobalPose({{8.0f + 0.05f * static_cast<float>(i), 0.5f, 10.0f}, {}});
    Steps(1);
  }
  // The pusher's face went to x 11.5: the ball (radius 0.5) is past 12.
  EXPECT_GT(ball->GetGlobalPose().position.x, 11.9f);
  EXPECT_NEAR(pusher->GetGlobalPose().position.x, 11.0f, 1e-4f);
}

TEST_F(BulletScene, ContactsStartAndEndOnlyForThePairsOfInterest) {
  scene->UpdateMaterial(0, {0.0f, 0.5f, 0.5f, Combine::kAverage, Combine::kAverage});
  Body* ground = Ground(0.0f);
  Body* box = Dynamic(Box(0.5f, 0.5f, 0.5f), {5.0f, 0.6f, 5.0f});
  Body* other = Dynamic(Box(0.5f, 0.5f, 0.5f), {9.0f, 0.6f, 9.0f});
  scene->SetActorPairFlags(ground, box, kNotifyStartTouch | kNotifyEndTouch);
  Steps(90);
  ASSERT_EQ(reports.contacts.size(), 1u);  // `other` lands unreported
  EXPECT_EQ(reports.contacts[0].events, kNotifyStartTouch);
  EXPECT_EQ(reports.contacts[0].a, ground);
  EXPECT_EQ(reports.contacts[0].b, box);
  // The box's face on the ground: points at height 0 under it, one patch,
  // its normal from the box towards the ground.
  ASSERT_GE(reports.points[0].size(), 3u);
  for (const ContactPoint& point : reports.points[0]) {
    EXPECT_EQ(point.patch, 0u);
    EXPECT_NEAR(point.normal.y, -1.0f, 1e-3f);
    EXPECT_NEAR(point.position.y, 0.0f, 0.05f);
    EXPECT_NEAR(point.position.x, 5.0f, 0.51f);
  }
  reports.contacts.clear();
  reports.points.clear();
  box->MoveGlobalPose({{5.0f, 20.0f, 5.0f}, {}});
  Steps(2);
  ASSERT_EQ(reports.contacts.size(), 1u);
  EXPECT_EQ(reports.contacts[0].events, kNotifyEndTouch);
  EXPECT_TRUE(reports.points[0].empty());
  (void)other;
}

// Two pairs touching in the same step both report, each once, even when one
// body's two shapes touch the ground (a manifold each).
TEST_F(BulletScene, PairsTouchingInOneStepReportOnceEach) {
  scene->UpdateMaterial(0, {0.0f, 0.5f, 0.5f, Combine::kAverage, Combine::kAverage});
  Body* ground = Ground(0.0f);
  Body* box = Dynamic(Box(0.5f, 0.5f, 0.5f), {5.0f, 0.6f, 5.0f});
  ShapeDesc left = Box(0.5f, 0.5f, 0.5f);
  ShapeDesc right = left;
  left.local.position.x = -0.6f;
  right.local.position.x = 0.6f;
  BodyDesc desc;
  desc.dynamic = true;
  desc.density = 1.0f;
  desc.pose.position = {12.0f, 0.6f, 12.0f};
  desc.shapes = {left, right};
  Body* pair = scene->CreateActor(desc);
  ASSERT_NE(pair, nullptr);
  scene->SetActorPairFlags(ground, box, kNotifyStartTouch);
  scene->SetActorPairFlags(ground, pair, kNotifyStartTouch);
  Steps(60);
  ASSERT_EQ(reports.contacts.size(), 2u);
  EXPECT_EQ(reports.contacts[0].b, box);
  EXPECT_EQ(reports.contacts[1].b, pair);
}

TEST_F(BulletScene, GroupsSwitchedOffFallThroughAndTriggersReportEntry) {
  Ground(0.0f);
  ShapeDesc ghost = Box(0.5f, 0.5f, 0.5f);
  ghost.group = 5;
  Body* falling = Dynamic(ghost, {5.0f, 2.0f, 5.0f});
  scene->SetGroupCollisionFlag(0, 5, false);
  ShapeDesc zone = Box(2.0f, 0.5f, 2.0f);
  zone.flags |= kShapeTriggerEnter | kShapeTriggerLeave;
  zone.group = 6;
  BodyDesc zoneDesc;
  zoneDesc.pose.position = {5.0f, -3.0f, 5.0f};
  zoneDesc.shapes.push_back(zone);
  Body* trigger = scene->CreateActor(zoneDesc);
  Steps(60);
  EXPECT_LT(falling->GetGlobalPose().position.y, -1.0f);
  ASSERT_FALSE(reports.triggers.empty());
  EXPECT_EQ(reports.triggers[0].a, trigger);
  EXPECT_EQ(reports.triggers[0].b, falling);
  EXPECT_EQ(reports.triggers[0].events, kTriggerEnter);
}

TEST_F(BulletScene, FrictionCombinesByTheStrongerMode) {
  // A box thrown along a plane slides far on a minimum-combined ice
  // material, and stops short where the ground's maximum mode wins.
  MaterialDesc ice{0.0f, 0.0f, 0.0f, Combine::kAverage, Combine::kMinimum};
  MaterialDesc rough{0.0f, 1.0f, 1.0f, Combine::kAverage, Combine::kMaximum};
  const uint16_t iceIndex = scene->CreateMaterial(ice);
  const uint16_t roughIndex = scene->CreateMaterial(rough);
  EXPECT_EQ(iceIndex, 1);
  EXPECT_EQ(roughIndex, 2);
  ShapeDesc plane;
  plane.type = ShapeType::kPlane;
  plane.size[1] = 1.0f;
  plane.material = roughIndex;
  BodyDesc groundDesc;
  groundDesc.shapes.push_back(plane);
  Body* ground = scene->CreateActor(groundDesc);
  ASSERT_NE(ground, nullptr);
  ShapeDesc slider = Box(0.5f, 0.5f, 0.5f);
  slider.material = iceIndex;
  Body* a = Dynamic(slider, {0.0f, 0.5f, 0.0f});
  a->SetLinearVelocity({5.0f, 0.0f, 0.0f});
  Steps(60);
  // Maximum wins: friction 1 stops the box within about 1.3 m.
  EXPECT_LT(a->GetGlobalPose().position.x, 2.0f);
  scene->UpdateMaterial(roughIndex, {0.0f, 1.0f, 1.0f, Combine::kAverage, Combine::kAverage});
  scene->UpdateMaterial(iceIndex, {0.0f, 0.0f, 0.0f, Combine::kAverage, Combine::kMinimum});
  a->MoveGlobalPose({{0.0f, 0.5f, 0.0f}, {}});
  a->SetLinearVelocity({5.0f, 0.0f, 0.0f});
  a->WakeUp(0.4f);
  Steps(60);
  // Minimum now: no friction, the box keeps going.
  EXPECT_GT(a->GetGlobalPose().position.x, 4.0f);
}

TEST_F(BulletScene, SleepForcesSphereOverlapAndTheAllocatorTakeTheirParts) {
  Body* box = Dynamic(Box(0.5f, 0.5f, 0.5f), {0.0f, 10.0f, 0.0f});
  box->PutToSleep();
  Steps(10);
  EXPECT_TRUE(box->IsSleeping());
  EXPECT_FLOAT_EQ(box->GetGlobalPose().position.y, 10.0f);
  box->AddForce({0.0f, 0.0f, 0.0f});
  Steps(10);
  EXPECT_FALSE(box->IsSleeping());
  EXPECT_LT(box->GetGlobalPose().position.y, 10.0f);
  EXPECT_GT(box->ComputeKineticEnergy(), 0.0f);

  const Vec3 at = box->GetGlobalPose().position;
  EXPECT_EQ(scene->OverlapSphereShapes(at, 1.0f, 1u).size(), 1u);
  EXPECT_TRUE(scene->OverlapSphereShapes(at, 1.0f, 2u).empty());  // group 0 not in the mask
  EXPECT_TRUE(scene->OverlapSphereShapes({at.x + 5.0f, at.y, at.z}, 1.0f, 1u).empty());
  EXPECT_GT(allocator.allocations, 0);
  scene->ReleaseActor(box);
  sdk->ReleaseScene(scene);
  sdk.reset();
  EXPECT_EQ(allocator.allocations, allocator.frees);
}

TEST_F(BulletScene, BrokenJointIsReportedOnce) {
  Body* anchor = Dynamic(Box(0.5f, 0.5f, 0.5f), {0.0f, 10.0f, 0.0f});
  anchor->RaiseBodyFlag(kBodyKinematic);
  Body* hanging = Dynamic(Box(0.5f, 0.5f, 0.5f), {0.0f, 9.0f, 0.0f}, 100.0f);
  Joint* joint = scene->CreateFixedJoint(anchor, hanging, {0.0f, 9.5f, 0.0f});
  ASSERT_NE(joint, nullptr);
  joint->SetBreakable(1.0f, 1.0f);
  Steps(30);
  EXPECT_EQ(reports.breaks, 1);
  EXPECT_GE(reports.lastImpulse, 1.0f / 60.0f) << "at least the force limit times the step";
  EXPECT_LT(hanging->GetGlobalPose().position.y, 8.0f);
}

// A side without a body is the world: the joint holds the other body where
// it was, and goes on holding nothing once that body is released.
TEST_F(BulletScene, AJointToTheWorldHoldsItsBodyAtTheAnchor) {
  Body* hanging = Dynamic(Box(0.5f, 0.5f, 0.5f), {3.0f, 9.0f, 0.0f}, 10.0f);
  Joint* joint = scene->CreateFixedJoint(nullptr, hanging, {3.0f, 10.0f, 0.0f});
  ASSERT_NE(joint, nullptr);
  EXPECT_EQ(scene->CreateFixedJoint(nullptr, nullptr, {}), nullptr);
  EXPECT_EQ(scene->CreateFixedJoint(hanging, hanging, {}), nullptr);
  joint->SetBreakable(1e9f, 1.0f);  // the torque limit is not Bullet's
  Steps(60);
  EXPECT_EQ(reports.breaks, 0);
  EXPECT_NEAR(hanging->GetGlobalPose().position.y, 9.0f, 0.02f);
  EXPECT_NEAR(joint->GetGlobalAnchor().y, 10.0f, 0.02f);
  EXPECT_EQ(joint->GetBody(0), nullptr);
  EXPECT_EQ(joint->GetBody(1), hanging);
  scene->ReleaseActor(hanging);
  EXPECT_EQ(joint->GetBody(1), nullptr);
  joint->SetBreakable(1.0f, 1.0f);
  Steps(2);
  EXPECT_EQ(reports.breaks, 0);
  scene->ReleaseJoint(joint);
}

// A joint released after it broke but before the fetch is not reported: the
// report would name a joint that is gone.
TEST_F(BulletScene, AJointReleasedBeforeTheFetchIsNotReported) {
  Body* anchor = Dynamic(Box(0.5f, 0.5f, 0.5f), {0.0f, 10.0f, 0.0f});
  anchor->RaiseBodyFlag(kBodyKinematic);
  Body* hanging = Dynamic(Box(0.5f, 0.5f, 0.5f), {0.0f, 9.0f, 0.0f}, 100.0f);
  Joint* joint = scene->CreateFixedJoint(anchor, hanging, {0.0f, 9.5f, 0.0f});
  ASSERT_NE(joint, nullptr);
  joint->SetBreakable(1.0f, 1.0f);
  for (int i = 0; i < 30; ++i) scene->Simulate(1.0f / 60.0f);
  EXPECT_LT(hanging->GetGlobalPose().position.y, 8.0f) << "broke";
  scene->ReleaseJoint(joint);
  scene->FetchResults();
  EXPECT_EQ(reports.breaks, 0);
}

// Each injected report reaches its own callback, once, at the next fetch.
TEST(PhysicsRecordingSdk, InjectedReportsReachTheirOwnCallbacks) {
  auto sdk = CreateSdk(Backend::kRecording, nullptr);
  ASSERT_NE(sdk, nullptr);
  Collected reports;
  SceneDesc desc;
  desc.reports = &reports;
  Scene* scene = sdk->CreateScene(desc);
  ASSERT_NE(scene, nullptr);
  BodyDesc body;
  body.shapes.push_back(Box(1.0f, 1.0f, 1.0f));
  Body* a = scene->CreateActor(body);
  Body* b = scene->CreateActor(body);
  Joint* joint = scene->CreateFixedJoint(a, b, {});
  ASSERT_NE(joint, nullptr);
  InjectContact(scene, a, b, kNotifyStartTouch);
  InjectTrigger(scene, a, b, kTriggerEnter);
  InjectJointBreak(scene, joint);
  scene->FetchResults();
  ASSERT_EQ(reports.contacts.size(), 1u);
  EXPECT_EQ(reports.contacts[0].events, kNotifyStartTouch);
  ASSERT_EQ(reports.triggers.size(), 1u);
  EXPECT_EQ(reports.triggers[0].events, kTriggerEnter);
  EXPECT_EQ(reports.breaks, 1);
  scene->FetchResults();
  EXPECT_EQ(reports.contacts.size(), 1u) << "delivered once";
  // Its sphere overlap takes bodies as points, one on the surface counting.
  BodyDesc moving = body;
  moving.dynamic = true;
  moving.density = 1.0f;
  moving.pose.position = {3.0f, 0.0f, 0.0f};
  Body* edge = scene->CreateActor(moving);
  EXPECT_EQ(scene->OverlapSphereShapes({0.0f, 0.0f, 0.0f}, 3.0f, 1u), std::vector<Body*>{edge});
  EXPECT_TRUE(scene->OverlapSphereShapes({0.0f, 0.0f, 0.0f}, 2.9f, 1u).empty());
}

TEST(PhysicsSdk, OneBulletSdkAtATime) {
  auto first = CreateSdk(Backend::kBullet, nullptr);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(CreateSdk(Backend::kBullet, nullptr), nullptr);
  EXPECT_NE(CreateSdk(Backend::kRecording, nullptr), nullptr);
  first.reset();
  EXPECT_NE(CreateSdk(Backend::kBullet, nullptr), nullptr);
}

// Cooked meshes: bytes in, points out.
struct Bytes : WriteStream, ReadStream {
  void StoreBuffer(const void* data, uint32_t size) override {
    const auto* p = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + size);
  }
  bool ReadBuffer(void* out, uint32_t size) override {
    if (bytes.size() - cursor < size) return false;
    std::memcpy(out, bytes.data() + cursor, size);
    cursor += size;
    return true;
  }
  std::vector<uint8_t> bytes;
  size_t cursor = 0;
};

TEST(PhysicsCooked, StoredFormAndRefusals) {
  const std::vector<Vec3> tetra = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  Bytes stream;
  ASSERT_TRUE(WriteCookedPoints(tetra, stream));
  ASSERT_EQ(stream.bytes.size(), 8u + 48u);
  const uint8_t head[12] = {'V', 'C', 'V', 'X', 4, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(stream.bytes.data(), head, 12), 0);
  const uint8_t one[4] = {0x00, 0x00, 0x80, 0x3F};  // 1.0f: the second point's x
  EXPECT_EQ(std::memcmp(stream.bytes.data() + 20, one, 4), 0);
  std::vector<Vec3> points;
  EXPECT_TRUE(ReadCookedPoints(stream, &points));
  EXPECT_EQ(points.size(), 4u);
  EXPECT_FLOAT_EQ(points[3].z, 1.0f);

  // Too few points, or not finite: refused when cooking.
  Bytes refused;
  EXPECT_FALSE(WriteCookedPoints({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, refused));
  EXPECT_FALSE(WriteCookedPoints({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, NAN}}, refused));
  EXPECT_TRUE(refused.bytes.empty());

  struct Case {
    const char* what;
    size_t keep;          // bytes of the good mesh kept
    int patchAt;          // byte patched, -1 none
    uint8_t value;
    bool nextStillRead;   // a good mesh after it is found
  };
  const Case cases[] = {
      {"truncated in the head", 6, -1, 0, false},
      {"truncated in the points", 30, -1, 0, false},
      {"wrong tag", 56, 0, 'X', true},
      {"three points", 56, 4, 3, false},  // consumed as 3, leaving 12 bytes: the next is misread
      {"NaN point", 56, 11, 0xFF, true},
  };
  for (const Case& c : cases) {
    Bytes in;
    in.bytes.assign(stream.bytes.begin(), stream.bytes.begin() + static_cast<long>(c.keep));
    if (c.patchAt >= 0) {
      in.bytes[static_cast<size_t>(c.patchAt)] = c.value;
      if (c.patchAt == 11) in.bytes[8] = in.bytes[9] = in.bytes[10] = 0xFF;
    }
    if (c.keep == 56) in.bytes.insert(in.bytes.end(), stream.bytes.begin(), stream.bytes.end());
    EXPECT_FALSE(ReadCookedPoints(in, &points)) << c.what;
    EXPECT_TRUE(points.empty()) << c.what;
    if (c.keep == 56) {
      EXPECT_EQ(ReadCookedPoints(in, &points), c.nextStillRead) << c.what;
    }
  }
}

// A body without a density of its own weighs its shapes' volumes by their
// densities; a released material's slot is the next one handed out.
TEST_F(BulletScene, MassFromShapeDensitiesAndMaterialSlotsReused) {
  ShapeDesc heavy = Box(0.5f, 0.5f, 0.5f);  // 1 m³
  heavy.density = 3.0f;
  Body* body = Dynamic(heavy, {0.0f, 5.0f, 0.0f}, 0.0f);
  ASSERT_NE(body, nullptr);
  EXPECT_NEAR(body->GetMass(), 3.0f, 1e-4f);
  Body* own = Dynamic(heavy, {3.0f, 5.0f, 0.0f}, 2.0f);
  ASSERT_NE(own, nullptr);
  EXPECT_NEAR(own->GetMass(), 2.0f, 1e-4f);

  const MaterialDesc first{0.1f, 0.2f, 0.3f, Combine::kAverage, Combine::kAverage};
  const MaterialDesc second{0.7f, 0.8f, 0.9f, Combine::kAverage, Combine::kAverage};
  const uint16_t a = scene->CreateMaterial(first);
  const uint16_t b = scene->CreateMaterial(first);
  ASSERT_GT(a, 0);
  ASSERT_NE(a, b);
  scene->ReleaseMaterial(a);
  EXPECT_EQ(scene->CreateMaterial(second), a);
  EXPECT_FLOAT_EQ(scene->GetMaterial(a).restitution, second.restitution);
  EXPECT_EQ(scene->CreateMaterial(second), b + 1);
}

// `local` carried by `pose` into world space.
Vec3 Apply(const Pose& pose, const Vec3& local) {
  const Quat& q = pose.rotation;
  // v + 2w (u x v) + 2 u x (u x v), u the quaternion's vector part.
  const Vec3 t{2.0f * (q.y * local.z - q.z * local.y), 2.0f * (q.z * local.x - q.x * local.z),
               2.0f * (q.x * local.y - q.y * local.x)};
  return {local.x + q.w * t.x + (q.y * t.z - q.z * t.y) + pose.position.x,
          local.y + q.w * t.y + (q.z * t.x - q.x * t.z) + pose.position.y,
          local.z + q.w * t.z + (q.x * t.y - q.y * t.x) + pose.position.z};
}

void ExpectNear(const Vec3& got, const Vec3& want, float tolerance, const char* what) {
  EXPECT_NEAR(got.x, want.x, tolerance) << what;
  EXPECT_NEAR(got.y, want.y, tolerance) << what;
  EXPECT_NEAR(got.z, want.z, tolerance) << what;
}

void ExpectSamePose(const Pose& got, const Pose& want, const char* what) {
  ExpectNear(got.position, want.position, 1e-4f, what);
  // q and -q are one rotation.
  const float dot = got.rotation.x * want.rotation.x + got.rotation.y * want.rotation.y +
                    got.rotation.z * want.rotation.z + got.rotation.w * want.rotation.w;
  EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-5f) << what;
}

// A ball whose shape sits 1 m beside its body's origin falls onto a plane
// upright: it turns about the ball's centre, not the origin, so it lands
// without turning, with its origin where the shape puts it, and rolls when
// pushed.
TEST_F(BulletScene, BodyWithAnOffsetBallTurnsAboutTheBallAndRolls) {
  ShapeDesc plane;
  plane.type = ShapeType::kPlane;
  plane.size[1] = 1.0f;
  BodyDesc groundDesc;
  groundDesc.shapes.push_back(plane);
  ASSERT_NE(scene->CreateActor(groundDesc), nullptr);
  ShapeDesc ball = Sphere(0.5f);
  ball.local.position = {1.0f, 0.0f, 0.0f};
  Body* body = Dynamic(ball, {0.0f, 2.0f, 0.0f});
  ASSERT_NE(body, nullptr);
  ExpectNear(body->GetCenterOfMass(), {1.0f, 2.0f, 0.0f}, 1e-5f, "centre at creation");
  Steps(120);
  const Pose rest = body->GetGlobalPose();
  ExpectSamePose(rest, {{0.0f, 0.5f, 0.0f}, {}}, "at rest");
  ExpectNear(body->GetCenterOfMass(), {1.0f, 0.5f, 0.0f}, 1e-3f, "centre at rest");

  body->SetLinearVelocity({2.0f, 0.0f, 0.0f});
  body->WakeUp(0.4f);
  Steps(60);
  // Rolling without slipping along +x: spin about -z at v / r.
  const Vec3 v = body->GetLinearVelocity();
  const Vec3 w = body->GetAngularVelocity();
  EXPECT_GT(v.x, 1.0f);
  EXPECT_NEAR(w.z, -v.x / 0.5f, 0.05f * v.x / 0.5f);
  // The ball stays on the plane, its origin 1 m from its centre.
  const Pose moved = body->GetGlobalPose();
  EXPECT_NEAR(body->GetCenterOfMass().y, 0.5f, 1e-2f);
  ExpectNear(Apply(moved, {1.0f, 0.0f, 0.0f}), body->GetCenterOfMass(), 1e-4f, "rolled");
}

// A body's centre of mass is its shapes' centres weighed by their masses
// (the body's own density, when it has one, weighs them by volume); the
// poses set on it, directly or as a kinematic move, read back unchanged.
TEST_F(BulletScene, CentreOfMassIsTheShapesWeighedCentreAndPosesReadBackUnchanged) {
  ShapeDesc heavy = Box(0.5f, 0.5f, 0.5f);  // 1 m³ at the origin
  heavy.density = 3.0f;
  ShapeDesc light = Box(0.5f, 0.5f, 0.5f);  // 1 m³, 2 m along x
  light.local.position = {2.0f, 0.0f, 0.0f};
  light.density = 1.0f;
  const Pose turned{{10.0f, 5.0f, 0.0f}, {0.0f, 0.70710678f, 0.0f, 0.70710678f}};  // 90° about y
  const Pose target{{-3.0f, 4.0f, 2.0f}, {0.25881905f, 0.0f, 0.0f, 0.96592583f}};   // 30° about x
  struct Case {
    const char* what;
    float bodyDensity;
    uint32_t bodyFlags;
    float mass;
    float centreX;  // in the body's frame
  } cases[] = {
      {"shape densities", 0.0f, 0, 4.0f, 0.5f},
      {"body density", 2.0f, 0, 4.0f, 1.0f},
      {"kinematic", 0.0f, kBodyKinematic, 4.0f, 0.5f},
  };
  for (const Case& c : cases) {
    BodyDesc desc;
    desc.dynamic = true;
    desc.density = c.bodyDensity;
    desc.bodyFlags = c.bodyFlags;
    desc.pose = turned;
    desc.shapes = {heavy, light};
    Body* body = scene->CreateActor(desc);
    ASSERT_NE(body, nullptr) << c.what;
    EXPECT_NEAR(body->GetMass(), c.mass, 1e-4f) << c.what;
    ExpectSamePose(body->GetGlobalPose(), turned, c.what);
    ExpectNear(body->GetCenterOfMass(), Apply(turned, {c.centreX, 0.0f, 0.0f}), 1e-5f, c.what);
    // The centre is (10, 5, -centreX): it is not where the origin is.
    EXPECT_NEAR(body->GetCenterOfMass().z, -c.centreX, 1e-5f) << c.what;

    body->MoveGlobalPose(target);
    if (c.bodyFlags & kBodyKinematic) Steps(1);  // a kinematic move lands on the next step
    ExpectSamePose(body->GetGlobalPose(), target, c.what);
    ExpectNear(body->GetCenterOfMass(), Apply(target, {c.centreX, 0.0f, 0.0f}), 1e-4f, c.what);
    scene->ReleaseActor(body);
  }
}

// A hull's centre is its points' box centre, wherever the points stand from
// the origin; a moving body whose shapes have no mass (it weighs 1) keeps
// its origin as its centre.
TEST_F(BulletScene, AHullsCentreIsItsPointsCentreAndAMasslessBodyKeepsItsOrigin) {
  std::vector<Vec3> cube;
  for (int i = 0; i < 8; ++i) cube.push_back({float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)});
  Bytes cooked;
  ASSERT_TRUE(sdk->CookConvexMesh(cube, cooked));
  ConvexMesh* hull = sdk->CreateConvexMesh(cooked);
  ASSERT_NE(hull, nullptr);
  ShapeDesc shape;
  shape.type = ShapeType::kConvex;
  shape.convex = hull;
  const Pose at{{4.0f, 2.0f, -1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
  BodyDesc desc;
  desc.dynamic = true;
  desc.density = 1.0f;
  desc.pose = at;
  desc.shapes = {shape};
  Body* body = scene->CreateActor(desc);
  ASSERT_NE(body, nullptr);
  ExpectNear(body->GetCenterOfMass(), {4.5f, 2.5f, -0.5f}, 1e-5f, "the hull");
  ExpectSamePose(body->GetGlobalPose(), at, "the hull");
  scene->ReleaseActor(body);

  ShapeDesc a = Box(0.5f, 0.5f, 0.5f), b = Box(0.5f, 0.5f, 0.5f);
  a.density = b.density = 0.0f;
  b.local.position = {2.0f, 0.0f, 0.0f};
  desc.density = 0.0f;
  desc.shapes = {a, b};
  body = scene->CreateActor(desc);
  ASSERT_NE(body, nullptr);
  EXPECT_FLOAT_EQ(body->GetMass(), 1.0f);
  ExpectNear(body->GetCenterOfMass(), at.position, 1e-6f, "without mass");
  ExpectSamePose(body->GetGlobalPose(), at, "without mass");
  scene->ReleaseActor(body);
  sdk->ReleaseConvexMesh(hull);
}

}  // namespace
}  // namespace plat::physics
