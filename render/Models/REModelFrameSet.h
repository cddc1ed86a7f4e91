// The frame hierarchy of a model: named frames (bones, attach points,
// pivots) with local matrices, parent, sibling and child links, and a slot in
// the model's frame-matrix array for the frames something moves or draws.
// Frame names compare without regard to case; their djb2 hashes (0 stored as
// 1) are kept beside the records.
#pragma once
#include <cstdint>
#include <vector>

#include "base/Math/EMatrix.h"
#include "base/Object/EObject.h"

// One frame, 144 bytes as stored ("32c23f4i4c").
struct TREModelFrame {
  char name[32];
  TEMatrix4x4 local;  // relative to the parent (the model root for a root)
  TEQuaternion rotation;
  TEVector3 position;
  int32_t matrixIndex;  // -1: none
  int32_t parent;       // -1: a root
  int32_t nextSibling;  // -1: end of the chain (roots chain the same way)
  int32_t firstChild;   // -1: none
  uint8_t level;
  uint8_t reserved[3];
};
static_assert(sizeof(TREModelFrame) == 144, "frame records are 144 bytes");

class TREMeshFrameSet;
class TREModelMatrixMap;

class TREModelFrameSet : public TEObject {
  TE_CLASS_INFO(TREModelFrameSet, TEObject, 0x410084)

 public:
  // 20 first root, 21 frame count, 22 the records. A stored set whose links
  // do not form one tree over its frames is refused: it reads as empty and
  // the refusal is logged.
  void SerializeFields(TEStorageStream* stream) override;

  // The last frame of that name (case ignored); -1 for null or none.
  int32_t FindFrame(const char* name) const;
  int32_t FindFrameByMatrixIndex(int32_t matrixIndex) const;
  int32_t GetFrameMatrixIndex(const char* name) const;
  // The new frame's index, linked last among its parent's children (or the
  // roots); -1 when the parent is neither -1 nor a frame.
  int32_t AddFrame(const TEMatrix4x4& local, const char* name, int32_t parent);
  // Merges a mesh's frames by name: a frame missing here is added under the
  // frame named like its parent (a root when there is none); frames the mesh
  // animates or draws from get a matrix index. The model frame of the last
  // merged root, -1 when the mesh set has no root (nothing changes) or a
  // frame could not be added. Mesh links that leave the mesh set or revisit
  // a frame end that branch.
  int32_t MergeMeshFrameSet(const TREMeshFrameSet& mesh);
  // Gives the frame the next matrix index (the current matrix count).
  void AssignMatrixIndex(int32_t frame);

  // Model-space matrices: each frame with a matrix index k writes
  // local × parent's result into out[k]. Return 0.
  int32_t ComputeFrameMatrices(int32_t frame, const TEMatrix4x4* parentMatrix, TEMatrix4x4* out) const;
  int32_t ComputeAllFrameMatrices(TEMatrix4x4* out) const;
  // local(frame) × local(parent) × … up to the root; -1 for an invalid frame.
  int32_t ComputeFrameModelMatrix(int32_t frame, TEMatrix4x4* out) const;

  // Capacity never drops below the count.
  void SetCapacity(int32_t n);
  // Matrix count and name hashes from the records.
  void RebuildDerived();
  void Suspend() { ++suspendCount_; }
  void Resume();
  void Clear();

  int32_t GetCount() const { return static_cast<int32_t>(frames_.size()); }
  int32_t GetCapacity() const { return capacity_; }
  int32_t GetFirstRoot() const { return firstRoot_; }
  int32_t GetMatrixCount() const { return matrixCount_; }
  const TREModelFrame& GetFrame(int32_t i) const { return frames_[static_cast<size_t>(i)]; }
  TREModelFrame& GetFrame(int32_t i) { return frames_[static_cast<size_t>(i)]; }
  uint32_t GetNameHash(int32_t i) const { return hashes_[static_cast<size_t>(i)]; }

 private:
  class NameIndex;
  // One mesh frame found by name or added; its model frame, -1 when it
  // could not be added.
  int32_t MergeOneMeshFrame(const TREMeshFrameSet& mesh, int32_t frame, std::vector<uint8_t>& visited,
                            NameIndex& names);
  // The frame and its subtree; the frame's model frame or -1.
  int32_t MergeMeshFrame(const TREMeshFrameSet& mesh, int32_t frame, std::vector<uint8_t>& visited, NameIndex& names);
  // The links of a stored set form one tree over every frame.
  bool LinksAreValid() const;

  std::vector<TREModelFrame> frames_;
  std::vector<uint32_t> hashes_;
  int32_t suspendCount_ = 0;
  int32_t capacity_ = 0;
  int32_t firstRoot_ = -1;
  int32_t matrixCount_ = 0;
};

// Fills the map of a component's mesh: with bone slots, entry s is the model
// matrix index of the frame named like the mesh frame on slot s (-1 where the
// model has none); a rigid mesh maps its attach frame in one entry; a mesh
// with neither gives an empty map.
void BuildMatrixMap(TREModelMatrixMap* map, const TREMeshFrameSet& mesh, const TREModelFrameSet& model);

// djb2 of the name with 0 stored as 1: the hash frame lookups start from.
uint32_t FrameNameHash(const char* name);
