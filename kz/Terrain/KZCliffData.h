// The cliff geometry a map carries as the resource "CliffData": one cliff
// patch per terrain patch of a 512 x 512-cell terrain (1024), each a vertex
// list (position, four texture bytes: 16 bytes a vertex) and four index
// lists, list i of cliff kind i / 2 projected along axis i % 2 (x, z).
#pragma once
#include <cstdint>

#include "base/Object/EObjectList.h"
#include "render/Device/REDeclaration.h"
#include "render/Device/REVertexFormat.h"
#include "render/Resources/REResource.h"

class TKZTerrainPatch;

class TKZCliffPatchDataResource : public TREResource {
  TE_CLASS_INFO(TKZCliffPatchDataResource, TREResource, 0x400a029)

 public:
  TKZCliffPatchDataResource() = default;
  ~TKZCliffPatchDataResource() override;

  // The resource's fields, 101 the vertex list, 102-105 the index lists.
  void SerializeFields(TEStorageStream* stream) override;
  // Frees the lists' data (counts 0); E_FAIL when the links were not
  // resolved.
  HRESULT ReleaseLinks() override;
  // 0 at once when the device objects exist, -1 for a second device; else
  // records the device, makes an index buffer of each list with indices and
  // a vertex buffer of the vertex list when it has vertices, and marks the
  // objects created. A failing buffer leaves none made and is returned.
  HRESULT AttachDevice(TREDevice* device) override;
  // Unbinds the bound terrain patch, releases the buffers, then forgets
  // the device.
  HRESULT DetachDevice() override;

  // Whether every index of the four lists names a vertex of the vertex list
  // (16-bit lists only); a patch that fails is never bound.
  bool HasValidIndices() const;
  // Triangles of list i (count / 3); 0 outside 0..3.
  int32_t GetTriangleCount(int32_t i) const {
    return i >= 0 && i < 4 ? indexLists[i].GetCount() / 3 : 0;
  }

  void ReleaseBuffers();

  uint8_t deviceObjectsCreated = 0;
  const TREVertexFormat* format = nullptr;  // the owner's; not counted
  TREVertexList vertexList;
  TREIndexList indexLists[4];
  TERef vertexBuffer;
  TERef indexBuffers[4];
  TKZTerrainPatch* boundPatch = nullptr;  // not counted
};

class TKZCliffDataResource : public TREResource {
  TE_CLASS_INFO(TKZCliffDataResource, TREResource, 0x400a028)

 public:
  static constexpr int32_t kPatchCount = 1024;

  // 1024 empty cliff patches on the 16-byte format.
  TKZCliffDataResource();
  ~TKZCliffDataResource() override = default;

  // The resource's fields, then 100 the patch list; every patch then takes
  // this resource's format.
  void SerializeFields(TEStorageStream* stream) override;
  // -1 when a device is attached already; else as a resource, then every
  // patch in list order.
  HRESULT AttachDevice(TREDevice* device) override;
  // Every patch first, then as a resource.
  HRESULT DetachDevice() override;

  // Cliff patch k; null past the list or for an item of another class.
  TKZCliffPatchDataResource* GetPatch(int32_t k) const;

  TREVertexFormat format;
  TEObjectList patches;

 private:
  void ShareFormat();
};

void RegisterCliffDataClasses();
