// Meshes: one vertex list over one vertex format, index lists, a hierarchy
// of named frames (bones), bounding boxes and the console data a mesh can
// draw from. TREMeshResource is the resource kept in libraries; TREMesh is
// the small draw object built from it.
#pragma once
#include <cstdint>
#include <vector>

#include "base/Object/EList.h"
#include "render/Device/REDeclaration.h"
#include "render/Device/REVertexFormat.h"
#include "render/Resources/REResource.h"

class TREMeshX360Data;
class TREPS3MeshResource;
class TREX360IndexData;

// One frame (bone), 160 bytes as stored.
struct TREMeshFrame {
  char name[32];
  float local[16];  // row vectors
  float extra[10];
  int32_t matrixIndex;  // the bone slot; -1 for none
  int32_t hitBoxIndex;
  int32_t parent;       // -1 for a root
  int32_t nextSibling;  // -1 at the end of the chain
  int32_t firstChild;   // -1 for none
  uint8_t flags;        // bit 0: the frame must be animatable
  uint8_t level;
  uint8_t reserved[2];
};
static_assert(sizeof(TREMeshFrame) == 160, "frame records are 160 bytes");

class TREMeshFrameSet : public TEObject {
  TE_CLASS_INFO(TREMeshFrameSet, TEObject, 0x41007F)

 public:
  // 20 first root, 21 frame count, 22 the records, 23 the attach frame, 24
  // the bone offset matrices.
  void SerializeFields(TEStorageStream* stream) override;
  // The last frame named exactly `name` (bytes compared, case matters); -1.
  int32_t FindFrame(const char* name) const;
  // Empties the records and sets both frame indices to -1.
  void Clear();

  // One per bone slot.
  int32_t GetBoneSlotCount() const { return boneOffsets.GetCount(); }

  std::vector<TREMeshFrame> frames;
  int32_t frameIndexA = -1;  // the first root
  int32_t frameIndexB = -1;  // the frame a rigid mesh hangs from
  TEMatrixList4x4 boneOffsets;
};

// The draw object of a mesh.
class TREMesh : public TEObject {
  TE_CLASS_INFO(TREMesh, TEObject, 0x4100A7)

 public:
  TEObject* owner = nullptr;  // the mesh resource, not counted
  int32_t cullMode = 0;       // 2 when faces are culled
  int32_t primitiveCount = 0;
  uint8_t strip = 0;
  int32_t weightCount = 0;
  float centre[3] = {0, 0, 0};
  float radius = 0;
};

class TREMeshResource : public TREResource {
  TE_CLASS_INFO(TREMeshResource, TREResource, 0x410035)

 public:
  TREMeshResource();
  ~TREMeshResource() override;

  // The resource fields, 51 the bounding sphere, 60 the console data size
  // (recomputed from the console blocks when writing).
  void SerializeFields(TEStorageStream* stream) override;
  // 9 console vertex data, 10 triangles, 11 vertices, 13 frames, 14 box A,
  // 16 box, 17 cull faces, 20 console index data, 21 strips, 22 third list,
  // 23 console mesh data, 24 stripify, 26 shadow bone map, 27 its validity.
  void SerializeData(TEStorageStream* stream) override;
  // Adopts console data into the lists (see AdoptConsoleMeshData).
  HRESULT ResolveLinks() override;
  // Frees owned list data and the frames.
  void DiscardData() override;
  const char* GetTypeTag() override { return "MESH"; }
  int32_t GetDataSize() override;
  int32_t GetMemoryUsage() override;
  // Releases the draw object.
  HRESULT ReleaseDeviceObjects() override;

  // The lists draw from the console blocks without copying them. A block
  // smaller than its count says is refused (the list keeps its own data);
  // false then.
  bool AdoptConsoleMeshData();
  // The draw object, built once: primitive count (strips: index count - 2),
  // bounding sphere from the bounding box, cull mode and weight count.
  HRESULT BuildMesh(TERef& out);

  TREIndexList triangles;
  TREVertexList vertices;
  TREIndexList strips;
  TREIndexList third;
  TREMeshFrameSet frameSet;
  float boxA[15] = {};
  float box[15] = {};  // rotation 3x3, half extents, centre
  uint8_t cullFaces = 1;
  uint8_t stripify = 1;
  TERef consoleIndexData;
  TERef consoleMeshData;
  int32_t consoleDataSize = 0;
  TEIntList shadowBoneMap;
  uint8_t shadowBoneMapValid = 0;
  float sphere[4] = {0, 0, 0, 0};

 private:
  TERef drawObject_;
};

void RegisterMeshClasses();
