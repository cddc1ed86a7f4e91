#include "kz/Grid/KZNodeManager.h"

#include <algorithm>
#include <cmath>

#include "kz/Grid/KZBlockField.h"
#include "kz/Grid/KZMoveSystem.h"
#include "kz/Grid/KZWalkPlane.h"
#include "kz/World/KZWorld.h"

TKZNodeManager::TKZNodeManager() : moveSystem_(new TKZMoveSystem()), blockFields_(new TKZBlockFieldContainer()) {
  blockFields_->Init(this, moveSystem_, 0, 0);
}

TKZNodeManager::~TKZNodeManager() {
  blockFields_->Release();
  moveSystem_->Release();
}

void TKZNodeManager::SetNodeSize(int32_t width, int32_t depth) {
  nodeWidth_ = width;
  nodeDepth_ = depth;
  moveSystem_->Init(width, depth);
}

void TKZNodeManager::SetFieldGridSize(int32_t width, int32_t depth) {
  fieldWidth_ = width;
  fieldDepth_ = depth;
}

void TKZNodeManager::SetBlockGridSize(int32_t width, int32_t depth) {
  blockWidth_ = width;
  blockDepth_ = depth;
  blockFields_->Init(this, moveSystem_, width, depth);
}

void TKZNodeManager::EndChange() {
  if (changeCounter_ <= 0) return;
  if (--changeCounter_ == 0) ++nodeUpdates_;
}

// ---------------------------------------------------------------------------
// Nodes.

namespace {

int64_t NodeKey(const TKZNode& node) {
  return (static_cast<int64_t>(node.x) << 32) ^ static_cast<int64_t>(static_cast<uint32_t>(node.z));
}

}  // namespace

TKZDynamicWalkPlane* TKZNodeManager::FindWalkPlane(int32_t layer) const {
  if (layer < kFirstWalkPlaneLayer || !world_ || !world_->IsKindOf(TKZWorld::kClassId)) return nullptr;
  TEObject* plane = static_cast<TKZWorld*>(world_)->GetDynamicWalkPlanes().FindPlane(layer);
  return plane && plane->IsKindOf(TKZDynamicWalkPlane::kClassId) ? static_cast<TKZDynamicWalkPlane*>(plane)
                                                                    : nullptr;
}

bool TKZNodeManager::IsValidNode(const TKZNode& node) const {
  if (node.layer == kTerrainLayer) return IsOnMap(node.x, node.z);
  if (node.layer < kTerrainLayer && node.layer != -1) {
    const uint8_t* cell = blockFields_->GetBlockCell(node);
    return cell && (cell[1] & kBlockCellValid);
  }
  if (node.layer >= kFirstWalkPlaneLayer) {
    const TKZDynamicWalkPlane* plane = FindWalkPlane(node.layer);
    return plane && plane->GetNodeLocalHeight(node.x, node.z, nullptr);
  }
  return false;
}

int32_t TKZNodeManager::GetNodeHeight(const TKZNode& node, float* y) const {
  if (node.layer < kTerrainLayer && node.layer != -1) return blockFields_->GetBlockNodeHeight(node, y);
  TEVector3 position;
  if (GetNodePosition(node, &position) < 0) return -1;
  if (y) *y = position.y;
  return 0;
}

int32_t TKZNodeManager::GetNodePosition(const TKZNode& node, TEVector3* out) const {
  if (node.layer >= kFirstWalkPlaneLayer) {
    const TKZDynamicWalkPlane* plane = FindWalkPlane(node.layer);
    return plane ? plane->GetNodeWorldPosition(node.x, node.z, out) : -1;
  }
  float y = 0.0f;
  if (node.layer < kTerrainLayer && node.layer != -1) {
    if (blockFields_->GetBlockNodeHeight(node, &y) < 0) return -1;
  } else if (!IsValidNode(node)) {
    return -1;
  } else {
    y = TerrainHeight(node.x, node.z);
  }
  *out = {static_cast<float>(node.x) * 0.5f + 0.25f, y, static_cast<float>(node.z) * 0.5f + 0.25f};
  return 0;
}

int32_t TKZNodeManager::GetNodeUpVector(const TKZNode& node, TEVector3* out) const {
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

void TKZNodeManager::SetNodeFlags(const TKZNode& node, uint8_t flags) {
  if (node.layer != kTerrainLayer || !IsOnMap(node.x, node.z)) return;
  if (flags)
    nodeFlags_[NodeKey(node)] = flags;
  else
    nodeFlags_.erase(NodeKey(node));
}

uint8_t TKZNodeManager::GetNodeFlags(const TKZNode& node) const {
  if (node.layer != kTerrainLayer) return 0;
  const auto found = nodeFlags_.find(NodeKey(node));
  return found == nodeFlags_.end() ? 0 : found->second;
}

bool TKZNodeManager::IsNodeWalkable(const TKZNode& node) const {
  return IsValidNode(node) && !(GetNodeFlags(node) & kNodeBlocked);
}

void InitNodeSphereQuery(TKZNodeSphereQuery* query) {
  if (query) *query = TKZNodeSphereQuery{};
}

int32_t TKZNodeManager::SearchNearestNode(const TKZNodeSphereQuery& query, TKZNode* out) const {
  if (!(query.radius >= 0.0f)) return -1;
  // Terrain node centres lie at x * 0.5 + 0.25; the candidates cover the
  // sphere's square.
  const auto first = [](float v) { return static_cast<int32_t>(std::floor((v - 0.25f) * 2.0f)); };
  const int32_t x0 = std::max(0, first(query.centre.x - query.radius));
  const int32_t x1 = std::min(nodeWidth_ - 1, first(query.centre.x + query.radius) + 1);
  const int32_t z0 = std::max(0, first(query.centre.z - query.radius));
  const int32_t z1 = std::min(nodeDepth_ - 1, first(query.centre.z + query.radius) + 1);
  float best = query.radius * query.radius;
  bool found = false;
  for (int32_t z = z0; z <= z1; ++z) {
    for (int32_t x = x0; x <= x1; ++x) {
      const TKZNode node{x, z, kTerrainLayer};
      TEVector3 p;
      if (GetNodePosition(node, &p) < 0) continue;
      if (query.hasUpperBound && p.y > query.upperBound) continue;
      if (query.hasLowerBound && p.y < query.lowerBound) continue;
      const float dx = p.x - query.centre.x, dy = p.y - query.centre.y, dz = p.z - query.centre.z;
      const float d = dx * dx + dy * dy + dz * dz;
      if (d > best || (found && d == best)) continue;
      best = d;
      found = true;
      if (out) *out = node;
    }
  }
  return found ? 0 : -1;
}

bool TKZNodeManager::CanEnterNode(const TKZNode& node, uint8_t required, uint8_t refused) const {
  const uint8_t flags = GetNodeFlags(node);
  return (flags & required) == required && !(flags & refused);
}

bool TKZNodeManager::StepNode(int32_t step, const TKZNode& from, TKZNode* to) const {
  TKZNode next = from;
  switch (step) {
    case kNodeStepXUp: ++next.x; break;
    case kNodeStepXDown: --next.x; break;
    case kNodeStepZDown: --next.z; break;
    case kNodeStepZUp: ++next.z; break;
    default: return false;
  }
  if (!IsValidNode(from) || !IsValidNode(next)) return false;
  if (to) *to = next;
  return true;
}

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

int32_t TKZNodeManager::RayCastNodes(const TKZNodeRayQuery& query, TKZNodeRayHit* hit) const {
  constexpr float kStep = 0.125f;
  const TEVector3& o = query.origin;
  const TEVector3& d = query.direction;
  if (!(query.maxLength > 0.0f)) return -1;
  const int32_t steps = static_cast<int32_t>(std::min(query.maxLength, 100000.0f) / kStep);
  for (int32_t i = 0; i <= steps; ++i) {
    const float t = static_cast<float>(i) * kStep;
    const TEVector3 p = {o.x + d.x * t, o.y + d.y * t, o.z + d.z * t};
    if (p.x < 0.0f || p.z < 0.0f) continue;
    const TKZNode node{static_cast<int32_t>(p.x * 2.0f), static_cast<int32_t>(p.z * 2.0f), kTerrainLayer};
    float ground = 0.0f;
    if (!IsNodeWalkable(node) || GetNodeHeight(node, &ground) < 0 || p.y > ground) continue;
    if (hit) {
      hit->node = node;
      hit->distance = t;
    }
    return 0;
  }
  return -1;
}

// ---------------------------------------------------------------------------
// Terrain field and ray queries.

float TKZNodeManager::TerrainHeight(int32_t x, int32_t z) const {
  if (nodeHeights_.empty()) return 0.0f;
  const auto found = nodeHeights_.find(NodeKey(TKZNode{x, z, kTerrainLayer}));
  return found == nodeHeights_.end() ? 0.0f : found->second;
}

void TKZNodeManager::SetTerrainNodeHeight(const TKZNode& node, float height) {
  if (node.layer != kTerrainLayer || !IsOnMap(node.x, node.z)) return;
  nodeHeights_[NodeKey(node)] = height;
}

bool TKZNodeManager::TerrainFieldIntersectsSphere(const TEVector3& centre, float radius) const {
  if (!(radius >= 0.0f) || !std::isfinite(centre.x) || !std::isfinite(centre.y) || !std::isfinite(centre.z))
    return false;
  // The ground under the centre, then every node centre within the radius.
  const int32_t cx = static_cast<int32_t>(std::floor(centre.x * 2.0f));
  const int32_t cz = static_cast<int32_t>(std::floor(centre.z * 2.0f));
  if (IsOnMap(cx, cz) && centre.y - TerrainHeight(cx, cz) <= radius) return true;
  const int32_t x0 = std::max(0, static_cast<int32_t>(std::floor((centre.x - radius) * 2.0f)));
  const int32_t z0 = std::max(0, static_cast<int32_t>(std::floor((centre.z - radius) * 2.0f)));
  const int32_t x1 = std::min(nodeWidth_ - 1, static_cast<int32_t>(std::floor((centre.x + radius) * 2.0f)));
  const int32_t z1 = std::min(nodeDepth_ - 1, static_cast<int32_t>(std::floor((centre.z + radius) * 2.0f)));
  for (int32_t z = z0; z <= z1; ++z) {
    for (int32_t x = x0; x <= x1; ++x) {
      const float dx = static_cast<float>(x) * 0.5f + 0.25f - centre.x;
      const float dz = static_cast<float>(z) * 0.5f + 0.25f - centre.z;
      const float across = dx * dx + dz * dz;
      if (across > radius * radius) continue;
      if (centre.y - TerrainHeight(x, z) <= std::sqrt(radius * radius - across)) return true;
    }
  }
  return false;
}

void InitNodeRayQuery(TKZNodeRayQuery* query, const TEVector3& origin, const TEVector3& direction, float length,
                      TEObject* nodeFilter) {
  query->origin = origin;
  query->direction = direction;
  query->maxLength = length;
  query->filter = nodeFilter;
  query->nodeFilter = nodeFilter;
}

int32_t ReleaseNodeRayQuery(TKZNodeRayQuery* query) {
  if (!query || !query->nodeFilter) return -1;
  query->nodeFilter = nullptr;
  query->filter = nullptr;
  return 0;
}
