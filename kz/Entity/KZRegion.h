// Regions: volumes of the world that want to hear when placed entities enter
// and leave them. The region manager of each entity manager collects the
// entities whose bounding spheres changed during a tick and, once per manager
// tick, compares each one's old and new sphere with the regions: the view
// regions of the entity's kind (the player views' spheres) and, for entities
// that ask for it, the regions of a 16 x 16 grid of 32-unit cells (the region
// tree) under the two spheres.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>
#include <limits>
#include <vector>

#include "base/Math/EMath.h"
#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"
#include "kz/Entity/KZEntityList.h"
#include "render/Geometry/REGeometry.h"

class TKZEntity;
class TKZEntityManager;
class TKZERegionManager;
class TKZERegionTree;

// An entity's bounding sphere as the regions test it. An entity out of the
// world has radius 0 and centre +infinity, which overlaps nothing.
struct TKZERegionSphere {
  static constexpr float kNone = std::numeric_limits<float>::infinity();
  TKZEntity* entity = nullptr;
  float radius = 0.0f;
  TEVector3 centre = {kNone, kNone, kNone};

  bool IsNone() const { return centre.x == kNone; }
};
// The record of a local entity that is active, else the empty record.
TKZERegionSphere MakeRegionSphere(TKZEntity* entity, bool present);

// True when the spheres touch or overlap (touching counts).
bool SphereRegionOverlaps(const TEVector3& centre, float radius, const TKZERegionSphere& sphere);

class TKZERegion : public TEObject {
  TE_CLASS_INFO(TKZERegion, TEObject, 0x400003E)

 public:
  TKZERegion() = default;
  // Leaves its tree's cells.
  ~TKZERegion() override;

  virtual void OnEnter(TKZEntity* entity);
  virtual void OnLeave(TKZEntity* entity);
  // Once every manager tick.
  virtual void Refresh();
  virtual void OnOpen();
  virtual void OnClose();
  virtual bool Overlaps(const TKZERegionSphere& sphere);

  // The cells {first column, end column, first row, end row} (ends
  // exclusive) under a sphere; an empty rectangle for a sphere beyond the
  // grid.
  static void ComputeCells(const TEVector3& centre, float radius, int32_t out[4]);

  TRESphere bounds = {{0.0f, 0.0f, 0.0f}, -1.0f};
  TKZERegionManager* owner = nullptr;
  TKZERegionTree* tree = nullptr;
  int32_t stamp = -1;
  int32_t cells[4] = {0, 0, 0, 0};
};

// A region shaped as a sphere.
class TKZESphereRegion : public TKZERegion {
  TE_CLASS_INFO(TKZESphereRegion, TKZERegion, 0x40000B8)

 public:
  bool Overlaps(const TKZERegionSphere& sphere) override;
  // Without a centre only the shape is cleared; otherwise the shape and the
  // bounding sphere become the sphere (a negative radius counts as 0) and a
  // region in a tree moves to its new cells.
  void SetSphere(const TEVector3* centre, float radius);

  TRESphere sphere = {{0.0f, 0.0f, 0.0f}, 0.0f};
};

// A region shaped as an oriented box; its bounding sphere is centred on
// the box with the length of the half-extent vector as radius.
class TKZEOBBoxRegion : public TKZERegion {
  TE_CLASS_INFO(TKZEOBBoxRegion, TKZERegion, 0x400A026)

 public:
  // The record's sphere against the box.
  bool Overlaps(const TKZERegionSphere& sphere) override;
  // The shape and the bounding sphere become the box; a region in a tree
  // moves to its new cells.
  void SetBox(const TREOrientedBox& newBox);

  TREOrientedBox box = {{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}, {0.0f, 0.0f, 0.0f},
                        {0.0f, 0.0f, 0.0f}};
};

class TKZERegionList : public TEObjectList {
  TE_CLASS_INFO(TKZERegionList, TEObjectList, 0x4000112)

 public:
  TKZERegion* GetRegion(int32_t index) const { return static_cast<TKZERegion*>(GetItem(index)); }
};

class TKZERegionTree : public TEObject {
  TE_CLASS_INFO(TKZERegionTree, TEObject, 0x4000111)

 public:
  static constexpr int32_t kCellsPerSide = 16;
  static constexpr int32_t kCellShift = 5;  // 32 world units a cell

  TKZERegionList& GetCell(int32_t column, int32_t row) { return cells_[row * kCellsPerSide + column]; }
  // Files the region into the cells of its bounding sphere.
  void InsertRegion(TKZERegion* region);
  // Out of every cell of its rectangle, which is cleared.
  void RemoveRegion(TKZERegion* region);
  // After the region's bounding sphere changed: moves it when its cells did.
  void UpdateRegion(TKZERegion* region);
  // Raises the pass number; on overflow it restarts at 0 and every stamp
  // becomes -1.
  int32_t BeginPass();
  int32_t GetPass() const { return pass_; }
  void SetPass(int32_t pass) { pass_ = pass; }

 private:
  TKZERegionList cells_[kCellsPerSide * kCellsPerSide];
  int32_t pass_ = 0;
};

// The old spheres of the entities waiting for a region update, and the list
// that holds those entities meanwhile.
class TKZERegionEntityBuffer : public TEObject {
  TE_CLASS_INFO(TKZERegionEntityBuffer, TEObject, 0x40000B4)

 public:
  void Clear();
  std::vector<TKZERegionSphere> records;
  TKZLocalEntityList entities;
};

class TKZERegionManager : public TEObject {
  TE_CLASS_INFO(TKZERegionManager, TEObject, 0x4000040)

 public:
  explicit TKZERegionManager(TKZEntityManager* owner = nullptr) : owner_(owner) {}
  ~TKZERegionManager() override;

  // Tree regions.
  void AddRegion(TKZERegion* region);
  // Out of the tree and the list (the list's reference goes).
  void RemoveRegion(TKZERegion* region);
  // View regions: tested for entities of their kind, outside the tree.
  void AddViewRegion(TKZERegion* region);
  void RemoveViewRegion(TKZERegion* region);

  // Region base operations on a region in the tree.
  static void SetRegionSphere(TKZERegion* region, const TEVector3* centre, float radius);
  static void SetRegionBox(TKZERegion* region, const TREOrientedBox& box, TREOrientedBox* shape);

  void EnterRegionManager(TKZEntity* entity);
  void LeaveRegionManager(TKZEntity* entity);
  // Records the sphere the entity had before its first change this tick.
  void QueueRegionUpdate(TKZEntity* entity, const TRESphere& old);
  void ChangeViewRegionKind(TKZEntity* entity);
  void UpdateEntityRegions(TKZEntity* entity, const TKZERegionSphere& old, const TKZERegionSphere& now);

  void Open();
  void Close();
  // The per-tick update.
  void UpdateRegions();

  bool IsOpen() const { return open_; }
  TKZEntityManager* GetOwner() const { return owner_; }
  void SetOwner(TKZEntityManager* owner) { owner_ = owner; }
  TKZERegionTree& GetTree() { return tree_; }
  TKZERegionList& GetRegions() { return regions_; }
  TKZERegionList& GetViewRegions() { return viewRegions_; }
  // Records waiting for the next update.
  const TKZERegionEntityBuffer& GetCollecting() const { return *collecting_; }

 private:
  // Step 1 of an entity's update, for one region.
  static void TestRegion(TKZERegion* region, TKZEntity* entity, const TKZERegionSphere& old,
                         const TKZERegionSphere& now);
  void RemovePending(TKZEntity* entity);

  TKZEntityManager* owner_;
  TKZERegionTree tree_;
  TKZERegionList regions_;
  TKZERegionList viewRegions_;
  bool open_ = false;
  TKZERegionEntityBuffer buffers_[2];
  TKZERegionEntityBuffer* collecting_ = &buffers_[0];
  TKZERegionEntityBuffer* processing_ = &buffers_[1];
};

// The view-region kind of an entity (the local entity's), -1 for others.
int32_t GetEntityViewRegionKind(TKZEntity* entity);
