// The physics world over the recording back end: the step's order, time,
// materials, explosions, world slots and the release of meshes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "kz/Core/KZLayerHooks.h"
#include "physics/PhysicsMemory.h"
#include "physics/tests/PhysicsTestWorld.h"

namespace {

namespace pp = plat::physics;

using PhysicsWorld = PhysicsTestWorld;

// LogSize is taken first so that entries written by SetUp's own initialisation stay out of the
// comparison below.
TEST_F(PhysicsWorld, StepOrderTimeAndRefusedInit) {
  // The first step has nothing to fetch; the next fetches, then simulates.
  const size_t start = LogSize();
  // Step takes microseconds and the back end logs seconds: 33333 becomes 0.033333.
  world->Step(33333);
  // The argument is 4295467296; its low 32 bits are 500000, which the log shows as 0.500000.
  world->Step(int64_t{1} << 32 | 500000);  // past 32 bits: the low ones
  // The raw log is read here because the fixture's Calls drops the very simulate, fetchResults and
  // flushStream entries this test is about.
  const std::vector<std::string>& log = pp::RecordingLog(Sdk());
  const std::vector<std::string> steps(log.begin() + static_cast<long>(start), log.end());
  // The second simulate has no fetchResults after it: its results stay outstanding, so IsRunning
  // holds until WaitForStep collects them.
  const std::vector<std::string> expected = {"simulate 0.033333", "flushStream", "fetchResults", "simulate 0.500000",
                                             "flushStream"};
  EXPECT_EQ(steps, expected);
  EXPECT_GT(world->GetLastSimulateTime(), 0);
  EXPECT_TRUE(world->IsRunning());
  world->WaitForStep();
  EXPECT_FALSE(world->IsRunning());

  // Twice, or a world the SDK refuses a scene: E_FAIL, and an uninitialised
  // world's step does nothing.
  EXPECT_EQ(world->Init(PhysicsWorldDesc{}), E_FAIL);
  // The fixture's world holds one of the two slots and this one takes the other.
  TPXCWorld* refused = PXCSystem::CreateWorld();
  ASSERT_NE(refused, nullptr);
  // Each call refuses one scene. Init tries twice for a hardware description, so a single refusal
  // would leave the software scene to succeed.
  pp::RefuseNext(Sdk(), "CreateScene");
  pp::RefuseNext(Sdk(), "CreateScene");
  PhysicsWorldDesc hardware;
  hardware.hardware = 1;  // the hardware scene refused, then the software one
  EXPECT_EQ(refused->Init(hardware), E_FAIL);
  // Taken after the failed Init, so a later difference could only come from Step or CreateActor
  // reaching the SDK.
  const size_t before = LogSize();
  refused->Step(1000);
  EXPECT_EQ(refused->CreateActor(), nullptr);
  EXPECT_EQ(LogSize(), before);
  // A world whose Init failed still occupies its slot until ReleaseWorld gives it back.
  EXPECT_EQ(PXCSystem::CreateWorld(), nullptr) << "two slots";
  PXCSystem::ReleaseWorld(refused);
}

// A plain TEST without the fixture, so no SDK exists until the InitializePXC call further down.
TEST(PhysicsSystem, WorldBeforeInitializeIsRefused) {
  TXWorld world;
  EXPECT_EQ(world.Init(PhysicsWorldDesc{}), E_FAIL);
  world.Step(1000);
  EXPECT_EQ(world.GetScene(), nullptr);
  EXPECT_NE(PXCSystem::CreateWorld(), nullptr) << "the slots exist without the SDK";
  ASSERT_EQ(PXCSystem::InitializePXC(pp::Backend::kRecording), 0);
  EXPECT_EQ(PXCSystem::InitializePXC(pp::Backend::kRecording), E_FAIL);
  // The world created above is not released by the test; shutting down has to clear its slot,
  // which the count then shows.
  PXCSystem::ShutdownPXC();
  EXPECT_EQ(PXCSystem::GetWorldCount(), 0);
}

// Material changes are queued and run inside Step. The test checks that a material's creation
// comes before the body that uses it, and that an update keeps its place in the queue.
TEST_F(PhysicsWorld, MaterialDefinedAndUsedInTheSameStep) {
  PhysicsMaterialDesc ice{0.1f, 0.0f, 0.05f, 1, 2};
  // Index 0 is already there before anything is defined, so the first defined material gets 1.
  EXPECT_EQ(world->GetLastMaterialIndex(), 0);
  EXPECT_EQ(world->DefineMaterial(ice), 1);
  EXPECT_EQ(world->GetLastMaterialIndex(), 1);
  EXPECT_EQ(world->GetSceneMaterial(1), -1) << "reserved until its command ran";
  TPXCActor* actor = Box(TPXCActor::kDynamic);
  actor->SetMaterialIndex(1);
  world->RedefineMaterial(0, PhysicsMaterialDesc{0.2f, 0.3f, 0.4f, 0, 3});
  world->RedefineMaterial(7, ice);  // never returned: nothing queued
  const size_t start = LogSize();
  world->Step(1000);
  std::vector<std::string> calls;
  // Other actor set-up calls may sit between these, so only material calls and the body's creation
  // are kept for the order check.
  for (const std::string& call : Calls(start))
    if (call.find("Material") != std::string::npos || call.rfind("createActor", 0) == 0) calls.push_back(call);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0], "createMaterial 1 0.1 0 0.05 1 2");
  EXPECT_EQ(calls[1].rfind("createActor", 0), 0u);
  // The body's creation already names material 1, which works only because createMaterial ran
  // earlier in the same step.
  EXPECT_NE(calls[1].find("m1)"), std::string::npos) << calls[1];
  // Logged last because it was queued after the actor. A fourth entry would mean that the call for
  // index 7 had been queued too.
  EXPECT_EQ(calls[2], "updateMaterial 0 0.2 0.3 0.4 0 3");
}

// AddExplosion takes a centre, a force, a radius and a mask of groups. Its effect shows up in the
// log only once the next Step has run.
TEST_F(PhysicsWorld, ExplosionsPushActiveDynamicBodiesAwayFromTheCentre) {
  TPXCActor* near = Box(TPXCActor::kDynamic, {3.0f, 0.0f, 0.0f});
  TPXCActor* centre = Box(TPXCActor::kDynamic, {10.0f, 0.0f, 0.0f});
  Box(TPXCActor::kStatic, {0.0f, 0.0f, 0.0f});
  // Makes the three bodies first, so the steps below run against bodies that already exist.
  world->Step(0);
  // Touching nothing dynamic, or groups outside the mask: no call.
  world->AddExplosion({100.0f, 0.0f, 0.0f}, 50.0f, 5.0f, 0xFFFFFFFFu);
  world->AddExplosion({0.0f, 0.0f, 0.0f}, 50.0f, 5.0f, 0u);
  // The first explosion is 90 units from the closest body with a radius of 5; the second covers a
  // body but its mask is 0.
  size_t start = LogSize();
  world->Step(0);
  for (const std::string& call : Calls(start)) EXPECT_EQ(call.rfind("addForce", 0), std::string::npos) << call;

  // Radius 5 around the origin reaches the box at x = 3 but not the one at x = 10. The static box
  // lies right at the centre and still gets no call. Mask 1 matches these bodies, whose group was
  // never set.
  world->AddExplosion({0.0f, 0.0f, 0.0f}, 50.0f, 5.0f, 1u);
  world->AddExplosion({10.0f, 0.0f, 0.0f}, 50.0f, 1.0f, 1u);
  start = LogSize();
  world->Step(0);
  // This reads the whole log, not just the last step, so a size of 2 also shows that the earlier
  // explosions added nothing.
  const std::vector<std::string> calls = pp::RecordingLogOf(Sdk(), "addForceAtPos");
  ASSERT_EQ(calls.size(), 2u);
  // The direction from the centre to the body is (3, 0, 0), normalised to (1, 0, 0) and scaled by
  // 50. The force is not reduced with distance, and it is applied at the explosion's centre.
  EXPECT_EQ(calls[0], "addForceAtPos " + Name(near) + " 50 0 0 at 0 0 0");
  // Body and centre coincide, so there is no direction to normalise; the call is still made, with
  // a zero force.
  EXPECT_EQ(calls[1], "addForceAtPos " + Name(centre) + " 0 0 0 at 10 0 0") << "at the centre: no force";
}

// A collapse makes its pieces and kicks them in one tick: the kick reaches
// the bodies whose creation the same step runs.
TEST_F(PhysicsWorld, AnExplosionReachesTheBodiesMadeInItsStep) {
  // No step runs between this and the explosion, so the body's creation is still waiting when the
  // explosion is added.
  TPXCActor* piece = Box(TPXCActor::kDynamic, {3.0f, 0.0f, 0.0f});
  world->AddExplosion({0.0f, 0.0f, 0.0f}, 50.0f, 5.0f, 0xFFFFFFFFu);
  const size_t start = LogSize();
  world->Step(0);
  const std::vector<std::string> calls = Calls(start);
  const auto created = std::find_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("createActor", 0) == 0; });
  const auto kicked = std::find(calls.begin(), calls.end(), "addForceAtPos " + Name(piece) + " 50 0 0 at 0 0 0");
  ASSERT_NE(kicked, calls.end()) << "the new body is kicked";
  // This also fails when no createActor was logged, since the end iterator is not before the kick.
  EXPECT_LT(created, kicked);
}

// A cooked mesh stays registered while someone holds it or a world exists. The test removes those
// reasons one at a time and watches the registry counts and the SDK's release calls.
TEST_F(PhysicsWorld, MeshesOutliveWorldsUntilTheLastGoes) {
  const std::vector<pp::Vec3> points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  pp::ConvexMesh* held = CookConvexMesh(points);
  pp::ConvexMesh* unheld = CookConvexMesh(points);
  ASSERT_NE(held, nullptr);
  ASSERT_NE(unheld, nullptr);
  // Both meshes come from the same points yet count as two entries; from here on only the first
  // has a hold.
  ReleaseConvexMeshHold(unheld);
  TPXCActor* terrain = world->CreateActor();
  const uint32_t cells[4] = {1, 2, 3, 4};
  terrain->AddHeightFieldShapeFromDesc(TXHeightMap{cells, 2, 2, 2}, "HeightField");
  EXPECT_EQ(GetRegisteredHeightFieldCount(), 1) << "registered, its hold released at once";
  TPXCWorld* second = PXCSystem::CreateWorld();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(PXCSystem::CreateWorld(), nullptr) << "a third world";

  PXCSystem::ReleaseWorld(world);
  // The fixture's pointer is cleared because its world is gone; TearDown shuts down the system
  // without using it.
  world = nullptr;
  EXPECT_EQ(GetRegisteredConvexMeshCount(), 2) << "one world left: nothing released";
  EXPECT_TRUE(pp::RecordingLogOf(Sdk(), "releaseConvexMesh").empty());
  // With the last world gone, the unheld convex mesh and the height field are released, while the
  // held mesh remains.
  PXCSystem::ReleaseWorld(second);
  EXPECT_EQ(GetRegisteredConvexMeshCount(), 1);
  EXPECT_EQ(GetRegisteredHeightFieldCount(), 0);
  EXPECT_EQ(pp::RecordingLogOf(Sdk(), "releaseConvexMesh").size(), 1u);
  EXPECT_EQ(pp::RecordingLogOf(Sdk(), "releaseHeightField").size(), 1u);
  ReleaseConvexMeshHold(held);
  PXCSystem::PurgeIfNoWorlds();
  EXPECT_EQ(GetRegisteredConvexMeshCount(), 0);
}

// The pack loader's purge after its unloads (the routine InitializePXC
// installs) releases unheld meshes only while no world exists.
TEST_F(PhysicsWorld, ThePackLoadersPurgeWaitsForTheLastWorld) {
  const std::vector<pp::Vec3> points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  // The hold is dropped at once, so only the existing world keeps this mesh registered.
  ReleaseConvexMeshHold(CookConvexMesh(points));
  ReleaseUnusedCollisionData();
  EXPECT_EQ(GetRegisteredConvexMeshCount(), 1) << "a world exists";
  PXCSystem::ReleaseWorld(world);
  world = nullptr;
  // Releasing the last world purges by itself. The registry must be empty here, or the second half
  // would not show what the loader's purge does.
  ASSERT_EQ(GetRegisteredConvexMeshCount(), 0);
  ReleaseConvexMeshHold(CookConvexMesh(points));
  ReleaseUnusedCollisionData();
  EXPECT_EQ(GetRegisteredConvexMeshCount(), 0) << "no world: purged";
  // One release came from ReleaseWorld and one from the purge without a world.
  EXPECT_EQ(pp::RecordingLogOf(Sdk(), "releaseConvexMesh").size(), 2u);
}

}  // namespace

namespace {

// One run on Bullet: a terrain tile and three boxes dropped on it, stepped by
// the ticks' own times; the poses after the run.
std::vector<PhysicsPose> BulletRun(const std::vector<int64_t>& ticks) {
  std::vector<PhysicsPose> poses;
  TPXCWorld* world = PXCSystem::CreateWorld();
  // An empty result makes the caller's size checks fail instead of comparing nothing.
  if (!world) return poses;
  PhysicsWorldDesc desc;
  desc.gravity = {0.0f, -9.8f, 0.0f};
  world->Init(desc);
  std::vector<uint32_t> cells(65 * 65);
  // Uneven ground that is the same in every run: 0, 7, 14 up to 196, then 3, 10 and so on.
  for (size_t i = 0; i < cells.size(); ++i) cells[i] = static_cast<uint32_t>((i * 7) % 200);
  TPXCActor* tile = world->CreateActor();
  tile->AddHeightFieldShape(TXHeightMap{cells.data(), 65, 65, 65}, 0, 0, 65, 65, "HeightField");
  std::vector<TPXCActor*> boxes;
  for (int32_t i = 0; i < 3; ++i) {
    TPXCActor* box = world->CreateActor();
    box->AddBoxShape({1.0f, 1.0f, 1.0f}, PhysicsPose{}, nullptr);
    box->MakeDynamic(1.0f, false);
    PhysicsPose pose;
    pose.position = {10.0f + 3.0f * static_cast<float>(i), 12.0f, 20.0f};
    // A turn of 45 degrees about y: the sine and cosine of 22.5 degrees.
    pose.rotation = {0.0f, 0.3826834f, 0.0f, 0.9238795f};
    box->SetInitialPose(pose);
    boxes.push_back(box);
  }
  for (int64_t tick : ticks) world->Step(tick);
  for (TPXCActor* box : boxes) poses.push_back(box->GetPose());
  PXCSystem::ReleaseWorld(world);
  return poses;
}

TEST(PhysicsOnBullet, TwoRunsOfTheSameTicksGiveTheSamePoses) {
  ASSERT_EQ(PXCSystem::InitializePXC(), 0);
  std::vector<int64_t> ticks;
  // Three ticks add up to 100000 microseconds, so the 150 ticks cover exactly five seconds.
  for (int32_t i = 0; i < 150; ++i) ticks.push_back(i % 3 == 0 ? 33334 : 33333);
  // Both runs share one initialised SDK but build their own world, so state left behind by the
  // first would show in the second.
  const std::vector<PhysicsPose> first = BulletRun(ticks);
  const std::vector<PhysicsPose> second = BulletRun(ticks);
  PXCSystem::ShutdownPXC();
  ASSERT_EQ(first.size(), 3u);
  ASSERT_EQ(second.size(), 3u);
  for (size_t i = 0; i < first.size(); ++i) {
    // Compared byte by byte, with no tolerance: even a difference in the last bit of a float
    // fails.
    EXPECT_EQ(std::memcmp(&first[i], &second[i], sizeof(PhysicsPose)), 0) << i;
    EXPECT_LT(first[i].position.y, 11.0f) << "fell onto the tile";
    EXPECT_GT(first[i].position.y, 0.0f) << "and stayed on it";
  }
}

}  // namespace
