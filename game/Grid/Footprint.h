// The footprint of an entity that stands in movers' way: an occupancy grid of
// half-metre cells centred on the entity, built once from footprint settings
// (a diamond, a shape, a radius, then growing or shrinking). The derived
// footprints of characters, objects and explosive items collect its cells
// under their owner's placement and stamp them into a footprint session.
#pragma once
#include <cstdint>
#include <memory>

#include "base/Math/EMath.h"
#include "base/Object/EObject.h"

class TKZMoveNodeList;
class TKZNodeList;
struct TKZFootprintRequest;

// A shape's inside test, in the owner's frame.
class TFootprintShape {
 public:
  virtual ~TFootprintShape() = default;
  virtual bool IsInside(const TEVector3& point, float scale) const = 0;
};

struct TFootprintSettings {
  const TFootprintShape* shape = nullptr;
  float radius = 0.0f;       // metres; 0: none
  int32_t diamondSize = -1;  // below 0: none
  int32_t growCount = 0;     // positive grows, negative shrinks
};

struct TFootprintCell {
  uint8_t occupied = 0;
  uint8_t edge = 0;  // added by growing or selected by shrinking
  uint8_t third = 0;
  int32_t column = 0;  // relative to the centre column
  int32_t row = 0;     // relative to the centre row
};

class TFootprint : public TEObject {
  TE_CLASS_INFO(TFootprint, TEObject, 0x460080)

 public:
  // The largest grid side (cells) SetSize accepts.
  static constexpr int32_t kMaxSide = 256;

  // A grid of width x height cells (each clamped to 0..kMaxSide) whose centre
  // cell is (width / 2, height / 2); the cells are Reset.
  void SetSize(int32_t width, int32_t height);
  // Clears every cell's bytes and sets its relative column and row.
  void Reset();
  // The cells of the footprint under the owner's placement; -1 here (the
  // derived footprints collect).
  virtual int32_t CollectFootprintCells(TKZMoveNodeList* cells, void* argument);

  int32_t GetWidth() const { return width_; }
  int32_t GetHeight() const { return height_; }
  int32_t GetCentreColumn() const { return centreColumn_; }
  int32_t GetCentreRow() const { return centreRow_; }
  // Null outside the grid.
  TFootprintCell* At(int32_t column, int32_t row);
  const TFootprintCell* At(int32_t column, int32_t row) const;
  int32_t CountOccupied() const;

 private:
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t centreColumn_ = 0;
  int32_t centreRow_ = 0;
  std::unique_ptr<TFootprintCell[]> cells_;
};

// Reset, then the diamond, the shape, the radius and the grow or shrink
// step; each adds to what the steps before set. The diamond and grow passes
// stop at the first pass that changes nothing.
void BuildFromSettings(const TFootprintSettings& settings, TFootprint* footprint);
// CollectFootprintCells into a fresh cell list; when it does not fail, the
// node of every cell is appended. Its result.
int32_t CollectFootprintNodes(TFootprint* footprint, TKZNodeList* nodes, void* argument);

// Owner-kind bits of the request from its entity: character 0x1 (and 0x8
// for a minion); otherwise pushable 0x2, or else transportable 0x4.
void ClassifyFootprintOwner(TKZFootprintRequest* request);

// Class ids of the entity kinds the owner bits name.
constexpr uint32_t kMinionEntityClassId = 0x464026;
constexpr uint32_t kPushableEntityClassId = 0x463047;
constexpr uint32_t kTransportableEntityClassId = 0x463058;
