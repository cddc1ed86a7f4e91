/*
 * Checks ray picking on meshes in two ways: through a box tree over the triangle lists, and
 * through hit boxes that move with the pose matrices of their frames. The tree's answers are
 * compared with a brute-force search over the same triangles, the hit boxes' with distances worked
 * out by hand. Both tests end by storing the mesh and reading it back, to show that the picking
 * data travels with it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStream.h"
#include "render/Module/RenderModule.h"
#include "render/Resources/REMeshResource.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/OBBTreeBuilder.h"

namespace {

class MeshPicking : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_GE(InitRenderEngineModule(), 0); }
  void TearDown() override { ShutdownRenderEngineModule(); }
};

TEMatrix4x4 Translation(float x, float y, float z) {
  TEMatrix4x4 m = {};
  for (int i = 0; i < 4; ++i) m.m[i][i] = 1;
  // The move sits in the fourth row, so points are taken as row vectors multiplied from the left.
  m.m[3][0] = x;
  m.m[3][1] = y;
  m.m[3][2] = z;
  return m;
}

}  // namespace

TEST_F(MeshPicking, BoxTreeOverTheMeshListsAndItsArchive) {
  const testsupport::TriangleSoup soup = testsupport::RandomSoup(300, 9, 30, 3);
  const testsupport::BuiltTree built = testsupport::BuildTree(soup);
  // Vertices of a normal then a position: the position sits 12 bytes in.
  TREVertexFormat format;
  format.AddElement(kElementNormal);
  format.AddElement(kElementPosition);
  ASSERT_EQ(format.GetVertexSize(), 24);
  std::vector<uint8_t> vertexBytes(soup.positions.size() * 24, 0);
  for (size_t i = 0; i < soup.positions.size(); ++i) std::memcpy(&vertexBytes[i * 24 + 12], &soup.positions[i], 12);
  std::vector<uint16_t> indices = soup.indices;

  TREMeshResource mesh;
  mesh.vertices.SetExternalData(vertexBytes.data(), static_cast<int32_t>(soup.positions.size()), format);
  // The lists use these vectors in place. Both are declared before the mesh and so outlive it.
  mesh.triangles.SetExternalData(indices.data(), static_cast<int32_t>(indices.size()), TREIndexList::kFormat16);
  const int32_t withoutTree = mesh.GetMemoryUsage();
  ASSERT_TRUE(mesh.boxTree.SetNodes(built.nodes.data(), static_cast<int32_t>(built.nodes.size()),
                                    built.triangles.data(), static_cast<int32_t>(built.triangles.size())));
  // Each node adds 64 bytes to the reported usage; the tree's triangle list adds nothing to it.
  EXPECT_EQ(mesh.GetMemoryUsage(), withoutTree + 64 * static_cast<int32_t>(built.nodes.size()));

  std::mt19937 random(4);
  std::uniform_real_distribution<float> u(-20, 20);
  int hits = 0;
  for (int i = 0; i < 100; ++i) {
    const TEVector3 origin = {u(random), u(random), u(random)};
    TEVector3 direction = {u(random), u(random), u(random)};
    SetVector3Length(&direction, 1);
    float got, expected;
    int32_t gotTriangle = -1, expectedTriangle = -1;
    const bool hit = testsupport::BruteForceRay(soup, origin, direction, &expected, &expectedTriangle);
    ASSERT_EQ(mesh.IntersectRayBoxTree(origin, direction, &got, &gotTriangle), hit);
    EXPECT_EQ(got, expected);
    EXPECT_EQ(gotTriangle, expectedTriangle);
    hits += hit;
  }
  // Without this the loop could pass on rays that nearly all miss, having compared hardly any real
  // hits.
  EXPECT_GT(hits, 5);

  // The tree travels in the data block under its own property.
  TREMeshResource read;
  ASSERT_TRUE(testsupport::RoundTripData(mesh, read));
  EXPECT_EQ(read.boxTree.GetNodeCount(), mesh.boxTree.GetNodeCount());
}

TEST_F(MeshPicking, HitBoxesFollowTheirFramesPoseMatrices) {
  TREMeshResource mesh;
  const TREOrientedBox cube = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {1, 1, 1}, {0, 0, 0}};
  mesh.frameSet.hitBoxes.SetItems(&cube, 1);
  // One variable serves for all four entries, since push_back copies it. Fields not set again keep
  // their value from the entry before.
  TREMeshFrame frame{};
  frame.parent = -1;
  frame.matrixIndex = 1;
  frame.hitBoxIndex = 0;
  mesh.frameSet.frames.push_back(frame);
  frame.matrixIndex = -1;  // no matrix: skipped
  mesh.frameSet.frames.push_back(frame);
  frame.matrixIndex = 0;
  frame.hitBoxIndex = 3;  // no such box: skipped
  mesh.frameSet.frames.push_back(frame);
  frame.hitBoxIndex = 0;  // the same box, unlifted
  mesh.frameSet.frames.push_back(frame);

  // Frame matrix 1 lifts the box by 5; scale 2 and the root's move by 10 on
  // x place it at (10, 10, 0), 2 in half size.
  const TEMatrix4x4 pose[2] = {Translation(0, 0, 0), Translation(0, 5, 0)};
  const TEMatrix4x4 root = Translation(10, 0, 0);
  float distance = 0;
  // The direction comes first here and the origin second, the reverse of IntersectRayBoxTree. The
  // ray also meets the unlifted box of the last frame, so the nearer hit has to win: from y = 20
  // down to the lifted box's top at 10 + 2 is 8.
  ASSERT_TRUE(mesh.IntersectRayHitBoxes({0, -1, 0}, {10, 20, 0}, root, 2, pose, 2, &distance));
  EXPECT_FLOAT_EQ(distance, 8);
  // The box spans 8 to 12 on x, so a ray at 13 passes beside it.
  EXPECT_FALSE(mesh.IntersectRayHitBoxes({0, -1, 0}, {13, 20, 0}, root, 2, pose, 2, &distance));
  // A pose of one matrix: frames of higher indices are skipped.
  ASSERT_TRUE(mesh.IntersectRayHitBoxes({0, -1, 0}, {10, 20, 0}, root, 2, pose, 1, &distance));
  // Only the last frame's box is left, centred at height 0 with its top at 2: 20 - 2 = 18.
  EXPECT_FLOAT_EQ(distance, 18);
  EXPECT_FALSE(mesh.IntersectRayHitBoxes({0, -1, 0}, {10, 20, 0}, root, 2, pose, 0, &distance));

  // Hit boxes and the hit volume travel with the mesh.
  mesh.hitVolume.SetItems(&cube, 1);
  TEMemoryStream stream;
  ASSERT_EQ(WriteObjectToStream(&mesh, &stream), S_OK);
  stream.Seek(0, 0);
  TREMeshResource read;
  ASSERT_EQ(ReadObjectFromStream(&read, &stream), S_OK);
  // The hit volume is there after the object stream alone; the frame set's boxes are checked once
  // the data block has been carried over too.
  EXPECT_EQ(read.hitVolume.GetCount(), 1);
  ASSERT_TRUE(testsupport::RoundTripData(mesh, read));
  EXPECT_EQ(read.frameSet.hitBoxes.GetCount(), 1);
}
