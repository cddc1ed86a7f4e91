#include <gtest/gtest.h>

#include <cstring>

#include <vector>

#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"
#include "render/Module/RenderModule.h"
#include "render/Resources/REConsoleData.h"
#include "render/Resources/REMeshResource.h"
#include "testsupport/ArchiveIO.h"

namespace {

class MeshResources : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_GE(StartupRenderModule(), 0); }
  void TearDown() override { ShutdownRenderModule(); }

  static TREMeshFrame Frame(const char* name, int32_t matrix) {
    TREMeshFrame frame{};
    std::strncpy(frame.name, name, sizeof frame.name - 1);
    frame.matrixIndex = matrix;
    frame.parent = -1;
    return frame;
  }
};

TEST_F(MeshResources, DrawFiguresFollowTheLists) {
  TREMeshResource mesh;
  std::vector<uint16_t> triangleIndices(7), stripIndices(4);
  mesh.triangles.SetExternalData(triangleIndices.data(), 7, 1);
  mesh.box[9] = 3;
  mesh.box[10] = 4;
  mesh.box[12] = 1;
  TERef drawn;
  ASSERT_EQ(mesh.BuildMesh(drawn), S_OK);
  auto* draw = static_cast<TREMesh*>(drawn.Get());
  EXPECT_EQ(draw->primitiveCount, 7 / 3);
  EXPECT_EQ(draw->strip, 0);
  EXPECT_FLOAT_EQ(draw->radius, 5.0f);
  EXPECT_EQ(draw->centre[0], 1.0f);
  EXPECT_EQ(draw->cullMode, 2);
  EXPECT_EQ(draw->owner, &mesh);
  // Built once; after the device objects go a new one is built.
  TERef again;
  mesh.BuildMesh(again);
  EXPECT_EQ(again.Get(), drawn.Get());
  mesh.ReleaseDeviceObjects();
  EXPECT_EQ(draw->owner, nullptr);

  mesh.strips.SetExternalData(stripIndices.data(), 4, 1);
  mesh.cullFaces = 0;
  TERef strips;
  mesh.BuildMesh(strips);
  EXPECT_NE(strips.Get(), drawn.Get());
  EXPECT_EQ(static_cast<TREMesh*>(strips.Get())->primitiveCount, 2);
  EXPECT_EQ(static_cast<TREMesh*>(strips.Get())->strip, 1);
  EXPECT_EQ(static_cast<TREMesh*>(strips.Get())->cullMode, 0);
  EXPECT_STREQ(mesh.GetTypeTag(), "MESH");
}

TEST_F(MeshResources, FramesAreFoundCaseSensitivelyLastFirst) {
  TREMeshResource mesh;
  mesh.frameSet.frames = {Frame("Bone", 0), Frame("Hand", 1), Frame("Bone", 2)};
  EXPECT_EQ(mesh.frameSet.FindFrame("Bone"), 2);
  EXPECT_EQ(mesh.frameSet.FindFrame("BONE"), -1);
  EXPECT_EQ(mesh.frameSet.FindFrame("Hand"), 1);
  EXPECT_EQ(mesh.frameSet.FindFrame(nullptr), -1);

  // Frames, boxes and flags round-trip through the data block.
  mesh.box[5] = 9.5f;
  mesh.stripify = 0;
  TREMeshResource read;
  ASSERT_TRUE(testsupport::RoundTripData(mesh, read));
  ASSERT_EQ(read.frameSet.frames.size(), 3u);
  EXPECT_EQ(read.frameSet.frames[2].matrixIndex, 2);
  EXPECT_EQ(read.frameSet.FindFrame("Hand"), 1);
  EXPECT_EQ(read.box[5], 9.5f);
  EXPECT_EQ(read.stripify, 0);
  EXPECT_EQ(read.cullFaces, 1);
}

TEST_F(MeshResources, ConsoleBlocksAreAdoptedOnlyWhenTheyHoldTheirCounts) {
  TREMeshResource mesh;
  TERef data;
  data.Adopt(new TREMeshX360Data);
  auto* x360 = static_cast<TREMeshX360Data*>(data.Get());
  x360->format.SetKind(TREVertexFormat::kKindPositionNormalTexture);
  const int32_t stride = x360->format.GetVertexSize();
  ASSERT_GT(stride, 0);
  x360->vertexCount = 3;
  x360->second.assign(static_cast<size_t>(stride * 3), 1);
  mesh.dataObject = x360;
  EXPECT_TRUE(mesh.AdoptConsoleMeshData());
  EXPECT_EQ(mesh.vertices.GetCount(), 3);
  EXPECT_FALSE(mesh.vertices.OwnsData());

  // One vertex more than the block holds: refused, the list keeps its own.
  TREMeshResource other;
  x360->vertexCount = 4;
  other.dataObject = x360;
  TERef indices;
  indices.Adopt(new TREX360IndexData);
  auto* index = static_cast<TREX360IndexData*>(indices.Get());
  index->indexCount = 7;
  index->second.assign(12, 0);  // six 16-bit indices
  other.consoleIndexData = index;
  EXPECT_FALSE(other.AdoptConsoleMeshData());
  EXPECT_EQ(other.vertices.GetCount(), 0);
  EXPECT_EQ(other.triangles.GetCount(), 0);
  index->indexCount = 6;
  x360->vertexCount = 3;
  EXPECT_TRUE(other.AdoptConsoleMeshData());
  EXPECT_EQ(other.triangles.GetCount(), 6);
  // The console data size counts both second blocks rounded to 4.
  EXPECT_EQ(other.GetDataSize(), static_cast<int32_t>(x360->first.size() + x360->second.size()));
}

}  // namespace
