// Terrain fields: the layer-127 nodes of the ground model, one field per
// 4 m x 4 m terrain square. A terrain node exists for movement only where no
// level block claims it or covers it too closely; its links to the four
// neighbouring terrain nodes are always set, and a vertical link joins it to
// a block surface less than 1 m above it. The container also answers the
// terrain's part of the node queries: the ray cast, the sphere test of the
// cameras and the walk over the nodes near a point.
#pragma once
#include <cstdint>
#include <memory>

#include "base/Object/EObject.h"
#include "kz/Grid/KZBlockField.h"

class TKZTerrain;

class TKZTerrainField : public TKZField {
 public:
  void GetOpenMask(uint64_t* mask) const override { *mask = openMask; }
  void UpdateLinks() override;
  // The terrain's blocked-node bitmap: free clears the node's bit.
  void SetNodeFree(int32_t cell, bool free) override;
  bool IsNodeFree(int32_t cell) const override;

  TKZNode NodeOf(int32_t cell) const { return TKZNode{8 * column + (cell & 7), 8 * row + (cell >> 3), layer}; }

  // How blocks obstruct a terrain node at height t: `below` is the block
  // field at layer (int)(t / 3), `above` the one over it (each taken only
  // when it has an owner). 0 free, 1 claimed by a block's span (0x08), 2
  // covered (a block surface less than 2.5 m above, or a 0x10 span).
  static int32_t Obstruction(float t, int32_t cell, const TKZBlockField* below, const TKZBlockField* above);
  // The vertical link of a terrain node at height t among the block fields
  // of layers (int)(t / 3) - 1 .. + 1 (in that order, null where missing):
  // the greatest surface s with -1 < s - t < 1 whose cell has 0x01 or 0x04;
  // the earlier layer keeps a tie. -1 when none.
  static int32_t FindLinkLayer(float t, int32_t cell, const TKZBlockField* const fields[3]);

  uint64_t validMask = 0;  // nodes that exist for movement
  uint64_t openMask = 0;   // valid nodes that are open
};

// Called for every valid terrain node near a query with its world position.
using TKZNodeVisitor = void (*)(const TKZNode& node, const TEVector3& position, void* user);

class TKZTerrainFieldContainer : public TEObject {
  // Only ever built in place by the node manager, never by class id.
  TE_CLASS_INFO(TKZTerrainFieldContainer, TEObject, 1)

 public:
  // Horizontal field coordinates are 8-bit.
  static constexpr int32_t kMaxFields = 256;

  // Frees the old fields and builds C x R fields from the terrain's size
  // (C = width / 4, R = depth / 4, each at most 256). Field (c, r) lies at
  // c + (r << log2 of the row stride), the stride being C rounded up to a
  // power of two. Returns 0.
  int32_t Init(TKZNodeManager* nodes);
  void Free();
  // UpdateLinks of every field, row by row.
  void UpdateAllTerrainLinks();

  int32_t GetColumns() const { return columns_; }
  int32_t GetRows() const { return rows_; }
  int32_t GetRowShift() const { return rowShift_; }
  bool HasFields() const { return fields_ != nullptr; }
  // Null outside the fields.
  TKZTerrainField* GetField(int32_t column, int32_t row) const;
  // Every field in array order (the stride's unused columns left out).
  template <class Fn>
  void ForEachField(Fn fn) const {
    for (int32_t r = 0; r < rows_; ++r)
      for (int32_t c = 0; c < columns_; ++c) fn(&fields_[static_cast<size_t>(c + (r << rowShift_))]);
  }

  // The terrain ray cast: a hit nearer than `result` (and within the query's
  // maximum length) replaces it with layer 127. True when it did.
  bool RayCast(const TKZNodeRayQuery& query, TKZNodeRayHit* result) const;
  // True when the terrain lies above the centre or its surface near the
  // sphere comes closer to the centre than the radius.
  bool SphereHitsTerrain(const TEVector3& centre, float radius) const;
  // Calls back every valid node of the terrain fields that the terrain's
  // sphere walk reaches and that lies within the radius across the ground
  // (a millimetre's slack; no test in space: the callers make their own).
  void VisitNodesNear(const TEVector3& centre, float radius, TKZNodeVisitor visit, void* user) const;
  // The walkable nodes of the fields in the frustum, coloured by the
  // blocked-node bitmap, the sample's walkable bit, openness and water.
  void RenderDebug(TREDebugRenderer* renderer, const TREViewFrustum& frustum) const;

 private:
  TKZTerrain* Terrain() const;

  TKZNodeManager* nodes_ = nullptr;
  std::unique_ptr<TKZTerrainField[]> fields_;
  int32_t columns_ = 0;
  int32_t rows_ = 0;
  int32_t rowShift_ = 0;
};
