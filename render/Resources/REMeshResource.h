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
#include "render/Geometry/REOrientedBox.h"
#include "render/Materials/REMaterial.h"
#include "render/Resources/REResource.h"
#include "render/Resources/REResourceLink.h"

struct TEMatrix4x4;
class TREDevice;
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
  // the bone offset matrices (the matrix list, one per bone slot), 25 the
  // hit boxes.
  void SerializeFields(TEStorageStream* stream) override;
  // The last frame named exactly `name` (bytes compared, case matters); -1.
  int32_t FindFrame(const char* name) const;
  // Empties the records and sets both frame indices to -1.
  void Clear();
  // The frame's local matrix times its parent's, its grandparent's ... up to
  // the root; -1 for an index outside the frames. A parent outside the
  // frames, or a loop of parents, ends the chain there.
  HRESULT GetFrameWorldMatrix(int32_t index, TEMatrix4x4* out) const;
  // The matrix list holds the pose: one more than the largest matrix index
  // of any frame (0 without frames).
  void ResizeMatrixList();
  // The last frame with this matrix index, -1 when none.
  int32_t FindFrameOfMatrix(int32_t matrixIndex) const;

  // One per bone slot.
  int32_t GetBoneSlotCount() const { return boneOffsets.GetCount(); }

  std::vector<TREMeshFrame> frames;
  TREOBBoxDataList hitBoxes;  // indexed by the frames' hit-box index
  int32_t frameIndexA = -1;  // the first root
  int32_t frameIndexB = -1;  // the frame a rigid mesh hangs from
  TEMatrixList4x4 boneOffsets;
};

// The draw object of a mesh.
class TREMesh : public TEObject {
  TE_CLASS_INFO(TREMesh, TEObject, 0x4100A7)

 public:
  TERef indexBuffer;
  TERef vertexBuffer;
  TERef declaration;
  TERef texture;             // the mask's device texture, or none
  TEObject* owner = nullptr;  // the mesh resource, not counted
  int32_t cullMode = 0;       // 2 when faces are culled
  int32_t primitiveCount = 0;
  int32_t vertexCount = 0;  // the vertex buffer's
  uint8_t strip = 0;
  int32_t weightCount = 0;
  float centre[3] = {0, 0, 0};
  float radius = 0;
  TERef shadow;  // the shadow mesh's draw object, or none
};

class TREMeshResource : public TREResource {
  TE_CLASS_INFO(TREMeshResource, TREResource, 0x410035)

 public:
  // The three links report to the mesh.
  TREMeshResource();
  // Cuts the draw object and the cached buffers loose before they outlive
  // the mesh.
  ~TREMeshResource() override;

  // The resource fields, 50 the hit volume's boxes, 51 its bounding sphere,
  // 60 the console data size
  // (recomputed from the console blocks when writing).
  void SerializeFields(TEStorageStream* stream) override;
  // 9 console vertex data, 10 triangles, 11 vertices, 13 frames, 14 box A,
  // 15 box tree, 16 box, 17 cull faces, 20 console index data, 21 strips, 22 third list,
  // 23 console mesh data, 24 stripify, 26 shadow bone map, 27 its validity.
  void SerializeData(TEStorageStream* stream) override;
  // "Mask", "Shadow Mesh", "Default Material" (the links), "Cull Faces" and
  // "Stripify".
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // A destroyed vertex (0x20003) or index buffer (0x20004) is forgotten; a
  // change of the shadow-mesh link rebuilds the shadow bone map.
  void Notify(TENotifyMessage* message) override;
  // Marks the links resolved (E_FAIL when they were), then either way
  // attaches the three links and adopts console data (AdoptConsoleMeshData).
  HRESULT ResolveLinks() override;
  // Detaches the three links; E_FAIL when they were not resolved.
  HRESULT ReleaseLinks() override;
  // Frees owned list data and the frames.
  void DiscardData() override;
  const char* GetTypeTag() override { return "MESH"; }
  int32_t GetDataSize() override;
  int32_t GetMemoryUsage() override;
  // Releases the draw object (on its device's render thread).
  HRESULT ReleaseDeviceObjects() override;
  // The base's detach, then the cached buffers are cut loose and forgotten
  // (also when no device was attached: -1 then).
  HRESULT DetachDevice() override;

  // The lists draw from the console blocks without copying them. A block
  // smaller than its count says is refused (the list keeps its own data);
  // false then.
  bool AdoptConsoleMeshData();
  // The manager's device while it is attached, else null.
  TREDevice* GetReadyDevice() const;
  // The cached draw object, else BuildMesh; -1 without a ready device.
  HRESULT GetMesh(TERef& out);
  // The draw object, built once and cached: device buffers and declaration
  // (a member stays empty when the device refuses it), the mask's texture,
  // primitive count (strips: index count - 2), bounding sphere from the
  // bounding box, cull mode, weight count and the shadow mesh's draw object.
  // A format of the vertices with a single blend weight is repaired for the
  // device (logged; the stored list is unchanged). -1 without a ready device.
  HRESULT BuildMesh(TERef& out);
  // The cached buffers, else made by the device (with the mesh in use) and
  // cached with the mesh as their listener. -1 without a ready device, else
  // 0 or the device's failure.
  HRESULT GetVertexBuffer(TERef& out, const TREVertexFormat& format);
  HRESULT GetIndexBuffer(TERef& out);
  // The declaration of the format the device adapts `format` to. -1 without
  // a ready device.
  HRESULT CreateVertexDeclaration(TERef& out, const TREVertexFormat& format);
  // For each bone of the shadow mesh, the matrix index of the frame of the
  // same name here; any bone without one empties the map (logged once).
  void RebuildShadowBoneMap();

  // The nearest triangle the ray meets, through the box tree over the
  // triangle list (16-bit indices) and the vertex positions.
  bool IntersectRayBoxTree(const TEVector3& origin, const TEVector3& direction, float* distance,
                           int32_t* triangle);
  // The ray against the frames' hit boxes, each placed by its frame's pose
  // matrix (the first when the pose holds fewer than two), after the root
  // placement and the scale: true with the nearest distance in world units.
  bool IntersectRayHitBoxes(const TEVector3& direction, const TEVector3& origin, const TEMatrix4x4& root,
                            float scale, const TEMatrix4x4* poseMatrices, int32_t poseCount,
                            float* distance) const;

  TREIndexList triangles;
  TREVertexList vertices;
  TREIndexList strips;
  TREIndexList third;
  TREMeshFrameSet frameSet;
  TREOBBoxTree boxTree;
  TREMaterialLink defaultMaterial;
  TRETextureLink mask;
  TREMeshLink shadowMesh;
  float boxA[15] = {};
  float box[15] = {};  // rotation 3x3, half extents, centre
  uint8_t cullFaces = 1;
  uint8_t stripify = 1;
  TERef consoleIndexData;
  TERef consoleMeshData;
  int32_t consoleDataSize = 0;
  TEIntList shadowBoneMap;
  uint8_t shadowBoneMapValid = 0;
  TREOBBoxDataList hitVolume;  // with `sphere` around it
  float sphere[4] = {0, 0, 0, 0};

 private:
  void ForgetBuffers();
  // Lets go of the draw object, on its device's render thread (see
  // ReleaseDeviceObject).
  void ReleaseDrawObject();

  TERef drawObject_;
  TREVertexBuffer* vertexBuffer_ = nullptr;  // not counted; the draw object holds it
  TREIndexBuffer* indexBuffer_ = nullptr;
};

void RegisterMeshClasses();
