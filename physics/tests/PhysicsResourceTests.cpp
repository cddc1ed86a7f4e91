/*
 * Checks the two kinds of physics resource link: one made by class id, which takes models and
 * refuses textures, and one that carries cooked convex meshes. The fixture starts the render
 * module, then registers the physics classes, and shuts the module down after each test. The mesh
 * test follows the bytes from a link through an archive into a second link, whose Attach turns
 * them into meshes and whose Detach gives them up. Registered meshes are counted across the whole
 * process, so the test compares with a count taken just before Attach.
 */
#include <gtest/gtest.h>

#include <vector>

#include "base/Object/EObject.h"
#include "base/Resource/EResourceManager.h"
#include "physics/PhysicsMemory.h"
#include "physics/PhysicsResources.h"
#include "physics/PhysicsWorld.h"
#include "render/Models/REModelResource.h"
#include "render/Module/RenderModule.h"
#include "render/Resources/RETextureResource.h"
#include "testsupport/ArchiveIO.h"

namespace {

class PhysicsResources : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GE(InitRenderEngineModule(), 0);
    RegisterPhysicsResourceClasses();
  }
  void TearDown() override { ShutdownRenderEngineModule(); }
};

TEST_F(PhysicsResources, TheLinkIsAModelLink) {
  TERef link;
  ASSERT_EQ(CreateObjectByClassId(0x46BCEE, link), S_OK);
  EXPECT_TRUE(link->IsKindOf(TREModelLink::kClassId));
  EXPECT_TRUE(link->IsKindOfName("TREResourceLink"));
  auto* model = static_cast<TREModelLink*>(link.Get());
  TREModelResource accepted;
  TRETextureResource refused;
  EXPECT_TRUE(model->AcceptsResource(&accepted));
  EXPECT_FALSE(model->AcceptsResource(&refused));
}

// Two cooked meshes of eight corners each in the SDK's cooked form.
std::vector<uint8_t> TwoCookedMeshes() {
  std::vector<uint8_t> bytes;
  auto put = [&](const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    bytes.insert(bytes.end(), b, b + n);
  };
  const uint16_t count = 2;
  put(&count, 2);
  for (int32_t m = 0; m < 2; ++m) {
    const uint32_t points = 8;
    put("VCVX", 4);
    put(&points, 4);
    for (uint32_t i = 0; i < points; ++i) {
      // Each mesh is a unit cube, the second moved by 1 along x. Together they span x 0 to 2,
      // which matches the bounds the test gives the link.
      const float p[3] = {static_cast<float>(i & 1) + m, static_cast<float>((i >> 1) & 1), static_cast<float>(i >> 2)};
      put(p, 12);
    }
  }
  return bytes;
}

TEST_F(PhysicsResources, CookedMeshesAreStoredMadeOnAttachAndGivenUpOnDetach) {
  ASSERT_EQ(PXCSystem::InitializePXC(plat::physics::Backend::kRecording), 0);
  const std::vector<uint8_t> cooked = TwoCookedMeshes();
  TPhysicsModelResourceLink from;
  // The size is 210 bytes: 2 for the count, then twice 8 + 8 * 12.
  from.SetCookedData(cooked.data(), static_cast<int32_t>(cooked.size()));
  from.bounds = TREAABBox({0.0f, 0.0f, 0.0f}, {2.0f, 1.0f, 1.0f});
  TPhysicsModelResourceLink link;
  ASSERT_TRUE(testsupport::ReadArchive(link, testsupport::WriteArchive(from)));
  EXPECT_EQ(link.GetCookedSize(), static_cast<int32_t>(cooked.size()));
  EXPECT_EQ(link.bounds.maximum_.x, 2.0f);
  const int32_t before = GetRegisteredConvexMeshCount();
  TEResourceManager manager;
  link.Attach(nullptr, &manager, nullptr);
  EXPECT_EQ(link.convexMeshes.size(), 2u);
  EXPECT_EQ(link.GetCookedSize(), 0) << "the cooked bytes go once the meshes exist";
  EXPECT_EQ(GetRegisteredConvexMeshCount(), before + 2);
  EXPECT_EQ(link.Detach(), 0);
  EXPECT_TRUE(link.convexMeshes.empty());
  // Detaching only drops the link's hold; the meshes leave the registry here. A hold left behind
  // would keep the count above its starting value.
  ReleaseUnheldMeshes(PXCSystem::GetSdk());
  EXPECT_EQ(GetRegisteredConvexMeshCount(), before) << "no hold is left on them";
  // An archive of size 0 frees what a link held.
  TPhysicsModelResourceLink empty;
  // This link was never attached, so it still has its cooked bytes when the empty archive is read
  // into it.
  ASSERT_TRUE(testsupport::ReadArchive(from, testsupport::WriteArchive(empty)));
  EXPECT_EQ(from.GetCookedSize(), 0);
  PXCSystem::ShutdownPXC();
}

}  // namespace
