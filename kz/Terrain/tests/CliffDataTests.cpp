#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "kz/Terrain/KZCliffData.h"
#include "kz/Terrain/KZTerrainPatch.h"
#include "kz/Terrain/KZTerrainSet.h"
#include "render/Device/REDevice.h"
#include "render/Device/tests/RecordingDevice.h"
#include "testsupport/ArchiveIO.h"

namespace {

// A cliff patch of three vertices with one triangle in list 1 and two in
// list 2 (the indices live in `indices`); `last` is the last index of list 2.
void FillCliff(TKZCliffPatchDataResource* cliff, const TREVertexFormat& format, uint16_t last,
               std::vector<uint16_t>* indices) {
  cliff->vertexList.SetFormat(format);
  std::memset(cliff->vertexList.AddVertices(3), 7, 3 * 16);
  *indices = {0, 1, 2, 0, 1, 2, 2, 1, last};
  cliff->indexLists[1].SetExternalData(indices->data(), 3, TREIndexList::kFormat16);
  cliff->indexLists[2].SetExternalData(indices->data() + 3, 6, TREIndexList::kFormat16);
}

}  // namespace

// 1024 cliff patches from construction, on the 16-byte format; a second
// device is refused; detaching takes the buffers from the bound terrain
// patch; lists bind to slots 0, 2, 1, 3.
TEST(CliffData, PatchesDevicesAndBinding) {
  RegisterTerrainModule();
  RegisterObjectClass<TREVertexList>();
  RegisterObjectClass<TREIndexList>();
  TKZCliffDataResource cliffs;
  ASSERT_EQ(1024, cliffs.patches.GetCount());
  EXPECT_EQ(16, cliffs.format.GetVertexSize());
  EXPECT_EQ(&cliffs.format, cliffs.GetPatch(1023)->format);
  EXPECT_EQ(nullptr, cliffs.GetPatch(1024));

  TKZCliffPatchDataResource* cliff = cliffs.GetPatch(5);
  std::vector<uint16_t> indices, bad;
  FillCliff(cliff, cliffs.format, 2, &indices);
  EXPECT_TRUE(cliff->HasValidIndices());
  TKZTerrainPatch patch;
  patch.SetCliffBuffers(cliff);
  cliff->boundPatch = &patch;
  EXPECT_EQ(0, patch.cliffTriangleCounts[0]);
  EXPECT_EQ(1, patch.cliffTriangleCounts[2]) << "list 1 goes to slot 2";
  EXPECT_EQ(2, patch.cliffTriangleCounts[1]) << "list 2 goes to slot 1";
  EXPECT_EQ(0, patch.cliffTriangleCounts[3]);

  TRecordingDevice device, other;
  EXPECT_EQ(0, cliffs.AttachDevice(&device));
  EXPECT_EQ(1, cliff->deviceObjectsCreated);
  // Buffers of the lists with indices and of the vertices only.
  EXPECT_NE(nullptr, cliff->vertexBuffer.Get());
  EXPECT_EQ(nullptr, cliff->indexBuffers[0].Get());
  EXPECT_NE(nullptr, cliff->indexBuffers[1].Get());
  EXPECT_NE(nullptr, cliff->indexBuffers[2].Get());
  EXPECT_EQ(nullptr, cliff->indexBuffers[3].Get());
  EXPECT_EQ(nullptr, cliffs.GetPatch(4)->vertexBuffer.Get()) << "an empty patch";
  EXPECT_EQ(-1, cliffs.AttachDevice(&other));
  EXPECT_EQ(&device, cliff->GetDevice());
  EXPECT_EQ(0, cliffs.DetachDevice());
  EXPECT_EQ(nullptr, patch.cliffPatch);
  EXPECT_EQ(0, patch.cliffTriangleCounts[1]);
  EXPECT_EQ(nullptr, cliff->boundPatch);
  EXPECT_EQ(nullptr, cliff->vertexBuffer.Get());
  EXPECT_EQ(nullptr, cliff->indexBuffers[2].Get());
  EXPECT_EQ(-1, cliffs.DetachDevice());

  // An index past the three vertices: the patch is refused.
  FillCliff(cliffs.GetPatch(6), cliffs.format, 3, &bad);
  EXPECT_FALSE(cliffs.GetPatch(6)->HasValidIndices());
}

// A pack unloads on the simulation thread: detached there, the buffers are
// handed to the device's render thread, which lets them go at its next pass.
TEST(CliffData, DetachedOffTheRenderThreadTheBuffersGoOnIt) {
  RegisterTerrainModule();
  RegisterObjectClass<TREVertexList>();
  RegisterObjectClass<TREIndexList>();
  TKZCliffDataResource cliffs;
  std::vector<uint16_t> indices;
  TKZCliffPatchDataResource* cliff = cliffs.GetPatch(5);
  FillCliff(cliff, cliffs.format, 2, &indices);
  TRecordingDevice device;
  ASSERT_EQ(0, cliffs.AttachDevice(&device));
  TERef vertices(cliff->vertexBuffer.Get()), triangles(cliff->indexBuffers[1].Get());
  ASSERT_EQ(2, vertices.Get()->GetRefCount());
  std::thread simulation([&] { EXPECT_EQ(0, cliffs.DetachDevice()); });
  simulation.join();
  EXPECT_EQ(nullptr, cliff->vertexBuffer.Get());
  EXPECT_EQ(2, vertices.Get()->GetRefCount()) << "held by the device until its render thread's pass";
  EXPECT_EQ(2, triangles.Get()->GetRefCount());
  device.ReleaseHandedOverObjects();
  EXPECT_EQ(1, vertices.Get()->GetRefCount());
  EXPECT_EQ(1, triangles.Get()->GetRefCount());
}

// Fields 101-105 of a cliff patch, and a cliff data resource's list, write
// and read back the same; released, the patch keeps no vertices.
TEST(CliffData, StoredFormRoundTrips) {
  RegisterTerrainModule();
  RegisterObjectClass<TREVertexList>();
  RegisterObjectClass<TREIndexList>();
  RegisterObjectClass<TREVertexFormat>();
  TKZCliffPatchDataResource cliff;
  TREVertexFormat format;
  format.AddElement(0x2010000);
  format.AddElement(0xf1b0000);
  std::vector<uint16_t> indices;
  FillCliff(&cliff, format, 1, &indices);
  const std::vector<uint8_t> bytes = testsupport::WriteArchive(cliff);
  TKZCliffPatchDataResource back;
  ASSERT_TRUE(testsupport::ReadArchive(back, bytes));
  EXPECT_EQ(3, back.vertexList.GetCount());
  EXPECT_EQ(6, back.indexLists[2].GetCount());
  EXPECT_EQ(0, back.indexLists[3].GetCount());
  EXPECT_EQ(bytes, testsupport::WriteArchive(back));
  // Releasing the links frees the vertices.
  back.ReleaseLinks();
  EXPECT_EQ(0, back.vertexList.GetCount());
}
