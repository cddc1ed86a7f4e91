// The sample's OBJ collision files as the physics objects will read them.
#include <gtest/gtest.h>

#include "physics/ObjCollision.h"
#include "physics/PhysicsWorld.h"
#include "tools/SampleCollision.h"

namespace {

// Parses first, as the other two steps work on the groups, then looks for boxes before cooking: a
// group found to be a box has `box`, the ridge only a mesh.
ObjFile Read(const std::string& text) {
  ObjFile file;
  ParseObjText(text.data(), text.size(), &file);
  RecognizeObjBoxes(&file);
  CookObjGroups(&file);
  return file;
}

TEST(SampleCollision, TheCrateIsOneBoxAndTheWallThreeBoxesUnderAConvexRidge) {
  ASSERT_EQ(PXCSystem::InitializePXC(plat::physics::Backend::kRecording), 0);
  {
    // This block ends the life of both files before ShutdownPXC, so no cooked mesh outlives the
    // physics system.
    const ObjFile crate = Read(sample::CrateCollisionText());
    ASSERT_EQ(crate.groups.size(), 2u);
    EXPECT_TRUE(crate.groups[0]->triangles.empty()) << "nothing in \"default\"";
    const ObjGroup& box = *crate.groups[1];
    EXPECT_EQ(box.name, "Crate");
    ASSERT_NE(box.box, nullptr);
    EXPECT_FLOAT_EQ(box.box->centre.y, 0.5f);
    // Half extents: centre 0.5 less 0.5 puts the crate's bottom at y = 0.
    for (float extent : box.box->extents) EXPECT_FLOAT_EQ(extent, 0.5f);

    const ObjFile wall = Read(sample::WallCollisionText());
    // Group 0 comes before the pieces: 1 + 3 boxes + the ridge = 5.
    ASSERT_EQ(wall.groups.size(), 5u);
    for (int i = 1; i <= 3; ++i) {
      EXPECT_EQ(wall.groups[i]->name, "Piece0" + std::to_string(i));
      EXPECT_NE(wall.groups[i]->box, nullptr) << i;
    }
    const ObjGroup& ridge = *wall.groups[4];
    EXPECT_EQ(ridge.name, "Piece04");
    EXPECT_EQ(ridge.box, nullptr);
    ASSERT_NE(ridge.mesh, nullptr);
    // Six corners, where a box has eight.
    EXPECT_EQ(ridge.mesh->GetPoints().size(), 6u);
    EXPECT_FLOAT_EQ(ridge.bounds.maximum_.y, 2.4f);
  }
  PXCSystem::ShutdownPXC();
}

}  // namespace
