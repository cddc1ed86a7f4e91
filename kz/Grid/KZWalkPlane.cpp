/*
 * Maps a patch of walkable cells between its own frame and the world through a pair of matrices,
 * so that a move rewrites the matrices and leaves the stored heights alone. SetPlacement is the
 * place where both matrices, the up vector and the world sphere change together; a placement
 * queued under a manager waits until ApplyPendingPlacement, which then has the listed entities
 * follow. Height and position queries look a field up by its square, then a cell by its bit.
 * Activate hands the node manager the fields as they stand at that moment, so they must be filled
 * in before it runs.
 */
#include "kz/Grid/KZWalkPlane.h"

#include <algorithm>
#include <cstring>

#include "base/Math/EPlacement.h"
#include "kz/Entity/KZLocalEntity.h"
#include "kz/Grid/KZDynamicField.h"
#include "kz/Grid/KZHeightGrid.h"
#include "kz/Grid/KZWalkPlaneManager.h"
#include "kz/Grid/KZWalkPlaneResource.h"

namespace {

// Doubles as the mark for "no placement": HasPendingPlacement compares the x of the pending
// position with it, so a real position must be finite.
constexpr float kKZWalkPlaneInfinity = __builtin_huge_valf();
// Node space holds the plane's local origin at (130, 0, 130).
constexpr TEVector3 kNodeSpaceOffset = {-130.0f, 0.0f, -130.0f};

// Vectors are rows here, so the sums run down the columns of the matrix. The translation row is
// left out, which keeps directions and lengths free of the plane's position.
TEVector3 Rotate3x3(const TEMatrix4x4& m, const TEVector3& v) {
  return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0], v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
          v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]};
}

void RotateQuaternion(const TEMatrix4x4& frame, const TEQuaternion& rotation, TEQuaternion* out) {
  TEMatrix4x4 m, r;
  MatrixFromQuaternion(&m, rotation);
  // With row vectors the left factor acts first: the given rotation, then the frame.
  MatrixMultiply(m, frame, &r);
  // The frame's translation came through the product; it is cleared so that the quaternion is
  // taken from a pure rotation.
  r.m[3][0] = r.m[3][1] = r.m[3][2] = 0.0f;
  QuaternionFromMatrix(out, r);
}

}  // namespace

TKZDynamicWalkPlane::TKZDynamicWalkPlane()
    : position_{kKZWalkPlaneInfinity, kKZWalkPlaneInfinity, kKZWalkPlaneInfinity},
      pendingPosition_{kKZWalkPlaneInfinity, kKZWalkPlaneInfinity, kKZWalkPlaneInfinity},
      up_{kKZWalkPlaneInfinity, kKZWalkPlaneInfinity, kKZWalkPlaneInfinity} {
  // Until the first SetPlacement node space and world coincide, even though position_ is still
  // infinite.
  MatrixIdentity(&world_);
  MatrixIdentity(&inverse_);
}

void TKZDynamicWalkPlane::SetPlacement(const TEVector3& position, const TEQuaternion& rotation) {
  position_ = position;
  rotation_ = rotation;
  // The order matters: the shift brings the local origin to zero, so the rotation turns about it,
  // and the position is added last. The node-space point (130, 0, 130) therefore lands exactly on
  // the position under any rotation.
  MatrixFromTranslation(&world_, kNodeSpaceOffset);
  MatrixRotateByQuaternion(rotation, &world_);
  MatrixTranslateByPoint(position, &world_);
  // A rigid inverse holds only for rotation plus translation, so the rotation has to be of unit
  // length.
  MatrixInverseRigid(world_, &inverse_);
  QuaternionRotateVector(rotation, TEVector3{0.0f, 1.0f, 0.0f}, &up_);
  // SetResource works out the same sphere, so placement and resource may arrive in either order.
  if (const auto* resource = static_cast<const TKZDynamicWalkPlaneResource*>(resource_.Get())) {
    TransformPoint(world_, resource->centre, &worldCentre_);
    worldRadius_ = resource->radius + 0.5f;
  }
}

void TKZDynamicWalkPlane::TransformToWorld(const TEVector3& local, TEVector3* out) const {
  TransformPoint(world_, local, out);
}

void TKZDynamicWalkPlane::WorldToLocal(const TEVector3& world, TEVector3* out) const {
  TransformPoint(inverse_, world, out);
}

void TKZDynamicWalkPlane::RotateToWorld(const TEVector3& direction, TEVector3* out) const {
  *out = Rotate3x3(world_, direction);
}

void TKZDynamicWalkPlane::RotateToLocal(const TEVector3& direction, TEVector3* out) const {
  *out = Rotate3x3(inverse_, direction);
}

void TKZDynamicWalkPlane::RotationToWorld(const TEQuaternion& rotation, TEQuaternion* out) const {
  RotateQuaternion(world_, rotation, out);
}

void TKZDynamicWalkPlane::RotationToLocal(const TEQuaternion& rotation, TEQuaternion* out) const {
  RotateQuaternion(inverse_, rotation, out);
}

const TKZDynamicWalkPlane::Field* TKZDynamicWalkPlane::FindField(int32_t column, int32_t row) const {
  // A linear search from the newest field back. The pointer it returns goes into the vector and is
  // lost when a field is added or the list is cleared.
  for (size_t i = fields_.size(); i-- > 0;)
    if (fields_[i].column == column && fields_[i].row == row) return &fields_[i];
  return nullptr;
}

void TKZDynamicWalkPlane::SetNodeHeight(int32_t x, int32_t z, float height) {
  // The shift rounds down and the mask stays within 0..7, so negative nodes work too: node (13,
  // -2) lies in field (1, -1), cell 5 + 8 * 6 = 53.
  Field* field = const_cast<Field*>(FindField(x >> 3, z >> 3));
  if (!field) {
    // The radius of -1 marks a field without a sphere. The pointer is taken after the insertion,
    // because growth may move the fields.
    fields_.push_back(Field{x >> 3, z >> 3, 0, 0, {}, {0.0f, 0.0f, 0.0f}, -1.0f});
    field = &fields_.back();
  }
  const int32_t cell = (x & 7) + 8 * (z & 7);
  field->present |= uint64_t{1} << cell;
  field->open |= uint64_t{1} << cell;
  field->heights[cell] = height;
}

bool TKZDynamicWalkPlane::GetNodeLocalHeight(int32_t x, int32_t z, float* height) const {
  const Field* field = FindField(x >> 3, z >> 3);
  const int32_t cell = (x & 7) + 8 * (z & 7);
  if (!field || !(field->present & (uint64_t{1} << cell))) return false;
  // A null height turns the call into a plain test for presence; on false the output stays
  // untouched.
  if (height) *height = field->heights[cell];
  return true;
}

// Nodes are half a unit wide: x = 260 gives 130.25, a quarter unit past the local origin at 130.
int32_t TKZDynamicWalkPlane::GetNodeLocalPosition(int32_t x, int32_t z, TEVector3* out) const {
  float height;
  if (!GetNodeLocalHeight(x, z, &height)) return -1;
  *out = {static_cast<float>(x) * 0.5f + 0.25f, height, static_cast<float>(z) * 0.5f + 0.25f};
  return 0;
}

int32_t TKZDynamicWalkPlane::GetNodeWorldPosition(int32_t x, int32_t z, TEVector3* out) const {
  TEVector3 local;
  if (GetNodeLocalPosition(x, z, &local) < 0) return -1;
  TransformToWorld(local, out);
  return 0;
}

void TKZDynamicWalkPlane::AddEntity(TEObject* entity) {
  // One entry per entity keeps ApplyPendingPlacement from moving an entity twice for one step of
  // the plane.
  if (!entity || entities_.IndexOf(entity) >= 0) return;
  entities_.Add(entity);
}

void TKZDynamicWalkPlane::RemoveEntity(TEObject* entity) {
  const int32_t index = entities_.IndexOf(entity);
  if (index >= 0) entities_.RemoveAt(index);
}

void TKZDynamicWalkPlane::SetPendingPlacement(const TEVector3& position, const TEQuaternion& rotation) {
  if (!manager) {
    SetPlacement(position, rotation);
    return;
  }
  // The comparison is with the placement in force, not the pending one, so a move away and back
  // before the next apply leaves nothing to do.
  if (PlacementDiffers(position, rotation, position_, rotation_)) {
    pendingPosition_ = position;
    pendingRotation_ = rotation;
  } else {
    pendingPosition_ = {kKZWalkPlaneInfinity, kKZWalkPlaneInfinity, kKZWalkPlaneInfinity};
  }
}

void TKZDynamicWalkPlane::ApplyPendingPlacement() {
  if (!HasPendingPlacement()) return;
  SetPlacement(pendingPosition_, pendingRotation_);
  // Cleared before the entities are visited, so during their update the matrices are already new
  // and nothing counts as pending.
  pendingPosition_ = {kKZWalkPlaneInfinity, kKZWalkPlaneInfinity, kKZWalkPlaneInfinity};
  for (int32_t i = 0; i < entities_.GetCount(); ++i) {
    TEObject* entity = entities_.GetItem(i);
    // The list holds plain objects, so the kind is checked before the cast.
    if (entity && entity->IsKindOf(TKZLocalEntity::kClassId)) static_cast<TKZLocalEntity*>(entity)->ApplyLayerTransform();
  }
}

// The index is not checked here, so it must be below GetFieldCount. Each cell takes 8 bytes: cell
// 9 starts at byte 72, with its flags in byte 76.
void TKZDynamicWalkPlane::GetFieldCells(int32_t index, int32_t* column, int32_t* row, uint8_t cells[512]) const {
  const Field& f = fields_[static_cast<size_t>(index)];
  *column = f.column;
  *row = f.row;
  // Leaves the three spare bytes of each cell at zero.
  std::memset(cells, 0, 512);
  for (int32_t cell = 0; cell < 64; ++cell) {
    std::memcpy(cells + 8 * cell, &f.heights[cell], 4);
    const bool present = (f.present >> cell) & 1u;
    const bool open = (f.open >> cell) & 1u;
    cells[8 * cell + 4] = static_cast<uint8_t>((present ? 0x01 : 0) | (open ? 0x02 : 0));
  }
}

void TKZDynamicWalkPlane::Activate() {
  // The flag is set even when there is no node manager to enter the fields into, so IsActive tells
  // what was asked for.
  activeFlags |= 1;
  TKZNodeManager* nodes = manager ? manager->GetNodeManager() : nullptr;
  if (!nodes) return;
  uint8_t cells[512];
  for (int32_t i = 0; i < GetFieldCount(); ++i) {
    int32_t column, row;
    GetFieldCells(i, &column, &row, cells);
    nodes->AddDynamicField(this, column, row, cells);
  }
}

void TKZDynamicWalkPlane::Deactivate() {
  activeFlags &= static_cast<uint8_t>(~1u);
  TKZNodeManager* nodes = manager ? manager->GetNodeManager() : nullptr;
  if (!nodes) return;
  // Fields are taken out by square and plane, so the list must still name the squares that
  // Activate entered.
  for (const Field& f : fields_) nodes->RemoveDynamicField(f.column, f.row, this);
}

void TKZDynamicWalkPlane::VisitNodes(TKZNodeCallback callback, void* user) const {
  for (int32_t i = 0; i < GetFieldCount(); ++i) VisitFieldNodes(i, callback, user);
}

void TKZDynamicWalkPlane::VisitFieldNodes(int32_t index, TKZNodeCallback callback, void* user) const {
  if (index < 0 || index >= GetFieldCount()) return;
  const Field& f = fields_[static_cast<size_t>(index)];
  for (int32_t cell = 0; cell < 64; ++cell) {
    // Closed nodes are visited as well, since only the present bit is tested.
    if (!((f.present >> cell) & 1u)) continue;
    // Undoes the split into field and cell: cell 13 of column 2 has x = 16 + 5 = 21.
    const TKZNode node{8 * f.column + (cell & 7), 8 * f.row + (cell >> 3), layerId};
    TEVector3 world;
    // The result needs no check: the bit was just tested, and a square is held by one field only.
    GetNodeWorldPosition(node.x, node.z, &world);
    callback(node, world, user);
  }
}

bool TKZDynamicWalkPlane::IsFieldNearSphere(int32_t index, const TEVector3& centre, float radius) const {
  if (index < 0 || index >= GetFieldCount()) return false;
  const Field& f = fields_[static_cast<size_t>(index)];
  if (f.radius < 0.0f) return true;
  TEVector3 c;
  TransformToWorld(f.centre, &c);
  const float dx = c.x - centre.x, dy = c.y - centre.y, dz = c.z - centre.z;
  // Compared as squares to avoid a root: radii 1 and 2 give a reach of 3.5, so the squared
  // distance may be up to 12.25.
  const float reach = radius + f.radius + 0.5f;
  return dx * dx + dy * dy + dz * dz <= reach * reach;
}

bool TKZDynamicWalkPlane::RayCastFields(const TEVector3& origin, const TEVector3& direction, TKZNode* node,
                                        float* distance) const {
  bool found = false;
  // Each field is tested as a 10 x 10 grid: its own 8 x 8 cells with a ring of neighbouring nodes
  // around them, so the surface carries on across field edges.
  for (const Field& f : fields_) {
    TKZHeightGrid grid;
    grid.column = f.column;
    grid.row = f.row;
    for (int32_t i = 0; i < 10; ++i)
      for (int32_t j = 0; j < 10; ++j) {
        const int32_t x = 8 * f.column - 1 + j, z = 8 * f.row - 1 + i;
        float h;
        if (i > 0 && i < 9 && j > 0 && j < 9) {
          const int32_t cell = (j - 1) + 8 * (i - 1);
          grid.heights[i * 10 + j] = f.heights[cell];
          grid.blocked[i * 10 + j] = (f.present >> cell) & 1u ? 0 : 1;
        } else if (GetNodeLocalHeight(x, z, &h)) {
          grid.heights[i * 10 + j] = h;
        } else {
          // Without a neighbour the ring repeats the nearest cell of the field: the corner i = 0,
          // j = 9 takes row 1, column 8, which is cell 7.
          const int32_t ii = std::clamp(i, 1, 8), jj = std::clamp(j, 1, 8);
          grid.heights[i * 10 + j] = f.heights[(jj - 1) + 8 * (ii - 1)];
        }
      }
    TKZGridRay ray{origin, direction, &grid};
    TKZGridRayHit hit{*distance};
    // The caller's distance is the limit at the start and shrinks with each hit, so the order of
    // the fields does not matter except in a tie, where the earlier one stays. Grid column 1 is
    // the field's first column, hence the -1 when the node is written.
    if (!GridRayTest(ray, &hit) || !(hit.distance < *distance)) continue;
    *distance = hit.distance;
    *node = TKZNode{hit.column + 8 * f.column - 1, hit.row + 8 * f.row - 1, layerId};
    found = true;
  }
  return found;
}

void TKZDynamicWalkPlane::WorldToNode(const TEVector3& world, TKZNode* out) const {
  TEVector3 local;
  WorldToLocal(world, &local);
  // Only x and z choose the node; its height is ignored and it need not be present on the plane.
  TKZNodeManager::PointToNodeXZ(local.x, local.z, &out->x, &out->z);
  out->layer = layerId;
}

void TKZDynamicWalkPlane::ProjectPointToNode(TEVector3* point, const TKZNode& node) const {
  TEVector3 local;
  WorldToLocal(*point, &local);
  TKZNodeManager::ClampPointToNode(node, &local);
  TransformToWorld(local, point);
}

void TKZDynamicWalkPlane::SetResource(TKZDynamicWalkPlaneResource* resource) {
  resource_ = resource;
  fields_.clear();
  if (!resource) return;
  for (int32_t i = 0; i < resource->fields.GetCount(); ++i) {
    const TKZDynamicWalkPlaneField* f = resource->fields.GetField(i);
    // Fields must stay unique per square, because lookups return just one of them; the first in
    // the resource wins.
    if (!f || !f->IsPlaced() || FindField(f->column, f->row)) continue;
    Field field{f->column, f->row, 0, 0, {}, f->centre, f->radius};
    for (int32_t cell = 0; cell < 64; ++cell) {
      const uint8_t flags = f->Flags(cell);
      field.heights[cell] = f->Height(cell);
      if (flags & 0x01) field.present |= uint64_t{1} << cell;
      // Open needs the low three bits to be exactly present and open: 0x03 gives both, 0x07 is
      // present but closed, and 0x02 alone is neither.
      if ((flags & 0x07) == 0x03) field.open |= uint64_t{1} << cell;
    }
    fields_.push_back(field);
  }
  TransformPoint(world_, resource->centre, &worldCentre_);
  worldRadius_ = resource->radius + 0.5f;
}
