#include <gtest/gtest.h>

#include "base/Object/EObject.h"
#include "physics/PhysicsResources.h"
#include "render/Models/REModelResource.h"
#include "render/Module/RenderModule.h"
#include "render/Resources/RETextureResource.h"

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

}  // namespace
