/*
 * Puts mesh resources through their life with a manager and a recording device, from building draw
 * objects and buffers to mapping shadow bones and adopting console data. Device tests register a
 * mesh, fill its lists, attach the device and ask for the draw object; without a device nothing is
 * built. Draw objects and buffers point back at their mesh, so some tests hold one past a release,
 * a detach or the mesh's end and check that this pointer was cut. Frame and console tests mostly
 * work on local objects and need no device.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "base/Math/EMatrix.h"
#include "base/Object/EProperty.h"
#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"
#include "render/Device/tests/RecordingDevice.h"
#include "render/Module/RenderModule.h"
#include "render/Resources/REConsoleData.h"
#include "render/Resources/REMeshResource.h"
#include "render/Resources/REResourceManager.h"
#include "render/Resources/RETextureResource.h"
#include "render/Surface/RECustomSurface.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/DebugCapture.h"

namespace {

// Keeps the module running around each test and owns the device and the manager. As members they
// live on until the fixture itself is destroyed, which is after TearDown.
class MeshResources : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_GE(InitRenderEngineModule(), 0); }
  void TearDown() override { ShutdownRenderEngineModule(); }

  // A mesh registered with the manager, which holds it, and in use (as the
  // models that draw it keep it): its draw object stays cached.
  TREMeshResource& Register(const char* name) {
    auto* mesh = new TREMeshResource;
    EXPECT_EQ(manager_.RegisterResource(mesh, name, -1), S_OK);
    mesh->Release();
    mesh->AddUse();
    // The reference is good only while the mesh stays registered, because the manager now holds
    // the one count on it. A use is counted apart and does not keep the mesh alive.
    return *mesh;
  }
  // `count` owned vertices of these elements.
  static void Vertices(TREMeshResource& mesh, std::initializer_list<uint32_t> codes, int32_t count) {
    TREVertexFormat format;
    for (uint32_t code : codes) format.AddElement(code);
    format.ComputeStride();
    // The format goes in before the vertices are added, since it decides how many bytes each of
    // them takes.
    mesh.vertices.SetFormat(format);
    mesh.vertices.AddVertices(count);
  }

  static TREMeshFrame Frame(const char* name, int32_t matrix) {
    TREMeshFrame frame{};
    // The frame starts zeroed and the copy stops one short of the array, so the name is terminated
    // even when it had to be cut.
    std::strncpy(frame.name, name, sizeof frame.name - 1);
    frame.matrixIndex = matrix;
    frame.parent = -1;
    return frame;
  }

  // Records the format each vertex buffer is asked for and counts them.
  class MeshDevice : public TRecordingDevice {
   public:
    HRESULT CreateInstancedVertexBuffer(TERef& out, const TREVertexList& list, const TREVertexFormat& format,
                                        int32_t instances, int32_t usage, uint8_t noFill) override {
      ++vertexBufferRequests;
      // A copy is kept, so a test can look at the format after the call has returned. Both notes
      // are made before the call is passed on, so a refused request is counted as well.
      requested.CopyFrom(format);
      return TRecordingDevice::CreateInstancedVertexBuffer(out, list, format, instances, usage, noFill);
    }
    int32_t vertexBufferRequests = 0;
    TREVertexFormat requested;
  };

  MeshDevice device_;
  TREResourceManager manager_;  // goes first: it detaches from the device
};

TEST_F(MeshResources, DrawFiguresFollowTheLists) {
  TREMeshResource& mesh = Register("Figures");
  std::vector<uint16_t> triangleIndices(7), stripIndices(4);
  mesh.triangles.SetExternalData(triangleIndices.data(), 7, 1);
  // The radius is the length of the vector starting at box[9], sqrt(3 * 3 + 4 * 4) = 5, and
  // box[12] is the x of the centre.
  mesh.box[9] = 3;
  mesh.box[10] = 4;
  mesh.box[12] = 1;
  TERef drawn;
  // No device attached to the manager: nothing is built.
  EXPECT_EQ(mesh.GetMesh(drawn), -1);
  EXPECT_EQ(mesh.BuildMesh(drawn), -1);
  EXPECT_EQ(drawn.Get(), nullptr);
  ASSERT_EQ(manager_.AttachDevice(&device_), S_OK);
  ASSERT_EQ(mesh.GetMesh(drawn), S_OK);
  auto* draw = static_cast<TREMesh*>(drawn.Get());
  // Whole triangles only: 7 indices give 2, and the seventh is left over.
  EXPECT_EQ(draw->primitiveCount, 7 / 3);
  EXPECT_EQ(draw->strip, 0);
  EXPECT_FLOAT_EQ(draw->radius, 5.0f);
  EXPECT_EQ(draw->centre[0], 1.0f);
  EXPECT_EQ(draw->cullMode, 2);
  EXPECT_EQ(draw->owner, &mesh);
  // Built once; after the device objects go a new one is built.
  TERef again;
  mesh.GetMesh(again);
  EXPECT_EQ(again.Get(), drawn.Get());
  // The test's own references keep the old draw object alive through this, so its cleared owner
  // can still be read.
  mesh.ReleaseDeviceObjects();
  EXPECT_EQ(draw->owner, nullptr);

  // The triangle list is still set. With strips present as well, the draw object is built from the
  // strips.
  mesh.strips.SetExternalData(stripIndices.data(), 4, 1);
  mesh.cullFaces = 0;
  TERef strips;
  mesh.BuildMesh(strips);
  // The old object is still held, so its address cannot have been reused and a different pointer
  // does mean a new object.
  EXPECT_NE(strips.Get(), drawn.Get());
  // In a strip each index after the first two adds a triangle: 4 - 2 = 2.
  EXPECT_EQ(static_cast<TREMesh*>(strips.Get())->primitiveCount, 2);
  EXPECT_EQ(static_cast<TREMesh*>(strips.Get())->strip, 1);
  EXPECT_EQ(static_cast<TREMesh*>(strips.Get())->cullMode, 0);
  EXPECT_STREQ(mesh.GetTypeTag(), "MESH");
}

TEST_F(MeshResources, DeviceBuffersAndDeclarationAreMadeOnceAndForgottenWhenTheyGo) {
  TREMeshResource& mesh = Register("Buffers");
  Vertices(mesh, {kElementPosition, kElementNormal}, 5);
  std::vector<uint16_t> indices = {0, 1, 2, 2, 3, 4};
  mesh.triangles.SetExternalData(indices.data(), 6, 1);
  ASSERT_EQ(manager_.AttachDevice(&device_), S_OK);
  TERef drawn;
  ASSERT_EQ(mesh.GetMesh(drawn), S_OK);
  auto* draw = static_cast<TREMesh*>(drawn.Get());
  auto* vertices = draw->vertexBuffer.As<TMemoryVertexBuffer>();
  ASSERT_NE(vertices, nullptr);
  ASSERT_NE(draw->indexBuffer.Get(), nullptr);
  ASSERT_NE(draw->declaration.Get(), nullptr);
  // Owned vertices reach the device with a vertex colour; the declaration
  // is of the same format.
  EXPECT_EQ(vertices->vertexCount, 5);
  EXPECT_GE(vertices->format.IndexOf(kElementColor), 0);
  EXPECT_EQ(mesh.vertices.GetFormat().IndexOf(kElementColor), -1);
  // Position, normal and the added colour.
  EXPECT_EQ(draw->declaration.As<TREVertexDeclaration>()->description.GetCount(), 3);
  EXPECT_EQ(static_cast<TMemoryIndexBuffer*>(draw->indexBuffer.Get())->count, 6);
  EXPECT_EQ(vertices->listener, &mesh);
  EXPECT_EQ(mesh.GetUseCount(), 1);  // the build gave back its own use

  // The cached buffers are handed out again without the device.
  EXPECT_EQ(device_.vertexBufferRequests, 1);
  TERef buffer;
  EXPECT_EQ(mesh.GetVertexBuffer(buffer, vertices->format), S_OK);
  EXPECT_EQ(buffer.Get(), vertices);
  EXPECT_EQ(device_.vertexBufferRequests, 1);
  // Given back here so that this reference does not keep the old buffer alive through the release
  // below.
  buffer.ReleaseRef();

  // Once the draw object and its buffers go, the mesh forgets them and
  // makes new ones.
  drawn.ReleaseRef();
  mesh.ReleaseDeviceObjects();
  ASSERT_EQ(mesh.GetMesh(drawn), S_OK);
  EXPECT_EQ(device_.vertexBufferRequests, 2);
  EXPECT_EQ(static_cast<TREMesh*>(drawn.Get())->vertexBuffer.As<TREVertexBuffer>()->listener, &mesh);

  // A refused buffer leaves its member empty; the draw object is complete.
  drawn.ReleaseRef();
  mesh.ReleaseDeviceObjects();
  // Set only after the old objects are gone, because a cached draw object would be handed out
  // without the device being asked at all.
  device_.failOn = "CreateIndexBuffer";
  ASSERT_EQ(mesh.GetMesh(drawn), S_OK);
  draw = static_cast<TREMesh*>(drawn.Get());
  EXPECT_EQ(draw->indexBuffer.Get(), nullptr);
  EXPECT_NE(draw->vertexBuffer.Get(), nullptr);
  // The count comes from the mesh's index list, 6 / 3 = 2, and so does not depend on the refused
  // buffer.
  EXPECT_EQ(draw->primitiveCount, 2);
  device_.failOn = nullptr;

  // Detaching cuts the buffers loose: a draw object held on past the mesh
  // does not reach it when it goes.
  TREVertexBuffer* held = draw->vertexBuffer.As<TREVertexBuffer>();
  EXPECT_EQ(manager_.DetachDevice(), S_OK);
  EXPECT_EQ(held->listener, nullptr);
  TERef kept;
  ASSERT_EQ(manager_.AttachDevice(&device_), S_OK);
  mesh.AddUse();
  ASSERT_EQ(mesh.GetMesh(kept), S_OK);
  manager_.UnregisterResource(&mesh);
  // The releases are themselves the check. A buffer that still had the mesh as its listener would
  // call into a destroyed object here.
  kept.ReleaseRef();
  drawn.ReleaseRef();
}

TEST_F(MeshResources, ADrawObjectHeldPastItsMeshDoesNotReachIt) {
  TERef kept;
  {
    // The block ends the scope of this reference together with the mesh it names, so the lines
    // after it cannot use it.
    TREMeshResource& mesh = Register("Gone");
    Vertices(mesh, {kElementPosition}, 3);
    ASSERT_EQ(manager_.AttachDevice(&device_), S_OK);
    ASSERT_EQ(mesh.GetMesh(kept), S_OK);
    ASSERT_NE(static_cast<TREMesh*>(kept.Get())->vertexBuffer.Get(), nullptr);
    manager_.UnregisterResource(&mesh);  // the last reference: the mesh goes
  }
  EXPECT_EQ(static_cast<TREMesh*>(kept.Get())->owner, nullptr);
  kept.ReleaseRef();  // its buffers go now and tell nobody
}

TEST_F(MeshResources, ASingleBlendWeightIsRepairedForTheDeviceOnly) {
  testsupport::DebugCapture capture;
  TREMeshResource& one = Register("OneWeight");
  Vertices(one, {kElementPosition, 0x040B0000}, 3);
  TREMeshResource& two = Register("TwoWeights");
  // This format already carries a colour. Without one the device would be asked for an extra
  // element and the comparison for equality below would fail.
  Vertices(two, {kElementPosition, 0x040B0000, 0x040B0001, kElementColor}, 3);
  ASSERT_EQ(manager_.AttachDevice(&device_), S_OK);

  TERef drawn;
  ASSERT_EQ(one.GetMesh(drawn), S_OK);
  // This refers to the device's own record, which the next buffer request overwrites, so the
  // checks on the first mesh have to come before the second mesh is drawn.
  const TREVertexFormat& asked = device_.requested;
  // Under the mask 0x040B0000 and 0x040B0001 both come down to 0x000B0000, so the stored weight
  // and the added one are counted together.
  EXPECT_EQ(asked.CountMatching(0x040B0000, 0x00FF0000), 2);
  EXPECT_GE(asked.IndexOf(0x040B0001), 0);
  EXPECT_GE(asked.IndexOf(0x070A0100), 0);
  EXPECT_GE(asked.IndexOf(kElementColor), 0);
  EXPECT_EQ(static_cast<TREMesh*>(drawn.Get())->weightCount, 2);
  EXPECT_EQ(one.vertices.GetFormat().GetCount(), 2);  // the stored list is unchanged
  EXPECT_TRUE(capture.Contains(4, "Invalid number of weights (OneWeight)"));

  TERef other;
  ASSERT_EQ(two.GetMesh(other), S_OK);
  EXPECT_TRUE(device_.requested.Equals(two.vertices.GetFormat()));
  EXPECT_FALSE(capture.Contains(4, "TwoWeights"));
}

TEST_F(MeshResources, ShadowBonesMapToTheSameNamedFramesOfTheMainMesh) {
  testsupport::DebugCapture capture;
  TREMeshResource& main = Register("Main");
  main.SetSecondName("Knight");
  main.frameSet.frames = {Frame("Root", 0), Frame("Arm", 3), Frame("Leg", 5)};
  TREMeshResource& shadow = Register("Shadow");
  shadow.frameSet.frames = {Frame("Leg", 0), Frame("Arm", 1)};
  shadow.frameSet.ResizeMatrixList();
  EXPECT_EQ(shadow.frameSet.boneOffsets.GetCount(), 2);
  Vertices(main, {kElementPosition}, 3);
  Vertices(shadow, {kElementPosition}, 3);
  ASSERT_EQ(manager_.Activate(), S_OK);

  main.shadowMesh.SetTarget(&shadow);  // the link tells the mesh
  ASSERT_EQ(main.shadowBoneMapValid, 1);
  ASSERT_EQ(main.shadowBoneMap.GetCount(), 2);
  // The map leads from a shadow matrix index to the matrix index of the main frame with the same
  // name. Leg is 0 in the shadow and 5 here, Arm is 1 there and 3 here.
  EXPECT_EQ(main.shadowBoneMap.GetAt(0), 5);
  EXPECT_EQ(main.shadowBoneMap.GetAt(1), 3);
  ASSERT_EQ(manager_.AttachDevice(&device_), S_OK);
  TERef drawn, shadowDrawn;
  ASSERT_EQ(main.GetMesh(drawn), S_OK);
  ASSERT_EQ(shadow.GetMesh(shadowDrawn), S_OK);
  // The main mesh refers to the shadow's own cached draw object, not to a second one built for it.
  EXPECT_EQ(static_cast<TREMesh*>(drawn.Get())->shadow.Get(), shadowDrawn.Get());

  // A shadow bone missing here empties the map, logged once.
  shadow.frameSet.frames.push_back(Frame("Tail", 1));
  // The frames are a plain vector and adding to it tells nobody, so the map has to be rebuilt by
  // hand.
  main.RebuildShadowBoneMap();
  EXPECT_EQ(main.shadowBoneMapValid, 0);
  EXPECT_EQ(main.shadowBoneMap.GetCount(), 0);
  // The message gives the mesh's second name, not the name it is registered under.
  EXPECT_TRUE(capture.Contains(4, "Invalid ShadowMesh in: Knight - BoneName: Tail missing in main mesh"));
  main.shadowMesh.SetTarget(nullptr);
  EXPECT_EQ(main.shadowBoneMapValid, 0);
  manager_.Deactivate();
}

TEST_F(MeshResources, FrameWorldMatricesWalkUpToTheRoot) {
  TREMeshFrameSet set;
  set.frames = {Frame("Root", 0), Frame("Child", 1), Frame("Grandchild", 2)};
  for (TREMeshFrame& frame : set.frames) {
    // Frame leaves the local matrix all zero, which would turn each product on the way up into
    // zero.
    TEMatrix4x4 identity = IdentityMatrix();
    std::memcpy(frame.local, identity.m, sizeof frame.local);
  }
  // Element 12 of the flat array is row 3, column 0, the same place that is read from the world
  // matrix below.
  set.frames[0].local[12] = 1;  // translations along x: 1, 2, 4
  set.frames[1].local[12] = 2;
  set.frames[2].local[12] = 4;
  set.frames[1].parent = 0;
  set.frames[2].parent = 1;
  TEMatrix4x4 world;
  // The walk adds 4 + 2 + 1 = 7. As the moves are powers of two, a wrong sum shows which frame was
  // left out or taken twice.
  ASSERT_EQ(set.GetFrameWorldMatrix(2, &world), 0);
  EXPECT_EQ(world.m[3][0], 7.0f);
  ASSERT_EQ(set.GetFrameWorldMatrix(0, &world), 0);
  EXPECT_EQ(world.m[3][0], 1.0f);
  EXPECT_EQ(set.GetFrameWorldMatrix(3, &world), -1);
  EXPECT_EQ(set.GetFrameWorldMatrix(-1, &world), -1);
  // Parents read from data may loop or point outside the frames: the walk
  // still ends.
  set.frames[0].parent = 2;
  ASSERT_EQ(set.GetFrameWorldMatrix(2, &world), 0);
  // With the root's parent set to 2 the walk goes 2, 1, 0 and stops there: the sum is still 7, so
  // no frame was taken a second time.
  EXPECT_EQ(world.m[3][0], 7.0f);
  set.frames[0].parent = 99;
  ASSERT_EQ(set.GetFrameWorldMatrix(2, &world), 0);
  set.ResizeMatrixList();
  EXPECT_EQ(set.boneOffsets.GetCount(), 3);
  // With no frames left the matrix list must shrink to nothing as well.
  set.Clear();
  set.ResizeMatrixList();
  EXPECT_EQ(set.boneOffsets.GetCount(), 0);
}

TEST_F(MeshResources, LinksAcceptTheirClassAndTheMaskGivesTheDrawObjectItsTexture) {
  TREMeshResource& mesh = Register("Masked");
  Vertices(mesh, {kElementPosition}, 3);
  auto* texture = new TRETextureResource;
  auto* surface = new TRECustomSurface;
  surface->SetSize(5, 4, 4);
  texture->surfaces.Add(surface);
  surface->Release();
  ASSERT_EQ(manager_.RegisterResource(texture, "MaskTexture", -1), S_OK);
  texture->Release();
  ASSERT_EQ(manager_.Activate(), S_OK);

  EXPECT_TRUE(mesh.shadowMesh.AcceptsResource(&mesh));
  EXPECT_FALSE(mesh.shadowMesh.AcceptsResource(texture));
  EXPECT_TRUE(mesh.mask.AcceptsResource(texture));
  // Two resources are registered but only the mesh is of the class the link takes; the mesh that
  // owns the link is itself among the candidates.
  EXPECT_EQ(mesh.shadowMesh.CollectCandidates(nullptr), 1);
  mesh.mask.SetTarget(texture);
  ASSERT_EQ(manager_.AttachDevice(&device_), S_OK);
  // Checked before the draw object is compared, so that the comparison cannot pass on two null
  // pointers.
  ASSERT_NE(texture->GetDeviceTexture(), nullptr);
  TERef drawn;
  ASSERT_EQ(mesh.GetMesh(drawn), S_OK);
  EXPECT_EQ(static_cast<TREMesh*>(drawn.Get())->texture.Get(), texture->GetDeviceTexture());

  // The links and flags are the editor's properties.
  uintptr_t word = 0;
  ASSERT_TRUE(GetObjectProperty(&mesh, "Mask", &word));
  // The property yields the address of the link member itself, not of the texture it points to.
  EXPECT_EQ(word, reinterpret_cast<uintptr_t>(&mesh.mask));
  ASSERT_TRUE(SetObjectProperty(&mesh, "Cull Faces", 0));
  EXPECT_EQ(mesh.cullFaces, 0);
  drawn.ReleaseRef();
  manager_.DetachDevice();
  manager_.Deactivate();
}

TEST_F(MeshResources, FramesAreFoundCaseSensitivelyLastFirst) {
  TREMeshResource mesh;
  mesh.frameSet.frames = {Frame("Bone", 0), Frame("Hand", 1), Frame("Bone", 2)};
  // Two frames are named Bone, at 0 and 2. The search runs from the end, so the later one is
  // found.
  EXPECT_EQ(mesh.frameSet.FindFrame("Bone"), 2);
  EXPECT_EQ(mesh.frameSet.FindFrame("BONE"), -1);
  EXPECT_EQ(mesh.frameSet.FindFrame("Hand"), 1);
  EXPECT_EQ(mesh.frameSet.FindFrame(nullptr), -1);

  // Frames, boxes and flags round-trip through the data block.
  mesh.box[5] = 9.5f;
  // Set to 0 while cullFaces keeps its 1, so the copy has to carry both values of a flag and
  // cannot pass by mixing the two up.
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
  // Room for exactly three vertices, so a count of 3 just fits and 4 does not.
  x360->second.assign(static_cast<size_t>(stride * 3), 1);
  mesh.dataObject = x360;
  EXPECT_TRUE(mesh.AdoptConsoleMeshData());
  EXPECT_EQ(mesh.vertices.GetCount(), 3);
  // The list reads the vertices in place from the console block, which therefore has to stay alive
  // as long as the list uses it.
  EXPECT_FALSE(mesh.vertices.OwnsData());

  // One vertex more than the block holds: refused, the list keeps its own.
  TREMeshResource other;
  x360->vertexCount = 4;
  other.dataObject = x360;
  TERef indices;
  indices.Adopt(new TREX360IndexData);
  auto* index = static_cast<TREX360IndexData*>(indices.Get());
  // Seven 16-bit indices need 14 bytes and the block has 12, so this count is refused just as the
  // vertex count is.
  index->indexCount = 7;
  index->second.assign(12, 0);  // six 16-bit indices
  other.consoleIndexData = index;
  EXPECT_FALSE(other.AdoptConsoleMeshData());
  EXPECT_EQ(other.vertices.GetCount(), 0);
  EXPECT_EQ(other.triangles.GetCount(), 0);
  // With both counts put right, 6 * 2 = 12 bytes and three vertices, the same mesh adopts the
  // blocks: the refusal left nothing behind that stands in the way.
  index->indexCount = 6;
  x360->vertexCount = 3;
  EXPECT_TRUE(other.AdoptConsoleMeshData());
  EXPECT_EQ(other.triangles.GetCount(), 6);
  // The console data size counts both second blocks rounded to 4.
  EXPECT_EQ(other.GetDataSize(), static_cast<int32_t>(x360->first.size() + x360->second.size()));
}

}  // namespace
