#include "kz/Grid/KZNodeManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kz/Entity/KZEntity.h"
#include "kz/Entity/KZEntityList.h"
#include "kz/Entity/KZLocalEntity.h"
#include "kz/Grid/KZBlockField.h"
#include "kz/Grid/KZDynamicField.h"
#include "kz/Grid/KZMoveLists.h"
#include "kz/Grid/KZMoveSystem.h"
#include "kz/Grid/KZNodeFilter.h"
#include "kz/Grid/KZTerrainField.h"
#include "kz/Grid/KZWalkPlane.h"
#include "kz/Terrain/KZTerrain.h"
#include "kz/World/KZWorld.h"
#include "render/Device/REDebugRenderer.h"
#include "render/Geometry/REGeometry.h"
#include "render/Models/REColliderResource.h"

namespace {

constexpr float kKZNodeManagerInfinity = __builtin_huge_valf();
constexpr int32_t kEntriesPerBuffer = 1024;
// Marks an entity already collected by CollectEntitiesOnNodes.
constexpr uint32_t kEntityCollected = 0x08;

TKZEntityFieldEntry*& FieldHead(TKZField* field) {
  return reinterpret_cast<TKZEntityFieldEntry*&>(field->entityFields);
}
TKZEntityFieldEntry*& EntityHead(TKZEntity* entity) {
  return reinterpret_cast<TKZEntityFieldEntry*&>(entity->gridFieldEntries);
}
TKZEntityFieldEntry* EntityHead(const TKZEntity* entity) {
  return static_cast<TKZEntityFieldEntry*>(entity->gridFieldEntries);
}

TKZNode FieldNode(const TKZField* field, int32_t cell) {
  return TKZNode{8 * field->column + (cell & 7), 8 * field->row + (cell >> 3), field->layer};
}

// The kinds a node filter lets a query search.
enum : uint8_t { kKindBlocks = 1, kKindTerrain = 2, kKindPlanes = 4, kKindAll = 7 };
uint8_t AllowedKinds(TEObject* filter) {
  if (!filter || !filter->IsKindOf(TKZWalkPlaneNodeFilter::kClassId)) return kKindAll;
  const auto* f = static_cast<const TKZWalkPlaneNodeFilter*>(filter);
  return static_cast<uint8_t>((f->allowBlockFields ? kKindBlocks : 0) | (f->allowTerrain ? kKindTerrain : 0) |
                              (f->allowWalkPlanes ? kKindPlanes : 0));
}

}  // namespace

TKZNodeManager::TKZNodeManager()
    : moveSystem_(new TKZMoveSystem()),
      blockFields_(new TKZBlockFieldContainer()),
      terrainFields_(new TKZTerrainFieldContainer()),
      dynamicFields_(new TKZDynamicFieldContainer()) {
  blockFields_->Init(this, moveSystem_, 0, 0);
  dynamicFields_->nodes = this;
}

TKZNodeManager::~TKZNodeManager() {
  ClearStores();
  freeEntries_.Clear();
  for (int32_t i = 0; i < entryBuffers_.GetCount(); ++i)
    reinterpret_cast<TKZEntityFieldBuffer*>(entryBuffers_.GetAt(i))->Release();
  entryBuffers_.Clear();
  dynamicFields_->Release();
  terrainFields_->Release();
  blockFields_->Release();
  moveSystem_->Release();
}

void TKZNodeManager::ClearStores() {
  cachedField_ = nullptr;
  blockFields_->GetOctree().Clear();
  terrainFields_->Free();
  dynamicFields_->Clear();
  changedFields_.Empty();
}

void TKZNodeManager::SetNodeSize(int32_t width, int32_t depth) {
  nodeWidth_ = width;
  nodeDepth_ = depth;
  moveSystem_->Init(std::max(width, kWalkPlaneNodeSpan), std::max(depth, kWalkPlaneNodeSpan));
}

int32_t TKZNodeManager::Init(int32_t fieldsX, int32_t fieldsZ) {
  ClearStores();
  fieldWidth_ = std::clamp(fieldsX, 0, kMaxFields);
  fieldDepth_ = std::clamp(fieldsZ, 0, kMaxFields);
  fieldShift_ = 0;
  while ((1 << fieldShift_) < fieldWidth_) ++fieldShift_;
  terrainFields_->Init(this);
  blockFields_->Init(this, moveSystem_, fieldWidth_, fieldDepth_);
  dynamicFields_->nodes = this;
  return 0;
}

void TKZNodeManager::UpdateAllTerrainLinks() { terrainFields_->UpdateAllTerrainLinks(); }

// ---------------------------------------------------------------------------
// Fields.

TKZField* TKZNodeManager::GetFieldOfNode(const TKZNode& node) const {
  const int32_t column = node.x >> 3;
  const int32_t row = node.z >> 3;
  if (node.layer == -1) return nullptr;
  if (node.layer < kTerrainLayer) return blockFields_->GetBlockField(TKZFieldKey{column, row, node.layer});
  if (node.layer == kTerrainLayer) return terrainFields_->GetField(column, row);
  return dynamicFields_->Find(column, row, node.layer);
}

TKZField* TKZNodeManager::GetFieldOfNodeChecked(const TKZNode& node) const {
  return IsOnMap(node.x, node.z) ? GetFieldOfNode(node) : nullptr;
}

TKZField* TKZNodeManager::GetFieldAt(int32_t layer, int32_t row, int32_t column) {
  if (cachedField_ && cachedField_->layer == layer && cachedField_->row == row && cachedField_->column == column)
    return cachedField_;
  TKZField* field = GetFieldOfNode(TKZNode{8 * column, 8 * row, layer});
  if (field) cachedField_ = field;
  return field;
}

// ---------------------------------------------------------------------------
// Entities on nodes.

TKZEntityFieldEntry* TKZNodeManager::TakeEntry() {
  if (freeEntries_.GetCount() == 0) {
    auto* buffer = new TKZEntityFieldBuffer;
    buffer->entries = new TKZEntityFieldEntry[kEntriesPerBuffer]();
    buffer->count = kEntriesPerBuffer;
    entryBuffers_.Add(buffer);
    for (int32_t i = kEntriesPerBuffer; i-- > 0;) freeEntries_.Add(&buffer->entries[i]);
  }
  // The last free entry first; removing the last value is constant time.
  auto* entry = reinterpret_cast<TKZEntityFieldEntry*>(freeEntries_.GetAt(freeEntries_.GetCount() - 1));
  freeEntries_.Remove(entry);
  *entry = TKZEntityFieldEntry{};
  return entry;
}

int32_t TKZNodeManager::GetEntryBufferCount() const { return entryBuffers_.GetCount(); }

int32_t TKZNodeManager::AddEntityFields(TKZEntity* entity, const TKZNodeList& nodes) {
  if (!entity) return 0;
  BeginDeferredUpdate();
  const bool blocks = entity->RefreshNodesOnGridRemoval();
  int32_t count = 0;
  for (int32_t i = 0; i < nodes.GetCount(); ++i) {
    const TKZNode& node = nodes[i];
    if (!IsOnMap(node.x, node.z)) continue;
    TKZField* field = GetFieldAt(node.layer, node.z >> 3, node.x >> 3);
    if (!field) continue;
    TKZEntityFieldEntry* entry = EntityHead(entity);
    while (entry && entry->field != field) entry = entry->nextOfEntity;
    if (!entry) {
      entry = TakeEntry();
      entry->field = field;
      entry->entity = entity;
      entry->nextOfEntity = EntityHead(entity);
      EntityHead(entity) = entry;
      entry->nextInField = FieldHead(field);
      FieldHead(field) = entry;
    }
    entry->mask |= uint64_t{1} << ((node.x & 7) + 8 * (node.z & 7));
    ++count;
    if (blocks) UpdateFieldNodes(field);
  }
  EndDeferredUpdate();
  return count;
}

void TKZNodeManager::RemoveEntityFields(TKZEntity* entity) {
  if (!entity) return;
  BeginDeferredUpdate();
  const bool blocks = entity->RefreshNodesOnGridRemoval();
  while (TKZEntityFieldEntry* entry = EntityHead(entity)) {
    if (blocks) UpdateFieldNodes(entry->field);
    TKZEntityFieldEntry** link = &FieldHead(entry->field);
    while (*link && *link != entry) link = &(*link)->nextInField;
    if (*link) *link = entry->nextInField;
    EntityHead(entity) = entry->nextOfEntity;
    freeEntries_.Add(entry);
  }
  EndDeferredUpdate();
}

void TKZNodeManager::ReleaseFieldEntities(TKZField* field, bool notify) {
  if (cachedField_ == field) cachedField_ = nullptr;
  if (field->updateQueued) {
    changedFields_.Remove(field);
    field->updateQueued = 0;
  }
  while (TKZEntityFieldEntry* entry = FieldHead(field)) {
    FieldHead(field) = entry->nextInField;
    TKZEntity* entity = entry->entity;
    TKZEntityFieldEntry** link = &EntityHead(entity);
    while (*link && *link != entry) link = &(*link)->nextOfEntity;
    if (*link) *link = entry->nextOfEntity;
    freeEntries_.Add(entry);
    if (notify) entity->OnGridChanged();
  }
}

void TKZNodeManager::NotifyFieldChanged(TKZField* field) {
  if (cachedField_ == field) cachedField_ = nullptr;
  for (TKZEntityFieldEntry* entry = FieldHead(field); entry; entry = entry->nextInField) entry->entity->OnGridChanged();
}

void TKZNodeManager::UpdateFieldNodes(TKZField* field) {
  if (!field) return;
  if (deferredUpdates_ > 0) {
    if (!field->updateQueued) {
      field->updateQueued = 1;
      changedFields_.Add(field);
    }
    return;
  }
  uint64_t mask = 0;
  field->GetOpenMask(&mask);
  for (TKZEntityFieldEntry* entry = FieldHead(field); entry; entry = entry->nextInField) {
    const uint32_t covered[2] = {static_cast<uint32_t>(entry->mask), static_cast<uint32_t>(entry->mask >> 32)};
    TKZEntityMaskRecord record;
    record.descriptor = covered;
    record.maskA = static_cast<uint32_t>(mask);
    record.maskB = static_cast<uint32_t>(mask >> 32);
    entry->entity->ClearRecordMasks(nullptr, &record);
    mask = (static_cast<uint64_t>(record.maskB) << 32) | record.maskA;
  }
  moveSystem_->SettleSearch();
  for (int32_t cell = 0; cell < 64; ++cell) {
    TKZCellRef ref;
    if (!moveSystem_->GetCell(FieldNode(field, cell), &ref)) continue;
    *ref.cell = (mask >> cell) & 1u ? (*ref.cell | kCellOpen) : (*ref.cell & ~kCellOpen);
  }
  field->updateQueued = 0;
}

void TKZNodeManager::EndDeferredUpdate() {
  if (deferredUpdates_ <= 0) return;
  if (--deferredUpdates_ > 0) return;
  // Fields queued while flushing wait for the next flush.
  std::vector<TKZField*> fields;
  fields.reserve(static_cast<size_t>(changedFields_.GetCount()));
  for (int32_t i = 0; i < changedFields_.GetCount(); ++i)
    fields.push_back(reinterpret_cast<TKZField*>(changedFields_.GetAt(i)));
  changedFields_.Empty();
  for (TKZField* field : fields) UpdateFieldNodes(field);
}

void TKZNodeManager::GetEntitiesAtNode(const TKZNode& node, TKZEntityList* entities) const {
  TKZField* field = GetFieldOfNodeChecked(node);
  if (!field || !entities) return;
  const uint64_t bit = uint64_t{1} << ((node.x & 7) + 8 * (node.z & 7));
  for (TKZEntityFieldEntry* entry = FieldHead(field); entry; entry = entry->nextInField)
    if (entry->mask & bit) entities->Add(entry->entity);
}

void TKZNodeManager::GetEntityNodes(const TKZEntity* entity, TKZNodeList* nodes) const {
  if (!entity || !nodes) return;
  for (const TKZEntityFieldEntry* entry = EntityHead(entity); entry; entry = entry->nextOfEntity)
    for (int32_t i = 0; i < 64; ++i)
      if ((entry->mask >> i) & 1u) nodes->Add(FieldNode(entry->field, i));
}

void TKZNodeManager::CollectEntitiesOnNodes(const TKZNodeList& nodes, TKZEntityList* entities) const {
  if (!entities) return;
  const int32_t first = entities->GetCount();
  for (int32_t i = 0; i < nodes.GetCount(); ++i) {
    const TKZNode& node = nodes[i];
    TKZField* field = GetFieldOfNodeChecked(node);
    if (!field) continue;
    const uint64_t bit = uint64_t{1} << ((node.x & 7) + 8 * (node.z & 7));
    for (TKZEntityFieldEntry* entry = FieldHead(field); entry; entry = entry->nextInField) {
      if ((entry->entity->flags & kEntityCollected) || !(entry->mask & bit)) continue;
      entry->entity->flags |= kEntityCollected;
      entities->Add(entry->entity);
    }
  }
  for (int32_t i = first; i < entities->GetCount(); ++i) entities->GetEntity(i)->flags &= ~kEntityCollected;
}

void TKZNodeManager::NotifyEntitiesOnNodes(const TKZNodeList& nodes, TENotifyMessage* message) const {
  TERef list;
  list.Adopt(new TKZEntityList);
  auto* entities = list.As<TKZEntityList>();
  CollectEntitiesOnNodes(nodes, entities);
  for (int32_t i = 0; i < entities->GetCount(); ++i) entities->GetEntity(i)->Notify(message);
}

// ---------------------------------------------------------------------------
// Node geometry.

TKZDynamicWalkPlane* TKZNodeManager::FindWalkPlane(int32_t layer) const {
  if (layer < kFirstWalkPlaneLayer || !world_ || !world_->IsKindOf(TKZWorld::kClassId)) return nullptr;
  TEObject* plane = static_cast<TKZWorld*>(world_)->GetDynamicWalkPlanes().FindPlane(layer);
  return plane && plane->IsKindOf(TKZDynamicWalkPlane::kClassId) ? static_cast<TKZDynamicWalkPlane*>(plane)
                                                                    : nullptr;
}

bool TKZNodeManager::IsValidNode(const TKZNode& node) const {
  if (node.layer == -1) return false;
  if (!moveSystem_->IsCellWalkable(node)) return false;
  return node.layer < kFirstWalkPlaneLayer || FindWalkPlane(node.layer) != nullptr;
}

int32_t TKZNodeManager::GetNodeXZ(const TKZNode& node, float* x, float* z) const {
  if (node.layer == -1) return -1;
  if (node.layer < kFirstWalkPlaneLayer) {
    *x = static_cast<float>(node.x) * 0.5f + 0.25f;
    *z = static_cast<float>(node.z) * 0.5f + 0.25f;
    return 0;
  }
  const TKZDynamicWalkPlane* plane = FindWalkPlane(node.layer);
  TEVector3 p;
  if (!plane || plane->GetNodeWorldPosition(node.x, node.z, &p) < 0) return -1;
  *x = p.x;
  *z = p.z;
  return 0;
}

namespace {

float TerrainNodeHeight(const TKZTerrain* terrain, int32_t x, int32_t z) {
  const TKZTerrainData* data = terrain ? terrain->GetData() : nullptr;
  return data ? data->GetSubCellHeight(x, z) : 0.0f;
}

}  // namespace

int32_t TKZNodeManager::GetNodePosition(const TKZNode& node, TEVector3* out) const {
  if (node.layer >= kFirstWalkPlaneLayer) {
    const TKZDynamicWalkPlane* plane = FindWalkPlane(node.layer);
    return plane ? plane->GetNodeWorldPosition(node.x, node.z, out) : -1;
  }
  if (GetNodeXZ(node, &out->x, &out->z) < 0) return -1;
  if (!IsOnMap(node.x, node.z)) return -1;
  if (node.layer == kTerrainLayer) {
    out->y = TerrainNodeHeight(terrain_, node.x, node.z);
    return 0;
  }
  return blockFields_->GetBlockNodeHeight(node, &out->y);
}

int32_t TKZNodeManager::GetNodeLocalPosition(const TKZNode& node, TEVector3* out) const {
  if (node.layer >= kFirstWalkPlaneLayer) {
    const TKZDynamicWalkPlane* plane = FindWalkPlane(node.layer);
    return plane ? plane->GetNodeLocalPosition(node.x, node.z, out) : -1;
  }
  if (node.layer == -1 || !IsOnMap(node.x, node.z)) return -1;
  float y = 0.0f;
  if (node.layer == kTerrainLayer)
    y = TerrainNodeHeight(terrain_, node.x, node.z);
  else if (blockFields_->GetBlockNodeHeight(node, &y) < 0)
    return -1;
  *out = {static_cast<float>(node.x) * 0.5f + 0.25f, y, static_cast<float>(node.z) * 0.5f + 0.25f};
  return 0;
}

int32_t TKZNodeManager::GetNodeHeight(const TKZNode& node, float* y) const {
  if (node.layer >= kFirstWalkPlaneLayer) {
    const TKZDynamicWalkPlane* plane = FindWalkPlane(node.layer);
    TEVector3 p;
    if (!plane || plane->GetNodeWorldPosition(node.x, node.z, &p) < 0) return -1;
    *y = p.y;
    return 0;
  }
  if (node.layer == -1 || !IsOnMap(node.x, node.z)) return -1;
  if (node.layer == kTerrainLayer) {
    *y = TerrainNodeHeight(terrain_, node.x, node.z);
    return 0;
  }
  return blockFields_->GetBlockNodeHeight(node, y);
}

int32_t TKZNodeManager::GetNodeLocalHeight(const TKZNode& node, float* y) const {
  if (node.layer >= kFirstWalkPlaneLayer) {
    const TKZDynamicWalkPlane* plane = FindWalkPlane(node.layer);
    return plane && plane->GetNodeLocalHeight(node.x, node.z, y) ? 0 : -1;
  }
  return GetNodeHeight(node, y);
}

int32_t TKZNodeManager::RaiseToNodeHeight(const TKZNode& node, float* height) const {
  if (node.layer == -1 || !height) return -1;
  float y;
  if (GetNodeHeight(node, &y) < 0) return -1;
  *height = std::max(*height, y);
  return 0;
}

int32_t TKZNodeManager::GetNodeUpVector(const TKZNode& node, TEVector3* out) const {
  *out = {kKZNodeManagerInfinity, kKZNodeManagerInfinity, kKZNodeManagerInfinity};
  if (node.layer == -1) return -1;
  if (node.layer < kFirstWalkPlaneLayer) {
    *out = {0.0f, 1.0f, 0.0f};
    return 0;
  }
  const TKZDynamicWalkPlane* plane = FindWalkPlane(node.layer);
  if (!plane) return -1;
  *out = plane->GetUpVector();
  return 0;
}

int32_t TKZNodeManager::GetInterpolatedHeight(const TKZNode& node, float x, float z, float* height) const {
  TEVector3 c;
  if (GetNodeLocalPosition(node, &c) < 0) return -1;
  const float dx = x - c.x;
  const float dz = z - c.z;
  TKZNode nx, nz, diagonal;
  const bool hasX = dx < 0.0f ? moveSystem_->StepWest(node, &nx) : (dx > 0.0f && moveSystem_->StepEast(node, &nx));
  const bool hasZ = dz < 0.0f ? moveSystem_->StepNorth(node, &nz) : (dz > 0.0f && moveSystem_->StepSouth(node, &nz));
  auto stepZ = [&](const TKZNode& from, TKZNode* to) {
    return dz < 0.0f ? moveSystem_->StepNorth(from, to) : (dz > 0.0f && moveSystem_->StepSouth(from, to));
  };
  auto stepX = [&](const TKZNode& from, TKZNode* to) {
    return dx < 0.0f ? moveSystem_->StepWest(from, to) : (dx > 0.0f && moveSystem_->StepEast(from, to));
  };
  const bool hasDiagonal = (hasX && stepZ(nx, &diagonal)) || (hasZ && stepX(nz, &diagonal));
  const float h00 = c.y;
  auto heightOf = [&](bool has, const TKZNode& n) {
    float h;
    return has && GetNodeLocalHeight(n, &h) == 0 ? h : h00;
  };
  const float h10 = heightOf(hasX, nx), h01 = heightOf(hasZ, nz), h11 = heightOf(hasDiagonal, diagonal);
  const float fx = std::min(2.0f * std::fabs(dx), 1.0f);
  const float fz = std::min(2.0f * std::fabs(dz), 1.0f);
  *height = ((1.0f - fx) * h00 + fx * h10) * (1.0f - fz) + fz * ((1.0f - fx) * h01 + fx * h11);
  return 0;
}

int32_t TKZNodeManager::GetSurfaceHeightAt(int32_t layer, float x, float z, float* height) const {
  if (layer == -1 || layer >= kFirstWalkPlaneLayer) return -1;
  if (layer < kTerrainLayer) return blockFields_->GetInterpolatedBlockHeight(layer, x, z, height);
  const TKZTerrainData* data = terrain_ ? terrain_->GetData() : nullptr;
  *height = data ? data->GetHeight(x, z) : 0.0f;
  return 0;
}

bool TKZNodeManager::WorldToNode(TKZNode* out, const TEVector3& point, int32_t layer) const {
  TEVector3 p = point;
  if (layer >= kFirstWalkPlaneLayer) {
    const TKZDynamicWalkPlane* plane = FindWalkPlane(layer);
    if (!plane) return false;
    plane->WorldToLocal(point, &p);
  }
  PointToNodeXZ(p.x, p.z, &out->x, &out->z);
  out->layer = layer;
  return true;
}

void TKZNodeManager::PointToNodeXZ(float x, float z, int32_t* nodeX, int32_t* nodeZ) {
  // Points far off any map are cut before converting.
  const auto cut = [](float v) { return v >= -1.0e8f ? std::min(v, 1.0e8f) : -1.0e8f; };
  *nodeX = static_cast<int32_t>(cut(2.0f * x));
  *nodeZ = static_cast<int32_t>(cut(2.0f * z));
}

bool TKZNodeManager::IsPointInNode(int32_t x, int32_t z, const TEVector3& point) {
  const float x0 = static_cast<float>(x) * 0.5f;
  const float z0 = static_cast<float>(z) * 0.5f;
  return point.x >= x0 && point.x <= x0 + 0.49999f && point.z >= z0 && point.z <= z0 + 0.49999f;
}

void TKZNodeManager::ClampPointToNode(const TKZNode& node, TEVector3* point) {
  const float x0 = static_cast<float>(node.x) * 0.5f;
  const float z0 = static_cast<float>(node.z) * 0.5f;
  point->x = std::clamp(point->x, x0, x0 + 0.49999f);
  point->z = std::clamp(point->z, z0, z0 + 0.49999f);
}

int32_t TKZNodeManager::ProjectPointToNode(TEVector3* point, const TKZNode& node) const {
  if (node.layer < kFirstWalkPlaneLayer) {
    ClampPointToNode(node, point);
    return 0;
  }
  const TKZDynamicWalkPlane* plane = FindWalkPlane(node.layer);
  if (!plane) return -1;
  plane->ProjectPointToNode(point, node);
  return 0;
}

bool TKZNodeManager::StepNode(int32_t step, const TKZNode& from, TKZNode* to) const {
  TKZNode reached;
  bool stepped = false;
  switch (step) {
    case kNodeStepXUp: stepped = moveSystem_->StepEast(from, &reached); break;
    case kNodeStepXDown: stepped = moveSystem_->StepWest(from, &reached); break;
    case kNodeStepZDown: stepped = moveSystem_->StepNorth(from, &reached); break;
    case kNodeStepZUp: stepped = moveSystem_->StepSouth(from, &reached); break;
    default: return false;
  }
  if (!stepped) return false;
  if (to) *to = reached;
  return true;
}

void TKZNodeLineWalker::Start(int32_t x0, int32_t z0, int32_t x1, int32_t z1) {
  stepX = x0 < x1 ? 1 : -1;
  stepZ = z0 < z1 ? 1 : -1;
  dx = x1 - x0;
  dz = z1 - z0;
  x = x0;
  z = z0;
  endX = x1;
  endZ = z1;
}

bool TKZNodeLineWalker::NextNode() {
  if (x == endX && z == endZ) return false;
  const int64_t a = std::llabs(static_cast<int64_t>(dx) * (endZ - z) - static_cast<int64_t>(dz) * (endX - x - stepX));
  const int64_t b = std::llabs(static_cast<int64_t>(dx) * (endZ - z - stepZ) - static_cast<int64_t>(dz) * (endX - x));
  // Never past the end in either coordinate.
  if ((a < b && x != endX) || z == endZ)
    x += stepX;
  else
    z += stepZ;
  return true;
}

// ---------------------------------------------------------------------------
// Queries.

namespace {

const TKZDynamicWalkPlaneManager* PlanesOf(const TEObject* world) {
  if (!world || !world->IsKindOf(TKZWorld::kClassId)) return nullptr;
  return &const_cast<TKZWorld*>(static_cast<const TKZWorld*>(world))->GetDynamicWalkPlanes();
}

TKZWalkPlaneNodeFilter* PlaneFilter(TEObject* filter) {
  return filter && filter->IsKindOf(TKZWalkPlaneNodeFilter::kClassId) ? static_cast<TKZWalkPlaneNodeFilter*>(filter)
                                                                       : nullptr;
}

// The valid nodes of the chosen stores near a sphere (no distance test).
void VisitStores(const TKZNodeManager& nodes, const TEVector3& point, float radius, uint8_t kinds,
                 TKZNodeCallback callback, void* user, TKZWalkPlaneNodeFilter* filter) {
  // Points off any map and radii beyond any map are cut before the walks
  // turn them into indexes.
  if (!(std::fabs(point.x) < 1.0e6f && std::fabs(point.y) < 1.0e6f && std::fabs(point.z) < 1.0e6f) ||
      !(radius >= 0.0f))
    return;
  radius = std::min(radius, 1.0e6f);
  if (kinds & kKindBlocks) nodes.GetBlockFields()->VisitNodesNear(point, radius, callback, user);
  if (kinds & kKindTerrain) nodes.GetTerrainFields()->VisitNodesNear(point, radius, callback, user);
  if (kinds & kKindPlanes)
    if (const TKZDynamicWalkPlaneManager* planes = PlanesOf(nodes.GetWorld()))
      planes->VisitNodesNear(point, radius, callback, user, filter);
}

float Distance2(const TEVector3& a, const TEVector3& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}

}  // namespace

void InitNodeRayQuery(TKZNodeRayQuery* query, const TEVector3& origin, const TEVector3& direction, float length,
                      TEObject* nodeFilter) {
  query->origin = origin;
  query->direction = direction;
  query->maxLength = length;
  query->filter = nodeFilter;
  query->nodeFilter = nodeFilter;
  query->excludedEntities.clear();
}

int32_t ReleaseNodeRayQuery(TKZNodeRayQuery* query) {
  if (!query || !query->nodeFilter) return -1;
  query->nodeFilter = nullptr;
  query->filter = nullptr;
  return 0;
}

void ResetNodeRayQuery(TKZNodeRayQuery* query) {
  if (query) *query = TKZNodeRayQuery{};
}

void InitNodeSphereQuery(TKZNodeSphereQuery* query) {
  if (query) *query = TKZNodeSphereQuery{};
}

void ResetNodeSphereQuery(TKZNodeSphereQuery* query) { InitNodeSphereQuery(query); }

namespace {

// One ray through the stores the caller found to be searched: block fields,
// terrain, then the walk planes up to the nearer hit (the query's length is
// cut to it).
inline TKZNodeRayHit CastThroughStores(TKZNodeRayQuery& q, const TKZBlockFieldContainer* blocks,
                                       const TKZTerrainFieldContainer* terrain,
                                       const TKZDynamicWalkPlaneManager* planes) {
  TKZNodeRayHit best;
  if (blocks) blocks->RayCast(q, &best);
  if (terrain) terrain->RayCast(q, &best);
  if (planes) {
    if (best.distance < q.maxLength) q.maxLength = best.distance;
    planes->RayCastPlanes(q, &best);
  }
  if (best.distance == kKZNodeManagerInfinity) best = TKZNodeRayHit{};
  return best;
}

}  // namespace

bool TKZNodeManager::RayCastNodes(const TKZNodeRayQuery& query, TKZNodeRayHit* result) const {
  TKZNodeRayQuery q = query;
  const uint8_t kinds = AllowedKinds(q.nodeFilter.Get());
  const TKZNodeRayHit best = CastThroughStores(q, (kinds & kKindBlocks) ? blockFields_ : nullptr,
                                               (kinds & kKindTerrain) ? terrainFields_ : nullptr,
                                               (kinds & kKindPlanes) ? PlanesOf(world_) : nullptr);
  if (result) *result = best;
  return best.distance != kKZNodeManagerInfinity;
}

int32_t TKZNodeManager::RayCastNodesFrom(const TKZNodeRayQuery& query, const TEVector3* origins, int32_t count,
                                         TKZNodeRayHit* results) const {
  TKZNodeRayQuery q = query;
  const uint8_t kinds = AllowedKinds(q.nodeFilter.Get());
  const TKZBlockFieldContainer* blocks =
      (kinds & kKindBlocks) &&
              blockFields_->GetOctree().MayVisitRays(origins, count, query.direction, query.maxLength)
          ? blockFields_
          : nullptr;
  const TKZTerrainFieldContainer* terrain = (kinds & kKindTerrain) ? terrainFields_ : nullptr;
  const TKZDynamicWalkPlaneManager* planes = (kinds & kKindPlanes) ? PlanesOf(world_) : nullptr;
  int32_t hits = 0;
  for (int32_t k = 0; k < count; ++k) {
    q.origin = origins[k];
    q.maxLength = query.maxLength;
    results[k] = CastThroughStores(q, blocks, terrain, planes);
    if (results[k].distance != kKZNodeManagerInfinity) ++hits;
  }
  return hits;
}

bool TKZNodeManager::RayCastTerrain(const TKZNodeRayQuery& query, TKZNodeRayHit* result) const {
  TKZNodeRayHit best;
  if (AllowedKinds(query.nodeFilter.Get()) & kKindTerrain) terrainFields_->RayCast(query, &best);
  if (result) *result = best;
  return best.distance != kKZNodeManagerInfinity;
}

bool TKZNodeManager::SphereHitsTerrain(const TEVector3& centre, float radius) const {
  return terrainFields_->SphereHitsTerrain(centre, radius);
}

int32_t TKZNodeManager::FindNearestNode(const TKZNodeSphereQuery& query, TKZNode* out) const {
  auto* filter = static_cast<TKZGenericNodeFilter*>(
      query.filter && query.filter->IsKindOf(TKZGenericNodeFilter::kClassId) ? query.filter.Get() : nullptr);
  if (filter) {
    const int32_t begin = filter->BeginSearch();
    if (begin < 0) return begin;
  }
  int32_t result = SearchNearestNode(query, out);
  if (filter) {
    const int32_t end = filter->EndSearch();
    if (result >= 0 && end < 0) result = end;
  }
  return result;
}

int32_t TKZNodeManager::SearchNearestNode(const TKZNodeSphereQuery& query, TKZNode* out) const {
  TKZNode found;
  if (out) *out = found;
  struct Search {
    const TKZNodeSphereQuery* query;
    TKZGenericNodeFilter* filter;
    TKZLocalEntity* character;
    float best;
    TKZNode node;
  } search{&query, nullptr, nullptr, kKZNodeManagerInfinity, TKZNode{}};
  if (query.filter && query.filter->IsKindOf(TKZGenericNodeFilter::kClassId))
    search.filter = static_cast<TKZGenericNodeFilter*>(query.filter.Get());
  if (query.character && query.character->IsKindOf(TKZLocalEntity::kClassId))
    search.character = static_cast<TKZLocalEntity*>(query.character);
  if (query.listener) {
    const int32_t begin = query.listener->BeginSearch(query.point, query.radius + 1.914212f);
    if (begin < 0) return begin;
  }
  if (query.radius >= 0.0f) {
    VisitStores(
        *this, query.point, query.radius, kKindAll,
        [](const TKZNode& node, const TEVector3& p, void* user) {
          auto* s = static_cast<Search*>(user);
          const TKZNodeSphereQuery& q = *s->query;
          if (Distance2(p, q.point) > q.radius * q.radius) return;
          if (!(q.lowestY < p.y && p.y < q.highestY)) return;
          const float dx = p.x - q.point.x, dy = p.y - q.point.y, dz = p.z - q.point.z;
          const float d = q.horizontalOnly ? dx * dx + dz * dz : dx * dx + dy * dy + dz * dz;
          if (!(d < s->best)) return;
          if (s->filter && !s->filter->AcceptNode(node)) return;
          if (!q.character) {
            if (q.accept && !q.accept(node, p, q.acceptUser)) return;
          } else if (q.listener) {
            if (!q.listener->CanStandAt(q.character, p)) return;
          } else if (!s->character || !s->character->CanStandAt(p)) {
            return;
          }
          s->best = d;
          s->node = node;
        },
        &search, nullptr);
  }
  if (query.listener) {
    const int32_t end = query.listener->EndSearch();
    if (end < 0) return end;
  }
  if (out) *out = search.node;
  return search.node.layer != -1 ? 0 : -1;
}

void TKZNodeManager::FindNodesInCylinder(const TEVector3& point, float radius, float height, TKZNode* nearest,
                                         TKZNodeList* list) const {
  if (nearest) *nearest = TKZNode{};
  if (list) list->nodes.Free();
  struct Cylinder {
    TEVector3 p;
    float r2;
    float half;
    TKZNode* nearest;
    TKZNodeList* list;
    float best;
  } c{point, 0.0f, std::max(height, 0.0f) / 2.0f, nearest, list, 3.3028235e38f};
  const float r = std::max(radius, 0.0f);
  c.r2 = r * r;
  VisitStores(
      *this, point, std::sqrt(r * r + c.half * c.half), kKindAll,
      [](const TKZNode& node, const TEVector3& p, void* user) {
        auto* c = static_cast<Cylinder*>(user);
        const float dx = p.x - c->p.x, dz = p.z - c->p.z;
        if (!(std::fabs(p.y - c->p.y) <= c->half && dx * dx + dz * dz <= c->r2)) return;
        if (c->list) c->list->Add(node);
        const float d = Distance2(p, c->p);
        if (c->nearest && d < c->best) {
          c->best = d;
          *c->nearest = node;
        }
      },
      &c, nullptr);
}

void TKZNodeManager::VisitNodesInRadius(const TEVector3& point, float radius, TKZNodeCallback callback, void* user,
                                        TKZGenericNodeFilter* filter) const {
  struct Visit {
    TEVector3 p;
    float r2;
    TKZNodeCallback callback;
    void* user;
  } v{point, radius * radius, callback, user};
  VisitStores(
      *this, point, radius, AllowedKinds(filter), [](const TKZNode& node, const TEVector3& p, void* u) {
        auto* v = static_cast<Visit*>(u);
        if (Distance2(p, v->p) <= v->r2) v->callback(node, p, v->user);
      },
      &v, PlaneFilter(filter));
}

void TKZNodeManager::CollectNodesInRadius(const TEVector3& point, float radius, TKZNodeList* list,
                                          TKZGenericNodeFilter* filter) const {
  VisitNodesInRadius(
      point, radius, [](const TKZNode& node, const TEVector3&, void* u) { static_cast<TKZNodeList*>(u)->Add(node); },
      list, filter);
}

void TKZNodeManager::CollectNodesInRing(const TEVector3& point, float inner, float outer, TKZNodeList* list,
                                        TKZGenericNodeFilter* filter) const {
  struct Ring {
    TEVector3 p;
    float inner2, outer2;
    TKZGenericNodeFilter* filter;
    TKZNodeList* list;
  } ring{point, inner * inner, outer * outer, filter, list};
  VisitStores(
      *this, point, outer, AllowedKinds(filter), [](const TKZNode& node, const TEVector3& p, void* u) {
        auto* r = static_cast<Ring*>(u);
        if (r->filter && !r->filter->AcceptNode(node)) return;
        const float d = Distance2(p, r->p);
        if (r->inner2 <= d && d <= r->outer2) r->list->Add(node);
      },
      &ring, PlaneFilter(filter));
}

void TKZNodeManager::CollectNodesInSphereOf(const TKZNodeSphereOf& sphere, TKZNodeList* list,
                                            TKZGenericNodeFilter* filter) const {
  const TEVector3& a = sphere.axis;
  CollectNodesInRadius(sphere.centre, std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z), list, filter);
}

void TKZNodeManager::CollectNodesInShape(const TKZNodePickShape& shape, TKZNodeList* list,
                                         TKZGenericNodeFilter* filter) const {
  TEVector3 centre;
  float radius = 0.0f;
  if (!list || !PickShapeBoundingSphere(shape, &centre, &radius)) return;
  struct Shape {
    const TKZNodePickShape* shape;
    TKZNodeList* list;
  } s{&shape, list};
  VisitStores(
      *this, centre, radius, AllowedKinds(filter),
      [](const TKZNode& node, const TEVector3& p, void* u) {
        auto* s = static_cast<Shape*>(u);
        if (s->shape->shape->ContainsPoint(p, s->shape->placement, s->shape->scale)) s->list->Add(node);
      },
      &s, PlaneFilter(filter));
}

void TKZNodeManager::CollectNodesInCapsule(const TEVector3& centre, const TEVector3& halfAxis, float radius,
                                           TKZNodeList* list) const {
  struct Capsule {
    TEVector3 a, d;
    float r2;
    TKZNodeList* list;
  } c{centre, halfAxis, radius * radius, list};
  const float length = std::sqrt(halfAxis.x * halfAxis.x + halfAxis.y * halfAxis.y + halfAxis.z * halfAxis.z);
  VisitStores(
      *this, centre, 2.0f * (length + radius), kKindAll,
      [](const TKZNode& node, const TEVector3& p, void* u) {
        auto* c = static_cast<Capsule*>(u);
        // The segment a - d .. a + d: the nearest point at t in [-1, 1].
        const TEVector3 w = {p.x - c->a.x, p.y - c->a.y, p.z - c->a.z};
        const float dd = c->d.x * c->d.x + c->d.y * c->d.y + c->d.z * c->d.z;
        const float t = dd > 0.0f ? std::clamp((w.x * c->d.x + w.y * c->d.y + w.z * c->d.z) / dd, -1.0f, 1.0f) : 0.0f;
        const TEVector3 q = {c->a.x + c->d.x * t, c->a.y + c->d.y * t, c->a.z + c->d.z * t};
        if (Distance2(p, q) <= c->r2) c->list->Add(node);
      },
      &c, nullptr);
}

// ---------------------------------------------------------------------------
// Debug drawing.

void TKZNodeManager::DrawNodeLinks(TREDebugRenderer* renderer, const TKZNode& node, const TEVector3& position,
                                   uint32_t colour) const {
  TKZNode linked[5];
  const int32_t count = moveSystem_->CollectConnectedNodes(linked, node);
  const TEVector3 from = {position.x, position.y + 0.01f, position.z};
  for (int32_t i = 0; i < count; ++i) {
    TEVector3 to;
    if (GetNodePosition(linked[i], &to) < 0) continue;
    const TEVector3 half = {(from.x + to.x) * 0.5f, (from.y + to.y + 0.01f) * 0.5f, (from.z + to.z) * 0.5f};
    renderer->DrawLine(from, half, colour, 0);
  }
}

void TKZNodeManager::RenderDebug(TREDebugRenderer* renderer, const TREViewFrustum& camera, int32_t mode) const {
  if (!renderer) return;
  TREViewFrustum frustum = camera;
  ViewFrustumSetFarDistance(&frustum, 50.0f);
  blockFields_->RenderDebug(renderer, frustum, mode);
  terrainFields_->RenderDebug(renderer, frustum);
  if (mode != 1) return;
  dynamicFields_->RenderDebug(renderer);
  // Each plane's x axis (blue) and z axis (red), 1 m from (0, 2, 0) of its
  // node space.
  if (const TKZDynamicWalkPlaneManager* planes = PlanesOf(world_))
    for (const auto& entry : planes->GetPlanes()) {
      const auto* plane = entry.second.As<TKZDynamicWalkPlane>();
      TEVector3 origin, x, z;
      plane->TransformToWorld(TEVector3{0.0f, 2.0f, 0.0f}, &origin);
      plane->TransformToWorld(TEVector3{1.0f, 2.0f, 0.0f}, &x);
      plane->TransformToWorld(TEVector3{0.0f, 2.0f, 1.0f}, &z);
      renderer->DrawLine(origin, x, 0x0000FFu, 0);
      renderer->DrawLine(origin, z, 0xFF0000u, 0);
    }
}

// ---------------------------------------------------------------------------
// Layer transforms.

namespace {

// Below the walk-plane layers a copy; else the conversion through the layer's
// plane, -1 when it is missing.
template <class T, class Fn>
int32_t ConvertThroughLayer(const TKZNodeManager* nodes, int32_t layer, T* out, const T& in, Fn convert) {
  if (layer < TKZNodeManager::kFirstWalkPlaneLayer) {
    *out = in;
    return 0;
  }
  const TKZDynamicWalkPlane* plane = nodes ? nodes->FindWalkPlane(layer) : nullptr;
  if (!plane) return -1;
  T result;
  convert(*plane, in, &result);
  *out = result;
  return 0;
}

}  // namespace

int32_t TKZNodeManager::PlaneLocalToWorld(int32_t layer, TEVector3* out, const TEVector3& point) const {
  return ConvertThroughLayer(this, layer, out, point, [](const TKZDynamicWalkPlane& plane, const TEVector3& in,
                                                          TEVector3* result) { plane.TransformToWorld(in, result); });
}

int32_t TKZNodeManager::PlaneWorldToLocal(int32_t layer, TEVector3* out, const TEVector3& point) const {
  return ConvertThroughLayer(this, layer, out, point, [](const TKZDynamicWalkPlane& plane, const TEVector3& in,
                                                          TEVector3* result) { plane.WorldToLocal(in, result); });
}

int32_t TKZNodeManager::PlaneRotateToWorld(int32_t layer, TEVector3* out, const TEVector3& direction) const {
  return ConvertThroughLayer(this, layer, out, direction, [](const TKZDynamicWalkPlane& plane, const TEVector3& in,
                                                              TEVector3* result) { plane.RotateToWorld(in, result); });
}

int32_t TKZNodeManager::PlaneRotateToLocal(int32_t layer, TEVector3* out, const TEVector3& direction) const {
  return ConvertThroughLayer(this, layer, out, direction, [](const TKZDynamicWalkPlane& plane, const TEVector3& in,
                                                              TEVector3* result) { plane.RotateToLocal(in, result); });
}

int32_t TransformLayerToWorld(int32_t layer, TKZTransform* out, const TKZTransform& transform,
                              const TKZNodeManager* nodes) {
  return ConvertThroughLayer(nodes, layer, out, transform,
                             [](const TKZDynamicWalkPlane& plane, const TKZTransform& in, TKZTransform* result) {
                               plane.TransformToWorld(in.position, &result->position);
                               plane.RotationToWorld(in.rotation, &result->rotation);
                             });
}

int32_t TransformWorldToLayer(int32_t layer, TKZTransform* out, const TKZTransform& transform,
                              const TKZNodeManager* nodes) {
  return ConvertThroughLayer(nodes, layer, out, transform,
                             [](const TKZDynamicWalkPlane& plane, const TKZTransform& in, TKZTransform* result) {
                               plane.WorldToLocal(in.position, &result->position);
                               plane.RotationToLocal(in.rotation, &result->rotation);
                             });
}

int32_t RotationLayerToWorld(int32_t layer, TEQuaternion* out, const TEQuaternion& rotation,
                             const TKZNodeManager* nodes) {
  return ConvertThroughLayer(nodes, layer, out, rotation, [](const TKZDynamicWalkPlane& plane,
                                                              const TEQuaternion& in, TEQuaternion* result) {
    plane.RotationToWorld(in, result);
  });
}

int32_t RotationWorldToLayer(int32_t layer, TEQuaternion* out, const TEQuaternion& rotation,
                             const TKZNodeManager* nodes) {
  return ConvertThroughLayer(nodes, layer, out, rotation, [](const TKZDynamicWalkPlane& plane,
                                                              const TEQuaternion& in, TEQuaternion* result) {
    plane.RotationToLocal(in, result);
  });
}

// ---------------------------------------------------------------------------
// Dynamic fields.

int32_t TKZNodeManager::AddDynamicField(TKZDynamicWalkPlane* plane, int32_t column, int32_t row,
                                        const uint8_t cells[512]) {
  if (!plane) return -1;
  const TKZDynamicFieldKey key = TKZDynamicFieldContainer::Key(column, row, plane->layerId);
  if (dynamicFields_->list.fields.count(key)) return -1;
  auto* field = new TKZDynamicField;
  field->plane = plane;
  field->column = column;
  field->row = row;
  field->layer = plane->layerId;
  field->nodeManager = this;
  dynamicFields_->list.fields[key] = field;
  std::memcpy(field->cells, cells, sizeof(field->cells));
  field->UpdateMask();
  field->UpdateLinks();
  return 0;
}

int32_t TKZNodeManager::RemoveDynamicField(int32_t column, int32_t row, TKZDynamicWalkPlane* plane) {
  if (!plane) return -1;
  const auto found = dynamicFields_->list.fields.find(TKZDynamicFieldContainer::Key(column, row, plane->layerId));
  if (found == dynamicFields_->list.fields.end()) return -1;
  TKZDynamicField* field = found->second;
  dynamicFields_->list.fields.erase(found);
  field->ClearMoveCells();
  NotifyFieldChanged(field);
  delete field;  // its entity-field entries go back to the pool
  return 0;
}

bool IsSteepWalkPlaneNode(const TKZNode& node, const TKZNodeManager& nodes, float threshold) {
  if (node.layer < TKZNodeManager::kFirstWalkPlaneLayer) return false;
  const TKZDynamicWalkPlane* plane = nodes.FindWalkPlane(node.layer);
  if (!plane) return false;
  if (plane->surfaceType == 1) return true;
  return plane->surfaceType == 0 && plane->GetUpVector().y < threshold;
}
