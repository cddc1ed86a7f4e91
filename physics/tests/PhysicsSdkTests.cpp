#include <gtest/gtest.h>

#include "physics/PhysicsSdk.h"

// A world knows its default material 0; definitions follow the last index and
// redefinitions replace values in place, each recorded in the order asked.
TEST(PhysicsWorldMaterials, DefinitionsFollowTheLastIndexAndRedefinitionsStayInPlace) {
  TXWorld world(0);
  EXPECT_EQ(world.GetLastMaterialIndex(), 0);
  TXMaterialBlock bouncy;
  bouncy.restitution = 0.9f;
  world.DefineMaterial(bouncy);
  ASSERT_EQ(world.GetLastMaterialIndex(), 1);

  // Three materials over a world that knows 0 and 1.
  TXMaterialBlock blocks[3];
  for (int32_t i = 0; i < 3; ++i) {
    blocks[i].staticFriction = 0.1f * static_cast<float>(i + 1);
    if (i <= world.GetLastMaterialIndex()) {
      world.RedefineMaterial(i, blocks[i]);
    } else {
      world.DefineMaterial(blocks[i]);
    }
  }
  const auto& calls = world.GetMaterialCalls();
  ASSERT_EQ(calls.size(), 4u);
  const bool redefines[] = {false, true, true, false};
  const int32_t indices[] = {1, 0, 1, 2};
  for (size_t k = 0; k < calls.size(); ++k) {
    EXPECT_EQ(calls[k].redefine, redefines[k]) << k;
    EXPECT_EQ(calls[k].index, indices[k]) << k;
  }
  EXPECT_EQ(world.GetLastMaterialIndex(), 2);
  EXPECT_FLOAT_EQ(world.GetMaterial(1).staticFriction, 0.2f);
  EXPECT_FLOAT_EQ(world.GetMaterial(1).restitution, 0.5f) << "redefined whole";

  // An index the world does not know changes nothing.
  world.RedefineMaterial(3, bouncy);
  world.RedefineMaterial(-1, bouncy);
  EXPECT_EQ(world.GetMaterialCalls().size(), 4u);
  EXPECT_EQ(world.GetLastMaterialIndex(), 2);
}

// Indices are 16-bit: the 65,537th material is not defined.
TEST(PhysicsWorldMaterials, NoMoreThan65536Materials) {
  TXWorld world(0);
  for (int32_t i = 1; i < TXWorld::kMaxMaterials; ++i) world.DefineMaterial(TXMaterialBlock{});
  EXPECT_EQ(world.GetLastMaterialIndex(), 0xFFFF);
  world.DefineMaterial(TXMaterialBlock{});
  EXPECT_EQ(world.GetLastMaterialIndex(), 0xFFFF);
  EXPECT_EQ(world.GetMaterialCalls().size(), 0xFFFFu);
}
