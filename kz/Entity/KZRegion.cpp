/*
 * Tells regions when entities enter or leave them, by testing the sphere an entity had before its
 * first change against the one it has now. Changes are collected as one record per entity, and
 * UpdateRegions works through them before it refreshes the regions. View regions sit in a plain
 * list and are matched by kind; the others are found through a grid of cells over x and z. The
 * tracked and pending flags of an entity, and the owner and tree pointers of a region, mirror
 * these lists and must change together with them.
 */
#include "kz/Entity/KZRegion.h"

#include <cmath>

#include "kz/Entity/KZEntity.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Entity/KZLocalEntity.h"
#include "kz/Entity/KZViewManager.h"
#include "kz/World/KZWorld.h"

namespace {

// Flag 0x1 of the world: the view regions of kinds 0-2 refresh every tick
// while it is set, those of kind 3 while it is clear.
constexpr uint32_t kWorldFlagRefreshNear = 0x1;

TKZEntityViewRegion* AsViewRegion(TEObject* region) {
  return region && region->IsKindOf(TKZEntityViewRegion::kClassId) ? static_cast<TKZEntityViewRegion*>(region)
                                                                      : nullptr;
}

// Truncation toward zero of a coordinate far enough inside int range.
int32_t TruncateCoordinate(float value) {
  if (value < -1.0e6f) return -1000000;
  if (value > 1.0e6f) return 1000000;
  return static_cast<int32_t>(value);
}

int32_t FirstCell(float low) {
  const int32_t cell = TruncateCoordinate(low) >> TKZERegionTree::kCellShift;
  // There is no upper clamp here: a start past the far side meets the capped end, and the loops
  // over the cells do not run.
  return cell < 0 ? 0 : cell;
}

// The end is exclusive. For a region wholly on the negative side it is 0 or less while the first
// cell is 0, so the range is empty.
int32_t EndCell(float high) {
  const int32_t cell = (TruncateCoordinate(high) + 32) >> TKZERegionTree::kCellShift;
  return cell > TKZERegionTree::kCellsPerSide ? TKZERegionTree::kCellsPerSide : cell;
}

// The sphere enclosing both records (either alone when the other is empty).
bool EnclosingSphere(const TKZERegionSphere& a, const TKZERegionSphere& b, TRESphere* out) {
  if (a.IsNone() && b.IsNone()) return false;
  if (a.IsNone() || b.IsNone()) {
    const TKZERegionSphere& one = a.IsNone() ? b : a;
    *out = {one.centre, one.radius};
    return true;
  }
  *out = {a.centre, a.radius};
  SphereEnclose(out, TRESphere{b.centre, b.radius});
  return true;
}

}  // namespace

// Without presence, or for an entity that is not a local one, the sphere keeps its defaults, which
// is how being nowhere is recorded. The entity is named either way.
TKZERegionSphere MakeRegionSphere(TKZEntity* entity, bool present) {
  TKZERegionSphere record;
  record.entity = entity;
  if (present && entity && entity->IsKindOf(TKZLocalEntity::kClassId)) {
    const TRESphere& sphere = static_cast<TKZLocalEntity*>(entity)->boundingSphere;
    record.radius = sphere.radius;
    record.centre = sphere.centre;
  }
  return record;
}

bool SphereRegionOverlaps(const TEVector3& centre, float radius, const TKZERegionSphere& sphere) {
  if (sphere.IsNone()) return false;
  const float dx = centre.x - sphere.centre.x;
  const float dy = centre.y - sphere.centre.y;
  const float dz = centre.z - sphere.centre.z;
  const float sum = radius + sphere.radius;
  // Compares squares, so no root is needed, and touching counts: radii 2 and 3 at distance 5 give
  // 25 >= 25.
  return sum * sum >= dx * dx + dy * dy + dz * dz;
}

int32_t GetEntityViewRegionKind(TKZEntity* entity) {
  return entity && entity->IsKindOf(TKZLocalEntity::kClassId)
             ? static_cast<TKZLocalEntity*>(entity)->GetViewRegionKind()
             : -1;
}

// ---------------------------------------------------------------------------
// Regions.

TKZERegion::~TKZERegion() {
  if (tree) tree->RemoveRegion(this);
}

void TKZERegion::OnEnter(TKZEntity*) {}
void TKZERegion::OnLeave(TKZEntity*) {}
void TKZERegion::Refresh() {}
void TKZERegion::OnOpen() {}
void TKZERegion::OnClose() {}
// Without a shape of its own a region overlaps nothing, so TestRegion reports neither entry nor
// leave to it.
bool TKZERegion::Overlaps(const TKZERegionSphere&) { return false; }

// Fills in the x start and end, then the z start and end. Height is ignored, so sharing a cell
// only makes a candidate and Overlaps decides. A sphere that is not finite or has a negative
// radius gets an empty rectangle and lies in no cell.
void TKZERegion::ComputeCells(const TEVector3& centre, float radius, int32_t out[4]) {
  if (!std::isfinite(centre.x) || !std::isfinite(centre.z) || !std::isfinite(radius) || radius < 0.0f) {
    out[0] = out[1] = out[2] = out[3] = 0;
    return;
  }
  out[0] = FirstCell(centre.x - radius);
  out[1] = EndCell(centre.x + radius);
  out[2] = FirstCell(centre.z - radius);
  out[3] = EndCell(centre.z + radius);
}

bool TKZESphereRegion::Overlaps(const TKZERegionSphere& record) {
  return SphereRegionOverlaps(sphere.centre, sphere.radius, record);
}

void TKZESphereRegion::SetSphere(const TEVector3* centre, float radius) {
  if (!centre) {
    sphere = {{0.0f, 0.0f, 0.0f}, 0.0f};
    return;
  }
  TKZERegionManager::SetRegionSphere(this, centre, radius);
  // Read back instead of taken from the arguments, since a negative radius has become 0 on the way
  // and the overlap test has to agree with the cells.
  sphere = bounds;
}

// ---------------------------------------------------------------------------
// The tree.

void TKZERegionTree::InsertRegion(TKZERegion* region) {
  // The rectangle is kept in the region because removal has to clear the cells it was filed in,
  // and by then the bounds may have moved.
  TKZERegion::ComputeCells(region->bounds.centre, region->bounds.radius, region->cells);
  for (int32_t row = region->cells[2]; row < region->cells[3]; ++row)
    for (int32_t column = region->cells[0]; column < region->cells[1]; ++column) GetCell(column, row).Add(region);
  region->tree = this;
}

void TKZERegionTree::RemoveRegion(TKZERegion* region) {
  // The cells hold counted references: the last removal may free a region
  // that its owner let go, so it is held until the rectangle is clear.
  TERef hold(region);
  for (int32_t row = region->cells[2]; row < region->cells[3]; ++row)
    for (int32_t column = region->cells[0]; column < region->cells[1]; ++column) GetCell(column, row).Remove(region);
  // An empty rectangle makes a repeated removal walk no cells.
  region->cells[0] = region->cells[1] = region->cells[2] = region->cells[3] = 0;
  region->tree = nullptr;
}

// A move within the same cells ends at the comparison, so small moves leave the lists alone.
void TKZERegionTree::UpdateRegion(TKZERegion* region) {
  int32_t cells[4];
  TKZERegion::ComputeCells(region->bounds.centre, region->bounds.radius, cells);
  if (cells[0] == region->cells[0] && cells[1] == region->cells[1] && cells[2] == region->cells[2] &&
      cells[3] == region->cells[3])
    return;
  // RemoveRegion drops its own hold on return, and until the insertion no cell refers to the
  // region.
  TERef hold(region);
  RemoveRegion(region);
  InsertRegion(region);
}

// Starts a pass whose number marks the regions already tested, so that one lying in several cells
// is tested once. When the counter is used up it restarts at 0 and the stamps of the filed regions
// go to -1, as an old stamp could otherwise equal a coming pass and hide its region.
int32_t TKZERegionTree::BeginPass() {
  if (pass_ == 0x7FFFFFFF) {
    pass_ = 0;
    for (TKZERegionList& cell : cells_)
      for (int32_t i = 0; i < cell.GetCount(); ++i) cell.GetRegion(i)->stamp = -1;
    return pass_;
  }
  return ++pass_;
}

void TKZERegionEntityBuffer::Clear() {
  records.clear();
  entities.SetCount(0);
}

// ---------------------------------------------------------------------------
// The manager.

TKZERegionManager::~TKZERegionManager() {
  // Regions can outlive the manager, so their pointers to it and to its tree are cleared here.
  for (int32_t i = 0; i < regions_.GetCount(); ++i) {
    TKZERegion* region = regions_.GetRegion(i);
    if (region->tree == &tree_) tree_.RemoveRegion(region);
    region->owner = nullptr;
  }
  for (int32_t i = 0; i < viewRegions_.GetCount(); ++i) viewRegions_.GetRegion(i)->owner = nullptr;
}

// A region belongs to one manager at a time; a second add is ignored. Adding tests no entities, so
// those already inside are not reported here.
void TKZERegionManager::AddRegion(TKZERegion* region) {
  if (!region || region->owner) return;
  regions_.Add(region);
  region->owner = this;
  tree_.InsertRegion(region);
}

void TKZERegionManager::RemoveRegion(TKZERegion* region) {
  if (!region || region->owner != this) return;
  // The cells and the list may hold the last references, and the region is still written to and
  // looked up in between.
  TERef hold(region);
  if (region->tree) region->tree->RemoveRegion(region);
  region->owner = nullptr;
  regions_.Remove(region);
}

void TKZERegionManager::AddViewRegion(TKZERegion* region) {
  if (!region || region->owner) return;
  viewRegions_.Add(region);
  region->owner = this;
}

void TKZERegionManager::RemoveViewRegion(TKZERegion* region) {
  if (!region || region->owner != this) return;
  TERef hold(region);
  region->owner = nullptr;
  viewRegions_.Remove(region);
}

void TKZERegionManager::SetRegionSphere(TKZERegion* region, const TEVector3* centre, float radius) {
  if (!centre) {
    region->bounds = {{0.0f, 0.0f, 0.0f}, 0.0f};
  } else {
    region->bounds = {*centre, radius < 0.0f ? 0.0f : radius};
  }
  // The bounds have to be set first, as the tree computes the new cells from them. A region
  // outside the tree gets its cells on insertion.
  if (region->tree) region->tree->UpdateRegion(region);
}

void TKZERegionManager::SetRegionBox(TKZERegion* region, const TREOrientedBox& box, TREOrientedBox* shape) {
  if (shape) *shape = box;
  const float e0 = box.extents[0], e1 = box.extents[1], e2 = box.extents[2];
  // The half diagonal encloses the box at any rotation: extents 3, 4 and 12 give a radius of 13.
  // It only chooses cells; the box region tests its real box.
  region->bounds = {box.centre, std::sqrt(e0 * e0 + e1 * e1 + e2 * e2)};
  if (region->tree) region->tree->UpdateRegion(region);
}

void TKZERegionManager::EnterRegionManager(TKZEntity* entity) {
  if (!entity || (entity->flags & TKZEntity::kFlagRegionTracked)) return;
  entity->flags |= TKZEntity::kFlagRegionTracked;
  if (!open_ || (entity->flags & TKZEntity::kFlagRegionPending)) return;
  // The empty sphere says the entity was nowhere before, so the next update reports an entry for
  // each region it is then in. While the manager is closed only the tracked flag is set and
  // nothing is queued.
  TKZERegionSphere record;
  record.entity = entity;
  collecting_->records.push_back(record);
  collecting_->entities.Add(entity);
  entity->flags |= TKZEntity::kFlagRegionPending;
}

// The pending flag allows one record per entity, so the search ends at the first match. The record
// and the entity list are changed together.
void TKZERegionManager::RemovePending(TKZEntity* entity) {
  std::vector<TKZERegionSphere>& records = collecting_->records;
  for (size_t i = 0; i < records.size(); ++i) {
    if (records[i].entity != entity) continue;
    records.erase(records.begin() + static_cast<std::ptrdiff_t>(i));
    collecting_->entities.Remove(entity);
    return;
  }
}

// The leave is reported at once, not queued for the next update. The hold keeps the entity valid
// for the flag change at the end, after the callbacks and the removal from the buffer.
void TKZERegionManager::LeaveRegionManager(TKZEntity* entity) {
  if (!entity) return;
  if (!open_) {
    entity->flags &= ~TKZEntity::kFlagRegionTracked;
    return;
  }
  TERef hold(entity);
  if (entity->flags & TKZEntity::kFlagRegionTracked) {
    // What the regions last saw of the entity: the sphere it had before this
    // tick's first change while one is waiting, else the current one.
    TKZERegionSphere old = MakeRegionSphere(entity, true);
    if (entity->flags & TKZEntity::kFlagRegionPending) {
      for (const TKZERegionSphere& record : collecting_->records)
        if (record.entity == entity) old = record;
    }
    TKZERegionSphere none;
    none.entity = entity;
    UpdateEntityRegions(entity, old, none);
  }
  RemovePending(entity);
  entity->flags &= ~(TKZEntity::kFlagRegionTracked | TKZEntity::kFlagRegionPending);
}

// The caller passes the sphere from before the change. Only the first change since the last update
// is recorded: an entity going from A over B to C is tested with A against C, and a region met
// only at B hears nothing.
void TKZERegionManager::QueueRegionUpdate(TKZEntity* entity, const TRESphere& old) {
  if (!open_ || !entity) return;
  const uint32_t flags = entity->flags;
  if (!(flags & TKZEntity::kFlagRegionTracked) || (flags & TKZEntity::kFlagRegionPending)) return;
  collecting_->records.push_back(TKZERegionSphere{entity, old.radius, old.centre});
  collecting_->entities.Add(entity);
  entity->flags |= TKZEntity::kFlagRegionPending;
}

void TKZERegionManager::ChangeViewRegionKind(TKZEntity* entity) {
  if (!entity || !entity->IsKindOf(TKZLocalEntity::kClassId)) return;
  auto* local = static_cast<TKZLocalEntity*>(entity);
  const int32_t kind = local->GetSizeClass();
  const int32_t old = local->GetViewRegionKind();
  if (kind == old) return;
  const TKZERegionSphere sphere = MakeRegionSphere(entity, entity->IsActive());
  // The order matters: regions of the old kind are told while the entity still reports that kind,
  // and those of the new kind after it has switched. Both rounds use the same sphere, so only the
  // kind makes the difference.
  for (int32_t i = 0; i < viewRegions_.GetCount(); ++i) {
    TKZEntityViewRegion* region = AsViewRegion(viewRegions_.GetItem(i));
    if (region && region->kind == old && region->Overlaps(sphere)) region->OnLeave(entity);
  }
  local->viewRegionKind = kind;
  for (int32_t i = 0; i < viewRegions_.GetCount(); ++i) {
    TKZEntityViewRegion* region = AsViewRegion(viewRegions_.GetItem(i));
    if (region && region->kind == kind && region->Overlaps(sphere)) region->OnEnter(entity);
  }
}

// Only a difference between the two spheres is reported; moving about inside a region is silent.
void TKZERegionManager::TestRegion(TKZERegion* region, TKZEntity* entity, const TKZERegionSphere& old,
                                   const TKZERegionSphere& now) {
  const bool inNew = region->Overlaps(now);
  const bool inOld = region->Overlaps(old);
  if (inNew && !inOld) {
    region->OnEnter(entity);
  } else if (inOld && !inNew) {
    region->OnLeave(entity);
  }
}

void TKZERegionManager::UpdateEntityRegions(TKZEntity* entity, const TKZERegionSphere& old,
                                            const TKZERegionSphere& now) {
  const int32_t kind = GetEntityViewRegionKind(entity);
  for (int32_t i = 0; i < viewRegions_.GetCount(); ++i) {
    TKZEntityViewRegion* region = AsViewRegion(viewRegions_.GetItem(i));
    if (region && region->kind == kind) TestRegion(region, entity, old, now);
  }
  // View regions were tested for any entity of their kind; the tree is searched only for entities
  // that carry this flag.
  if (!(entity->flags & TKZEntity::kFlagRegionTreeTested)) return;
  TRESphere both;
  if (!EnclosingSphere(old, now, &both)) return;
  const int32_t pass = tree_.BeginPass();
  int32_t cells[4];
  // One sphere around both places finds the regions left and those entered in a single pass.
  // Radius 5 moving from x 10 to x 110 gives centre 60 and radius 55; regions in between that hold
  // neither sphere drop out in TestRegion.
  TKZERegion::ComputeCells(both.centre, both.radius, cells);
  // A region's callbacks may move or remove regions: each cell is copied
  // before its regions are tested, and each region is held meanwhile.
  TEObjectList visit;
  for (int32_t row = cells[2]; row < cells[3]; ++row) {
    for (int32_t column = cells[0]; column < cells[1]; ++column) {
      visit.SetCount(0);
      visit.AddList(tree_.GetCell(column, row));
      for (int32_t i = 0; i < visit.GetCount(); ++i) {
        auto* region = static_cast<TKZERegion*>(visit.GetItem(i));
        if (region->stamp == pass) continue;
        region->stamp = pass;
        TestRegion(region, entity, old, now);
      }
    }
  }
}

void TKZERegionManager::Open() {
  if (open_) return;
  // Set before the callbacks, so that changes they cause are already queued. The regions are
  // called from a copy, since a callback may alter the lists.
  open_ = true;
  TEObjectList regions;
  regions.AddList(viewRegions_);
  regions.AddList(regions_);
  for (int32_t i = 0; i < regions.GetCount(); ++i) static_cast<TKZERegion*>(regions.GetItem(i))->OnOpen();
}

void TKZERegionManager::Close() {
  if (!open_) return;
  open_ = false;
  TEObjectList regions;
  regions.AddList(viewRegions_);
  regions.AddList(regions_);
  for (int32_t i = 0; i < regions.GetCount(); ++i) static_cast<TKZERegion*>(regions.GetItem(i))->OnClose();
  // Waiting records are dropped untested. Their pending flags have to go too, or QueueRegionUpdate
  // would refuse these entities after the next opening; the tracked flags stay.
  for (TKZERegionEntityBuffer& buffer : buffers_) {
    for (const TKZERegionSphere& record : buffer.records)
      record.entity->flags &= ~TKZEntity::kFlagRegionPending;
    buffer.Clear();
  }
}

void TKZERegionManager::UpdateRegions() {
  // Changes made by the callbacks below go into the other buffer and wait for the next update, so
  // the records being walked do not grow.
  std::swap(collecting_, processing_);
  TKZERegionEntityBuffer& work = *processing_;
  // Cleared for all records before the first callback, so an entity that a callback moves can be
  // queued again.
  for (const TKZERegionSphere& record : work.records) record.entity->flags &= ~TKZEntity::kFlagRegionPending;
  for (size_t i = 0; i < work.records.size(); ++i) {
    const TKZERegionSphere old = work.records[i];
    // The new sphere is read now, not when the change was queued, and an entity no longer active
    // counts as being nowhere, so it leaves its regions.
    UpdateEntityRegions(old.entity, old, MakeRegionSphere(old.entity, old.entity->IsActive()));
  }
  work.Clear();

  const TKZWorld* world = owner_ ? owner_->GetWorld() : nullptr;
  // Without a world this is false, so the regions of kind 3 are the ones refreshed.
  const bool nearEveryTick = world && (world->GetFlags() & kWorldFlagRefreshNear);
  TEObjectList regions;
  regions.AddList(viewRegions_);
  for (int32_t i = 0; i < regions.GetCount(); ++i) {
    TKZEntityViewRegion* region = AsViewRegion(regions.GetItem(i));
    if (!region) continue;
    // A region whose kind is not due this time is still refreshed when it wants to move.
    if ((nearEveryTick && region->kind != 3) || (!nearEveryTick && region->kind == 3) || region->WantsMove())
      region->Refresh();
  }
  regions.SetCount(0);
  regions.AddList(regions_);
  for (int32_t i = 0; i < regions.GetCount(); ++i) static_cast<TKZERegion*>(regions.GetItem(i))->Refresh();
}

bool TKZEOBBoxRegion::Overlaps(const TKZERegionSphere& sphere) {
  if (sphere.IsNone()) return false;
  return OrientedBoxIntersectsSphere(box, TRESphere{sphere.centre, sphere.radius});
}

// Passing the region's own box as the shape sets the exact box and the enclosing sphere in one
// call, before the tree looks at the cells.
void TKZEOBBoxRegion::SetBox(const TREOrientedBox& newBox) { TKZERegionManager::SetRegionBox(this, newBox, &box); }
