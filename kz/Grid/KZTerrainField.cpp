/*
 * Works out which terrain nodes exist for movement, which are open and which join a block surface,
 * then answers spatial queries over them. The container's Init builds the fields from the
 * terrain's size, and UpdateLinks must run before their masks mean anything. UpdateLinks compares
 * ground heights with the nearby block layers, fills the two masks and passes the same results to
 * the move system. The ray, sphere and node queries let the terrain walk its squares and handle
 * each one in a callback, whose state travels through a local Walk record.
 */
#include "kz/Grid/KZTerrainField.h"

#include <cmath>

#include "kz/Grid/KZHeightGrid.h"
#include "kz/Grid/KZMoveSystem.h"
#include "kz/Terrain/KZTerrain.h"

namespace {

constexpr float kKZTerrainFieldInfinity = __builtin_huge_valf();

// Gives null when the manager, the terrain or its data is missing, so callers need a single check.
const TKZTerrainData* DataOf(const TKZNodeManager* nodes) {
  const TKZTerrain* terrain = nodes ? nodes->GetTerrain() : nullptr;
  return terrain ? terrain->GetData() : nullptr;
}

}  // namespace

// --- TKZTerrainField -----------------------------------------------------------

int32_t TKZTerrainField::Obstruction(float t, int32_t cell, const TKZBlockField* below, const TKZBlockField* above) {
  int32_t r = 0;
  if (below && below->owner) {
    const uint8_t flags = below->Flags(cell);
    const float b = below->SurfaceHeight(cell);
    // A cover result is held in r instead of returned, because a claim by the same field's span
    // may still turn it into 1. With t = 4 and a surface at 6, 3.5 < 4 < 6 holds and r becomes 2.
    // An edge cell does not cover.
    if ((flags & (kBlockCellPresent | kBlockCellEdge)) == kBlockCellPresent && b - 2.5f < t && t < b) r = 2;
    const float bottom = static_cast<float>(below->layer) * 3.0f;
    // Both ends are exclusive: layer 1 spans 3 to 6, so a node at exactly 3 is not claimed by it.
    if (bottom < t && t < bottom + 3.0f) {
      if (flags & kBlockCellClaimsTerrainA) return 1;
      if (flags & kBlockCellClaimsTerrainB) return 2;
    }
    if (r == 2) return r;
  }
  if (above && above->owner) {
    const uint8_t flags = above->Flags(cell);
    const float b = above->SurfaceHeight(cell);
    if ((flags & (kBlockCellPresent | kBlockCellEdge)) == kBlockCellPresent && b - 2.5f < t && t < b) return 2;
  }
  return r;
}

int32_t TKZTerrainField::FindLinkLayer(float t, int32_t cell, const TKZBlockField* const fields[3]) {
  int32_t link = -1;
  // The starting value doubles as the lower limit: a surface 1 m or more below the node can never
  // win. For t = 2.9, surfaces at 2.5 and 3.2 give -0.4 and 0.3, so the second one's layer is
  // returned.
  float best = -1.0f;
  for (int32_t k = 0; k < 3; ++k) {
    const TKZBlockField* f = fields[k];
    if (!f || !(f->Flags(cell) & (kBlockCellPresent | kBlockCellEdge))) continue;
    const float s = f->SurfaceHeight(cell) - t;
    if (best < s && s < 1.0f) {
      best = s;
      link = f->layer;
    }
  }
  return link;
}

void TKZTerrainField::UpdateLinks() {
  const TKZTerrainData* data = DataOf(nodeManager);
  if (!data) return;
  const TKZBlockFieldContainer* blocks = nodeManager->GetBlockFields();
  TKZMoveSystem* moves = nodeManager->GetMoveSystem();
  const float water = data->waterLevel;
  // A starting value that no ordinary height yields, so the first cell fetches the block fields.
  // Later cells fetch again only when their layer changes.
  int32_t lastLayer = 0x7FFFFFFF;
  const TKZBlockField* layers[3] = {};
  float heights[64];
  TKZCellAttributes attributes[64];
  data->GetSubCellHeights8x8(8 * column, 8 * row, heights);
  for (int32_t cell = 0; cell < 64; ++cell) {
    const TKZNode node = NodeOf(cell);
    const float t = heights[cell];
    // A height of 7.4 gives layer 2, so layers 1, 2 and 3 are fetched. At layer 0 the lower
    // neighbour would be -1, which stays null without a lookup.
    const int32_t L = static_cast<int32_t>(t / 3.0f);
    if (L != lastLayer) {
      lastLayer = L;
      for (int32_t k = 0; k < 3; ++k) {
        const int32_t y = L - 1 + k;
        layers[k] = blocks && y != -1 ? blocks->GetBlockField(TKZFieldKey{column, row, y}) : nullptr;
      }
    }
    // Slot 1 holds the node's own layer and slot 2 the one above. Slot 0 matters only to the link
    // search below.
    const bool valid = Obstruction(t, cell, layers[1], layers[2]) == 0;
    const bool free = !data->IsNodeBlocked(node.x, node.z);
    // Deep is decided first and excludes shallow. With water at 10 and depths of 2 and 0.5, ground
    // at 7 is deep, at 9 shallow and at 9.8 dry.
    const bool deep = t < water - data->deepWaterDepth;
    const bool shallow = !deep && t < water - data->shallowWaterDepth;
    // Water of either depth passes without asking the ground sample. Samples are twice as coarse
    // as nodes, so nodes 6 and 7 share sample 3.
    const bool walkable = deep || shallow || data->IsSampleWalkable(node.x >> 1, node.z >> 1);
    const bool open = valid && free && walkable;
    const uint64_t bit = uint64_t{1} << cell;
    openMask = open ? (openMask | bit) : (openMask & ~bit);
    const int32_t link = FindLinkLayer(t, cell, layers);
    if (moves) {
      TKZCellAttributes& a = attributes[cell];
      a.open = open ? 1 : 0;
      a.shallowWater = shallow ? 1 : 0;
      a.deepWater = deep ? 1 : 0;
      // The move cell's walkable flag says only that no block obstructs the node. Water, the
      // ground sample and the blocked bitmap affect the open flag instead.
      a.walkable = valid ? 1 : 0;
      // The low four bits are set in both cases, and the fifth marks a vertical link. The link
      // layer counts only with that bit, since 0 is also a real layer.
      a.linkBits = link == -1 ? 15u : 31u;
      a.linkLayer = link == -1 ? 0 : static_cast<uint8_t>(link & 0x7F);
    }
    validMask = valid ? (validMask | bit) : (validMask & ~bit);
  }
  // Nothing above reads move cells, so writing them after the loop leaves
  // the same cells as writing each in turn.
  if (moves) moves->SetCellAttributes8x8(NodeOf(0), kCellAttrFieldWriter, attributes);
}

// Changes only the terrain's bitmap. The field's openMask keeps its old bit until UpdateLinks runs
// again.
void TKZTerrainField::SetNodeFree(int32_t cell, bool free) {
  TKZTerrain* terrain = nodeManager ? nodeManager->GetTerrain() : nullptr;
  TKZTerrainData* data = terrain ? terrain->GetData() : nullptr;
  if (!data) return;
  const TKZNode node = NodeOf(cell);
  data->SetNodeBlocked(node.x, node.z, !free);
}

bool TKZTerrainField::IsNodeFree(int32_t cell) const {
  const TKZTerrainData* data = DataOf(nodeManager);
  const TKZNode node = NodeOf(cell);
  return data && !data->IsNodeBlocked(node.x, node.z);
}

// --- TKZTerrainFieldContainer ----------------------------------------------------

TKZTerrain* TKZTerrainFieldContainer::Terrain() const { return nodes_ ? nodes_->GetTerrain() : nullptr; }

// The node manager pointer stays, so SphereHitsTerrain still works after this, while the queries
// that need fields find none and return.
void TKZTerrainFieldContainer::Free() {
  fields_.reset();
  columns_ = rows_ = rowShift_ = 0;
}

int32_t TKZTerrainFieldContainer::Init(TKZNodeManager* nodes) {
  Free();
  nodes_ = nodes;
  const TKZTerrainData* data = DataOf(nodes);
  if (!data) return 0;
  // Only whole 4 m squares get a field: a width of 103 gives 25 columns and leaves the last 3 m
  // without one.
  const int32_t columns = std::min(data->GetWidth() >> 2, kMaxFields);
  const int32_t rows = std::min(data->GetDepth() >> 2, kMaxFields);
  if (columns <= 0 || rows <= 0) return 0;
  // 25 columns give a shift of 5 and a stride of 32, so field (3, 2) lies at 3 + 64 = 67. The
  // spare slots of each row are allocated but never set up, which is why loops must stop at the
  // column count.
  int32_t shift = 0;
  while ((1 << shift) < columns) ++shift;
  fields_.reset(new TKZTerrainField[static_cast<size_t>(rows) << shift]);
  columns_ = columns;
  rows_ = rows;
  rowShift_ = shift;
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < columns; ++c) {
      TKZTerrainField& f = fields_[static_cast<size_t>(c + (r << shift))];
      f.column = c;
      f.row = r;
      f.layer = TKZNodeManager::kTerrainLayer;
      f.nodeManager = nodes;
    }
  return 0;
}

TKZTerrainField* TKZTerrainFieldContainer::GetField(int32_t column, int32_t row) const {
  if (!fields_ || column < 0 || row < 0 || column >= columns_ || row >= rows_) return nullptr;
  return &fields_[static_cast<size_t>(column + (row << rowShift_))];
}

void TKZTerrainFieldContainer::UpdateAllTerrainLinks() {
  ForEachField([](TKZTerrainField* f) { f->UpdateLinks(); });
}

// The distance in result is input as well as output: the caller must set it beforehand, and only a
// nearer hit replaces it.
bool TKZTerrainFieldContainer::RayCast(const TKZNodeRayQuery& query, TKZNodeRayHit* result) const {
  TKZTerrain* terrain = Terrain();
  const TKZTerrainData* data = terrain ? terrain->GetData() : nullptr;
  if (!data || !fields_) return false;
  const TEVector3& o = query.origin;
  const TEVector3& d = query.direction;
  // A vertical ray stays over one ground point, so a single height lookup replaces the walk. From
  // y = 10 down to ground at 4, (4 - 10) * -1 gives 6. This is a distance only if the direction
  // has unit length.
  if (d.x == 0.0f && d.z == 0.0f) {
    if (!(o.x >= 0.0f && o.z >= 0.0f && o.x < static_cast<float>(data->GetWidth()) &&
          o.z < static_cast<float>(data->GetDepth())))
      return false;
    const float distance = (data->GetHeight(o.x, o.z) - o.y) * d.y;
    if (!(distance >= 0.0f && distance < query.maxLength && distance < result->distance)) return false;
    result->distance = distance;
    result->node = TKZNode{static_cast<int32_t>(o.x * 2.0f), static_cast<int32_t>(o.z * 2.0f),
                           TKZNodeManager::kTerrainLayer};
    return true;
  }
  struct Walk {
    const TKZTerrainFieldContainer* self;
    const TKZTerrain* terrain;
    const TKZNodeRayQuery* query;
    TKZNodeRayHit* result;
    bool found;
  } walk{this, terrain, &query, result, false};
  terrain->WalkRay(
      query,
      [](int32_t column, int32_t row, void* user) {
        auto* w = static_cast<Walk*>(user);
        if (!w->self->GetField(column, row)) return;
        TKZHeightGrid grid;
        w->terrain->BuildFieldGrid(column, row, &grid);
        TKZGridRay ray{w->query->origin, w->query->direction, &grid};
        // Starts from the best distance so far, so each square competes with the earlier ones and
        // the nearest hit remains whatever order they are walked in.
        TKZGridRayHit hit{w->result->distance};
        if (!GridRayTest(ray, &hit) || !(hit.distance < w->result->distance) || hit.distance > w->query->maxLength)
          return;
        // Grid column 1 is the field's first node column, hence the -1. In field column 2, grid
        // column 5 gives node 20, and grid column 0 gives node 15 of the neighbouring field. At
        // the map's edge that would be -1, which is dropped.
        const int32_t x = hit.column + 8 * column - 1;
        const int32_t z = hit.row + 8 * row - 1;
        if (x < 0 || z < 0) return;
        w->result->distance = hit.distance;
        w->result->node = TKZNode{x, z, TKZNodeManager::kTerrainLayer};
        w->found = true;
      },
      &walk);
  return walk.found;
}

bool TKZTerrainFieldContainer::SphereHitsTerrain(const TEVector3& centre, float radius) const {
  TKZTerrain* terrain = Terrain();
  const TKZTerrainData* data = terrain ? terrain->GetData() : nullptr;
  if (!data) return false;
  // Settles a centre below the ground at once; a deeply buried sphere could be too far from the
  // surface for the grid test to report it.
  if (data->GetHeight(centre.x, centre.z) > centre.y) return true;
  struct Walk {
    const TKZTerrain* terrain;
    const TEVector3* centre;
    float radius;
    bool hit;
  } walk{terrain, &centre, radius, false};
  terrain->WalkSphere(
      centre, radius,
      [](int32_t column, int32_t row, void* user) {
        auto* w = static_cast<Walk*>(user);
        // The callback has no return value to end the walk with, so the remaining squares are
        // skipped cheaply here. Without this a later miss would overwrite the hit.
        if (w->hit) return;
        TKZHeightGrid grid;
        w->terrain->BuildFieldGrid(column, row, &grid);
        w->hit = GridSphereTest(*w->centre, w->radius, grid);
      },
      &walk);
  return walk.hit;
}

namespace {

// The field's node columns (or rows), from the first node's index, whose
// centres ((index + 0.5) / 2 m) may lie within the reach of the centre,
// with one node of slack each way; an empty span when none. Held to the
// field before the conversion: the reach may be huge.
void NodeSpan(float centre, float reach, int32_t first, int32_t* lo, int32_t* hi) {
  // For centre 10, reach 1 and first node 16, the span comes out as 0 to 6. A field wholly before
  // the reach gets a low end of 8, and one wholly past it a high end of -1; both leave the
  // caller's loop empty.
  const float offset = static_cast<float>(first);
  const float a = std::floor((centre - reach - 0.25f) * 2.0f) - offset - 1.0f;
  const float b = std::floor((centre + reach - 0.25f) * 2.0f) - offset + 1.0f;
  // Held as fmin(fmax(v, low), high) holds them (no number gives low),
  // without the library calls.
  *lo = static_cast<int32_t>(a > 0.0f ? (a < 8.0f ? a : 8.0f) : 0.0f);
  *hi = static_cast<int32_t>(b > -1.0f ? (b < 7.0f ? b : 7.0f) : -1.0f);
}

// Drops the span's end columns (or rows) whose distance across alone,
// squared, already exceeds the squared reach: the node test adds the other
// axis's square to it, which cannot bring the sum back within. The span
// stays a superset of the nodes that pass, in the same order. The offsets
// grow with the index, so the kept ones are contiguous.
inline float NodeOffset(float centre, int32_t index) { return static_cast<float>(index) * 0.5f + 0.25f - centre; }

// Continuing that example, node 17 lies at 8.75, and 1.25 squared exceeds 1, so it goes, while
// node 18 at 9.25 stays. The span 0 to 6 shrinks to 2 to 5.
void TrimSpan(float centre, float reach2, int32_t first, int32_t* lo, int32_t* hi) {
  while (*lo <= *hi) {
    const float d = NodeOffset(centre, first + *lo);
    if (!(d * d > reach2)) break;
    ++*lo;
  }
  // The low end has already passed its test or the span is empty, so the high end need not be
  // checked past it.
  while (*hi > *lo) {
    const float d = NodeOffset(centre, first + *hi);
    if (!(d * d > reach2)) break;
    --*hi;
  }
}

}  // namespace

// Nodes are chosen by validMask alone, so blocked or otherwise closed ones are reported too.
// Before UpdateLinks has run the masks are zero and nothing is visited.
void TKZTerrainFieldContainer::VisitNodesNear(const TEVector3& centre, float radius, TKZNodeVisitor visit,
                                              void* user) const {
  TKZTerrain* terrain = Terrain();
  const TKZTerrainData* data = terrain ? terrain->GetData() : nullptr;
  if (!data || !fields_) return;
  // A node farther than the radius across the ground is farther in space
  // too: it is passed over before its height is looked up (with a
  // millimetre of slack for the callers' own rounding of the radius).
  const float reach = radius >= 0.0f ? radius + 0.001f : __builtin_huge_valf();
  struct Walk {
    const TKZTerrainFieldContainer* self;
    const TKZTerrainData* data;
    TKZNodeVisitor visit;
    void* user;
    float x, z, reach, reach2;
  } walk{this, data, visit, user, centre.x, centre.z, reach, reach * reach};
  // The walk receives the caller's radius unchanged. For a negative radius the reach is infinite,
  // so the ground filter drops nothing and this walk alone limits the result.
  terrain->WalkSphere(
      centre, radius,
      [](int32_t column, int32_t row, void* u) {
        auto* w = static_cast<Walk*>(u);
        const TKZTerrainField* f = w->self->GetField(column, row);
        if (!f || !f->validMask) return;
        // Only the field's columns and rows of nodes the reach can take
        // are looked at (a node of slack each way against rounding; the
        // exact test follows), in the order of the cells.
        int32_t x0, x1, z0, z1;
        NodeSpan(w->x, w->reach, 8 * column, &x0, &x1);
        NodeSpan(w->z, w->reach, 8 * row, &z0, &z1);
        TrimSpan(w->x, w->reach2, 8 * column, &x0, &x1);
        TrimSpan(w->z, w->reach2, 8 * row, &z0, &z1);
        for (int32_t zi = z0; zi <= z1; ++zi)
          for (int32_t xi = x0; xi <= x1; ++xi) {
            const int32_t cell = zi * 8 + xi;
            if (!(f->validMask & (uint64_t{1} << cell))) continue;
            const TKZNode node = f->NodeOf(cell);
            // A terrain larger than the map: its nodes beyond lie off the map.
            if (!w->self->nodes_->IsOnMap(node.x, node.z)) continue;
            const float x = static_cast<float>(node.x) * 0.5f + 0.25f, z = static_cast<float>(node.z) * 0.5f + 0.25f;
            const float dx = x - w->x, dz = z - w->z;
            // Trimming judged each axis alone, so corner nodes can still be too far: offsets of
            // 0.75 and 0.75 sum to 1.125 squared, beyond a squared reach of about 1.
            if (dx * dx + dz * dz > w->reach2) continue;
            const TEVector3 p = {x, w->data->GetSubCellHeight(node.x, node.z), z};
            w->visit(node, p, w->user);
          }
      },
      &walk);
}

// Draws from the move system's cells rather than the fields' own masks, so it shows what movement
// reads. The blocked bitmap and the ground sample are read live and may differ from the cells
// until UpdateLinks runs.
void TKZTerrainFieldContainer::RenderDebug(TREDebugRenderer* renderer, const TREViewFrustum& frustum) const {
  TKZTerrain* terrain = Terrain();
  const TKZTerrainData* data = terrain ? terrain->GetData() : nullptr;
  if (!renderer || !data || !fields_ || !nodes_ || !nodes_->GetMoveSystem()) return;
  struct Walk {
    const TKZTerrainFieldContainer* self;
    const TKZTerrainData* data;
    TREDebugRenderer* renderer;
  } walk{this, data, renderer};
  terrain->WalkFrustum(
      frustum,
      [](int32_t column, int32_t row, void* u) {
        auto* w = static_cast<Walk*>(u);
        const TKZTerrainField* f = w->self->GetField(column, row);
        if (!f) return;
        const TKZMoveSystem* moves = w->self->nodes_->GetMoveSystem();
        for (int32_t cell = 0; cell < 64; ++cell) {
          const TKZNode node = f->NodeOf(cell);
          if (!w->self->nodes_->IsOnMap(node.x, node.z)) continue;
          const uint32_t bits = moves->ReadCell(node);
          if (!(bits & kCellWalkable)) continue;
          const bool blocked = w->data->IsNodeBlocked(node.x, node.z);
          const bool sample = w->data->IsSampleWalkable(node.x >> 1, node.z >> 1);
          uint32_t colour;
          // Water is tested first, deep before shallow, so the ground sample affects the colour of
          // dry nodes only.
          if (bits & kCellDeepWater)
            colour = blocked ? 0x7F0000u : 0xFF0000u;
          else if (bits & kCellShallowWater)
            colour = blocked ? 0x007F7Fu : 0xFFFF00u;
          else if (!blocked)
            colour = sample && (bits & kCellOpen) ? 0xFFFFFFu : 0x0000FFu;
          else
            colour = sample ? 0x0080FFu : 0x800080u;
          const TEVector3 p = {static_cast<float>(node.x) * 0.5f + 0.25f, w->data->GetSubCellHeight(node.x, node.z),
                               static_cast<float>(node.z) * 0.5f + 0.25f};
          w->self->nodes_->DrawNodeLinks(w->renderer, node, p, colour);
        }
      },
      &walk);
}
